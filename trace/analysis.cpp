#include "trace/analysis.h"

#include "trace/load.h"
#include "trace/publish.h"
#include "trace/scan.h"

namespace kavro {

void analyse_trace(TracePage& page, const TraceRulesPage& rules) {
    clear_trace_results(page);
    // The timeline needs only the general statistics: a split scan builds it
    // while the touch counts are still being summed.
    scan_trace(page, read_scan_rules(rules), ScanMode::Auto,
               {[&] { publish_timeline(page); }, [&] { unpublish_timeline(page); }});
    publish_touch_and_plan(page);
}

} // namespace kavro
