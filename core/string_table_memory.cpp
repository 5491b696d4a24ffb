// Where a table's records and texts live: the blocks of row records, the
// arena chunks, and the compaction that copies the texts still shown into a
// fresh arena when dead bytes pile up.
#include "core/string_table.h"

#include "core/hash.h"
#include "core/string_table_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kavro {

using namespace cell_record;

void StringTable::BlockFree::operator()(CellRec* block) const {
    if (bytes == 0)
        delete[] block;
    else
        page_memory::give_back(reinterpret_cast<char*>(block), bytes);
}

void StringTable::grow_rows(int rows) {
    // The first block grows by doubling, from a few rows up to kBlockRows,
    // so an empty or small table holds records for about the rows it has
    // rather than a block of kBlockRows; past that, whole blocks are added.
    // Records hold no pointers to one another, so a grown first block is a
    // plain copy.
    if (allocated_rows_ < rows && allocated_rows_ < kBlockRows) {
        int want = std::max(allocated_rows_ * 2, kFirstBlockRows);
        while (want < rows && want < kBlockRows) want *= 2;
        want = std::min(want, kBlockRows);
        // Made and filled before anything changes, so a failed allocation
        // leaves the table as it was.
        Block block = want < kBlockRows ? small_block(want) : full_block();
        if (blocks_.empty()) {
            blocks_.push_back(std::move(block));
        } else {
            std::copy_n(blocks_.front().get(), static_cast<std::size_t>(allocated_rows_) * cols_,
                        block.get());
            blocks_.front() = std::move(block);
        }
        allocated_rows_ = want;
    }
    while (allocated_rows_ < rows) {
        // Owned before the list grows, so a list that cannot grow frees it.
        room_for_one(blocks_);
        blocks_.push_back(full_block());
        allocated_rows_ += kBlockRows;
    }
}

StringTable::Block StringTable::small_block(int rows) const {
    return Block(new CellRec[static_cast<std::size_t>(rows) * cols_](), BlockFree{});
}

StringTable::Block StringTable::full_block() const {
    std::size_t bytes = sizeof(CellRec) * kBlockRows * static_cast<std::size_t>(cols_);
    // Zero records are empty cells; CellRec is a plain 64-bit word.
    char* raw = page_memory::take_zeroed(bytes);
    return Block(reinterpret_cast<CellRec*>(raw), BlockFree{bytes});
}

std::size_t StringTable::arena_bytes() const {
    std::size_t n = 0;
    if (arena_.store)
        for (const auto& c : arena_.store->chunks) n += c.size;
    n += longs_.capacity() * sizeof(LongText);
    if (shared_) n += shared_->bytes();
    return n + static_cast<std::size_t>(allocated_rows_) * cols_ * sizeof(CellRec);
}

char* StringTable::Arena::allocate(std::size_t n, std::uint32_t& chunk, std::size_t& off) {
    if (!store) store = std::make_shared<TextStore>();
    std::vector<TextStore::Chunk>& chunks = store->chunks;
    if (n > next_size / 2) {
        // A long text gets a chunk to itself, so the general chunk in use
        // keeps filling with the small ones.
        TextStore::Chunk& ch = store->add_chunk(n);
        ch.used = n;
        used += n;
        chunk = static_cast<std::uint32_t>(chunks.size() - 1);
        off = 0;
        return ch.data;
    }
    if (current < 0 || chunks[static_cast<std::size_t>(current)].size -
                               chunks[static_cast<std::size_t>(current)].used <
                           n) {
        store->add_chunk(next_size);
        current = static_cast<int>(chunks.size() - 1);
        next_size = std::min(next_size * 2, kMaxChunk);
    }
    TextStore::Chunk& ch = chunks[static_cast<std::size_t>(current)];
    chunk = static_cast<std::uint32_t>(current);
    off = ch.used;
    ch.used += n;
    used += n;
    return ch.data + off;
}

void StringTable::renew_arena() {
    if (live_bytes_ == 0 && arena_.store) {
        arena_ = Arena{};
        longs_.clear();
        return;
    }
    if (arena_.used > 2 * live_bytes_ + kArenaSlack) compact();
}

namespace {
// The kinds whose bytes lie in the table's own arena.
bool owned_kind(std::uint64_t v) {
    return kind_of(v) == kArena || kind_of(v) == kLong;
}
} // namespace

void StringTable::compact() {
    // The texts are copied into a fresh arena and the cells learn their new
    // places only once every copy is made: when memory runs out part way,
    // the table is left exactly as it was.
    Arena fresh;
    std::vector<LongText> fresh_longs;
    std::vector<std::uint64_t> moved;
    std::size_t refs = 0;
    for (int r = 0; r < rows_; ++r)
        for (int col = 0; col < cols_; ++col) {
            const std::uint64_t v = rec(col, r).v;
            if ((v & kRef) && owned_kind(v)) ++refs;
        }
    moved.reserve(refs);
    for (int r = 0; r < rows_; ++r) {
        for (int col = 0; col < cols_; ++col) {
            const std::uint64_t v = rec(col, r).v;
            if (!(v & kRef) || !owned_kind(v)) continue;
            const std::string_view text = text_of(rec(col, r));
            std::uint32_t chunk = 0;
            std::size_t off = 0;
            char* dst = fresh.allocate(text.size(), chunk, off);
            std::memcpy(dst, text.data(), text.size());
            moved.push_back(reference(fresh_longs, chunk, off, text.size()).v);
        }
    }
    std::size_t i = 0;
    for (int r = 0; r < rows_; ++r) {
        for (int col = 0; col < cols_; ++col) {
            CellRec& c = rec(col, r);
            if ((c.v & kRef) && owned_kind(c.v)) c.v = moved[i++];
        }
    }
    arena_ = std::move(fresh);
    longs_ = std::move(fresh_longs);
}

} // namespace kavro
