#include "trace/analysis.h"

#include "trace/load.h"
#include "trace/publish.h"
#include "trace/scan.h"

namespace kavro {

void analyse_trace(TracePage& page, const TraceRulesPage& rules) {
    clear_trace_results(page);
    // The timeline needs only the general statistics, the pies only the
    // touch counts: a split scan builds the one while the touch counts are
    // still being summed, and the other on their thread once they are.
    const bool pies_made =
        scan_trace(page, read_scan_rules(rules), ScanMode::Auto,
                   {[&] { publish_timeline(page); }, [&] { unpublish_timeline(page); }},
                   {[&] { publish_pies(page); }, [&] { unpublish_pies(page); }});
    if (!pies_made) publish_pies(page);
    publish_lists_and_plan(page);
}

} // namespace kavro
