#include "osw_mpstat/mpstat_publish.h"

#include "core/convert.h"
#include "osw_mpstat/mpstat_analysis.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kavro {

void MpstatPublisher::publish(const MpstatBatch& batch) {
    Chart& chart = page_.cpu_util_chart;
    // A CPU has a point in every snapshot: its series grows at the rate of
    // the rows read so far.
    const auto done = static_cast<std::uint64_t>(std::max(batch.end, 0));
    for (int i = 0; i < chart.series_count(); ++i)
        chart.series(i).expect_points(batch.records.size(), done,
                                      static_cast<std::uint64_t>(std::max(rows_, 0)));
    const auto gather = [&](int cpu, double value, std::string_view label) {
        // Every allocation first, so that running out of memory gathers
        // nothing and each series' values and labels stay as long.
        const std::uint32_t id = label_id(label);
        if (static_cast<std::size_t>(cpu) >= gathered_.size())
            gathered_.resize(static_cast<std::size_t>(cpu) + 1);
        Gathered& g = gathered_[static_cast<std::size_t>(cpu)];
        room_for_one(g.ys);
        room_for_one(g.labels);
        g.ys.push_back(value);
        g.labels.push_back(id);
    };
    try {
        for (const MpstatRecord& rec : batch.records) {
            switch (rec.kind) {
            case MpstatRecord::Kind::CpuCount:
                add_series_up_to(rec.cpu);
                // Selected from here: the selector's change action does not run.
                if (page_.cpu_num.count() > 0) page_.cpu_num.select(0);
                break;
            case MpstatRecord::Kind::AixPoint:
                // A CPU number beyond the series throws here, as the
                // series' lookup does.
                (void)chart.series(rec.cpu);
                gather(rec.cpu, rec.value, rec.label);
                break;
            case MpstatRecord::Kind::ColumnPoint:
                if (rec.cpu >= chart.series_count()) {
                    add_series_up_to(rec.cpu + 1);
                    page_.cpu_num.select(0);
                }
                gather(rec.cpu, rec.value, rec.label);
                break;
            }
        }
    } catch (...) {
        // The points before the record that failed stay added.
        flush();
        throw;
    }
    flush();
}

std::uint32_t MpstatPublisher::label_id(std::string_view label) {
    if (label.data() != last_label_.data() || label.size() != last_label_.size()) {
        last_label_id_ = page_.cpu_util_chart.intern_label(label);
        last_label_ = label;
    }
    return last_label_id_;
}

void MpstatPublisher::flush() {
    Chart& chart = page_.cpu_util_chart;
    for (std::size_t i = 0; i < gathered_.size(); ++i) {
        Gathered& g = gathered_[i];
        if (g.ys.empty()) continue;
        chart.series(static_cast<int>(i)).add_values(g.ys, g.labels);
        g.ys.clear();
        g.labels.clear();
    }
}

void MpstatPublisher::add_series_up_to(int n) {
    Chart& chart = page_.cpu_util_chart;
    while (chart.series_count() < n) {
        Series& s = chart.add_series(SeriesKind::Line);
        const int i = chart.series_count() - 1;
        const std::string number = IntToStr(i);
        s.set_title("CPU# " + number);
        page_.cpu_num.add(number);
        if (const Colour c = cpu_series_colour(i + 1); c != kAutoColour) s.set_colour(c);
    }
}

} // namespace kavro
