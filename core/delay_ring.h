#pragma once

// DelayRing: a short queue of work items, each done some items after it
// came, in the order they came. A caller that looks keys up among hundreds
// of thousands (a hash index's slot, then the entry it names, rarely in the
// cache) fetches what an item will read as the item comes, and what it reads
// next when a few items have come after it (ago()); by the time the item is
// done its misses have overlapped those of the items around it instead of
// following one another.
//
// Holds at most N - 1 items. Its places are reused, so an item's members
// keep their room (a string's capacity) from one use to the next.

#include <array>
#include <cstddef>

namespace kavro {

template <class Item, std::size_t N> class DelayRing {
public:
    // The place of a new item, to be filled and then handed over with
    // added(). When the ring is full its oldest item is done first
    // (done(item)), taken off before, so that an item that throws is not
    // done again and nothing is added.
    template <class Done> Item& place(Done&& done) {
        if (waiting_ == N - 1) take_oldest(done);
        return items_[next_];
    }
    void added() {
        next_ = (next_ + 1) % N;
        ++waiting_;
    }
    // The item added n items ago (1: the newest), or null while fewer wait.
    const Item* ago(std::size_t n) const { return n <= waiting_ ? &back(n) : nullptr; }
    // Does every waiting item, oldest first. When one throws, the error goes
    // on and the items after it still wait.
    template <class Done> void done_all(Done&& done) {
        while (waiting_ > 0) take_oldest(done);
    }
    // Forgets the waiting items, for a caller that throws their work away.
    void forget() { waiting_ = 0; }

private:
    const Item& back(std::size_t n) const { return items_[(next_ + N - n) % N]; }
    template <class Done> void take_oldest(Done& done) {
        Item& oldest = items_[(next_ + N - waiting_) % N];
        --waiting_;
        done(oldest);
    }

    std::array<Item, N> items_{};
    std::size_t next_ = 0;    // the place of the next item
    std::size_t waiting_ = 0; // items not yet done
};

} // namespace kavro
