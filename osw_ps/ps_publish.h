#pragma once

// The publishing half of the ps analysis: finished process records into the
// rows of osw_ps_grid, one line series per process ID in osw_process_chart
// and the spans the filter reads.

#include "core/hash.h"
#include "osw_ps/ps_page.h"
#include "osw_ps/ps_read.h"

#include <optional>
#include <string>
#include <vector>

namespace kavro {

class PsPublisher {
public:
    // Expects the table open and the chart and spans empty, as the analysis
    // leaves them before reading.
    // `rows`: the raw rows the records will come from, to size the series by.
    PsPublisher(PsPage& page, int rows);

    // Every record becomes a row; each record that gets a point is drawn.
    void publish(const PsBatch& batch);

    // Draws the points gathered so far; the analysis calls it after the
    // last batch, where an error still takes every line away.
    void flush();

    // After the last batch and flush(): the rows without a time at the end of the table
    // go (the trim), and a CPU text that is no number, which ended the
    // drawing at its row while the rows went on, is reported.
    void finish();

private:
    // `time`: time_id(rec.time_text).
    void draw(const PsRecord& rec, std::uint32_t time);
    // The place of a snapshot time among the times met, in the order they
    // first came: what the spans count and clocks_ is indexed by.
    std::uint32_t time_id(std::string_view time_text);

    PsPage& page_;
    // The raw rows in all and those read for the batches so far.
    std::uint64_t rows_, rows_done_ = 0;
    // Each process ID's line and its span, by the ID's place in pids_,
    // which is the line's index in the chart; the page gets the spans when
    // the drawing is done.
    struct Line {
        Series* series;
        ProcessSpan span;
    };
    TextPool pids_;
    std::vector<Line> lines_;
    // Points drawn but not yet in their series, in drawing order. A
    // snapshot adds one point to each of some thousands of series, so
    // adding them as they come meets the end of a different series each
    // time, out of the caches; gathered for some sixty snapshots and added
    // a series at a time, each series' end is met once (see flush()).
    struct Pending {
        std::uint32_t line;  // the series, by its place in lines_
        std::uint32_t label; // the chart's label id of its time
        double y;
    };
    std::vector<Pending> pending_;
    // Scratch of flush(), kept for the next one: the points per line, the
    // lines met, and the gathered points sorted by line.
    std::vector<std::uint32_t> per_line_;
    std::vector<std::uint32_t> met_;
    std::vector<double> ys_;
    std::vector<std::uint32_t> labels_;
    std::vector<SnapshotClock> clocks_;
    // Records without a time: drawn when a record with a time follows them,
    // since the trim drops the rows without a time at the end of the table
    // and no point may stand for a row that is not there.
    std::vector<PsRecord> waiting_;
    std::optional<std::string> not_a_number_; // the CPU text that ended the drawing
    std::vector<bool> clocked_;               // by time: read into the page's clocks
    TextPool times_;
    std::string_view last_time_text_;
    std::uint32_t last_time_id_ = 0;
    std::uint32_t last_time_ = 0xFFFFFFFFu;
    // The time of the rows written last and its cell.
    std::uint32_t row_time_ = 0xFFFFFFFFu;
    StringTable::PreparedCell time_cell_;
    std::uint32_t last_id_ = 0xFFFFFFFFu; // the process ID drawn last
};

} // namespace kavro
