#include "core/items.h"
#include "core/string_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace kavro;

namespace {
std::vector<std::string> column0(const StringTable& t) {
    std::vector<std::string> out;
    for (int r = 0; r < t.RowCount(); ++r) out.emplace_back(t.Cell(0, r));
    return out;
}
} // namespace

TEST(StringTable, FreshTableIsOpenAndTrimLeavesItAlone) {
    StringTable t(3);
    EXPECT_EQ(t.RowCount(), 2);
    t.TrimTable();
    EXPECT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.Cell(0, 1), "");
}

TEST(StringTable, AppendThenTrimDropsOnlyTheSlot) {
    StringTable t(2);
    t.AppendRow({"a"});
    t.AppendRow({"b", "x"});
    t.AppendRow({"c"});
    EXPECT_EQ(t.RowCount(), 5);
    t.TrimTable();
    EXPECT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.Cell(0, 3), "c");
    t.TrimTable(); // a trimmed table stays as it is
    EXPECT_EQ(t.RowCount(), 4);
}

TEST(StringTable, TrimLooksOnlyAtColumnZero) {
    StringTable t(2);
    t.AppendRow({"a"});
    t.AppendRow({"", "kept: a row below it has text"});
    t.AppendRow({"b"});
    t.AppendRow({"", "dropped"});
    t.AppendRow({"", "dropped too"});
    t.TrimTable();
    EXPECT_EQ(column0(t), (std::vector<std::string>{"", "a", "", "b"}));
    EXPECT_EQ(t.Cell(1, 2), "kept: a row below it has text");

    StringTable only(2);
    only.AppendRow({"", "x"});
    only.TrimTable();
    EXPECT_EQ(only.RowCount(), 1); // the title row alone
}

TEST(StringTable, AppendAfterTrimOverwritesTheLastRow) {
    StringTable t(1);
    t.AppendRow({"a"});
    t.AppendRow({"b"});
    t.TrimTable();
    t.AppendRow({"c"});
    EXPECT_EQ(column0(t), (std::vector<std::string>{"", "a", "c", ""}));

    StringTable titles(1);
    titles.SetCell(0, 0, "Title");
    titles.AppendRow({""});
    titles.AppendRow({""});
    titles.TrimTable(); // down to the title row
    titles.AppendRow({"x"});
    EXPECT_EQ(column0(titles), (std::vector<std::string>{"x", ""}));
}

TEST(StringTable, ResetForgetsEveryEarlierText) {
    StringTable t(2);
    t.SetCell(0, 0, "Title");
    for (int i = 0; i < 100; ++i) t.AppendRow({"row " + std::to_string(i), "more"});
    t.ResetTable();
    EXPECT_EQ(t.RowCount(), 2);
    t.CommitSlot();
    t.CommitSlot();
    EXPECT_EQ(t.RowCount(), 4);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(t.Cell(c, r), "") << c << "," << r;
    EXPECT_EQ(t.Cell(0, 0), "Title");
}

TEST(StringTable, RowCopiesBetweenUnequalTables) {
    StringTable wide(11), narrow(3);
    for (int c = 0; c < 11; ++c) wide.SetCell(c, 1, "w" + std::to_string(c));
    CopyRow(wide, 1, narrow, 1);
    EXPECT_EQ(narrow.Cell(2, 1), "w2");

    StringTable target(11);
    for (int c = 0; c < 11; ++c) target.SetCell(c, 1, "t" + std::to_string(c));
    narrow.SetCell(0, 1, "n0");
    CopyRow(narrow, 1, target, 1);
    EXPECT_EQ(target.Cell(0, 1), "n0");
    EXPECT_EQ(target.Cell(2, 1), "w2");
    EXPECT_EQ(target.Cell(3, 1), "t3");
    EXPECT_EQ(target.Cell(10, 1), "t10");

    AppendCopyOfRow(wide, 1, narrow);
    EXPECT_EQ(narrow.RowCount(), 3);
    EXPECT_EQ(narrow.Cell(1, 1), "w1");
}

TEST(StringTable, SwappingRowsThroughASnapshotAndALiveColumnView) {
    StringTable t(2);
    t.AppendRow({"a", "1"});
    t.AppendRow({"bb", "2"});
    ColumnView keys = t.GetColumnView(0);
    auto scratch = t.RowSnapshot(2);
    CopyRow(t, 1, t, 2);
    t.AssignRow(1, scratch);
    EXPECT_EQ(keys[1], "bb"); // the view sees the move at once
    EXPECT_EQ(keys[2], "a");
    EXPECT_EQ(t.Cell(1, 2), "1");
    EXPECT_EQ(keys.size(), 4);
}

TEST(StringTable, OverwritesInPlaceAndStaysCompactUnderChurn) {
    StringTable t(1);
    t.AppendRow({"x"});
    for (int i = 0; i < 200000; ++i) {
        t.SetCell(0, 1, std::string(static_cast<std::size_t>(i % 97), 'a'));
        t.CommitSlot();
        t.SetRowCount(2);
    }
    EXPECT_LT(t.arena_bytes(), std::size_t(64) << 20);
    t.SetCell(0, 1, "hello");
    t.SetCell(0, 1, t.Cell(0, 1).substr(1)); // source inside the cell itself
    EXPECT_EQ(t.Cell(0, 1), "ello");
}

TEST(StringTable, HoldsLongTextsWhole) {
    StringTable t(1);
    const std::string big(50u << 20, 'z');
    t.AppendRow({"small"});
    t.AppendRow({big});
    t.AppendRow({"after"});
    EXPECT_EQ(t.Cell(0, 1), "small");
    EXPECT_EQ(t.Cell(0, 2).size(), big.size());
    EXPECT_EQ(t.Cell(0, 3), "after");
}

TEST(Items, AddUniqueItemComparesWholeTextsExactly) {
    Selector s;
    AddUniqueItem(s, "All");
    AddUniqueItem(s, "All");
    AddUniqueItem(s, "all");
    AddUniqueItem(s, " All");
    AddUniqueItem(s, "All ");
    EXPECT_EQ(s.items(), (std::vector<std::string>{"All", "all", " All", "All "}));
    EXPECT_EQ(s.text(), "");
}

TEST(StringTable, SwapRowsExchangesWholeRows) {
    StringTable t(2);
    const std::string long_text(40, 'L');
    t.AppendRow({"a", long_text});
    t.AppendRow({"bbbbbbbbbbbb", "2"});
    t.SwapRows(1, 2);
    EXPECT_EQ(t.Cell(0, 1), "bbbbbbbbbbbb");
    EXPECT_EQ(t.Cell(1, 1), "2");
    EXPECT_EQ(t.Cell(0, 2), "a");
    EXPECT_EQ(t.Cell(1, 2), long_text);
    t.SwapRows(2, 1);
    EXPECT_EQ(t.Cell(0, 1), "a");
    EXPECT_EQ(t.Cell(1, 2), "2");
}

// Texts of up to 7 bytes live in the cell's record, longer ones in the
// arena; every change between the two keeps exactly the text written.
TEST(StringTable, CellsKeepEveryTextWhateverItsLength) {
    StringTable t(2);
    const std::string nul("a\0b", 3);
    const std::vector<std::string> texts = {"",
                                            "1",
                                            "1234567",
                                            "12345678",
                                            nul,
                                            "ela=",
                                            "#3:FETCH(cr=)",
                                            std::string(300, 'p'),
                                            std::string(300000, 'q'),
                                            "7"};
    // Every text over every other, in both columns, then read back.
    for (const std::string& before : texts)
        for (const std::string& after : texts) {
            t.SetCell(0, 1, before);
            t.SetCell(1, 1, before);
            t.SetCell(0, 1, after);
            EXPECT_EQ(t.Cell(0, 1), after) << before.size() << " -> " << after.size();
            EXPECT_EQ(t.Cell(1, 1), before);
        }
    // A cell written from its own text, short and long.
    for (const std::string& text : {std::string("abcdef"), std::string(50, 'z') + "!"}) {
        t.SetCell(0, 1, text);
        t.SetCell(0, 1, t.Cell(0, 1).substr(1));
        EXPECT_EQ(t.Cell(0, 1), text.substr(1));
        t.SetCell(1, 1, t.Cell(0, 1));
        EXPECT_EQ(t.Cell(1, 1), text.substr(1));
    }
}

TEST(StringTable, ASharedColumnShowsWhatWasWrittenAndKeepsEachTextOnce) {
    StringTable plain(2), shared(2);
    shared.intern_column(0);
    const std::vector<std::string> events = {"#140151307833310:db file sequential read",
                                             "#140151307833310:log file sync", "#7:x", ""};
    for (int i = 0; i < 200000; ++i) {
        const std::string& e = events[static_cast<std::size_t>(i) % events.size()];
        plain.AppendRow({e, std::to_string(i)});
        shared.AppendRow({e, std::to_string(i)});
    }
    for (int r : {1, 2, 3, 4, 199999, 200000}) {
        EXPECT_EQ(shared.Cell(0, r), plain.Cell(0, r)) << r;
        EXPECT_EQ(shared.Cell(1, r), plain.Cell(1, r)) << r;
    }
    EXPECT_LT(shared.arena_bytes() + (std::size_t(2) << 20), plain.arena_bytes());

    // Writes over shared cells, copies into and out of them, sorts and trims
    // act as on any column.
    shared.SetCell(0, 1, "#1:changed, and longer than before");
    EXPECT_EQ(shared.Cell(0, 1), "#1:changed, and longer than before");
    EXPECT_EQ(shared.Cell(0, 5), events[0]); // the other cells of that text keep it
    CopyRow(shared, 2, shared, 3);
    EXPECT_EQ(shared.Cell(0, 3), events[1]);
    shared.SwapRows(1, 2);
    EXPECT_EQ(shared.Cell(0, 2), "#1:changed, and longer than before");
    shared.SetCell(0, 4, std::string(400, 'w')); // too long to share
    EXPECT_EQ(shared.Cell(0, 4), std::string(400, 'w'));

    // Emptied, the column starts again from nothing and still shares.
    shared.ResetTable();
    EXPECT_EQ(shared.Cell(0, 1), "");
    shared.AppendRow({events[0]});
    shared.AppendRow({events[0]});
    shared.CommitSlot();
    EXPECT_EQ(shared.Cell(0, 1), events[0]);
    EXPECT_EQ(shared.Cell(0, 2), events[0]);
    EXPECT_EQ(shared.Cell(0, 3), "");
}

// Queued writes of a column's cells leave the table as the same writes made
// at once, in the same order: the texts, and the keys, which are the ids of
// the shared pool. Random texts (short, shared, too long to share, empty)
// into rows old and new, some of them written twice, the queue emptied at
// random moments, on a shared column and on a plain one. Until a write is
// made its cell shows what it held.
TEST(StringTable, QueuedCellsWriteWhatWritingEachAtOnceWrites) {
    std::mt19937 rng(42);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (const bool shared_column : {true, false}) {
        for (int round = 0; round < 20; ++round) {
            StringTable at_once(2), queued(2);
            if (shared_column) {
                at_once.intern_column(1);
                queued.intern_column(1);
            }
            StringTable::QueuedCells cells(queued, 1);
            for (int i = 0; i < 3000; ++i) {
                std::string text;
                switch (pick(5)) {
                case 0:
                    text = std::to_string(pick(1000)); // kept in the record
                    break;
                case 1:
                    break; // the empty text
                case 2:
                    text = std::string(257 + pick(40), 'L'); // too long to share
                    break;
                default:
                    text = "#" + std::to_string(pick(300)) + ":db file sequential read";
                }
                // Mostly the slot row, as a result row is written; now and
                // then an older row, or one past the end (not written).
                int row = queued.RowCount() - 1;
                if (pick(10) == 0) row = 1 + pick(queued.RowCount() + 1);
                cells.set(row, text);
                at_once.SetCell(1, row, text);
                if (pick(3) == 0) {
                    at_once.AppendRow({std::to_string(i)});
                    queued.AppendRow({std::to_string(i)});
                }
                if (pick(500) == 0) cells.flush();
            }
            // A write waits; the queue emptied, it is made.
            cells.flush();
            const int last = queued.RowCount() - 1;
            const std::string before(queued.Cell(1, last));
            cells.set(last, "#999:written last");
            at_once.SetCell(1, last, "#999:written last");
            EXPECT_EQ(queued.Cell(1, last), before);
            cells.flush();
            ASSERT_EQ(queued.RowCount(), at_once.RowCount());
            for (int r = 0; r < queued.RowCount(); ++r) {
                ASSERT_EQ(queued.Cell(1, r), at_once.Cell(1, r)) << r;
                std::uint64_t a = 0, b = 0;
                ASSERT_EQ(queued.TextKey(1, r, a), at_once.TextKey(1, r, b)) << r;
                ASSERT_EQ(a, b) << r;
            }
        }
    }
}

// A prepared cell writes what SetSlotCell of its text writes, whatever came
// to the table after it was made: nothing, the table emptied, every shared
// cell overwritten (the pool let go), or made by another table. Texts short
// enough for the record, shared ones, one too long to share, the empty one,
// on a shared column and on a plain one.
TEST(StringTable, APreparedCellWritesItsTextWhateverCameAfter) {
    const std::vector<std::string> texts = {"Tcp:active connection openings", "short", "",
                                            std::string(300, 'L'), "Mon Jun 6 10:00:01"};
    const auto rows = [](const StringTable& t) {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < t.RowCount(); ++r)
            out.push_back({std::string(t.Cell(0, r)), std::string(t.Cell(1, r))});
        return out;
    };
    for (const bool share : {true, false}) {
        for (int after = 0; after < 4; ++after) {
            StringTable t(2), other(2), plain(2);
            if (share) {
                t.intern_column(1);
                other.intern_column(1);
            }
            // Shared cells before the cells are made ready, so that emptying
            // or overwriting them lets the pool go.
            for (const std::string& x : texts) {
                t.AppendRow({"before", x});
                plain.AppendRow({"before", x});
            }
            std::vector<StringTable::PreparedCell> cells;
            for (const std::string& x : texts)
                cells.push_back(after == 3 ? other.PrepareCell(1, x) : t.PrepareCell(1, x));
            if (after == 1) {
                t.ResetTable();
                plain.ResetTable();
            }
            if (after == 2)
                for (int r = 1; r < t.RowCount(); ++r) {
                    t.SetCell(1, r, "gone");
                    plain.SetCell(1, r, "gone");
                }
            for (int i = 0; i < 40; ++i) {
                const std::size_t k = static_cast<std::size_t>(i * 3 + i / 7) % texts.size();
                t.SetSlotCell(0, std::to_string(i));
                t.SetSlotCell(cells[k]);
                t.CommitSlot();
                plain.AppendRow({std::to_string(i), texts[k]});
            }
            EXPECT_EQ(rows(t), rows(plain)) << share << " " << after;
            // Later writes over them, and the table emptied, as for any cell.
            t.SetCell(1, t.RowCount() - 2, "over");
            plain.SetCell(1, plain.RowCount() - 2, "over");
            EXPECT_EQ(rows(t), rows(plain)) << share << " " << after;
            t.ResetTable();
            EXPECT_EQ(t.Cell(1, 1), "");
        }
    }
}

// A cell made ready from a piece of another table's line reads that piece,
// whichever table the cells already point into, and keeps reading it when
// the line's table is emptied or loaded anew. Pieces that are short, of no
// table, or of the table's own cells are written as copies.
TEST(StringTable, APreparedCellFromAnotherTableReadsItsPiece) {
    for (int before = 0; before < 3; ++before) {
        StringTable lines(1), third(1), t(2);
        lines.AppendLine("zzz ***Mon Jun 6 10:00:01 CDT 2016");
        lines.AppendLine("zzz ***Mon Jun 6 10:00:31 CDT 2016");
        third.AppendLine("a line of a third table, pointed into first");
        t.AppendRow({"own", "a text of the table's own arena"});
        // 0: nothing points elsewhere; 1: cells already point into `lines`;
        // 2: into another table, so pieces of `lines` must be copied.
        if (before == 1) t.SetCellRef(0, 1, lines.CellRef(0, 2));
        if (before == 2) t.SetCellRef(0, 1, third.CellRef(0, 1));
        const std::string pointing(t.Cell(0, 1));
        const TextRef first = lines.CellRef(0, 1);
        const TextRef second = lines.CellRef(0, 2);
        const std::vector<TextRef> pieces = {
            first.piece(first.text().substr(4, 21)), second.piece(second.text().substr(4, 21)),
            first.piece(first.text().substr(17, 5)), TextRef("a text of no table at all"),
            t.CellRef(1, 1).piece(t.CellRef(1, 1).text().substr(2))};
        std::vector<std::string> want;
        for (std::size_t i = 0; i < 30; ++i) {
            const TextRef& piece = pieces[i % pieces.size()];
            t.SetSlotCell(0, std::to_string(i));
            t.SetSlotCell(t.PrepareCell(1, piece));
            t.CommitSlot();
            want.emplace_back(piece.text());
        }
        lines.ResetTable();
        lines.AppendLine("a new file's line, written where the old ones were");
        third.ResetTable();
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(t.Cell(1, static_cast<int>(i) + 2), want[i]) << before << " " << i;
        EXPECT_EQ(t.Cell(1, 1), "a text of the table's own arena");
        EXPECT_EQ(t.Cell(0, 1), pointing);
    }
}

// CellTexts gives what Cell gives, row for row, on a loaded table and on a
// result table of every kind of cell, for windows that start before the
// first row, end past the last, cross a block of rows, or name no column.
TEST(StringTable, CellTextsReadsWhatCellReads) {
    StringTable t(3);
    t.intern_column(1);
    for (int i = 0; i < 9000; ++i)
        t.AppendRow(
            {std::to_string(i), i % 3 ? "#1:db file sequential read" : "x",
             std::string(static_cast<std::size_t>(i % 40), 'a' + static_cast<char>(i % 26))});
    // Cells that point into another table's lines.
    StringTable lines(1);
    lines.AppendLine("WAIT #1: nam='db file sequential read' ela= 123456789 tim=99");
    for (const int r : {17, 4095, 4096, 8999}) t.SetCellRef(2, r, lines.CellRef(0, 1));
    for (const int col : {-1, 0, 1, 2, 3})
        for (const int first : {-5, 0, 1, 4090, 8990})
            for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(300)}) {
                std::vector<std::string_view> out(n, "stale");
                t.CellTexts(col, first, out);
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], t.Cell(col, first + static_cast<int>(i)))
                        << col << " " << first << " " << i;
                // Fetching a cell ahead reads only what Cell reads, in the
                // table or not.
                t.PrefetchCell(col, first);
                t.PrefetchCell(col, first + static_cast<int>(n));
            }
}

TEST(StringTable, ResetAfterManyLongTextsGivesTheMemoryBack) {
    StringTable t(1);
    for (int i = 0; i < 50000; ++i) t.AppendRow({std::string(100, 'a') + std::to_string(i)});
    t.SetCell(0, 7, std::string(1u << 20, 'b')); // a text of its own chunk
    EXPECT_EQ(t.Cell(0, 7).size(), 1u << 20);
    t.ResetTable();
    EXPECT_LT(t.arena_bytes(), std::size_t(1) << 20);

    // A table keeps its titles through a reset, and gives back the rest at
    // once, however little it held: a window's tables are loaded and reset
    // over and over.
    StringTable titled(2);
    titled.SetCell(0, 0, "A column title longer than a cell");
    titled.SetCell(1, 0, "Another");
    for (int i = 0; i < 2000; ++i) titled.AppendRow({std::string(40, 'c') + std::to_string(i)});
    titled.ResetTable();
    EXPECT_LT(titled.arena_bytes(), std::size_t(64) << 10); // its row records, a title chunk
    EXPECT_EQ(titled.Cell(0, 0), "A column title longer than a cell");
    EXPECT_EQ(titled.Cell(1, 0), "Another");
    EXPECT_EQ(titled.Cell(0, 1), "");

    // Loads that keep no byte (a file that ends at its first byte) and the
    // resets after them: each load's chunk goes with its reset.
    const auto load_and_reset = [&titled] {
        StringTable::LineLoader loader(titled);
        const std::span<char> room = loader.space(1);
        room[0] = '\x1a';
        loader.commit(1);
        loader.finish();
        titled.ResetTable();
    };
    load_and_reset();
    const std::size_t held = titled.arena_bytes();
    for (int i = 0; i < 100; ++i) load_and_reset();
    EXPECT_EQ(titled.arena_bytes(), held);
    EXPECT_EQ(titled.Cell(0, 0), "A column title longer than a cell");
}

TEST(StringTable, RowsKeepTheirTextsAsTheTableGrowsFromEmpty) {
    // An empty table holds records for a few rows only; the rows then arrive
    // by every path (slot, line, row count), past the first block's growth
    // steps and into the later blocks, and every cell keeps its text.
    StringTable empty(11);
    EXPECT_LT(empty.arena_bytes(), std::size_t(4096));

    StringTable t(3);
    t.SetCell(0, 0, "Title");
    const auto text = [](int i) {
        return i % 3 == 0 ? std::to_string(i) : "a longer text of row " + std::to_string(i);
    };
    int row = 1;
    for (int i = 0; row < 9000; ++i) {
        if (i % 3 == 0) {
            t.AppendLine(text(row));
        } else if (i % 3 == 1) {
            t.AppendRow({text(row), "b", text(row + 1)});
        } else {
            t.SetRowCount(t.RowCount() + 1);
            t.SetCell(0, row, text(row));
        }
        ++row;
    }
    ASSERT_EQ(t.RowCount(), 9001);
    EXPECT_EQ(t.Cell(0, 0), "Title");
    for (int r = 1; r < 9000; ++r) ASSERT_EQ(t.Cell(0, r), text(r)) << r;
    EXPECT_EQ(t.Cell(2, 2), text(3));
    EXPECT_EQ(t.Cell(0, 9000), "");
    t.SetRowCount(3);
    t.SetRowCount(5000);
    EXPECT_EQ(t.Cell(0, 2), text(2));
    EXPECT_EQ(t.Cell(0, 3), "");
    EXPECT_EQ(t.Cell(0, 4999), "");
}
