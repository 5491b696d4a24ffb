#include "core/string_table.h"

#include "core/fast_text.h"
#include "core/string_table_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace kavro {

using namespace cell_record;

StringTable::LineLoader::LineLoader(StringTable& table) : t_(table) {}

std::span<char> StringTable::LineLoader::space(std::size_t want) {
    if (want == 0) want = kLoadBlock;
    if (chunk_ >= 0) {
        TextStore::Chunk& ch = t_.arena_.store->chunks[static_cast<std::size_t>(chunk_)];
        if (ch.size - end_ >= want) return {ch.data + end_, ch.size - end_};
    }
    // A fresh chunk, the unfinished line moved to its start so that every
    // line stays whole in one chunk.
    const std::size_t pending = end_ - begin_;
    if (pending > std::numeric_limits<std::size_t>::max() / 4 - want)
        throw std::length_error("line too long");
    // A caller that asks for less than a block knows the input is small (a
    // file of that size): its chunk is no bigger than the ask, so a small
    // file does not take a chunk of kLoadChunk bytes.
    const std::size_t size = std::max(want < kLoadBlock ? want : kLoadChunk, 2 * pending + want);
    Arena& arena = t_.arena_;
    if (!arena.store) arena.store = std::make_shared<TextStore>();
    // The unfinished line is read from the old chunk before the new one is
    // listed, which may move the list.
    const char* rest =
        chunk_ >= 0 ? arena.store->at(static_cast<std::uint32_t>(chunk_), begin_) : nullptr;
    TextStore::Chunk fresh_chunk;
    fresh_chunk.size = size;
    fresh_chunk.data = page_memory::take(fresh_chunk.size);
    if (pending > 0) std::memcpy(fresh_chunk.data, rest, pending);
    std::vector<TextStore::Chunk>& chunks = arena.store->chunks;
    try {
        if (chunks.size() >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("table arena full");
        room_for_one(chunks);
    } catch (...) {
        page_memory::give_back(fresh_chunk.data, fresh_chunk.size);
        throw;
    }
    chunks.push_back(fresh_chunk);
    chunk_ = static_cast<int>(chunks.size() - 1);
    begin_ = 0;
    end_ = pending;
    TextStore::Chunk& fresh = chunks.back();
    return {fresh.data + end_, fresh.size - end_};
}

std::size_t StringTable::LineLoader::append_lines(char* line, char* from, char* stop, bool cr,
                                                  bool last) {
    // The counts are kept here and written to the table before anything
    // that can throw, so the table is whole whenever the loader is left;
    // kept in registers, they cost nothing per line.
    StringTable& t = t_;
    const auto chunk = static_cast<std::uint32_t>(chunk_);
    char* const base = t.arena_.store->chunks[static_cast<std::size_t>(chunk_)].data;
    int rows = t.rows_;
    std::size_t live = 0, used = 0, lines = 0;
    const auto settle = [&] {
        t.rows_ = rows;
        t.live_bytes_ += live;
        t.arena_.used += used;
        ++t.revision_;
        live = used = 0;
    };
    for (;;) {
        char* nl =
            static_cast<char*>(std::memchr(from, '\n', static_cast<std::size_t>(stop - from)));
        char* next;
        if (nl) {
            next = nl + 1;
        } else {
            if (!last || line == stop) break;
            nl = next = stop;
        }
        std::size_t len = static_cast<std::size_t>(nl - line);
        if (cr) len = drop_carriage_returns(line, len);
        if (rows >= t.allocated_rows_) {
            settle();
            if (rows == std::numeric_limits<int>::max()) throw std::length_error("table full");
            t.ensure_rows(rows + 1);
        }
        CellRec& c = t.rec(0, rows - 1);
        if (c.v != 0) t.release(c);
        const auto off = static_cast<std::size_t>(line - base);
        if (len == 0)
            c.v = 0;
        else if (fits_record(chunk, off, len))
            c.v = place_record(kArena, chunk, off, len);
        else {
            settle();
            c = reference(t.longs_, chunk, off, len);
        }
        live += len;
        used += static_cast<std::size_t>(next - line);
        ++rows;
        ++lines;
        line = from = next;
        if (nl == stop) break;
    }
    settle();
    begin_ = static_cast<std::size_t>(line - base);
    return lines;
}

std::size_t StringTable::LineLoader::commit(std::size_t n) {
    if (stopped_ || n == 0 || chunk_ < 0) return 0;
    TextStore::Chunk& ch = t_.arena_.store->chunks[static_cast<std::size_t>(chunk_)];
    char* base = ch.data;
    char* fresh = base + end_;
    if (const std::size_t kept = before_end_of_file(fresh, n); kept < n) {
        n = kept;
        stopped_ = true;
    }
    char* const stop = fresh + n;
    // One look for a carriage return over the whole block: files with Unix
    // line ends then skip the look per line.
    const bool cr = pending_cr_ || std::memchr(fresh, '\r', n) != nullptr;
    // The unfinished line holds no line feed, so the search starts at the
    // fresh bytes.
    const std::size_t lines = append_lines(base + begin_, fresh, stop, cr, false);
    end_ = static_cast<std::size_t>(stop - base);
    ch.used = begin_;
    const char* rest = base + begin_;
    pending_cr_ = cr && std::memchr(rest, '\r', static_cast<std::size_t>(stop - rest)) != nullptr;
    return lines;
}

bool StringTable::LineLoader::finish() {
    if (chunk_ < 0 || end_ == begin_) return false;
    TextStore::Chunk& ch = t_.arena_.store->chunks[static_cast<std::size_t>(chunk_)];
    char* base = ch.data;
    append_lines(base + begin_, base + begin_, base + end_, pending_cr_, true);
    ch.used = end_;
    pending_cr_ = false;
    return true;
}

} // namespace kavro
