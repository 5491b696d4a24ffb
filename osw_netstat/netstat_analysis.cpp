#include "osw_netstat/netstat_analysis.h"

#include "core/batches.h"
#include "core/convert.h"
#include "core/hash.h"
#include "core/progress.h"
#include "osw_netstat/netstat_publish.h"
#include "osw_netstat/netstat_read.h"
#include "osw_netstat/netstat_view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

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
    if (form == MetricView::Fresh) {
        nets_anal.ResetTable();
        nets_graph.remove_all_series();
    }
    share_view_keys(nets_anal);
    // The text may belong to the selector; keep a copy of our own.
    const std::string wanted(metric);
    for (int r = 1; r < nets_raw.RowCount(); ++r) {
        progress_step(static_cast<std::uint64_t>(r),
                      static_cast<std::uint64_t>(nets_raw.RowCount()), "Metric");
        if (nets_raw.Cell(nets_raw_col::Metric, r) == wanted)
            append_view_row(nets_raw, r, nets_anal);
    }
    complete_view(nets_anal, nets_graph);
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
    // The view of the key the selector will show is built as its rows are
    // published.
    LiveMetricView view(page.nets_raw, page.nets_anal, page.nets_graph);
    NetstatPublisher publisher(page, reader, view);
    try {
        // The reading of the rows and the writing of the records each take
        // about half the time, so the batches are read on a second thread
        // while the ones before are written; the reader touches only the raw
        // lines, never nets_raw. It carries the snapshot label and protocol
        // header from one batch to the next, so it reads them in order.
        read_pieces_then_publish<NetstatBatch>(
            reader.batches(), PieceReading::InOrder,
            [&](int, int, NetstatBatch& batch) { reader.read(batch); },
            [&](const NetstatBatch& batch) { publisher.publish(batch); });
        publisher.finish();
    } catch (...) {
        view.abandon();
        throw;
    }
    view.finish();
    page.page_osw_nets.active_tab = page.page_osw_nets.tab_index("TabSheet13");
}

} // namespace kavro
