#pragma once

// The reading half of the ps analysis: raw lines of osw_grid into process
// records, cut at the positions the ps rules give. Reads osw_grid and the
// rules, writes nothing; the records' texts point into the raw lines or into
// storage of the reader's that lives as long as it does.

#include "config/rules_page.h"
#include "core/fast_text.h"
#include "core/hash.h"
#include "core/string_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// One process line of a snapshot: a row of osw_ps_grid to be.
struct PsRecord {
    int row;                    // the raw row it was cut from
    std::string_view time_text; // the snapshot time in force ("" before the first marker)
    std::string_view pid, owner, cpu;
    double cpu_value; // when cpu_is_number
    bool cpu_is_number;
};

struct PsBatch {
    std::vector<PsRecord> records;
    int first = 0, end = 0; // the raw rows read for them, [first, end)
};

// A row's record depends on the rules and on the snapshot it is in, nothing
// else. So the raw rows are read in pieces, which two readers may read at
// once: piece k starts at the first snapshot marker at or after its row
// 1 + k * piece_rows (piece 0 at row 1) and ends where piece k + 1 starts.
class PsReader {
public:
    static constexpr int kPieceRows = 16384;

    // Raw rows from 1 to the last row of `raw` (trimmed by the caller).
    PsReader(const StringTable& raw, const TraceRulesPage& rules, int piece_rows = kPieceRows);

    // The pieces of the raw rows, numbered from 0.
    int pieces() const;
    // The records of piece k. The rule positions are converted when the
    // first line that needs them comes, so a run whose lines are all
    // excluded never reads them; one that is no whole number throws there.
    void read_piece(int k, PsBatch& batch);

private:
    // Start and Count of the three fields.
    struct Positions {
        long long user_start, user_count;
        long long proc_start, proc_count;
        long long cpu_start, cpu_count;
    };
    // Rows read at a time.
    static constexpr int kWindow = 16;

    std::string_view cut(std::string_view line, long long start, long long count);
    // The first row from `r` on that holds a snapshot marker, or `end`.
    int first_marker(int r, int end);

    const StringTable& raw_;
    const int piece_rows_;
    const TraceRulesPage& rules_;
    MultiFind find_;
    std::optional<Positions> at_;
    // The snapshot times met, and fields with a blank inside, gathered:
    // texts that stay where they are while the records point at them.
    TextPool times_, gathered_;
    std::string scratch_;
    std::array<std::string_view, kWindow> lines_; // the texts of the rows being read
};

} // namespace kavro
