#include "osw_netstat/netstat_view.h"

#include "core/convert.h"
#include "core/progress.h"
#include "core/text.h"
#include "osw_netstat/netstat_page.h"

#include <cstdint>
#include <string>

namespace kavro {

namespace {

// The bar series of `title`, made (with its marks hidden) the first time.
void add_bar(Chart& graph, std::string_view title, double delta, std::string_view label) {
    if (graph.series_with_title(title).empty()) {
        Series& s = graph.add_series(SeriesKind::Bar);
        s.set_title(title);
        s.set_marks_visible(false);
    }
    for (int index : graph.series_with_title(title)) graph.series(index).add_value(delta, label);
}

void append_view_cells(const TextRef& time, const TextRef& metric, const TextRef& total,
                       StringTable& nets_anal) {
    nets_anal.SetSlotCellRef(nets_anal_col::Time, time);
    nets_anal.SetSlotCellRef(nets_anal_col::Metric, metric);
    nets_anal.SetSlotCellRef(nets_anal_col::Total, total);
    nets_anal.CommitSlot();
}

} // namespace

void share_view_keys(StringTable& nets_anal) {
    nets_anal.intern_column(nets_anal_col::Metric);
}

void append_view_row(const StringTable& nets_raw, int r, StringTable& nets_anal) {
    append_view_cells(nets_raw.CellRef(nets_raw_col::Time, r),
                      nets_raw.CellRef(nets_raw_col::Metric, r),
                      nets_raw.CellRef(nets_raw_col::Total, r), nets_anal);
}

void complete_view(StringTable& nets_anal, Chart& nets_graph) {
    nets_anal.TrimTable();
    const int last = nets_anal.RowCount() - 1;
    // A metric of every snapshot of a large archive has hundreds of
    // thousands of rows; the three walks below report as one.
    std::uint64_t walked = 0;
    const auto walk = [&] {
        progress_step(walked++, 3 * static_cast<std::uint64_t>(last), "Metric");
    };
    // Each Delta is taken against the row directly above. A row's own Total
    // is read before the one above, so when both are bad the message quotes
    // the lower row; the value above is kept from its own reading.
    double above = 0;
    for (int r = 1; r <= last; ++r) {
        walk();
        if (r == 1) {
            nets_anal.SetCell(nets_anal_col::Delta, r, "0");
            continue;
        }
        const double own = StrToFloat(nets_anal.Cell(nets_anal_col::Total, r));
        if (r == 2) above = StrToFloat(nets_anal.Cell(nets_anal_col::Total, 1));
        nets_anal.SetCell(nets_anal_col::Delta, r, FloatToStr(own - above));
        above = own;
    }

    // Every series is made before the first bar: a bad Delta leaves them
    // all, without the bars after it.
    for (int r = 1; r <= last; ++r) {
        walk();
        const std::string_view title = nets_anal.Cell(nets_anal_col::Metric, r);
        if (!nets_graph.series_with_title(title).empty()) continue;
        Series& s = nets_graph.add_series(SeriesKind::Bar);
        s.set_title(title);
        s.set_marks_visible(false);
    }

    for (int r = 1; r <= last; ++r) {
        walk();
        const double delta = StrToFloat(nets_anal.Cell(nets_anal_col::Delta, r));
        add_bar(nets_graph, nets_anal.Cell(nets_anal_col::Metric, r), delta,
                nets_anal.Cell(nets_anal_col::Time, r));
    }
}

LiveMetricView::LiveMetricView(const StringTable& nets_raw, StringTable& nets_anal,
                               Chart& nets_graph)
    : raw_(nets_raw), anal_(nets_anal), graph_(nets_graph) {
    share_view_keys(nets_anal);
}

void LiveMetricView::add(int r) {
    // The raw row's texts, read once for the cells and for the Delta and bar.
    const TextRef time = raw_.CellRef(nets_raw_col::Time, r);
    const TextRef metric = raw_.CellRef(nets_raw_col::Metric, r);
    const TextRef total = raw_.CellRef(nets_raw_col::Total, r);
    append_view_cells(time, metric, total, anal_);
    if (live_) live_ = take(anal_.RowCount() - 2, time.text(), metric.text(), total.text());
    if (live_) ++taken_;
}

bool LiveMetricView::take(int row, std::string_view time, std::string_view metric,
                          std::string_view total) {
    // A row without a time may be trimmed off at the end, as complete_view
    // does before its walks.
    if (time.empty()) return false;
    double delta = 0; // the Delta "0" of the first row reads as 0
    if (row == 1) {
        anal_.SetCell(nets_anal_col::Delta, row, "0");
    } else {
        double own = 0;
        if (!TryStrToFloat(total, own)) return false;
        if (row == 2 && !TryStrToFloat(anal_.Cell(nets_anal_col::Total, 1), above_)) return false;
        const std::string text = FloatToStr(own - above_);
        anal_.SetCell(nets_anal_col::Delta, row, text);
        above_ = own;
        if (!TryStrToFloat(text, delta)) return false;
    }
    // The rows of a view mostly share one key: its bar series is looked up
    // when the key changes.
    if (bars_of_.empty() || !same_text(metric, bars_title_)) {
        add_bar(graph_, metric, delta, time);
        bars_title_.assign(metric);
        const auto bars = graph_.series_with_title(metric);
        bars_of_.assign(bars.begin(), bars.end());
        return true;
    }
    for (int index : bars_of_) graph_.series(index).add_value(delta, time);
    return true;
}

void LiveMetricView::finish() {
    anal_.TrimTable();
    // A table left without rows keeps its one empty row, which the walks
    // take as a row.
    if (live_ && taken_ == anal_.RowCount() - 1) return;
    // From where the bars stood before the first one.
    graph_.remove_all_series();
    complete_view(anal_, graph_);
}

void LiveMetricView::abandon() {
    anal_.ResetTable();
    graph_.remove_all_series();
}

} // namespace kavro
