#include "osw_mpstat/mpstat_read.h"

#include "core/convert.h"
#include "core/inline_calls.h"
#include "core/text.h"
#include "osw_mpstat/mpstat_analysis.h"

#include <algorithm>

namespace kavro {

namespace {

// What a row holds: a snapshot marker, the end of an AIX block (" U " or
// "ALL "), the AIX configuration ("lcpu") or header ("cpu "), a Linux or
// Solaris header ("CPU").
constexpr unsigned kMarkerRow = 1, kEndRow = 2, kConfigRow = 4, kAixHeader = 8, kColumnHeader = 16;
// The first blank-separated field of a text.
std::string_view first_field(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    text.remove_prefix(first);
    const int blank = Pos(" ", text);
    return blank == 0 ? text : Copy(text, 1, blank - 1);
}

bool all_digits(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// StrToInt and StrToFloat for the CPU rows' figures, the plain ones read
// inline.
int row_int(std::string_view t) {
    int v = 0;
    return read_plain_int(t, v) ? v : StrToInt(t);
}
double row_float(std::string_view t) {
    double v = 0;
    return read_plain_decimal(t, v) ? v : StrToFloat(t);
}

} // namespace

MpstatReader::MpstatReader(const StringTable& raw, int piece_rows)
    : raw_(raw), last_(raw.RowCount() - 1), piece_rows_(std::max(piece_rows, 1)),
      counts_(count_bytes(raw)), aix_marks_(counts_), marker_(counts_), config_(counts_),
      aix_header_(counts_), column_header_(counts_) {
    aix_marks_.add("zzz", kMarkerRow);
    aix_marks_.add(" U ", kEndRow);
    aix_marks_.add("ALL ", kEndRow);
    marker_.add("zzz", kMarkerRow);
    config_.add("lcpu", kConfigRow);
    aix_header_.add("cpu ", kAixHeader);
    column_header_.add("CPU", kColumnHeader);
    // A Linux or Solaris row is tested for "zzz" and "CPU" only when it holds
    // a "z" or a "C", which their CPU rows seldom do.
    column_keys_.add('z');
    column_keys_.add('C');
}

// A row past the end of the table reads as the empty text.
std::string_view MpstatReader::row(int r) {
    if (r > last_) return {};
    if (r < window_first_ || r >= window_first_ + kWindow) {
        window_first_ = r;
        raw_.CellTexts(0, r, window_);
    }
    return window_[static_cast<std::size_t>(r - window_first_)];
}

int MpstatReader::pieces() const {
    return last_ < 1 ? 0 : (last_ - 1) / piece_rows_ + 1;
}

void MpstatReader::read_piece(int k, MpstatBatch& batch) {
    batch.records.clear();
    out_ = &batch.records;
    const int first = 1 + k * piece_rows_;
    const int end = first + std::min(piece_rows_, last_ + 1 - first);
    batch.end = end;
    // Rows before the piece's first marker belong to the snapshot before
    // it, or to none: a marker ends every snapshot's reading.
    int r = first;
    while (r < end) {
        const std::string_view text = row(r);
        if (!marker_.found_in(text)) {
            ++r;
            continue;
        }
        label_ = labels_.text(labels_.intern(marker_time(text)));
        r = read_snapshot(r + 1);
    }
}

// Each read_* returns the row at which the search for the next snapshot
// marker goes on.
int MpstatReader::read_snapshot(int r) {
    bool configured = false;
    for (; r <= last_; ++r) {
        const std::string_view text = row(r);
        if (marker_.found_in(text)) return r; // a snapshot with no CPU rows
        if (config_.found_in(text)) {
            read_cpu_count(r, text);
            configured = true;
        }
        if (aix_header_.found_in(text)) return read_aix_block(r + 1);
        if (!configured && column_header_.found_in(text) && read_header(text))
            return read_column_block(r + 1);
    }
    // The table ended before any header: the first CPU row is the empty
    // text past the end, which fails as a number like any empty field.
    return read_aix_block(r);
}

// AIX: "System configuration: lcpu=8 ent=0.50 ..."
void MpstatReader::read_cpu_count(int r, std::string_view text) {
    // The figure after "lcpu" and the character after it (its "=").
    const std::string_view count =
        first_field(Copy(text, Pos("lcpu", text) + 5, static_cast<long long>(text.size())));
    const int n = StrToInt(count);
    if (n > kMaxLogicalCpus) throw_not_integer(count);
    out_->push_back({MpstatRecord::Kind::CpuCount, r, n, 0, {}});
}

// AIX CPU rows, up to a " U " or "ALL " row or the next marker.
KAVRO_INLINE_CALLS int MpstatReader::read_aix_block(int r) {
    for (;; ++r) {
        const std::string_view text = row(r);
        const unsigned marks = aix_marks_.found_in(text);
        if (marks & kMarkerRow) return r;
        if (marks & kEndRow) return r + 1;
        read_aix_point(r, text);
        // The last row is the empty append slot, never a CPU row.
        if (r + 1 >= last_) return r + 1;
    }
}

// "  0    0    0    0  164  113   58    1    0 100  182 19 28  0 52 ..."
// The CPU number is field 1, user and system time fields 12 and 13.
void MpstatReader::read_aix_point(int r, std::string_view text) {
    const auto [cpu_text, user_text, system_text] = pick_fields<0, 11, 12>(text);
    const int system = row_int(system_text);
    const int user = row_int(user_text);
    const int cpu = row_int(cpu_text);
    out_->push_back(
        {MpstatRecord::Kind::AixPoint, r, cpu, static_cast<double>(system) + user, label_});
}

// A Linux sysstat or Solaris header: fields "CPU", a user and a system
// column, wherever they stand ("03:16:15 PM  CPU    %usr ..." or
// "CPU minf mjf ... usr sys wt idl").
bool MpstatReader::read_header(std::string_view text) {
    splitter_.split(text, fields_);
    constexpr std::size_t none = FieldSplitter::kAll;
    std::size_t cpu = none, user = none, system = none;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string_view f = fields_[i];
        if (cpu == none && f == "CPU") cpu = i;
        if (user == none && (f == "%usr" || f == "%user" || f == "usr")) user = i;
        if (system == none && (f == "%sys" || f == "%system" || f == "sys")) system = i;
    }
    if (cpu == none || user == none || system == none) return false;
    columns_ = {cpu, user, system, std::max({cpu, user, system}) + 1};
    return true;
}

// Linux and Solaris CPU rows, up to the next marker. A header repeated for
// the next interval is read afresh. An empty row ends the table under the
// header: what sysstat prints after it without a header of its own
// (interrupt counts, NUMA nodes) has a CPU column but no user or system time.
KAVRO_INLINE_CALLS int MpstatReader::read_column_block(int r) {
    bool in_table = true;
    for (; r <= last_; ++r) {
        const std::string_view text = row(r);
        const bool keys = column_keys_.in(text);
        if (keys && marker_.found_in(text)) return r;
        if (keys && column_header_.found_in(text) && read_header(text)) {
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        if (Trim(text).empty()) {
            in_table = false;
            continue;
        }
        splitter_.split(text, fields_, columns_.needed);
        if (fields_.front() == "Average:") continue;
        const std::string_view cpu = field(columns_.cpu);
        if (all_digits(cpu)) read_column_point(r, cpu);
    }
    return r;
}

void MpstatReader::read_column_point(int r, std::string_view cpu_text) {
    int cpu = 0;
    if (!TryStrToInt(cpu_text, cpu) || cpu >= kMaxLogicalCpus) throw_not_integer(cpu_text);
    const double system = row_float(field(columns_.system));
    const double user = row_float(field(columns_.user));
    out_->push_back({MpstatRecord::Kind::ColumnPoint, r, cpu, user + system, label_});
}

} // namespace kavro
