#include "chart/chart.h"

#include "core/convert.h"
#include "core/error.h"
#include "core/text.h"

#include <algorithm>
#include <cstdio>

namespace kavro {

std::string colour_name(Colour c) {
    if ((c >> 24) == 0) return "auto";
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFFu);
    return buf;
}

const char* kind_name(SeriesKind k) {
    switch (k) {
    case SeriesKind::Line:
        return "line";
    case SeriesKind::Bar:
        return "bar";
    case SeriesKind::HorizBar:
        return "horizontal_bar";
    case SeriesKind::Pie:
        return "pie";
    case SeriesKind::Gantt:
        return "gantt";
    }
    return "line";
}

namespace {
// A sequence of well-separated colours that read on a white plot.
constexpr Colour kPalette[] = {
    rgb(0xFF0000), rgb(0x00A000), rgb(0xE0C000), rgb(0x0000FF), rgb(0xFF00FF),
    rgb(0x00B0B0), rgb(0x800000), rgb(0x008080), rgb(0x808000), rgb(0x000080),
    rgb(0x800080), rgb(0xFF8000), rgb(0x808080), rgb(0x40C040), rgb(0x8080FF),
    rgb(0xC04080), rgb(0x404040), rgb(0x00C0FF), rgb(0xA06020), rgb(0x60A0A0),
};
} // namespace

Colour Chart::palette(std::size_t index) {
    return kPalette[index % std::size(kPalette)];
}
std::size_t Chart::palette_size() {
    return std::size(kPalette);
}

Series::Series(Chart& chart, SeriesKind kind, PointOrder order, int index)
    : chart_(&chart), index_(index), kind_(kind), order_(order) {
    marks_visible_ = kind == SeriesKind::Bar || kind == SeriesKind::HorizBar;
}

Series::Extras& Series::extras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

const std::vector<GanttBar>& Series::bars() const {
    static const std::vector<GanttBar> none;
    return extras_ ? extras_->bars : none;
}

void Series::touch() {
    ++chart_->revision_;
}
void Series::touch_data() {
    ++data_revision_;
    ++chart_->revision_;
}

void Series::set_title(std::string_view title) {
    if (title == this->title()) return;
    // Out of memory, the series keeps its old title and stays listed under
    // it: retitle allocates before it changes anything.
    chart_->retitle(*this, title);
    touch_data();
}

void Series::set_active(bool active) {
    if (active_ == active) return;
    active_ = active;
    touch();
}

void Series::set_colour(Colour c) {
    colour_ = c;
    touch();
}

void Series::set_right_axis(bool right) {
    right_axis_ = right;
    touch();
}

void Series::set_marks_visible(bool visible) {
    marks_visible_ = visible;
    touch();
}

void Series::set_marks_style_value() {
    marks_style_ = MarksStyle::Value;
    touch();
}

void Series::clear() {
    points_.clear();
    extras_.reset();
    chart_->forget_unused_labels();
    touch_data();
}

void Series::add_value(double y, std::string_view label, Colour colour) {
    add_point(static_cast<double>(points_.size()), y, label, colour);
}

void Series::add_value(double y, const TextRef& label) {
    add_labelled(static_cast<double>(points_.size()), y, chart_->intern_label(label), kAutoColour);
}

void Series::reserve_points(std::size_t n) {
    points_.reserve(n);
    if (labelled()) extras_->labels.reserve(n);
    if (coloured()) extras_->colours.reserve(n);
}

void Series::add_point(double x, double y, std::string_view label, Colour colour) {
    add_labelled(x, y, chart_->intern_label(label), colour);
}

void Series::add_labelled(double x, double y, std::uint32_t id, Colour colour) {
    // Every allocation first, so that running out of memory adds nothing and
    // the per-point lists stay as long as the points.
    const bool with_label = id != 0 || labelled();
    const bool with_colour = colour != kAutoColour || coloured();
    room_for_one(points_);
    if (with_label) {
        std::vector<std::uint32_t>& labels = extras().labels;
        if (labels.empty()) labels.reserve(points_.capacity());
        labels.resize(points_.size(), 0);
        room_for_one(labels);
    }
    if (with_colour) {
        std::vector<Colour>& colours = extras().colours;
        if (colours.empty()) colours.reserve(points_.capacity());
        colours.resize(points_.size(), kAutoColour);
        room_for_one(colours);
    }
    const Point p{x, y};
    if (order_ == PointOrder::Addition || points_.empty() || !(x < points_.back().x)) {
        points_.push_back(p);
        if (with_label) extras_->labels.push_back(id);
        if (with_colour) extras_->colours.push_back(colour);
    } else {
        // After the last point whose x is not above the new one, so points
        // of equal x keep the order they came in.
        const auto at = std::upper_bound(points_.begin(), points_.end(), x,
                                         [](double v, const Point& q) { return v < q.x; });
        const auto k = at - points_.begin();
        points_.insert(at, p);
        if (with_label) extras_->labels.insert(extras_->labels.begin() + k, id);
        if (with_colour) extras_->colours.insert(extras_->colours.begin() + k, colour);
    }
    touch_data();
}

void Series::add_gantt_bar(double start, double end, double position, std::string_view label,
                           Colour colour) {
    GanttBar b{start, end, position, std::string(label), colour};
    std::vector<GanttBar>& bars = extras().bars;
    if (order_ == PointOrder::Addition || bars.empty() || !(start < bars.back().start)) {
        bars.push_back(std::move(b));
    } else {
        auto at = std::upper_bound(bars.begin(), bars.end(), start,
                                   [](double v, const GanttBar& q) { return v < q.start; });
        bars.insert(at, std::move(b));
    }
    touch_data();
}

std::string_view Series::label(int index) const {
    (void)points_.at(static_cast<std::size_t>(index)); // the bounds check
    if (!labelled()) return {};
    return chart_->label_text(extras_->labels[static_cast<std::size_t>(index)]);
}

Colour Series::point_colour(int index) const {
    (void)points_.at(static_cast<std::size_t>(index));
    if (!coloured()) return kAutoColour;
    return extras_->colours[static_cast<std::size_t>(index)];
}

Chart::Chart() : colour_use_(palette_size(), 0) {}

Series& Chart::series(int index) {
    if (index < 0 || index >= series_count())
        throw Error("List index out of bounds (" + IntToStr(index) + ")");
    return *series_[static_cast<std::size_t>(index)];
}

const Series& Chart::series(int index) const {
    if (index < 0 || index >= series_count())
        throw Error("List index out of bounds (" + IntToStr(index) + ")");
    return *series_[static_cast<std::size_t>(index)];
}

Colour Chart::next_colour() {
    // The least-used colour of the sequence, earliest first: series added one
    // after the other never share a colour while the sequence lasts.
    std::size_t best = 0;
    for (std::size_t i = 1; i < colour_use_.size(); ++i)
        if (colour_use_[i] < colour_use_[best]) best = i;
    ++colour_use_[best];
    return kPalette[best];
}

std::uint32_t Chart::title_entry(std::string_view title) {
    const std::uint64_t hash = hash_text(title);
    const std::uint32_t found = titles_.find(title, hash);
    if (found != TextPool::npos) return found;
    // The list first, the text then: when either runs out of memory the two
    // stay the same length.
    if (one_of_title_.size() == one_of_title_.capacity())
        one_of_title_.reserve(one_of_title_.size() * 2 + 16);
    const std::uint32_t id = titles_.add(title, hash);
    one_of_title_.push_back(kNoSeries);
    return id;
}

void Chart::list_under(std::uint32_t title, int index) {
    int& one = one_of_title_[title];
    if (one == kNoSeries) {
        one = index;
    } else if (one >= 0) {
        // The list is made before `one` says it is there.
        many_of_title_.emplace(title, std::vector<int>{std::min(one, index), std::max(one, index)});
        one = kManySeries;
    } else {
        std::vector<int>& list = many_of_title_.find(title)->second;
        list.insert(std::upper_bound(list.begin(), list.end(), index), index);
    }
}

void Chart::unlist(std::uint32_t title, int index) {
    int& one = one_of_title_[title];
    if (one == index) {
        one = kNoSeries;
    } else if (one == kManySeries) {
        const auto at = many_of_title_.find(title);
        std::vector<int>& list = at->second;
        list.erase(std::remove(list.begin(), list.end(), index), list.end());
        if (list.size() == 1) {
            one = list.front();
            many_of_title_.erase(at);
        }
    }
}

Series& Chart::add_series(SeriesKind kind, PointOrder order) {
    // Everything that can run out of memory comes before anything changes,
    // so that a failed add leaves no series its title does not find, and
    // takes no colour.
    auto s = std::unique_ptr<Series>(new Series(*this, kind, order, series_count()));
    if (series_.size() == series_.capacity()) series_.reserve(series_.size() * 2 + 4);
    const std::uint32_t untitled = title_entry({});
    list_under(untitled, series_count());
    s->title_id_ = untitled;
    series_.push_back(std::move(s));
    series_.back()->colour_ = next_colour();
    ++revision_;
    return *series_.back();
}

void Chart::remove_all_series() {
    if (series_.empty()) return;
    series_.clear();
    titles_.clear();
    one_of_title_.clear();
    many_of_title_.clear();
    drop_labels();
    std::fill(colour_use_.begin(), colour_use_.end(), 0);
    ++revision_;
}

void Chart::retitle(Series& s, std::string_view title) {
    const std::uint32_t to = title_entry(title);
    list_under(to, s.index_);
    // Nothing below allocates.
    unlist(s.title_id_, s.index_);
    s.title_id_ = to;
}

std::span<const int> Chart::series_with_title(std::string_view title) const {
    const std::uint32_t id = titles_.find(title);
    if (id == TextPool::npos) return {};
    const int& one = one_of_title_[id];
    if (one >= 0) return {&one, 1};
    if (one == kNoSeries) return {};
    return many_of_title_.find(id)->second;
}

Series* Chart::find_series(std::string_view title) {
    const auto& v = series_with_title(title);
    return v.empty() ? nullptr : series_[static_cast<std::size_t>(v.front())].get();
}

void Chart::set_title(std::string_view text) {
    title_.clear();
    title_.emplace_back(text);
    ++revision_;
}

void Chart::set_view3d(bool on) {
    view3d_ = on;
    ++revision_;
}
void Chart::set_rotation(int degrees) {
    options_.rotation = degrees;
    ++revision_;
}
void Chart::set_zoom(int percent) {
    options_.zoom = percent;
    ++revision_;
}
void Chart::set_horiz_offset(int pixels) {
    options_.horiz_offset = pixels;
    ++revision_;
}
void Chart::set_vert_offset(int pixels) {
    options_.vert_offset = pixels;
    ++revision_;
}
void Chart::set_orthogonal(bool on) {
    options_.orthogonal = on;
    ++revision_;
}
void Chart::set_elevation(int degrees) {
    options_.elevation = degrees;
    ++revision_;
}
void Chart::set_perspective(int percent) {
    options_.perspective = percent;
    ++revision_;
}

void Chart::forget_unused_labels() {
    // When no point shows a label any more the pool goes too, so a chart
    // that is only ever cleared and refilled (a pie, the plan bars, the ps
    // charts) keeps the labels of its last filling rather than of every
    // filling since start-up. The walk stops at the first labelled series;
    // the charts cleared this way hold one series.
    for (const auto& s : series_)
        if (s->labelled()) return;
    drop_labels();
}

void Chart::drop_labels() {
    if (labels_.use_count() > 1)
        labels_.reset();
    else if (labels_)
        labels_->clear();
    last_label_ = TextPool::npos;
}

TextPool& Chart::label_pool() {
    if (!labels_) labels_ = std::make_shared<TextPool>();
    return *labels_;
}

void Chart::share_labels_with(Chart& other) {
    if (this == &other) return;
    for (const auto& s : series_)
        if (s->labelled()) return;
    other.label_pool();
    labels_ = other.labels_;
    last_label_ = TextPool::npos;
}

template <typename Intern>
std::uint32_t Chart::intern_label(std::string_view text, Intern&& intern) {
    if (text.empty()) return 0;
    // Points of one snapshot share its label (every CPU of an mpstat
    // snapshot), and a refill adds its labels in the order they first came
    // (the pies of "All" after a cursor pick, a new analysis of the same
    // file): the last text found, then the one after it, are tried before
    // the index, a compare against texts read in sequence instead of a
    // probe per point.
    TextPool& pool = label_pool();
    if (last_label_ < pool.size() && same_text(pool.text(last_label_), text))
        return last_label_ + 1;
    const std::uint32_t next = last_label_ + 1;
    if (next < pool.size() && same_text(pool.text(next), text)) {
        last_label_ = next;
        return next + 1;
    }
    last_label_ = intern(pool);
    return last_label_ + 1;
}

std::uint32_t Chart::intern_label(std::string_view text) {
    return intern_label(text, [&](TextPool& pool) { return pool.intern(text); });
}

std::uint32_t Chart::intern_label(const TextRef& text) {
    return intern_label(text.text(), [&](TextPool& pool) {
        std::shared_ptr<const void> owner = text.owner();
        return owner ? pool.intern_kept(text.text(), std::move(owner)) : pool.intern(text.text());
    });
}

} // namespace kavro
