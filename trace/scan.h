#pragma once

// The trace scan: every row of trace_grid, in table order, goes through the
// six line analyses (general statistics of wait and fetch lines, wait-event
// analysis of wait and fetch lines, block analysis, plan extraction).

#include "config/rules_page.h"
#include "trace/trace_page.h"

#include <functional>
#include <string>
#include <vector>

namespace kavro {

// The rules of one line analysis as they stood when the run began. The run
// holds the window until it ends, so nothing can edit them meanwhile.
struct LineRules {
    std::string indicator;
    std::string identifier; // wait-line analyses only
    std::string container;  // wait-line analyses only
    // The rule texts of the analysis's rules table, in table order; blank
    // rows are left out since they never match.
    std::vector<std::string> metrics;
};

struct ScanRules {
    LineRules general_wait;  // gts_*, tracerules_grid1
    LineRules general_fetch; // gts_fetchind, tracerules_grid4
    LineRules events_wait;   // wet_*, tracerules_grid2
    LineRules events_fetch;  // wet_fetchind, tracerules_grid5
    LineRules blocks;        // ba_*, tracerules_grid3
};

ScanRules read_scan_rules(const TraceRulesPage& rules);

// How the scan is run. The line analyses fall in two groups that write
// tables of their own: the general statistics and the plan (trace_detail,
// trace_detail2, execplan_grid) and the touch counts (touch_grid1,
// touch_grid2). Split runs the groups at once on two threads, each over
// every line in order, and leaves every table as the single pass does; when
// either group meets an error, the tables are emptied and the single pass
// runs again to end where it ends. Auto splits a large trace on a machine of
// two cores or more, when the tables start empty (KAVRO_SCAN_THREADS=1 in
// the environment keeps it to the single pass, for measuring).
enum class ScanMode { Auto, SinglePass, Split };

// Work handed to the scan to do once part of its tables is complete, and
// what takes that work back.
struct AfterScanPart {
    std::function<void()> run;
    std::function<void()> undo;
};

// Work that needs only the general statistics (trace_detail, trace_detail2
// and execplan_grid as the scan leaves them), done as soon as they are
// complete: in a split scan on the calling thread while the touch counts are
// still being summed, in the single pass after the scan. Either way the
// tables, what `run` builds and the error come out as "scan, then run":
// when the scan then ends in an error or a cancel of its own, `undo` takes
// back what `run` did; an error of `run` ends the scan once the touch
// counts are complete, a cancel in `run` sooner, as any cancel does.
using AfterGeneral = AfterScanPart;

// Work that needs only the touch counts (touch_grid1 and touch_grid2 as the
// scan leaves them) and writes nothing that the general statistics or
// AfterGeneral read or write. A split scan does it on the touch group's
// thread, where no progress is reported, as soon as the counts are complete,
// while the window's thread is still building the timeline; it keeps it only
// when the scan and AfterGeneral end without an error or a cancel, and
// otherwise `undo` takes it back. scan_trace says whether it was done and
// kept. When it was not (always in the single pass), the caller does it
// after the scan, where the single pass does it, and meets its error there.
using AfterTouch = AfterScanPart;

// Appends to trace_detail, trace_detail2, touch_grid1, touch_grid2 and
// execplan_grid, which it expects open (as Clear All leaves them), and
// trims them (TrimTable) when every line is done. A conversion error ends
// the scan at its line; every row and sum written before it stays in the
// tables, which stay open.
bool scan_trace(TracePage& page, const ScanRules& rules, ScanMode mode = ScanMode::Auto,
                const AfterGeneral& after = {}, const AfterTouch& after_touch = {});

} // namespace kavro
