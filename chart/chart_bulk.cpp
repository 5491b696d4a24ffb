// Points added many at a time: a bar series' values in one call, and the
// timeline's points dealt to their series in one pass. Each gives exactly
// what the same points added one at a time give.
#include "chart/chart.h"

#include "core/hash.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <latch>
#include <system_error>
#include <thread>

namespace kavro {

void Series::add_values(std::span<const double> ys, std::span<const std::uint32_t> labels) {
    const std::size_t n = ys.size();
    if (n == 0) return;
    // An ordinal stands left of an earlier point only after add_point put
    // one further right; such a series takes its points one at a time.
    if (order_ != PointOrder::Addition && !points_.empty() &&
        static_cast<double>(points_.size()) < points_.back().x) {
        for (std::size_t i = 0; i < n; ++i) add_value(ys[i], chart_->label_text(labels[i]));
        return;
    }
    // Every allocation first, as in add_point.
    const bool with_label =
        labelled() || std::any_of(labels.begin(), labels.end(), [](auto id) { return id != 0; });
    const bool with_colour = coloured();
    room_for(points_, n);
    if (with_label) {
        std::vector<std::uint32_t>& kept = extras().labels;
        if (kept.empty()) kept.reserve(points_.capacity());
        kept.resize(points_.size(), 0);
        room_for(kept, n);
    }
    if (with_colour) room_for(extras_->colours, n);
    for (std::size_t i = 0; i < n; ++i)
        points_.push_back({static_cast<double>(points_.size()), ys[i]});
    if (with_label) extras_->labels.insert(extras_->labels.end(), labels.begin(), labels.end());
    if (with_colour) extras_->colours.insert(extras_->colours.end(), n, kAutoColour);
    touch_data();
}

namespace {

// Stores point i, for i in [from, to), at next[series_of[i]], which then
// moves on. Each point lands in one of what may be some hundred thousand
// series, a place no recent write was near: the place is fetched kAhead
// points before it is written (and the list entry that says where, twice
// as far ahead), so those misses overlap. `stop`, when set, ends it early.
void deal_points(std::span<const int> series_of, std::size_t from, std::size_t to,
                 std::vector<Point*>& next, const std::function<Point(std::size_t)>& point,
                 const std::atomic<bool>* stop) {
    constexpr std::size_t kAhead = 8;
    const auto series_at = [&](std::size_t i) { return static_cast<std::size_t>(series_of[i]); };
    for (std::size_t i = from; i < to; ++i) {
        if (stop && (i & 4095) == 0 && stop->load(std::memory_order_relaxed)) return;
        if (i + 2 * kAhead < to) __builtin_prefetch(&next[series_at(i + 2 * kAhead)]);
        if (i + kAhead < to) __builtin_prefetch(next[series_at(i + kAhead)], 1);
        *next[series_at(i)]++ = point(i);
    }
}

} // namespace

void Chart::add_points(std::span<const int> series_of,
                       const std::function<Point(std::size_t)>& point,
                       const std::function<Point(std::size_t)>& apart) {
    const std::size_t n = series_of.size();
    // The second half of a large run goes to a second thread, which stores
    // its points after the first half's in each series.
    const std::size_t half = apart && n >= kPointsApart ? n / 2 : n;
    std::vector<std::size_t> counts(series_.size(), 0), first_counts;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == half) first_counts = counts;
        const int s = series_of[i];
        series(s); // an index outside the list throws before anything changes
        ++counts[static_cast<std::size_t>(s)];
    }
    bool plain = true; // no series with labels or colours of its own
    for (std::size_t s = 0; s < series_.size(); ++s) {
        if (counts[s] == 0) continue;
        Series& t = *series_[s];
        t.reserve_points(t.points_.size() + counts[s]);
        plain = plain && !t.labelled() && !t.coloured();
    }
    if (!plain) {
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = point(i);
            series_[static_cast<std::size_t>(series_of[i])]->add_point(p.x, p.y);
        }
        return;
    }
    // Every series is sized for its points (within the room just made) and
    // each point written at its series' next place: next for the first half
    // (all of the points, run on one thread), second for the second half.
    // The sizing writes every new point's place for the first time, a page
    // fault per few hundred points: with two threads, each sizes the series
    // that hold about half of the points.
    std::vector<std::size_t> old_size(series_.size());
    std::vector<Point*> next(series_.size(), nullptr), second;
    if (half < n) second.assign(series_.size(), nullptr);
    const auto size_series = [&](std::size_t from, std::size_t to) {
        for (std::size_t s = from; s < to; ++s) {
            if (counts[s] == 0) continue;
            std::vector<Point>& points = series_[s]->points_;
            old_size[s] = points.size();
            points.resize(points.size() + counts[s]);
            next[s] = points.data() + old_size[s];
            if (!second.empty()) second[s] = next[s] + first_counts[s];
        }
    };
    // Back to the points written, which end at ends[s], in the order
    // add_point keeps: a series of ordered x whose new points come in order
    // keeps them as they are; any other takes them one at a time as
    // add_point would.
    const auto finish = [&](const std::vector<Point*>& ends) {
        for (std::size_t s = 0; s < series_.size(); ++s) {
            if (counts[s] == 0) continue;
            Series& t = *series_[s];
            std::vector<Point>& points = t.points_;
            points.resize(static_cast<std::size_t>(ends[s] - points.data()));
            const std::size_t from = old_size[s];
            if (points.size() == from) continue;
            if (t.order_ == PointOrder::ByX) {
                bool ordered = true;
                for (std::size_t k = std::max<std::size_t>(from, 1); k < points.size() && ordered;
                     ++k)
                    ordered = !(points[k].x < points[k - 1].x);
                if (!ordered) {
                    const std::vector<Point> added(
                        points.begin() + static_cast<std::ptrdiff_t>(from), points.end());
                    points.resize(from);
                    for (const Point& p : added) t.add_point(p.x, p.y);
                }
            }
            t.touch_data();
        }
    };
    std::atomic<bool> stop{false};
    std::exception_ptr second_error;
    std::latch sized(2); // declared before the helper, so it outlives it
    std::thread helper;
    if (half < n) {
        // The series up to `split` hold about the first half of the points.
        std::size_t split = 0;
        for (std::size_t before = 0; split < series_.size() && 2 * before < n; ++split)
            before += counts[split];
        try {
            helper = std::thread([&, split] {
                size_series(split, series_.size());
                sized.arrive_and_wait();
                try {
                    deal_points(series_of, half, n, second, apart, &stop);
                } catch (...) {
                    second_error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No second thread: this one stores them all, in order.
        }
        if (helper.joinable()) {
            size_series(0, split);
            sized.arrive_and_wait();
        }
    }
    if (!helper.joinable()) size_series(0, series_.size());
    try {
        deal_points(series_of, 0, helper.joinable() ? half : n, next, point, nullptr);
    } catch (...) {
        // The points before this one stay; the second half's go.
        stop.store(true, std::memory_order_relaxed);
        if (helper.joinable()) helper.join();
        finish(next);
        throw;
    }
    if (!helper.joinable()) {
        finish(next);
        return;
    }
    helper.join();
    finish(second);
    if (second_error) std::rethrow_exception(second_error);
}

} // namespace kavro
