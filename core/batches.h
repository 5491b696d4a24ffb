#pragma once

// Read, then publish, a piece at a time. An analysis reads its raw rows into
// typed records and publishes finished records into its result tables and
// charts; holding every record of a file of millions of lines would cost
// more memory than the results, so the two halves take turns on pieces of
// the rows, their records held in a few slots used again.
//
// `read(reader, k, piece)` fills `piece` with the records of piece k, as
// reader 0 (the calling thread) or 1 (a second one); it may throw, leaving
// in `piece` the records read before the error. `publish(piece)` takes
// pieces 0, 1, ... in order on the calling thread. A piece whose read threw
// is published, then its error goes on, and no piece after it is read or
// published, so what an analysis wrote before an error stays: what comes out
// is what reading and publishing the pieces in turn on one thread gives.
//
// The second thread reads up to kPiecesAhead pieces ahead of the
// publishing. `read` must touch nothing that `publish` writes: it reads the
// raw table and keeps its own state, and the records' texts point into the
// raw lines or into storage of the reader's that never moves. Where the
// pieces can be read apart (snapshots that start afresh at their markers),
// the calling thread also reads the pieces after the one being read for it;
// where a reader carries its state from one piece to the next, the second
// thread reads them all, in order. When `publish` throws (an error, a
// cancel), the second thread stops after the piece it is reading.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace kavro {

inline constexpr std::size_t kPiecesAhead = 4;

enum class PieceReading {
    InOrder, // one reader, piece after piece
    Apart    // two readers, any piece
};

template <class Piece, class Read, class Publish>
void read_pieces_then_publish(int pieces, PieceReading reading, Read&& read, Publish&& publish) {
    struct Slot {
        Piece piece;
        bool ready = false;
        std::exception_ptr error;
    };
    // Piece k is read into slots[k % kPiecesAhead]; at most kPiecesAhead
    // pieces past the last one published are taken, so two pieces in hand
    // never share a slot.
    Slot slots[kPiecesAhead];
    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;     // pieces given to a reader
    int published = 0; // pieces published
    bool stop = false;

    const auto read_piece = [&](int reader, int k) {
        Slot& slot = slots[static_cast<std::size_t>(k) % kPiecesAhead];
        std::exception_ptr error;
        try {
            read(reader, k, slot.piece);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex);
        slot.error = error;
        slot.ready = true;
        // Nothing after a piece that failed is published, nor read.
        if (error) stop = true;
        changed.notify_all();
    };
    // The piece to read next, or -1; called with the mutex held.
    const auto take = [&]() -> int {
        if (stop || taken >= pieces || static_cast<std::size_t>(taken - published) >= kPiecesAhead)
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
                               static_cast<std::size_t>(taken - published) < kPiecesAhead;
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
            Slot& slot = slots[static_cast<std::size_t>(published) % kPiecesAhead];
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
            // reads one after it, or every piece when no second thread
            // could be had.
            const bool reads_here = reading == PieceReading::Apart || !helper.joinable();
            if (const int k = reads_here ? take() : -1; k >= 0) {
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
