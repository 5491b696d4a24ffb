#pragma once

// Publishing an analysis run: the result tables, which the scan left
// trimmed, are turned into the timeline, the display list, the four pies, the cursor list, the plan
// chart and exec_anal; then the "Analyze" tab comes to the front.

#include "trace/trace_page.h"

#include <string>

namespace kavro {

// The timeline series a trace_detail row feeds: Event "(" Metric Type ")".
void wait_series_title(const StringTable& trace_detail, int row, std::string& title);

// Row r of a result table is a data row for 1 <= r < the result, the rows
// TrimTable keeps; a table that never received a row keeps its blank row 1,
// which is no data. Reads an open table as its trimmed self.
int data_rows_end(const StringTable& table);

// A conversion error (a Time, Metric Value or Time(us) that is not a number)
// ends publishing where it occurs; what was published before stays and the
// "Analyze" tab is not brought to the front.
void publish_trace(TracePage& page);

// publish_trace in its two parts. The timeline (its series, their points
// and the display list) reads only trace_detail and trace_detail2, so it can
// be built while the touch counts are still being summed; the second part
// reads the touch tables and the plan.
void publish_timeline(TracePage& page);
void publish_touch_and_plan(TracePage& page);
// Takes back what publish_timeline did, for a run that ends before it.
void unpublish_timeline(TracePage& page);

// publish_touch_and_plan in its two parts. The four pies read only the
// touch tables and write only the pie charts, so they can be made on the
// thread that summed the touch counts while the timeline is still being
// built; unpublish_pies takes them back, leaving the four pies empty. The
// second part (the cursor list, the plan chart, exec_anal and the tab) comes
// last.
void publish_pies(TracePage& page);
void unpublish_pies(TracePage& page);
void publish_lists_and_plan(TracePage& page);

} // namespace kavro
