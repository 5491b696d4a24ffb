#include "osw_netstat/netstat_analysis.h"

#include "core/batches.h"
#include "core/convert.h"
#include "core/hash.h"
#include "core/progress.h"
#include "osw_netstat/netstat_publish.h"
#include "osw_netstat/netstat_read.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

namespace {

// The metric view over the rows of nets_raw that `each_row` hands to its
// callback, in table order: those of the one metric key shown.
template <class EachRow>
void metric_view(MetricView form, const StringTable& nets_raw, StringTable& nets_anal,
                 Chart& nets_graph, EachRow&& each_row) {
    if (form == MetricView::Fresh) {
        nets_anal.ResetTable();
        nets_graph.remove_all_series();
    }

    // The key is the same on every row, kept once; Time points where the
    // raw row's Time points, into the snapshot's marker line.
    nets_anal.intern_column(nets_anal_col::Metric);
    each_row([&](int r) {
        nets_anal.SetSlotCellRef(nets_anal_col::Time, nets_raw.CellRef(nets_raw_col::Time, r));
        nets_anal.SetSlotCellRef(nets_anal_col::Metric, nets_raw.CellRef(nets_raw_col::Metric, r));
        nets_anal.SetSlotCellRef(nets_anal_col::Total, nets_raw.CellRef(nets_raw_col::Total, r));
        nets_anal.CommitSlot();
    });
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
        for (int index : nets_graph.series_with_title(nets_anal.Cell(nets_anal_col::Metric, r)))
            nets_graph.series(index).add_value(delta, nets_anal.Cell(nets_anal_col::Time, r));
    }
}

} // namespace

void clear_netstat_analysis(NetstatPage& page) {
    page.nets_raw.ResetTable();
    page.nets_anal.ResetTable();
    page.nets_graph.remove_all_series();
}

void clear_netstat(NetstatPage& page) {
    page.net_combo.clear();
    page.nets_trace_grid.ResetTable();
    page.nets_raw.ResetTable();
    page.nets_anal.ResetTable();
    page.nets_graph.remove_all_series();
}

void build_metric_view(const StringTable& nets_raw, std::string_view metric, MetricView form,
                       StringTable& nets_anal, Chart& nets_graph) {
    // The text may belong to the selector; keep a copy of our own.
    const std::string wanted(metric);
    metric_view(form, nets_raw, nets_anal, nets_graph, [&](auto&& append) {
        for (int r = 1; r < nets_raw.RowCount(); ++r) {
            progress_step(static_cast<std::uint64_t>(r),
                          static_cast<std::uint64_t>(nets_raw.RowCount()), "Metric");
            if (nets_raw.Cell(nets_raw_col::Metric, r) == wanted) append(r);
        }
    });
}

void show_netstat_metric(NetstatPage& page) {
    build_metric_view(page.nets_raw, page.net_combo.text(), MetricView::Fresh, page.nets_anal,
                      page.nets_graph);
}

void analyse_netstat(NetstatPage& page, const TraceRulesPage& rules) {
    // A new analysis starts from a clean result, so analysing twice gives
    // what analysing once gives instead of writing over the last record.
    clear_netstat_analysis(page);
    NetstatReader reader(page.nets_trace_grid, rules);
    NetstatPublisher publisher(page, reader);
    // The reading of the rows and the writing of the records each take about
    // half the time, so the next batch is read on a second thread while this
    // one is written; the reader touches only the raw lines, never nets_raw.
    read_then_publish<NetstatBatch>([&](NetstatBatch& batch) { return reader.read(batch); },
                                    [&](const NetstatBatch& batch) { publisher.publish(batch); },
                                    true);
    publisher.finish();

    // The view of the selected key, from the rows the publisher noted for it
    // rather than by comparing every row's Metric.
    const std::vector<int>& shown = publisher.shown_rows();
    metric_view(MetricView::Accumulating, page.nets_raw, page.nets_anal, page.nets_graph,
                [&](auto&& append) {
                    for (std::size_t i = 0; i < shown.size(); ++i) {
                        progress_step(i, shown.size(), "Anlayze OSW File");
                        append(shown[i]);
                    }
                });
    page.page_osw_nets.active_tab = page.page_osw_nets.tab_index("TabSheet13");
}

} // namespace kavro
