/*
 * Holds the end time and CPU of each call recorded at one depth as a compact byte string until
 * resolve gets a start time. resolve sums the CPU and count of the calls whose end falls before
 * that start. add writes each end as a zigzag varint delta from the previous end, followed by the
 * CPU, so a long run of calls costs a few bytes each. resolve decodes in the same order, then
 * empties the buffer for the next run.
 */
#include "profile/pending_calls.h"
#include "profile/profile.h"

namespace kavro::profile {

namespace {

// Zigzag, so that small negative deltas (a clock step back) stay short.
std::uint64_t zig(std::int64_t v) {
    // Maps 0, -1, 1, -2 to 0, 1, 2, 3, and so on.
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t zag(std::uint64_t u) {
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// Base-128 varint, low bits first. Each byte carries seven bits, with the high bit set on all but
// the last byte. For example, 300 is written as 0xAC 0x02.
void put(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Reads back one value written by put and moves p past it. It relies on bytes_ holding only what
// put wrote.
std::uint64_t get(const std::uint8_t*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= static_cast<std::uint64_t>(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v |= static_cast<std::uint64_t>(*p++) << shift;
    return v;
}

} // namespace

void PendingCalls::add(std::int64_t end, std::int64_t cpu) {
    // Deltas wrap in unsigned arithmetic, so any pair of times round-trips.
    put(bytes_, zig(static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                              static_cast<std::uint64_t>(last_end_))));
    put(bytes_, zig(cpu));
    last_end_ = end;
    ++count_;
}

PendingCalls::Resolved PendingCalls::resolve(std::int64_t start) {
    Resolved r;
    const std::uint8_t* p = bytes_.data();
    std::int64_t end = 0;
    // Ends are rebuilt by adding each delta in wrapping unsigned arithmetic, the inverse of the
    // subtraction in add.
    for (std::int64_t i = 0; i < count_; ++i) {
        end = static_cast<std::int64_t>(static_cast<std::uint64_t>(end) +
                                        static_cast<std::uint64_t>(zag(get(p))));
        const std::int64_t cpu = zag(get(p));
        if (end < start) {
            r.top_cpu = sum(r.top_cpu, cpu);
            ++r.top_count;
        }
    }
    bytes_.clear();
    // The buffer keeps its capacity for the next run unless that capacity passed 1 MiB, in which
    // case the memory is given back.
    if (bytes_.capacity() > 1 << 20) bytes_.shrink_to_fit();
    last_end_ = 0;
    count_ = 0;
    return r;
}

} // namespace kavro::profile
