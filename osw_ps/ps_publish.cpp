#include "osw_ps/ps_publish.h"

#include "osw_ps/ps.h"

#include <algorithm>

namespace kavro {

namespace {
// Points gathered before they are added: some sixty snapshots of a couple
// of thousand processes. The more points a series gets at once, the fewer
// times its end is fetched; the gathered points are read in order.
constexpr std::size_t kGathered = 131072;
} // namespace

PsPublisher::PsPublisher(PsPage& page, int rows)
    : page_(page), rows_(static_cast<std::uint64_t>(std::max(rows, 0))) {
    last_time_id_ = times_.intern("");
}

std::uint32_t PsPublisher::time_id(std::string_view time_text) {
    // A reader keeps each time once, so the records of a snapshot share the
    // place of its text.
    if (time_text.data() != last_time_text_.data() || time_text.size() != last_time_text_.size()) {
        last_time_id_ = times_.intern(time_text);
        last_time_text_ = time_text;
    }
    return last_time_id_;
}

void PsPublisher::publish(const PsBatch& batch) {
    rows_done_ = static_cast<std::uint64_t>(std::max(batch.end, 0));
    StringTable& rows = page_.osw_ps_grid;
    for (const PsRecord& rec : batch.records) {
        // A snapshot's time stands on each of its rows: made ready for its
        // column once per snapshot.
        const std::uint32_t time = time_id(rec.time_text);
        if (time != row_time_) {
            row_time_ = time;
            time_cell_ = rows.PrepareCell(osw_ps_grid_col::Time, rec.time_text);
        }
        rows.SetSlotCell(time_cell_);
        rows.SetSlotCell(osw_ps_grid_col::ProcessId, rec.pid);
        rows.SetSlotCell(osw_ps_grid_col::Owner, rec.owner);
        rows.SetSlotCell(osw_ps_grid_col::Cpu, rec.cpu);
        rows.CommitSlot();
        if (rec.time_text.empty()) {
            waiting_.push_back(rec);
            continue;
        }
        for (const PsRecord& w : waiting_) draw(w, time_id(w.time_text));
        waiting_.clear();
        draw(rec, time);
    }
    if (pending_.size() >= kGathered) flush();
}

void PsPublisher::flush() {
    // A counting sort by line that keeps each line's points in drawing
    // order: a series gets exactly the points, in exactly the order, that
    // adding them one by one would give it.
    if (per_line_.size() < lines_.size()) per_line_.resize(lines_.size(), 0);
    met_.clear();
    for (const Pending& p : pending_)
        if (per_line_[p.line]++ == 0) met_.push_back(p.line);
    std::uint32_t start = 0;
    for (const std::uint32_t line : met_) {
        const std::uint32_t n = per_line_[line];
        per_line_[line] = start; // from here on: where its next point goes
        start += n;
    }
    ys_.resize(pending_.size());
    labels_.resize(pending_.size());
    for (const Pending& p : pending_) {
        const std::uint32_t at = per_line_[p.line]++;
        ys_[at] = p.y;
        labels_[at] = p.label;
    }
    std::size_t from = 0;
    for (const std::uint32_t line : met_) {
        const std::size_t to = per_line_[line];
        per_line_[line] = 0;
        // A process has a point in each snapshot it is in: its series grows
        // at the rate of the rows read so far.
        lines_[line].series->expect_points(to - from, rows_done_, rows_);
        lines_[line].series->add_values({ys_.data() + from, to - from},
                                        {labels_.data() + from, to - from});
        from = to;
    }
    pending_.clear();
}

void PsPublisher::draw(const PsRecord& rec, std::uint32_t time) {
    if (not_a_number_) return;
    if (!rec.cpu_is_number) {
        not_a_number_ = std::string(rec.cpu);
        return;
    }
    if (time != last_time_) {
        // Each time is read as a time of day once, when a point first has it.
        if (time >= clocks_.size()) {
            clocks_.resize(time + 1);
            clocked_.resize(time + 1);
        }
        if (!clocked_[time]) {
            clocks_[time] = SnapshotClock(rec.time_text);
            clocked_[time] = true;
        }
        last_time_ = time;
    }
    // The chart had no series when the analysis began and gets one for each
    // new process ID, so an ID's place in pids_ is its series' index. A
    // snapshot lists its processes in the order the last one did, so the ID
    // after the last one drawn is tried first.
    const std::uint32_t known = pids_.size();
    const std::uint32_t id = pids_.intern_hinted(rec.pid, last_id_ + 1);
    last_id_ = id;
    // The label is taken now, so the chart's labels come in drawing order.
    const std::uint32_t label = page_.osw_process_chart.intern_label(rec.time_text);
    room_for_one(pending_);
    if (id < known) {
        Line& line = lines_[id];
        pending_.push_back({id, label, rec.cpu_value});
        line.span.last = time;
        if (rec.cpu_value > line.span.max_cpu) line.span.max_cpu = rec.cpu_value;
        return;
    }
    Series& s = page_.osw_process_chart.add_series(SeriesKind::Line);
    s.set_title(rec.pid);
    s.set_right_axis();
    room_for_one(lines_);
    lines_.push_back({&s, {time, time, rec.cpu_value}});
    pending_.push_back({id, label, rec.cpu_value});
}

void PsPublisher::finish() {
    PsProcesses& processes = page_.processes;
    processes.clocks = std::move(clocks_);
    processes.spans.reserve(lines_.size());
    for (const Line& line : lines_) processes.spans.push_back(line.span);
    // The trim drops trailing rows without a time whatever the row count,
    // so a run that found no snapshot leaves the title row alone.
    StringTable& rows = page_.osw_ps_grid;
    int n = rows.RowCount();
    while (n > 1 && rows.Cell(osw_ps_grid_col::Time, n - 1).empty()) --n;
    if (n != rows.RowCount()) rows.SetRowCount(n);
    if (not_a_number_) cpu_value(*not_a_number_);
}

} // namespace kavro
