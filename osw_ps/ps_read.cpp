#include "osw_ps/ps_read.h"

#include "core/convert.h"
#include "core/inline_calls.h"
#include "osw_ps/ps.h"

#include <algorithm>

namespace kavro {

namespace {

constexpr unsigned kMarker = 1, kExcluded = 2;

} // namespace

PsReader::PsReader(const StringTable& raw, const TraceRulesPage& rules, int piece_rows)
    : raw_(raw), piece_rows_(std::max(piece_rows, 1)), rules_(rules), find_(count_bytes(raw)) {
    find_.add("zzz", kMarker);
    for (int r = 1; r < rules.tracerules_grid7.RowCount(); ++r)
        find_.add(rules.tracerules_grid7.Cell(0, r), kExcluded);
}

int PsReader::pieces() const {
    const int rows = raw_.RowCount() - 1;
    return rows < 1 ? 0 : (rows - 1) / piece_rows_ + 1;
}

int PsReader::first_marker(int r, int end) {
    while (r < end) {
        const int n = std::min(kWindow, end - r);
        raw_.CellTexts(0, r, std::span(lines_).first(static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i, ++r)
            if (find_.found_in(lines_[static_cast<std::size_t>(i)]) & kMarker) return r;
    }
    return end;
}

// Inlined where the rows are cut: the common field is a part of the line.
[[gnu::always_inline]] inline std::string_view PsReader::cut(std::string_view line, long long start,
                                                             long long count) {
    const std::string_view field = cut_without_blanks(line, start, count, scratch_);
    // A field with a blank inside was gathered into the scratch text, which
    // the next cut overwrites: kept where it stays.
    if (field.data() != scratch_.data() || field.empty()) return field;
    return gathered_.text(gathered_.intern(field));
}

KAVRO_INLINE_CALLS void PsReader::read_piece(int k, PsBatch& batch) {
    batch.records.clear();
    const int end = raw_.RowCount();
    const int from = 1 + k * piece_rows_;
    // The next piece starts at the first marker from here on.
    const int next_from = from + std::min(piece_rows_, end - from);
    int r = k == 0 ? 1 : first_marker(from, end);
    batch.first = r;
    batch.end = r;
    std::string_view time_text; // "" before the first marker
    while (r < end) {
        const int n = std::min(kWindow, end - r);
        raw_.CellTexts(0, r, std::span(lines_).first(static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i, ++r) {
            const std::string_view line = lines_[static_cast<std::size_t>(i)];
            // The time is taken before the exclusion test: a marker that an
            // exclusion matches still opens its snapshot.
            const unsigned found = find_.found_in(line);
            if (found & kMarker) {
                if (r >= next_from) {
                    batch.end = r;
                    return;
                }
                time_text = times_.text(times_.intern(marker_time(line)));
            }
            if (found & kExcluded) continue;
            if (!at_)
                at_ =
                    Positions{StrToInt(rules_.psuser_posb.text), StrToInt(rules_.psuser_pose.text),
                              StrToInt(rules_.psproc_posb.text), StrToInt(rules_.psproc_pose.text),
                              StrToInt(rules_.pscpu_posb.text),  StrToInt(rules_.pscpu_pose.text)};
            const std::string_view cpu = cut(line, at_->cpu_start, at_->cpu_count);
            if (cpu == "-") continue;
            const std::string_view owner = cut(line, at_->user_start, at_->user_count);
            const std::string_view pid = cut(line, at_->proc_start, at_->proc_count);
            double value = 0;
            const bool number = read_plain_decimal(cpu, value) || try_cpu_value(cpu, value);
            batch.records.push_back({r, time_text, pid, owner, cpu, value, number});
        }
    }
    batch.end = end;
}

} // namespace kavro
