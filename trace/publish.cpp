#include "trace/publish.h"

#include "core/convert.h"
#include "core/hash.h"
#include "core/progress.h"
#include "core/text.h"

#include <algorithm>
#include <vector>

namespace kavro {

void wait_series_title(const StringTable& trace_detail, int row, std::string& title) {
    title.assign(trace_detail.Cell(trace_detail_col::Event, row));
    title.push_back('(');
    title.append(trace_detail.Cell(trace_detail_col::Type, row));
    title.push_back(')');
}

int data_rows_end(const StringTable& table) {
    // The rows TrimTable would keep: it drops the trailing rows whose first
    // cell is empty (the append slot among them), except from a table of two.
    int rows = table.RowCount();
    if (rows != 2)
        while (rows > 1 && table.Cell(0, rows - 1).empty()) --rows;
    if (rows == 2 && table.Cell(0, 1).empty()) return 1;
    return rows;
}

namespace {

// Publishing a large trace takes seconds: its row loops report to the
// progress dialog as one piece of work.
struct PublishProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    void step() { progress_step(++done, total, "Building the charts"); }
};

std::uint64_t data_rows(const StringTable& t) {
    return static_cast<std::uint64_t>(data_rows_end(t) - 1);
}

// The series each data row of trace_detail, then of trace_detail2, feeds.
struct RowSeries {
    std::vector<int> of_row;
    std::size_t waits = 0; // the first of of_row are trace_detail's
};

// The series of the titles met so far, by the text keys of the cells a
// title is made of (StringTable::TextKey): rows whose cells have the same
// keys have the same title, so a title is built and looked up once per
// distinct pair of keys instead of once per row.
class SeriesByKeys {
public:
    static constexpr int npos = -1;
    int find(std::uint64_t a, std::uint64_t b) {
        // The pairs found last are tried first: a line's metrics give
        // rows of a few pairs, and a cursor's lines tend to come together.
        for (const Recent& r : recent_)
            if (r.keys == Keys{a, b} && r.series != npos) return r.series;
        const std::uint32_t id = index_.find(hash(a, b), [&](std::uint32_t i) {
            return keys_[i] == Keys{a, b};
        });
        if (id == FlatIndex::npos) return npos;
        recent_[next_recent_++ % kRecent] = {{a, b}, series_[id]};
        return series_[id];
    }
    void add(std::uint64_t a, std::uint64_t b, int series) {
        room_for_one(keys_);
        room_for_one(series_);
        index_.reserve(keys_.size() + 1);
        index_.insert(hash(a, b), static_cast<std::uint32_t>(keys_.size()));
        keys_.push_back({a, b});
        series_.push_back(series);
    }

private:
    using Keys = std::pair<std::uint64_t, std::uint64_t>;
    static std::uint64_t hash(std::uint64_t a, std::uint64_t b) {
        return detail::mix64(a * 0x9E3779B97F4A7C15ull ^ detail::mix64(b));
    }
    FlatIndex index_;
    std::vector<Keys> keys_;
    std::vector<int> series_;
    struct Recent {
        Keys keys;
        int series = npos;
    };
    static constexpr std::size_t kRecent = 4;
    Recent recent_[kRecent];
    std::size_t next_recent_ = 0;
};

// One line series per distinct title, in the order the titles first occur;
// a title that a series already bears creates nothing. The run starts with
// no series, so every title ends with exactly one, whose index is kept per
// row: the points then need no second lookup.
RowSeries create_timeline_series(TracePage& page, PublishProgress& progress) {
    Chart& graph = page.trace_graph;
    RowSeries out;
    std::string title, last;
    int last_index = -1;
    const auto series_for = [&](std::string_view t) {
        // Rows of one cursor and event tend to follow each other.
        if (last_index >= 0 && t == last) return last_index;
        const auto& found = graph.series_with_title(t);
        if (!found.empty()) {
            last_index = found.front();
        } else {
            Series& s = graph.add_series(SeriesKind::Line);
            s.set_title(t);
            page.dispbox.add(t);
            last_index = s.index();
        }
        last.assign(t);
        return last_index;
    };
    const StringTable& waits = page.trace_detail;
    const StringTable& fetches = page.trace_detail2;
    out.of_row.reserve(static_cast<std::size_t>(data_rows_end(waits) - 1) +
                       static_cast<std::size_t>(data_rows_end(fetches) - 1));
    // A wait row's title is made of its Event and Metric Type, a fetch
    // row's is its Event; a row whose cells have no key is looked up by its
    // title text.
    SeriesByKeys wait_keys, fetch_keys;
    std::uint64_t a = 0, b = 0;
    for (int r = 1, end = data_rows_end(waits); r < end; ++r) {
        progress.step();
        int index = SeriesByKeys::npos;
        const bool keyed = waits.TextKey(trace_detail_col::Event, r, a) &&
                           waits.TextKey(trace_detail_col::Type, r, b);
        if (keyed) index = wait_keys.find(a, b);
        if (index == SeriesByKeys::npos) {
            wait_series_title(waits, r, title);
            index = series_for(title);
            if (keyed) wait_keys.add(a, b, index);
        }
        out.of_row.push_back(index);
    }
    out.waits = out.of_row.size();
    for (int r = 1, end = data_rows_end(fetches); r < end; ++r) {
        progress.step();
        int index = SeriesByKeys::npos;
        const bool keyed = fetches.TextKey(trace_detail2_col::Event, r, a);
        if (keyed) index = fetch_keys.find(a, 0);
        if (index == SeriesByKeys::npos) {
            index = series_for(fetches.Cell(trace_detail2_col::Event, r));
            if (keyed) fetch_keys.add(a, 0, index);
        }
        out.of_row.push_back(index);
    }
    return out;
}

// StrToFloat of the Time cells of rows in order. The rows cut from one
// line (each metric of a wait or a fetch) point to the same bytes of it, the
// line's time: a text at the very place of the last one is that text, and
// is not converted again.
class TimeOfRows {
public:
    double operator()(std::string_view time) {
        if (time.empty() || time.data() != last_.data() || time.size() != last_.size()) {
            x_ = StrToFloat(time);
            last_ = time;
        }
        return x_;
    }

private:
    std::string_view last_;
    double x_ = 0;
};

// Time, then value, converted for each row, in row order: the rows of
// trace_detail, then those of trace_detail2. A large timeline's second half
// is converted on a second thread (Chart::add_points), which reads the
// tables and reports nothing; the first half reports for both.
void add_timeline_points(TracePage& page, const RowSeries& series, PublishProgress& progress) {
    const StringTable& waits = page.trace_detail;
    const StringTable& fetches = page.trace_detail2;
    const auto converter = [&] {
        return [&, time_of = TimeOfRows()](std::size_t i) mutable {
            // The Time and Value cells point into the loaded lines, which
            // are rarely in the cache: the line a few rows ahead is fetched.
            constexpr std::size_t kAhead = 8;
            if (i + kAhead < series.waits)
                waits.PrefetchCell(trace_detail_col::Time, static_cast<int>(i + kAhead) + 1);
            else
                fetches.PrefetchCell(trace_detail2_col::Time,
                                     static_cast<int>(i + kAhead - series.waits) + 1);
            if (i < series.waits) {
                const int r = static_cast<int>(i) + 1;
                const double x = time_of(waits.Cell(trace_detail_col::Time, r));
                return Point{x, StrToFloat(waits.Cell(trace_detail_col::Value, r))};
            }
            const int r = static_cast<int>(i - series.waits) + 1;
            const double x = time_of(fetches.Cell(trace_detail2_col::Time, r));
            return Point{x, StrToFloat(fetches.Cell(trace_detail2_col::Value, r))};
        };
    };
    const int steps = series.of_row.size() >= Chart::kPointsApart ? 2 : 1;
    page.trace_graph.add_points(
        series.of_row,
        [&, convert = converter()](std::size_t i) mutable {
            for (int k = 0; k < steps; ++k) progress.step();
            return convert(i);
        },
        converter());
}

// A time pie and a count pie from the rows of one touch table.
void fill_pies(const StringTable& touch, Chart& times_chart, Chart& counts_chart,
               PublishProgress& progress) {
    Series& times = times_chart.series(times_chart.series_count() - 1);
    Series& counts = counts_chart.series(counts_chart.series_count() - 1);
    times.clear();
    counts.clear();
    // Both pies label their slices with the same keys in the same order.
    counts_chart.share_labels_with(times_chart);
    // A slice per row, each key once: every list grows once, to its size,
    // instead of doubling its way there through copies.
    const int end = data_rows_end(touch);
    const auto slices = static_cast<std::size_t>(end - 1);
    times_chart.reserve_labels(slices);
    times.reserve_points(slices);
    counts.reserve_points(slices);
    for (int r = 1; r < end; ++r) {
        progress.step();
        // The slices' labels are the table's keys where they lie, not
        // copies: a dense trace has hundred thousands of them.
        const TextRef event = touch.CellRef(touch_grid_col::Event, r);
        times.add_value(StrToFloat(touch.Cell(touch_grid_col::Time, r)), event);
        counts.add_value(StrToFloat(touch.Cell(touch_grid_col::Count, r)), event);
    }
}

// The cursor reference of every touch_grid1 key, each once, after the items
// already there. A set of the items stands in for comparing each key with
// every item: the same list, without a walk per row.
void fill_cursor_list(TracePage& page) {
    Selector& combo = page.cursor_combo;
    TextMap<char> listed;
    for (const std::string& item : combo.items()) listed.emplace(item, 0);
    const StringTable& touch = page.touch_grid1;
    for (int r = 1, end = data_rows_end(touch); r < end; ++r) {
        const std::string_view key = touch.Cell(touch_grid_col::Event, r);
        const std::string_view ref = Copy(key, 1, Pos(":", key));
        if (listed.find(ref) != listed.end()) continue;
        listed.emplace(std::string(ref), 0);
        combo.add(ref);
    }
    if (combo.count() > 0) combo.select(0);
}

// One bar per timed plan row, labels padded to one more than the widest
// operation so the bars line up.
void fill_plan_chart(TracePage& page) {
    const StringTable& plan = page.execplan_grid;
    const int end = data_rows_end(plan);
    int width = 0;
    for (int r = 1; r < end; ++r)
        width = std::max(width, Length(plan.Cell(execplan_grid_col::Operation, r)));
    Series& bars = page.execplan_graph.series(0);
    bars.clear();
    std::string label;
    for (int r = 1; r < end; ++r) {
        const std::string_view time = plan.Cell(execplan_grid_col::Time, r);
        if (time.empty()) continue;
        label.assign(plan.Cell(execplan_grid_col::Operation, r));
        label.resize(static_cast<std::size_t>(width) + 1, ' ');
        bars.add_value(StrToFloat(time), label);
    }
}

void copy_plan_table(TracePage& page) {
    const StringTable& plan = page.execplan_grid;
    page.exec_anal.SetRowCount(plan.RowCount());
    for (int r = 0; r < plan.RowCount(); ++r) CopyRow(plan, r, page.exec_anal, r);
}

} // namespace

void publish_timeline(TracePage& page) {
    PublishProgress progress;
    progress.total = 2 * (data_rows(page.trace_detail) + data_rows(page.trace_detail2));
    const RowSeries series = create_timeline_series(page, progress);
    add_timeline_points(page, series, progress);
}

void unpublish_timeline(TracePage& page) {
    page.trace_graph.remove_all_series();
    page.dispbox.clear();
}

void publish_pies(TracePage& page) {
    PublishProgress progress;
    progress.total = data_rows(page.touch_grid1) + data_rows(page.touch_grid2);
    fill_pies(page.touch_grid1, page.touch_graph1, page.touch_graph2, progress);
    fill_pies(page.touch_grid2, page.touch_graph3, page.touch_graph4, progress);
}

void unpublish_pies(TracePage& page) {
    for (Chart* pie :
         {&page.touch_graph1, &page.touch_graph2, &page.touch_graph3, &page.touch_graph4})
        pie->series(0).clear();
}

void publish_lists_and_plan(TracePage& page) {
    fill_cursor_list(page);
    fill_plan_chart(page);
    copy_plan_table(page);
    page.execplan_graph.repaint();
    page.Page_SQL_Hist.active_tab = page.Page_SQL_Hist.tab_index("TabSheet3");
}

void publish_touch_and_plan(TracePage& page) {
    publish_pies(page);
    publish_lists_and_plan(page);
}

void publish_trace(TracePage& page) {
    publish_timeline(page);
    publish_touch_and_plan(page);
}

} // namespace kavro
