// The storage behind StringTable's cells, shared by its source files and
// by no one else: how a cell's 64-bit record says where its text is, the
// chunks that hold a table's out-of-line texts, and the pool of a table's
// shared columns.
#pragma once

#include "core/hash.h"
#include "core/page_memory.h"
#include "core/text.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kavro {

static_assert(std::endian::native == std::endian::little,
              "an inline cell text sits in the low bytes of its record, the tag in the top byte");

namespace cell_record {
inline constexpr std::size_t kMaxChunk = std::size_t(16) << 20;

inline constexpr std::size_t kInline = 7;
inline constexpr std::uint64_t kRef = std::uint64_t(1) << 63;
inline constexpr int kKindShift = 61;
inline constexpr std::uint64_t kArena = 0, kLong = 1, kShared = 2, kForeign = 3;
inline constexpr int kLenBits = 18, kOffBits = 26, kChunkBits = 17;
inline constexpr std::uint64_t kLenMask = (std::uint64_t(1) << kLenBits) - 1;
inline constexpr std::uint64_t kOffMask = (std::uint64_t(1) << kOffBits) - 1;
inline constexpr std::uint64_t kChunkMask = (std::uint64_t(1) << kChunkBits) - 1;
// Longer texts of a shared column are not what sharing is for; they go to
// the arena like any other.
inline constexpr std::size_t kMaxShared = 256;

// The loader reads blocks of this size into chunks of kLoadChunk bytes.
inline constexpr std::size_t kLoadBlock = std::size_t(4) << 20;
inline constexpr std::size_t kLoadChunk = std::size_t(32) << 20;

inline std::uint64_t kind_of(std::uint64_t v) {
    return (v >> kKindShift) & 3;
}

// A reference record of kind arena or foreign, when the place fits it.
inline bool fits_record(std::uint64_t chunk, std::uint64_t off, std::uint64_t len) {
    return chunk <= kChunkMask && off <= kOffMask && len <= kLenMask;
}
inline std::uint64_t place_record(std::uint64_t kind, std::uint64_t chunk, std::uint64_t off,
                                  std::uint64_t len) {
    return kRef | kind << kKindShift | chunk << (kLenBits + kOffBits) | off << kLenBits | len;
}
inline std::uint32_t record_chunk(std::uint64_t v) {
    return static_cast<std::uint32_t>((v >> (kLenBits + kOffBits)) & kChunkMask);
}
inline std::size_t record_off(std::uint64_t v) {
    return static_cast<std::size_t>((v >> kLenBits) & kOffMask);
}
} // namespace cell_record

// The chunks of one table's out-of-line texts. Shared by the tables whose
// cells point into them; the last owner gives the chunks back.
class TextStore : public std::enable_shared_from_this<TextStore> {
public:
    struct Chunk {
        char* data = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    ~TextStore() {
        for (const Chunk& c : chunks) page_memory::give_back(c.data, c.size);
    }
    // A chunk of at least `bytes`, listed at the end. When either step
    // fails the store is as it was, apart from spare capacity.
    Chunk& add_chunk(std::size_t bytes) {
        if (chunks.size() >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("table arena full");
        room_for_one(chunks);
        Chunk c;
        c.size = bytes;
        c.data = page_memory::take(c.size);
        chunks.push_back(c);
        return chunks.back();
    }
    const char* at(std::uint32_t chunk, std::size_t off) const { return chunks[chunk].data + off; }

    std::vector<Chunk> chunks;
};

// The texts of a table's shared columns, each kept once. The caller names
// the text it expects (the one its column wrote last: an archive's snapshot
// time comes on each of its rows), which is compared first, without a hash;
// the ids of the texts written before are remembered by their hash: a result
// column writes the few texts of one cursor again and again, and a text
// found there costs no miss in the pool's index.
class SharedTexts {
public:
    SharedTexts() : generation_(next_generation()) {}
    // Names this pool's present texts: no other pool, nor this one after it
    // is cleared, has the same number, so an id kept with it (a prepared
    // cell) is known to still name the text it was given for.
    std::uint64_t generation() const { return generation_; }

    // Whether `id` names `text`; false for an id the pool does not hold.
    bool holds(std::uint32_t id, std::string_view text) const {
        return id < pool_.size() && same_text(pool_.text(id), text);
    }
    // The id of `text`, added when new; `expected` may name it, or be npos
    // or stale.
    std::uint32_t intern(std::string_view text, std::uint32_t expected) {
        if (holds(expected, text)) return expected;
        return intern_hashed(text, hash_text(text));
    }
    // intern of a text that is not `expected`, whose hash_text is known.
    std::uint32_t intern_hashed(std::string_view text, std::uint64_t hash) {
        Recent& recent = recent_[hash & (kRecent - 1)];
        if (recent.hash == hash && recent.id != TextPool::npos &&
            same_text(pool_.text(recent.id), text))
            return recent.id;
        const std::uint32_t id = pool_.intern(text, hash);
        recent = {hash, id};
        return id;
    }
    std::string_view text(std::uint32_t id) const { return pool_.text(id); }
    const TextPool& pool() const { return pool_; }
    void clear() {
        pool_.clear();
        std::fill(std::begin(recent_), std::end(recent_), Recent{});
        generation_ = next_generation();
    }
    std::size_t bytes() const { return pool_.bytes() + sizeof recent_; }

private:
    struct Recent {
        std::uint64_t hash = 0;
        std::uint32_t id = TextPool::npos;
    };
    static constexpr std::size_t kRecent = 256;
    static std::uint64_t next_generation() {
        static std::atomic<std::uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    TextPool pool_;
    Recent recent_[kRecent];
    std::uint64_t generation_;
};

} // namespace kavro
