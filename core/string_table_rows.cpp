#include "core/string_table.h"

#include "core/string_table_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace kavro {

using namespace cell_record;

void StringTable::AppendRow(std::initializer_list<std::string_view> texts) {
    int col = 0;
    for (auto t : texts) {
        if (col >= cols_) break;
        SetSlotCell(col++, t);
    }
    CommitSlot();
}

void StringTable::AppendRow(const std::vector<std::string>& texts) {
    int col = 0;
    for (const auto& t : texts) {
        if (col >= cols_) break;
        SetSlotCell(col++, t);
    }
    CommitSlot();
}

void StringTable::ResetTable() {
    SetRowCount(2);
    ClearRow(1);
    // Only the titles are left. The arena is made anew around them, so the
    // texts of the rows are given back now (the walk is over two rows),
    // not once the dead bytes pass the compaction slack: a table loaded and
    // reset over and over would keep up to that much. Making the new arena
    // may fail for want of memory; the table is then as it was, and the
    // reset still done. A load that kept no byte (a file that ends at its
    // first byte) leaves an empty chunk that no count shows: more than one
    // chunk is made anew too, or every such load would add one for good.
    if (arena_.used > live_bytes_ || (arena_.store && arena_.store->chunks.size() > 1)) {
        try {
            compact();
        } catch (const std::bad_alloc&) {
        }
    }
}

void StringTable::ClearRow(int row) {
    if (row < 0 || row >= rows_) return;
    ++revision_;
    for (int c = 0; c < cols_; ++c) release(rec(c, row));
    maybe_compact();
}

void StringTable::TrimTable() {
    if (rows_ == 2) return;
    int rows = rows_;
    while (rows > 1 && Cell(0, rows - 1).empty()) --rows;
    if (rows != rows_) SetRowCount(rows);
}

std::vector<std::string> StringTable::RowSnapshot(int row) const {
    std::vector<std::string> out;
    RowSnapshot(row, out);
    return out;
}

void StringTable::RowSnapshot(int row, std::vector<std::string>& out) const {
    out.resize(static_cast<std::size_t>(cols_));
    for (int c = 0; c < cols_; ++c) out[static_cast<std::size_t>(c)].assign(Cell(c, row));
}

void StringTable::AssignRow(int row, const std::vector<std::string>& texts) {
    if (row < 0 || row >= rows_) return;
    const int n = std::min(cols_, static_cast<int>(texts.size()));
    for (int c = 0; c < n; ++c) SetCell(c, row, texts[static_cast<std::size_t>(c)]);
    maybe_compact();
}

void StringTable::SwapRows(int i, int j) {
    if (i == j || i < 0 || j < 0 || i >= rows_ || j >= rows_) return;
    ++revision_;
    for (int c = 0; c < cols_; ++c) std::swap(rec(c, i), rec(c, j));
}

void StringTable::intern_column(int col) {
    if (col < 0 || col >= cols_) return;
    shared_cols_.resize(static_cast<std::size_t>(cols_), 0);
    shared_cols_[static_cast<std::size_t>(col)] = 1;
    shared_last_.resize(static_cast<std::size_t>(cols_), TextPool::npos);
}

void CopyRow(const StringTable& source, int source_row, StringTable& target, int target_row) {
    // Through a snapshot, so a copy within one table never reads a cell it
    // has just overwritten.
    static thread_local std::vector<std::string> scratch;
    source.RowSnapshot(source_row, scratch);
    target.AssignRow(target_row, scratch);
}

void AppendCopyOfRow(const StringTable& source, int source_row, StringTable& target) {
    CopyRow(source, source_row, target, target.RowCount() - 1);
    target.CommitSlot();
}

} // namespace kavro
