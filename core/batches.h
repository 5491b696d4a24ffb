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

} // namespace kavro
