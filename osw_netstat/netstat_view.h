#pragma once

// The netstat metric view: the rows of one metric key copied from nets_raw
// into nets_anal with the growth since the row above as Delta, and a bar
// series per key drawing the Deltas over the snapshot labels.

#include "chart/chart.h"
#include "core/string_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// nets_anal keeps its Metric, the same key on row after row, once: called
// before the rows are appended.
void share_view_keys(StringTable& nets_anal);

// Appends raw row `r` to nets_anal: Time and Total point where the raw
// cells point (the label into its marker line).
void append_view_row(const StringTable& nets_raw, int r, StringTable& nets_anal);

// After the last row: the table trimmed, then its Deltas, its series (one
// per key, in order of first occurrence) and their bars, each a walk over
// every row with its progress reported. A Total that is not a number ends
// the walks with the conversion's error, keeping the rows and Deltas
// written so far and the chart as it was before the bars.
void complete_view(StringTable& nets_anal, Chart& nets_graph);

// The view built as the analysis publishes its rows, so that it takes the
// time the window's thread would otherwise spend waiting for the reading
// thread. What it leaves is what append_view_row for each row, then
// complete_view, leave: a row it cannot take as complete_view would (a
// Total or Delta that is no number, a row without a time) ends the building
// as it goes, and finish() has complete_view do the rest, from a chart
// without bars, so that the error comes where it came before.
class LiveMetricView {
public:
    // Expects nets_anal emptied and the chart without series, as the
    // analysis leaves them before reading.
    LiveMetricView(const StringTable& nets_raw, StringTable& nets_anal, Chart& nets_graph);

    // Raw row `r` is the next row of the view.
    void add(int r);
    // After the last row.
    void finish();
    // The analysis ended before its rows did: nets_anal emptied and the
    // chart without series, as they were when the building began.
    void abandon();

private:
    // Deltas and bars for the row just appended; false for one that
    // complete_view is to take instead.
    bool take(int row, std::string_view time, std::string_view metric, std::string_view total);

    const StringTable& raw_;
    StringTable& anal_;
    Chart& graph_;
    bool live_ = true;
    int taken_ = 0; // rows given their Delta and bars
    // The key of the last bar and its bar series.
    std::string bars_title_;
    std::vector<int> bars_of_;
    double above_ = 0; // the Total of the row above
};

} // namespace kavro
