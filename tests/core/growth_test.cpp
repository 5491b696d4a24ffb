#include "core/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

using kavro::projected_capacity;

namespace {

struct Fill {
    std::string name;
    // Elements the list gets from unit u of the source.
    std::function<bool(std::uint64_t u, std::uint64_t total)> gets;
    bool steady; // the same rate from start to end
};

struct Outcome {
    std::size_t size = 0, capacity = 0;
    int moves = 0;
    // Elements written into the blocks the list was given: what it held
    // when it moved out of each, and all it holds in the last. A block's
    // pages are fresh memory only once written.
    std::uint64_t written = 0;
};

// Fills a list from a source of `total` units read `batch` at a time, with
// room made before each batch as a publisher makes it.
Outcome fill(const Fill& f, std::uint64_t total, std::uint64_t batch, bool doubling) {
    Outcome o;
    for (std::uint64_t done = 0; done < total; done += batch) {
        const std::uint64_t end = std::min(total, done + batch);
        std::size_t extra = 0;
        for (std::uint64_t u = done; u < end; ++u) extra += f.gets(u, total) ? 1 : 0;
        std::size_t room = o.capacity;
        if (doubling) {
            while (room < o.size + extra) room = room == 0 ? 8 : room * 2;
        } else {
            room = projected_capacity(o.size, extra, o.capacity, end, total);
        }
        EXPECT_GE(room, o.size + extra) << f.name << " at " << done;
        if (room != o.capacity) {
            ++o.moves;
            o.written += o.size;
            o.capacity = room;
        }
        o.size += extra;
    }
    o.written += o.size;
    return o;
}

} // namespace

TEST(ProjectedCapacity, KeepsARoomyListAndGrowsAtLeastByDoubling) {
    EXPECT_EQ(projected_capacity(10, 5, 16, 100, 1000), 16u);
    // 70 elements at a tenth of the way: 700 at the end, a sixteenth more.
    EXPECT_EQ(projected_capacity(60, 10, 64, 100, 1000), 743u);
    // Doubling when that is more, for short lists, and with nothing read
    // yet or all of it.
    EXPECT_EQ(projected_capacity(60, 10, 64, 900, 1000), 128u);
    EXPECT_EQ(projected_capacity(10, 7, 16, 100, 1000), 32u);
    EXPECT_EQ(projected_capacity(0, 1, 0, 100, 1000), 8u);
    EXPECT_EQ(projected_capacity(100, 1, 100, 0, 1000), 200u);
    EXPECT_EQ(projected_capacity(100, 1, 100, 1000, 1000), 200u);
    // Never past the whole source's worth, one element per unit.
    EXPECT_EQ(projected_capacity(90, 10, 90, 100, 1000000), 100u + 999900u);
}

TEST(ProjectedCapacity, ASteadyListIsWrittenAboutOnceAndAnUnevenOneNoWorseThanDoubling) {
    const std::uint64_t total = 1000000;
    const Fill fills[] = {
        {"every unit", [](std::uint64_t, std::uint64_t) { return true; }, true},
        {"every eighth unit", [](std::uint64_t u, std::uint64_t) { return u % 8 == 3; }, true},
        {"one in a thousand", [](std::uint64_t u, std::uint64_t) { return u % 1000 == 0; }, true},
        {"second half only", [](std::uint64_t u, std::uint64_t t) { return u >= t / 2; }, false},
        {"rising rate", [](std::uint64_t u, std::uint64_t t) { return (u * 7919) % t < u; }, false},
        {"first tenth only", [](std::uint64_t u, std::uint64_t t) { return u < t / 10; }, false},
        {"last hundred units", [](std::uint64_t u, std::uint64_t t) { return u + 100 >= t; },
         false},
    };
    for (const Fill& f : fills) {
        for (const std::uint64_t batch : {std::uint64_t(64), std::uint64_t(4096)}) {
            const Outcome projected = fill(f, total, batch, false);
            const Outcome doubled = fill(f, total, batch, true);
            ASSERT_EQ(projected.size, doubled.size);
            const std::string what = f.name + ", batches of " + std::to_string(batch);
            EXPECT_LE(projected.capacity, total + batch) << what;
            // A rate that changes may cost a move or two more than doubling,
            // never a move every few adds, nor more fresh memory than
            // doubling writes at its worst (a list just past a power of two).
            EXPECT_LE(projected.moves, doubled.moves + 2) << what;
            EXPECT_LE(projected.written, 3 * projected.size + 128) << what;
            if (f.steady) {
                EXPECT_LE(projected.moves, 6) << what;
                EXPECT_LE(projected.written, projected.size + projected.size / 8 + 128)
                    << what << ": against the doubling's " << doubled.written;
            }
        }
    }
}
