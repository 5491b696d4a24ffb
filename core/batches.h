#pragma once

// Read, then publish, a batch at a time. An analysis reads its raw rows into
// typed records and publishes finished records into its result tables and
// charts; holding every record of a file of millions of lines would cost
// more memory than the results, so the two halves take turns on batches of
// records that are used again.
//
// `read(batch)` empties `batch`, fills it with the next records and answers
// whether rows are left after them. It may throw, leaving in `batch` the
// records read before the error: those are published, then the error goes
// on, so what an analysis wrote before an error stays. `publish(batch)`
// writes one batch; each is published before the next one is, in the order
// they were read.
//
// With `overlap`, one reading thread reads ahead of the publishing, up to
// kBatchesAhead batches, so that neither waits on the other's slower batch
// and no thread is started per batch. `read` must then touch nothing that
// `publish` writes: it reads the raw table and keeps its own state, and the
// records' texts point into the raw lines or into storage of the reader's
// that never moves. When `publish` throws (an error, a cancel), the reading
// thread stops after the batch it is reading and the error goes on.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace kavro {

inline constexpr std::size_t kBatchesAhead = 4;

template <class Batch, class Read, class Publish> void read_in_turn(Read& read, Publish& publish) {
    Batch batch;
    for (;;) {
        bool more;
        try {
            more = read(batch);
        } catch (...) {
            publish(batch);
            throw;
        }
        publish(batch);
        if (!more) return;
    }
}

template <class Batch, class Read, class Publish>
void read_then_publish(Read&& read, Publish&& publish, bool overlap) {
    if (!overlap) return read_in_turn<Batch>(read, publish);

    Batch ring[kBatchesAhead];
    std::mutex mutex;
    std::condition_variable changed;
    // Batches read and published so far: the reader fills ring[read_count %
    // kBatchesAhead] while fewer than kBatchesAhead wait, the publisher
    // takes ring[published % kBatchesAhead] once it is read, so the two
    // never share a batch.
    std::size_t read_count = 0;
    std::size_t published = 0;
    bool last_read = false; // no batch comes after ring[read_count - 1]
    bool stop = false;      // the publisher has given up
    std::exception_ptr read_error;

    const auto reading = [&] {
        for (;;) {
            std::size_t slot;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || read_count - published < kBatchesAhead; });
                if (stop) return;
                slot = read_count % kBatchesAhead;
            }
            bool more = false;
            std::exception_ptr error;
            try {
                more = read(ring[slot]);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            ++read_count;
            last_read = !more || error;
            read_error = error;
            changed.notify_all();
            if (last_read) return;
        }
    };
    std::thread reader;
    try {
        reader = std::thread(reading);
    } catch (const std::system_error&) {
        // No thread to be had: each batch is read here before it is published.
        return read_in_turn<Batch>(read, publish);
    }

    const auto give_up = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        reader.join();
    };
    for (;;) {
        bool last;
        std::size_t slot;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return read_count > published; });
            slot = published % kBatchesAhead;
            last = last_read && read_count == published + 1;
        }
        try {
            publish(ring[slot]);
        } catch (...) {
            give_up();
            throw;
        }
        if (last) break;
        std::lock_guard lock(mutex);
        ++published;
        changed.notify_all();
    }
    reader.join();
    if (read_error) std::rethrow_exception(read_error);
}

// Read in pieces, then publish in order, for raw rows that fall into pieces
// read without knowing one another (snapshots that start afresh at their
// markers). `read(reader, k, piece)` fills `piece` with the records of piece
// k using reader 0 or 1, each reader used by one thread at a time; it may
// throw, leaving in `piece` the records read before the error. The pieces
// are read on the calling thread and one more, up to kBatchesAhead pieces
// ahead of the publishing, and `publish(piece)` takes pieces 0, 1, ... in
// order on the calling thread. A piece whose read threw is published, then
// its error goes on, and no piece after it is published: what comes out is
// what reading and publishing the pieces in turn on one thread gives. When
// `publish` throws, the other thread stops after the piece it is reading.
template <class Piece, class Read, class Publish>
void read_pieces_then_publish(int pieces, Read&& read, Publish&& publish) {
    struct Slot {
        Piece piece;
        bool ready = false;
        std::exception_ptr error;
    };
    // Piece k is read into slots[k % kBatchesAhead]; at most kBatchesAhead
    // pieces past the last one published are taken, so two pieces in hand
    // never share a slot.
    Slot slots[kBatchesAhead];
    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;     // pieces given to a reader
    int published = 0; // pieces published
    bool stop = false;

    const auto read_piece = [&](int reader, int k) {
        Slot& slot = slots[static_cast<std::size_t>(k) % kBatchesAhead];
        std::exception_ptr error;
        try {
            read(reader, k, slot.piece);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex);
        slot.error = error;
        slot.ready = true;
        changed.notify_all();
    };
    // The piece to read next, or -1; called with the mutex held.
    const auto take = [&]() -> int {
        if (stop || taken >= pieces || static_cast<std::size_t>(taken - published) >= kBatchesAhead)
            return -1;
        return taken++;
    };

    std::thread helper;
    if (pieces > 1) {
        try {
            helper = std::thread([&] {
                std::unique_lock lock(mutex);
                for (;;) {
                    changed.wait(lock, [&] {
                        return stop || taken >= pieces ||
                               static_cast<std::size_t>(taken - published) < kBatchesAhead;
                    });
                    const int k = take();
                    if (k < 0) return;
                    lock.unlock();
                    read_piece(1, k);
                    lock.lock();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: every piece is read here.
        }
    }
    const auto end_helper = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        if (helper.joinable()) helper.join();
    };

    try {
        std::unique_lock lock(mutex);
        while (published < pieces) {
            Slot& slot = slots[static_cast<std::size_t>(published) % kBatchesAhead];
            if (slot.ready) {
                lock.unlock();
                publish(slot.piece);
                if (slot.error) std::rethrow_exception(slot.error);
                lock.lock();
                slot.ready = false;
                ++published;
                changed.notify_all();
                continue;
            }
            // While the next piece to publish is being read, this thread
            // reads one after it.
            if (const int k = take(); k >= 0) {
                lock.unlock();
                read_piece(0, k);
                lock.lock();
                continue;
            }
            changed.wait(lock);
        }
    } catch (...) {
        end_helper();
        throw;
    }
    end_helper();
}

} // namespace kavro
