#include "osw_netstat/netstat_view.h"

#include "core/convert.h"
#include "core/progress.h"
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

} // namespace

void append_view_row(const StringTable& nets_raw, int r, StringTable& nets_anal) {
    // The key is the same on every row, kept once.
    nets_anal.intern_column(nets_anal_col::Metric);
    nets_anal.SetSlotCellRef(nets_anal_col::Time, nets_raw.CellRef(nets_raw_col::Time, r));
    nets_anal.SetSlotCellRef(nets_anal_col::Metric, nets_raw.CellRef(nets_raw_col::Metric, r));
    nets_anal.SetSlotCellRef(nets_anal_col::Total, nets_raw.CellRef(nets_raw_col::Total, r));
    nets_anal.CommitSlot();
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
    : raw_(nets_raw), anal_(nets_anal), graph_(nets_graph) {}

void LiveMetricView::add(int r) {
    append_view_row(raw_, r, anal_);
    if (live_) live_ = take(anal_.RowCount() - 2);
    if (live_) ++taken_;
}

bool LiveMetricView::take(int row) {
    // A row without a time may be trimmed off at the end, as complete_view
    // does before its walks.
    if (anal_.Cell(nets_anal_col::Time, row).empty()) return false;
    if (row == 1) {
        anal_.SetCell(nets_anal_col::Delta, row, "0");
    } else {
        double own = 0;
        if (!TryStrToFloat(anal_.Cell(nets_anal_col::Total, row), own)) return false;
        if (row == 2 && !TryStrToFloat(anal_.Cell(nets_anal_col::Total, 1), above_)) return false;
        anal_.SetCell(nets_anal_col::Delta, row, FloatToStr(own - above_));
        above_ = own;
    }
    double delta = 0;
    if (!TryStrToFloat(anal_.Cell(nets_anal_col::Delta, row), delta)) return false;
    add_bar(graph_, anal_.Cell(nets_anal_col::Metric, row), delta,
            anal_.Cell(nets_anal_col::Time, row));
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
