#include "osw_netstat/netstat_read.h"

#include "core/text.h"

namespace kavro {

namespace {

// Rows read for a batch: enough that handing a batch over costs little
// beside its rows, few enough that its records stay in the nearer caches.
constexpr int kBatchRows = 32768;

// 1 + the place of the header in kNetstatProtocolHeaders when `row` is one,
// else 0.
std::uint32_t protocol_header(std::string_view row) {
    // Every header ends with its colon; most rows of an archive do not.
    if (row.empty() || row.back() != ':') return 0;
    for (std::size_t i = 0; i < kNetstatProtocolHeaders.size(); ++i)
        if (row == kNetstatProtocolHeaders[i]) return static_cast<std::uint32_t>(i + 1);
    return 0;
}

// The rule texts that can match, in table order.
std::vector<std::string> usable_rules(const StringTable& rules) {
    std::vector<std::string> texts;
    for (int r = 1; r < rules.RowCount(); ++r)
        if (!rules.Cell(0, r).empty()) texts.emplace_back(rules.Cell(0, r));
    return texts;
}

} // namespace

NetstatReader::NetstatReader(const StringTable& raw, const TraceRulesPage& rules)
    : raw_(raw), texts_(usable_rules(rules.tracerules_grid6)), rules_(texts_),
      marker_(count_bytes(raw)) {
    marker_.add(rules.nets_start.text, 1);
}

int NetstatReader::batches() const {
    const int rows = raw_.RowCount() - 1;
    return rows <= 0 ? 1 : (rows - 1) / kBatchRows + 1;
}

bool NetstatReader::read(NetstatBatch& batch) {
    batch.records.clear();
    const int rows = raw_.RowCount();
    const int from = next_;
    const int to = rows - from > kBatchRows ? from + kBatchRows : rows;
    batch.first = from;
    batch.end = to;
    // Kept in locals while the rows are read: the records written in the
    // loop could otherwise be taken to change them.
    batch.labels.clear();
    batch.labels.push_back(label_);
    std::uint32_t label = 0;
    std::uint32_t header = header_;
    rows_.resize(static_cast<std::size_t>(to - from));
    raw_.CellTexts(0, from, rows_);
    for (int r = from; r < to; ++r) {
        const std::string_view row = rows_[static_cast<std::size_t>(r - from)];

        if (marker_.found_in(row)) {
            // From just after the first blank through the fifth character
            // after the first colon: the seconds of an hh:mm:ss time. An
            // empty one shows as "--", as before any snapshot line.
            const int b = Pos(" ", row);
            const int c = Pos(":", row);
            const std::string_view cut = Copy(row, b + 1, c - b + 5);
            batch.labels.push_back(cut.empty() ? TextRef("--") : raw_.CellRef(0, r).piece(cut));
            label = static_cast<std::uint32_t>(batch.labels.size() - 1);
        }
        if (const std::uint32_t h = protocol_header(row)) header = h;

        // The counter's wording follows its number: blanks, then tabs, are
        // skipped (blanks after a tab stay), and the number runs to the
        // first blank. A row whose wording begins with a rule text also
        // contains it, so this one test stands for both.
        const char* const end = row.data() + row.size();
        const char* p = skip_blanks(row.data(), end);
        while (p < end && *p == '\t') ++p;
        const std::string_view copy(p, static_cast<std::size_t>(end - p));
        const std::size_t blank = copy.find(' ');
        // With no blank the number is empty and the wording the whole text.
        const std::string_view number =
            blank == std::string_view::npos ? std::string_view() : copy.substr(0, blank);
        const std::string_view wording =
            blank == std::string_view::npos ? copy : copy.substr(blank + 1);
        const std::uint32_t rule = rules_.last_prefix_of(wording);
        if (rule == PrefixList::npos) continue;
        batch.records.push_back({label, number, r, rule, header});
    }
    label_ = batch.labels[label];
    header_ = header;
    next_ = to;
    return next_ < rows;
}

} // namespace kavro
