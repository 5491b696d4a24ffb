#pragma once

// The chart model every page draws on: a list of series with titles, active
// flags, colours, marks and points, plus a title and 3D view options. The Qt
// view paints it; callers only read back what the operations promise.

#include "core/hash.h"
#include "core/string_table.h" // TextRef

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro {

// 0xAARRGGBB; an alpha of 0 means the automatic colour.
using Colour = std::uint32_t;
constexpr Colour kAutoColour = 0;
constexpr Colour rgb(std::uint32_t rgb24) {
    return 0xFF000000u | rgb24;
}
std::string colour_name(Colour c); // "#RRGGBB" or "auto"

enum class SeriesKind : std::uint8_t { Line, Bar, HorizBar, Pie, Gantt };
enum class MarksStyle : std::uint8_t { Default, Value };
// Series made while the program runs keep their points in ascending x; the
// plan chart's bars and the pies keep the order of addition.
enum class PointOrder : std::uint8_t { ByX, Addition };

const char* kind_name(SeriesKind k);

// A point's label and colour are kept beside the points, and only by a
// series that has a label or a colour of its own: a timeline of millions of
// points without labels keeps 16 bytes a point.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct GanttBar {
    double start = 0; // times of day as fractions of a day
    double end = 0;
    double position = 0;
    std::string label;
    Colour colour = kAutoColour;
};

struct View3D {
    int rotation = 360;
    int elevation = 345;
    int perspective = 15;
    int zoom = 100;
    int horiz_offset = 0;
    int vert_offset = 0;
    bool orthogonal = true;
};

class Chart;

class Series {
public:
    SeriesKind kind() const { return kind_; }
    std::string_view title() const;
    void set_title(std::string_view title);
    bool active() const { return active_; }
    void set_active(bool active);
    Colour colour() const { return colour_; }
    void set_colour(Colour c);
    bool right_axis() const { return right_axis_; }
    void set_right_axis(bool right = true);
    bool marks_visible() const { return marks_visible_; }
    void set_marks_visible(bool visible);
    MarksStyle marks_style() const { return marks_style_; }
    void set_marks_style_value();
    PointOrder order() const { return order_; }

    void clear();
    // A point whose x is its ordinal (0 for the first point).
    void add_value(double y, std::string_view label = {}, Colour colour = kAutoColour);
    void add_point(double x, double y, std::string_view label = {}, Colour colour = kAutoColour);
    // add_value with a label that lies in a table (a key of a result table):
    // the chart keeps its bytes where they are instead of a copy.
    void add_value(double y, const TextRef& label);
    // add_value for each of `ys` in turn, the i-th with the chart's label
    // `labels[i]` (an id from Chart::intern_label, 0 for ""): the same
    // points, labels and capacity as those calls, written in one go, which
    // is what a publisher that gathers a series' points wants.
    void add_values(std::span<const double> ys, std::span<const std::uint32_t> labels);
    void add_gantt_bar(double start, double end, double position, std::string_view label,
                       Colour colour = kAutoColour);

    int point_count() const { return static_cast<int>(points_.size()); }
    double value(int index) const { return points_.at(static_cast<std::size_t>(index)).y; }
    double x(int index) const { return points_.at(static_cast<std::size_t>(index)).x; }
    std::string_view label(int index) const;
    Colour point_colour(int index) const;
    // Room for n points in all, so a series filled with a known number of
    // points grows once.
    void reserve_points(std::size_t n);
    // Room for `extra` more points in a series that gets at most one point
    // per unit of a source read in order, `done` of its `total` units read:
    // a series out of room grows to what it will hold at the end at the rate
    // so far (projected_capacity), rather than doubling its way there.
    void expect_points(std::size_t extra, std::uint64_t done, std::uint64_t total) {
        const std::size_t room =
            projected_capacity(points_.size(), extra, points_.capacity(), done, total);
        if (room != points_.capacity()) reserve_points(room);
    }
    const std::vector<Point>& points() const { return points_; }
    const std::vector<GanttBar>& bars() const;
    // Index of this series in its chart.
    int index() const { return index_; }
    // Bumped when the points, bars or title change (not the flags), so a
    // view can tell a change of visibility from one that needs a redraw.
    std::uint64_t data_revision() const { return data_revision_; }

private:
    friend class Chart;
    Series(Chart& chart, SeriesKind kind, PointOrder order, int index);
    void touch();
    void touch_data();

    // What few series have: labels and colours per point, parallel to
    // points_ (empty while every label is "", or every colour the automatic
    // one), and Gantt bars. Kept apart, made at the first need, so that the
    // hundred thousands of plain series of a timeline do not each carry
    // three empty lists.
    struct Extras {
        std::vector<std::uint32_t> labels;
        std::vector<Colour> colours;
        std::vector<GanttBar> bars;
    };
    bool labelled() const { return extras_ && !extras_->labels.empty(); }
    bool coloured() const { return extras_ && !extras_->colours.empty(); }
    // The extras, made when missing; may throw, changing nothing.
    Extras& extras();
    // add_point of a label the chart already holds (Chart::intern_label).
    void add_labelled(double x, double y, std::uint32_t label, Colour colour);

    Chart* chart_;
    std::uint64_t data_revision_ = 0;
    std::vector<Point> points_;
    std::unique_ptr<Extras> extras_;
    int index_;
    // The chart's title entry of this series, which holds its title.
    std::uint32_t title_id_ = 0;
    Colour colour_ = kAutoColour;
    SeriesKind kind_;
    PointOrder order_;
    MarksStyle marks_style_ = MarksStyle::Default;
    bool active_ = true;
    bool right_axis_ = false;
    bool marks_visible_ = false;
};

class Chart {
public:
    Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    int series_count() const { return static_cast<int>(series_.size()); }
    // Throws "List index out of bounds (%d)" for an index outside the list.
    Series& series(int index);
    const Series& series(int index) const;
    Series& add_series(SeriesKind kind, PointOrder order = PointOrder::ByX);
    void remove_all_series();

    // Point i goes to series series_of[i], for i = 0, 1, ... in turn: the
    // same points, in the same order, as add_point(x, y) of each would give,
    // for a chart of thousands of series fed in no order of theirs (a
    // timeline). Every series gets room for all its points first, and each
    // point is then stored straight where it ends, instead of a visit to its
    // series per point. point(i) gives point i; when it throws, the points
    // before i stay added and the error goes on.
    //
    // `apart`, when given, gives the same points as `point` but without its
    // side effects (progress reports), and may be called on another thread
    // while `point` runs: from kPointsApart points on, the second half of
    // them is then made and stored on a second thread. The points, and the
    // error, are those of `point` alone.
    void add_points(std::span<const int> series_of, const std::function<Point(std::size_t)>& point,
                    const std::function<Point(std::size_t)>& apart = {});
    static constexpr std::size_t kPointsApart = std::size_t(1) << 16;

    // Indices of the series titled exactly `title`, in index order; found
    // through a hash index, not by walking every series. Valid until a
    // series is added, retitled or removed.
    std::span<const int> series_with_title(std::string_view title) const;
    Series* find_series(std::string_view title);

    const std::vector<std::string>& title() const { return title_; }
    void set_title(std::string_view text);

    bool view3d() const { return view3d_; }
    void set_view3d(bool on);
    const View3D& options() const { return options_; }
    void set_rotation(int degrees);
    void set_zoom(int percent);
    void set_horiz_offset(int pixels);
    void set_vert_offset(int pixels);
    void set_orthogonal(bool on);
    void set_elevation(int degrees);
    void set_perspective(int percent);

    void repaint() { ++revision_; }
    std::uint64_t revision() const { return revision_; }

    // Label 0 is "", label n the pool's text n - 1.
    std::string_view label_text(std::uint32_t id) const {
        return id == 0 ? std::string_view() : labels_->text(id - 1);
    }
    std::uint32_t intern_label(std::string_view text);
    // intern_label of a text that lies in a table: a new label is kept where
    // it lies, with a hold on the table's bytes (TextRef::owner) that goes
    // when the labels go, instead of a copy.
    std::uint32_t intern_label(const TextRef& text);
    // Room for n distinct labels in all, so a chart filled with a known
    // number of them grows its label index once.
    void reserve_labels(std::size_t n) { label_pool().reserve(n); }
    // Keeps its labels in `other`'s pool from now on, for a chart filled in
    // step with `other` with the same labels (the time and count pies of
    // one table): each text is then kept once for both. The pool only ever
    // gains texts while shared, so the labels of either stay what they are.
    // A chart that drops its labels (its points cleared, its series
    // removed) lets go of a shared pool and starts one of its own. Does
    // nothing while a point of this chart has a label.
    void share_labels_with(Chart& other);

    // The automatic colour sequence of new series and of pie slices.
    static Colour palette(std::size_t index);
    static std::size_t palette_size();

private:
    friend class Series;
    // Gives the series `title` and lists it under it instead of its present
    // title.
    void retitle(Series& s, std::string_view title);
    // The entry of `title` in the title index, made when it is new.
    std::uint32_t title_entry(std::string_view title);
    Colour next_colour();
    void forget_unused_labels();
    // Lets go of the labels: a pool of its own is emptied, a shared one is
    // left to the other charts.
    void drop_labels();

    std::vector<std::unique_ptr<Series>> series_;
    // Every title a series bore, each once, with the indices of the series
    // that bear it now. Nearly every title is borne by one series at most
    // (a timeline has one per title, hundred thousands of them), so a title
    // keeps that one's index, parallel to titles_; the few borne by more
    // (the untitled, titles a program gives twice) keep a list aside.
    static constexpr int kNoSeries = -1;
    static constexpr int kManySeries = -2; // listed in many_of_title_
    TextPool titles_;
    std::vector<int> one_of_title_;
    std::unordered_map<std::uint32_t, std::vector<int>> many_of_title_;
    // List `index` under `title`, which allocates before it changes
    // anything; take it off again, which allocates nothing.
    void list_under(std::uint32_t title, int index);
    void unlist(std::uint32_t title, int index);
    std::vector<std::string> title_;
    bool view3d_ = false;
    View3D options_;
    std::uint64_t revision_ = 0;
    std::vector<std::size_t> colour_use_;
    // Labels repeat (time labels of snapshots), so each text is kept once;
    // shared by the charts of share_labels_with; none until a label is
    // added, so that dropping them never needs memory.
    std::shared_ptr<TextPool> labels_;
    TextPool& label_pool();
    // The label of `text`, found by the chart's own lookups or else by
    // intern(pool), which adds it when new.
    template <typename Intern> std::uint32_t intern_label(std::string_view text, Intern&& intern);
    std::uint32_t last_label_ = TextPool::npos; // the pool's last text found or added
};

inline std::string_view Series::title() const {
    return chart_->titles_.text(title_id_);
}

} // namespace kavro
