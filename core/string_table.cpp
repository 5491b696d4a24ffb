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

StringTable::StringTable(int col_count) : cols_(col_count < 1 ? 1 : col_count) {
    static_assert(kShortText == kInline && kLongRecord == kRef,
                  "the header's short-text write agrees with the record layout");
    SetRowCount(2);
}

std::shared_ptr<const void> TextRef::owner() const {
    if (store_ == nullptr) return nullptr;
    return store_->shared_from_this();
}

StringTable::StringTable(StringTable&&) noexcept = default;
StringTable& StringTable::operator=(StringTable&&) noexcept = default;
StringTable::~StringTable() = default;

std::string_view StringTable::text_of(const CellRec& c) const {
    const std::uint64_t v = c.v;
    const auto tag = static_cast<std::size_t>(v >> 56);
    if (tag <= kInline) return std::string_view(reinterpret_cast<const char*>(&c.v), tag);
    switch (kind_of(v)) {
    case kArena:
        return std::string_view(arena_.store->at(record_chunk(v), record_off(v)), v & kLenMask);
    case kLong: {
        const LongText& t = longs_[static_cast<std::uint32_t>(v)];
        return std::string_view(arena_.store->at(t.chunk, t.off), t.len);
    }
    case kShared:
        return shared_->text(static_cast<std::uint32_t>(v));
    default:
        return std::string_view(foreign_->at(record_chunk(v), record_off(v)), v & kLenMask);
    }
}

StringTable::CellRec StringTable::reference(std::vector<LongText>& longs, std::uint32_t chunk,
                                            std::size_t off, std::size_t len) {
    CellRec c;
    if (fits_record(chunk, off, len)) {
        c.v = place_record(kArena, chunk, off, len);
        return c;
    }
    if (longs.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many long texts in one table");
    longs.push_back({chunk, off, len});
    c.v = kRef | kLong << kKindShift | (longs.size() - 1);
    return c;
}

void StringTable::release(CellRec& c) {
    const std::uint64_t v = c.v;
    c.v = 0;
    if (!(v & kRef)) return;
    switch (kind_of(v)) {
    case kArena:
        live_bytes_ -= v & kLenMask;
        break;
    case kLong:
        live_bytes_ -= longs_[static_cast<std::uint32_t>(v)].len;
        break;
    case kShared:
        if (--shared_refs_ == 0) {
            shared_->clear();
            shared_generation_ = shared_->generation();
        }
        break;
    default:
        // The other table's bytes are let go with the last cell showing them.
        if (--foreign_refs_ == 0) foreign_.reset();
        break;
    }
}

inline SharedTexts& StringTable::shared_pool() {
    if (!shared_) {
        shared_ = std::make_unique<SharedTexts>();
        shared_generation_ = shared_->generation();
    }
    return *shared_;
}

inline std::uint64_t StringTable::shared_record(int col, std::string_view text) {
    std::uint32_t& last = shared_last_[static_cast<std::size_t>(col)];
    last = shared_pool().intern(text, last);
    return kRef | kShared << kKindShift | last;
}

std::uint64_t StringTable::shared_record(int col, std::string_view text, std::uint64_t hash) {
    SharedTexts& pool = shared_pool();
    std::uint32_t& last = shared_last_[static_cast<std::size_t>(col)];
    if (!pool.holds(last, text)) last = pool.intern_hashed(text, hash);
    return kRef | kShared << kKindShift | last;
}

bool StringTable::pooled(int col, std::size_t n) const {
    return n > kInline && n <= kMaxShared && col >= 0 && col < cols_ && shared_column(col);
}

StringTable::QueuedCells::QueuedCells(StringTable& table, int col) : table_(table), col_(col) {}

void StringTable::QueuedCells::set(int row, std::string_view text) {
    // A row the table does not have now is not written, as by SetCell now.
    if (row < 0 || row >= table_.rows_) return;
    Write& w = queue_.place([&](Write& oldest) { make(oldest); });
    w.text.assign(text);
    w.row = row;
    w.pooled = table_.pooled(col_, text.size());
    if (w.pooled) w.hash = hash_text(text);
    queue_.added();
    const SharedTexts* shared = table_.shared_.get();
    if (shared == nullptr) return;
    const TextPool& pool = shared->pool();
    if (w.pooled) pool.prefetch(w.hash);
    // Writes further back have had their slot, then their entry, fetched.
    if (const Write* e = queue_.ago(kQueue / 2 + 1); e && e->pooled) pool.prefetch_entry(e->hash);
    if (const Write* t = queue_.ago(3 * kQueue / 4 + 1); t && t->pooled)
        pool.prefetch_text(t->hash);
}

void StringTable::QueuedCells::flush() {
    queue_.done_all([&](Write& w) { make(w); });
}

void StringTable::QueuedCells::make(Write& w) {
    StringTable& t = table_;
    if (!w.pooled) {
        t.SetCell(col_, w.row, w.text);
        return;
    }
    ++t.revision_;
    t.set_shared(t.rec(col_, w.row), t.shared_record(col_, w.text, w.hash));
}

inline void StringTable::set_inline(CellRec& c, std::uint64_t record) {
    // A cell whose text is in its record holds nothing to let go.
    if (c.v & kRef) release(c);
    c.v = record;
}

inline void StringTable::set_shared(CellRec& c, std::uint64_t record) {
    // Counted before the old text is let go, so that letting go of the
    // column's last shared text does not empty the pool the record names.
    ++shared_refs_;
    release(c);
    c.v = record;
}

void StringTable::store(int col, CellRec& c, std::string_view text) {
    const std::size_t n = text.size();
    // The record is built before the cell changes: the text may be the
    // cell's own.
    if (n <= kInline) {
        set_inline(c, inline_record(text));
        return;
    }
    if (n <= kMaxShared && shared_column(col)) {
        set_shared(c, shared_record(col, text));
        return;
    }
    const std::uint64_t v = c.v;
    if ((v & kRef) && arena_.sole_owner()) {
        // Overwrite in place when the new text fits where the old one is;
        // the source may overlap the cell itself. Not while another table
        // points into these bytes.
        if (kind_of(v) == kArena && n <= (v & kLenMask)) {
            char* at = const_cast<char*>(arena_.store->at(record_chunk(v), record_off(v)));
            std::memmove(at, text.data(), n);
            live_bytes_ -= (v & kLenMask) - n;
            c.v = (v & ~kLenMask) | n;
            return;
        }
        if (kind_of(v) == kLong) {
            LongText& t = longs_[static_cast<std::uint32_t>(v)];
            if (n <= t.len) {
                std::memmove(const_cast<char*>(arena_.store->at(t.chunk, t.off)), text.data(), n);
                live_bytes_ -= t.len - n;
                t.len = n;
                return;
            }
        }
    }
    std::uint32_t chunk = 0;
    std::size_t off = 0;
    // Allocation never moves existing chunks, so `text` stays readable even
    // when it points into this table.
    char* dst = arena_.allocate(n, chunk, off);
    std::memcpy(dst, text.data(), n);
    const CellRec fresh = reference(longs_, chunk, off, n);
    release(c);
    c = fresh;
    live_bytes_ += n;
}

std::uint64_t StringTable::foreign_record(int col, const TextRef& text) const {
    const std::size_t n = text.text_.size();
    if (n <= kInline || (n <= kMaxShared && shared_column(col)) || !text.store_ ||
        text.store_ == arena_.store.get() || !fits_record(text.chunk_, text.off_, n))
        return 0;
    return place_record(kForeign, text.chunk_, text.off_, n);
}

bool StringTable::set_foreign(CellRec& c, std::uint64_t record, const TextStore* store) {
    if (store != foreign_.get()) {
        if (foreign_refs_ > 0) return false;
        foreign_ = store->shared_from_this();
    }
    // Counted first, so that letting go of the cell's old text, the last
    // one into the same table, keeps the store.
    ++foreign_refs_;
    release(c);
    c.v = record;
    return true;
}

void StringTable::store(int col, CellRec& c, const TextRef& text) {
    const std::uint64_t record = foreign_record(col, text);
    if (record == 0 || !set_foreign(c, record, text.store_)) store(col, c, text.text_);
}

void StringTable::SetRowCount(int rows) {
    if (rows < 1) rows = 1;
    ++revision_;
    if (rows < rows_) {
        for (int r = rows; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) release(rec(c, r));
        rows_ = rows;
        // Free whole blocks that lie past the new end.
        const std::size_t keep = (static_cast<std::size_t>(rows) + kBlockRows - 1) >> kBlockShift;
        if (blocks_.size() > keep + 1) {
            blocks_.resize(keep + 1);
            allocated_rows_ = static_cast<int>(blocks_.size()) * kBlockRows;
        }
        maybe_compact();
        return;
    }
    ensure_rows(rows);
    rows_ = rows;
}

std::string_view StringTable::Cell(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return {};
    return text_of(rec(col, row));
}

void StringTable::CellTexts(int col, int first, std::span<std::string_view> out) const {
    const auto n = static_cast<long long>(out.size());
    // The rows of the table among those asked for: [from, to).
    const long long from = std::max<long long>(first, 0);
    const long long to = std::min<long long>(static_cast<long long>(first) + n, rows_);
    if (col < 0 || col >= cols_ || from >= to) {
        std::fill(out.begin(), out.end(), std::string_view());
        return;
    }
    std::fill(out.begin(), out.begin() + (from - first), std::string_view());
    std::fill(out.begin() + (to - first), out.end(), std::string_view());
    // A line of a loaded file is a text in the arena, a number of a result
    // table one in its record: both are read here, the other kinds by
    // text_of. A block's records of one column lie cols_ apart. The chunks
    // are kept in a local, since the writes to `out` could otherwise be
    // taken to change them.
    const TextStore::Chunk* const chunks = arena_.store ? arena_.store->chunks.data() : nullptr;
    for (long long row = from; row < to;) {
        const auto r = static_cast<std::size_t>(row);
        const CellRec* c = &blocks_[r >> kBlockShift][(r & (kBlockRows - 1)) * cols_ + col];
        const long long block_end =
            std::min<long long>(to, static_cast<long long>((r | (kBlockRows - 1)) + 1));
        std::string_view* o = &out[static_cast<std::size_t>(row - first)];
        for (; row < block_end; ++row, c += cols_, ++o) {
            const std::uint64_t v = c->v;
            const auto tag = static_cast<std::size_t>(v >> 56);
            if (tag <= kInline)
                *o = std::string_view(reinterpret_cast<const char*>(&c->v), tag);
            else if (kind_of(v) == kArena)
                *o = std::string_view(chunks[record_chunk(v)].data + record_off(v), v & kLenMask);
            else
                *o = text_of(*c);
        }
    }
}

void StringTable::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
    ++revision_;
    store(col, rec(col, row), text);
}

bool StringTable::TextKey(int col, int row, std::uint64_t& key) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return false;
    // An inline record is its text; a shared one names its text in the
    // table's one pool, where each text is kept once. The two never meet:
    // only the second has the top bit set.
    const std::uint64_t v = rec(col, row).v;
    if ((v & kRef) && kind_of(v) != kShared) return false;
    key = v;
    return true;
}

TextRef StringTable::CellRef(int col, int row) const {
    TextRef r;
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return r;
    const std::uint64_t v = rec(col, row).v;
    r.text_ = text_of(rec(col, row));
    if (!(v & kRef)) return r;
    switch (kind_of(v)) {
    case kArena:
    case kForeign:
        r.store_ = kind_of(v) == kArena ? arena_.store.get() : foreign_.get();
        r.chunk_ = record_chunk(v);
        r.off_ = record_off(v);
        break;
    case kLong: {
        const LongText& t = longs_[static_cast<std::uint32_t>(v)];
        r.store_ = arena_.store.get();
        r.chunk_ = t.chunk;
        r.off_ = t.off;
        break;
    }
    default:
        break;
    }
    return r;
}

void StringTable::SetCellRef(int col, int row, const TextRef& text) {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
    ++revision_;
    store(col, rec(col, row), text);
}

StringTable::PreparedCell StringTable::PrepareCell(int col, std::string_view text) {
    PreparedCell p;
    p.col_ = col;
    p.text_ = text;
    if (col < 0 || col >= cols_) return p;
    const std::size_t n = text.size();
    if (n <= kInline) {
        p.kind_ = PreparedCell::Kind::Inline;
        p.record_ = inline_record(text);
    } else if (n <= kMaxShared && shared_column(col)) {
        p.kind_ = PreparedCell::Kind::Shared;
        p.record_ = shared_record(col, text);
        p.generation_ = shared_->generation();
    }
    return p;
}

StringTable::PreparedCell StringTable::PrepareCell(int col, const TextRef& text) {
    if (col < 0 || col >= cols_) return PrepareCell(col, text.text_);
    const std::uint64_t record = foreign_record(col, text);
    if (record == 0) return PrepareCell(col, text.text_);
    PreparedCell p;
    p.kind_ = PreparedCell::Kind::Foreign;
    p.col_ = col;
    p.record_ = record;
    p.store_ = text.store_;
    p.text_ = text.text_;
    return p;
}

void StringTable::set_prepared(const PreparedCell& p) {
    const int row = rows_ - 1;
    if (p.col_ < 0 || p.col_ >= cols_ || row < 0) return;
    switch (p.kind_) {
    case PreparedCell::Kind::Inline:
        ++revision_;
        set_inline(rec(p.col_, row), p.record_);
        return;
    case PreparedCell::Kind::Shared:
        if (shared_ && shared_->generation() == p.generation_) {
            ++revision_;
            set_shared(rec(p.col_, row), p.record_);
            return;
        }
        break;
    case PreparedCell::Kind::Foreign:
        if (set_foreign(rec(p.col_, row), p.record_, p.store_)) {
            ++revision_;
            return;
        }
        break;
    case PreparedCell::Kind::Plain:
        break;
    }
    SetSlotCell(p.col_, p.text_);
}

void StringTable::SetSlotCellRef(int col, const TextRef& text) {
    SetCellRef(col, rows_ - 1, text);
}

void StringTable::table_full() {
    throw std::length_error("table full");
}

void StringTable::AppendLine(std::string_view text) {
    if (rows_ == std::numeric_limits<int>::max()) throw std::length_error("table full");
    // The next slot first: when there is no memory for it, the slot is left
    // as it was rather than holding a line that never became a row.
    ensure_rows(rows_ + 1);
    store(0, rec(0, rows_ - 1), text);
    ++rows_;
    ++revision_;
}

} // namespace kavro
