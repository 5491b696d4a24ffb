#include "chart/chart.h"
#include "core/error.h"
#include "core/string_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <string>
#include <vector>

using namespace kavro;

TEST(Chart, SeriesIndexOutsideTheListIsAnError) {
    Chart c;
    c.remove_all_series(); // nothing to remove, nothing raised
    c.add_series(SeriesKind::Line);
    for (int bad : {-1, 1, 7}) {
        try {
            c.series(bad);
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
}

TEST(Chart, NewSeriesTakeDistinctAutomaticColoursAndKindDefaults) {
    Chart c;
    Series& a = c.add_series(SeriesKind::Line);
    Series& b = c.add_series(SeriesKind::Bar);
    EXPECT_NE(a.colour(), b.colour());
    EXPECT_NE(a.colour(), kAutoColour);
    EXPECT_TRUE(a.active());
    EXPECT_FALSE(a.marks_visible());
    EXPECT_TRUE(b.marks_visible());
}

TEST(Chart, PointsKeepAscendingXWithEqualXInArrivalOrder) {
    Chart c;
    Series& s = c.add_series(SeriesKind::Line);
    s.add_point(5, 1);
    s.add_point(3, 2);
    s.add_point(5, 3);
    ASSERT_EQ(s.point_count(), 3);
    EXPECT_EQ(s.x(0), 3);
    EXPECT_EQ(s.value(0), 2);
    EXPECT_EQ(s.value(1), 1);
    EXPECT_EQ(s.value(2), 3);

    Series& bars = c.add_series(SeriesKind::HorizBar, PointOrder::Addition);
    bars.add_point(5, 1);
    bars.add_point(3, 2);
    EXPECT_EQ(bars.value(0), 1);
}

TEST(Chart, AddValueContinuesTheOrdinals) {
    Chart c;
    Series& s = c.add_series(SeriesKind::Bar);
    for (int i = 0; i < 5; ++i) s.add_value(i * 10, "t" + std::to_string(i));
    EXPECT_EQ(s.x(3), 3);
    EXPECT_EQ(s.x(4), 4);
    EXPECT_EQ(s.label(4), "t4");
}

// Labels come back as they were added, whether a refill repeats them in
// their first order, skips some, goes back or brings new ones, and after
// the chart is emptied.
TEST(Chart, LabelsReadBackInAnyOrderOfRefills) {
    Chart c;
    const std::vector<std::vector<std::string>> fills = {
        {"a", "b", "c", "d"}, {"a", "b", "c", "d"},
        {"b", "d"},           {"d", "c", "b", "a"},
        {"a", "", "e", "a"},  {"c", "d", "e", "f"},
        {"ab", "a", "b"},     {"b", "b", "b", "c", "c", "a", "a"}};
    for (int round = 0; round < 2; ++round) {
        Series& s = c.add_series(SeriesKind::Pie);
        for (const auto& fill : fills) {
            s.clear();
            for (const std::string& label : fill) s.add_value(1, label);
            ASSERT_EQ(s.point_count(), static_cast<int>(fill.size()));
            for (std::size_t i = 0; i < fill.size(); ++i)
                EXPECT_EQ(s.label(static_cast<int>(i)), fill[i]) << round << " " << i;
        }
        c.remove_all_series();
    }
}

TEST(Chart, TitleLookupIsExactAndFollowsRetitling) {
    Chart c;
    c.add_series(SeriesKind::Line).set_title("#3:db file sequential read(ela=)");
    c.add_series(SeriesKind::Line).set_title("CPU# 0");
    EXPECT_EQ(c.find_series("#3:DB FILE SEQUENTIAL READ(ela=)"), nullptr);
    ASSERT_NE(c.find_series("CPU# 0"), nullptr);
    EXPECT_EQ(c.find_series("CPU# 0")->index(), 1);
    c.series(1).set_title("CPU# 1");
    EXPECT_EQ(c.find_series("CPU# 0"), nullptr);
    const auto found = c.series_with_title("CPU# 1");
    EXPECT_EQ(std::vector<int>(found.begin(), found.end()), std::vector<int>{1});
    c.remove_all_series();
    EXPECT_EQ(c.find_series("CPU# 1"), nullptr);
}

// Series added and retitled at random among a few titles, many of them
// borne by several series at once and then by one again: the lookup gives
// the series that bear the title, in index order, as a walk over them does.
TEST(Chart, TitleLookupGivesEverySeriesBearingTheTitle) {
    std::mt19937 rng(99);
    const std::vector<std::string> titles = {"", "a", "b", "CPU# 0", "#3:FETCH(cr=)"};
    for (int round = 0; round < 20; ++round) {
        Chart c;
        for (int step = 0; step < 300; ++step) {
            if (c.series_count() == 0 || rng() % 3 == 0)
                c.add_series(SeriesKind::Line);
            else
                c.series(static_cast<int>(rng() % static_cast<unsigned>(c.series_count())))
                    .set_title(titles[rng() % titles.size()]);
            const std::string& t = titles[rng() % titles.size()];
            std::vector<int> walked;
            for (int i = 0; i < c.series_count(); ++i)
                if (c.series(i).title() == t) walked.push_back(i);
            const auto found = c.series_with_title(t);
            ASSERT_EQ(std::vector<int>(found.begin(), found.end()), walked)
                << "round " << round << ", step " << step << ", title '" << t << "'";
        }
    }
}

TEST(Chart, InactiveSeriesKeepTheirPoints) {
    Chart c;
    Series& s = c.add_series(SeriesKind::Line);
    s.add_point(1, 2);
    s.set_active(false);
    s.set_active(true);
    EXPECT_EQ(s.point_count(), 1);
    EXPECT_EQ(s.value(0), 2);
}

TEST(Chart, GanttBarsKeepStartOrder) {
    Chart c;
    Series& g = c.add_series(SeriesKind::Gantt);
    g.add_gantt_bar(0.5, 0.6, 0, "b");
    g.add_gantt_bar(0.1, 0.2, 1, "a");
    ASSERT_EQ(g.bars().size(), 2u);
    EXPECT_EQ(g.bars()[0].label, "a");
}

// A chart that is cleared and refilled (a pie, the plan bars) keeps the
// labels of its last filling only, once no point of any series shows one;
// while a series still shows labels, they read back whole.
TEST(Chart, ClearedSeriesLetTheirLabelsGoOnceNoPointShowsOne) {
    Chart c;
    Series& a = c.add_series(SeriesKind::Bar);
    Series& b = c.add_series(SeriesKind::Bar);
    for (int fill = 0; fill < 100; ++fill) {
        a.clear();
        for (int i = 0; i < 10; ++i) a.add_value(i, "label " + std::to_string(fill * 10 + i));
    }
    EXPECT_EQ(c.intern_label("label 995"), 6u); // the pool holds the last ten
    b.add_value(1, "kept");
    a.clear();
    a.add_value(1, "again");
    EXPECT_EQ(b.label(0), "kept");
    EXPECT_EQ(a.label(0), "again");
    b.clear();
    EXPECT_EQ(a.label(0), "again");
    a.clear();
    EXPECT_EQ(c.intern_label("fresh"), 1u);
}

// Two pies filled in step keep each label once; whatever either does
// afterwards, the other's labels read back as they were.
TEST(Chart, ChartsSharingLabelsKeepTheirOwnWhateverTheOtherDoes) {
    Chart times, counts;
    Series& t = times.add_series(SeriesKind::Pie);
    Series& c = counts.add_series(SeriesKind::Pie);
    const auto fill = [&](int from) {
        for (int i = from; i < from + 5; ++i) {
            t.add_value(i, "slice " + std::to_string(i));
            c.add_value(i, "slice " + std::to_string(i));
        }
    };
    const auto labels = [](const Series& s) {
        std::string out;
        for (int i = 0; i < s.point_count(); ++i) out += std::string(s.label(i)) + ",";
        return out;
    };
    counts.share_labels_with(times);
    fill(0);
    EXPECT_EQ(times.intern_label("slice 4"), counts.intern_label("slice 4")) << "one pool";
    const std::string five = labels(t);
    EXPECT_EQ(five, "slice 0,slice 1,slice 2,slice 3,slice 4,");

    // Either one cleared and refilled alone, or given labels of its own.
    t.clear();
    EXPECT_EQ(labels(c), five);
    t.add_value(1, "times only");
    EXPECT_EQ(labels(c), five);
    c.add_value(9, "counts only");
    EXPECT_EQ(labels(t), "times only,");
    EXPECT_EQ(labels(c), five + "counts only,");

    // Sharing is refused while a point has a label, and ends with the
    // series.
    counts.share_labels_with(times);
    EXPECT_EQ(labels(c), five + "counts only,");
    times.remove_all_series();
    EXPECT_EQ(labels(c), five + "counts only,");
    EXPECT_EQ(times.intern_label("fresh"), 1u);
}

// Labels taken from a table's cells are kept where they lie: they read back
// as they were whatever the table does afterwards (cells written over,
// longer or shorter, the table reset and refilled, or gone), and the hold
// on the table's bytes goes with the labels.
TEST(Chart, LabelsKeptInATableReadTheSameWhateverTheTableDoes) {
    std::weak_ptr<const void> held;
    Chart times, counts;
    Series& t = times.add_series(SeriesKind::Pie);
    Series& c = counts.add_series(SeriesKind::Pie);
    counts.share_labels_with(times);
    std::vector<std::string> keys;
    {
        StringTable table(1);
        for (int i = 0; i < 50; ++i) {
            // Short keys sit in their records and are copied; the rest lie
            // in the table's chunks.
            keys.push_back(i % 7 == 0 ? std::to_string(i) : "#12345:event " + std::to_string(i));
            table.AppendRow({keys.back()});
        }
        for (int r = 1; r <= 50; ++r) {
            t.add_value(r, table.CellRef(0, r));
            c.add_value(r, table.CellRef(0, r));
        }
        held = table.CellRef(0, 2).owner();
        EXPECT_EQ(times.intern_label(keys[1]), 2u) << "a text kept once, whichever way it came";
        for (int r = 1; r <= 50; ++r) table.SetCell(0, r, r % 2 ? "#1" : "written over, longer");
        table.ResetTable();
        for (int i = 0; i < 2000; ++i) table.AppendRow({"#99999:refilled " + std::to_string(i)});
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(t.label(i), keys[static_cast<std::size_t>(i)]);
            ASSERT_EQ(c.label(i), keys[static_cast<std::size_t>(i)]);
        }
    }
    for (int i = 0; i < 50; ++i) ASSERT_EQ(c.label(i), keys[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(held.expired()) << "the labels hold the bytes of a table that is gone";
    t.clear();
    c.clear();
    EXPECT_TRUE(held.expired()) << "cleared, no chart holds them";
}

TEST(Chart, AddValuesGivesWhatAddingEachValueGives) {
    // Batches of values with and without labels, onto series that start
    // empty, with points already, with a coloured point, or with a point
    // that add_point put right of every ordinal.
    const std::vector<std::vector<std::string>> batches = {{},
                                                           {"", ""},
                                                           {"10:00", "10:00", "10:01"},
                                                           {"", "10:02"},
                                                           std::vector<std::string>(40, "x")};
    for (int start = 0; start < 4; ++start) {
        Chart one_by_one, in_one_go;
        Series& a = one_by_one.add_series(SeriesKind::Line);
        Series& b = in_one_go.add_series(SeriesKind::Line);
        for (Series* s : {&a, &b}) {
            if (start >= 1) s->add_value(1.5);
            if (start == 2) s->add_value(2.5, "", 0x00FF00);
            if (start == 3) s->add_point(100, 3.5, "far");
        }
        double y = 0;
        for (const std::vector<std::string>& batch : batches) {
            std::vector<double> ys;
            std::vector<std::uint32_t> labels;
            for (const std::string& label : batch) {
                y += 0.25;
                a.add_value(y, label);
                ys.push_back(y);
                labels.push_back(in_one_go.intern_label(label));
            }
            b.add_values(ys, labels);
            ASSERT_EQ(a.point_count(), b.point_count()) << start;
            EXPECT_EQ(a.points().capacity(), b.points().capacity()) << start;
            for (int i = 0; i < a.point_count(); ++i) {
                EXPECT_EQ(a.x(i), b.x(i)) << start << " " << i;
                EXPECT_EQ(a.value(i), b.value(i)) << start << " " << i;
                EXPECT_EQ(a.label(i), b.label(i)) << start << " " << i;
                EXPECT_EQ(a.point_colour(i), b.point_colour(i)) << start << " " << i;
            }
        }
    }
}

TEST(Chart, AddPointsGivesWhatAddingEachPointGives) {
    // Random points for a few series of either order, in x now ordered, now
    // not, now equal or NaN; the series start empty, with points, with a
    // labelled point, and the batch may end in an error at any point.
    std::mt19937 rng(2026);
    for (int round = 0; round < 300; ++round) {
        Chart one_by_one, in_one_go;
        const int series = 1 + static_cast<int>(rng() % 5);
        for (Chart* c : {&one_by_one, &in_one_go})
            for (int s = 0; s < series; ++s) {
                Series& t = c->add_series(SeriesKind::Line,
                                          s == 2 ? PointOrder::Addition : PointOrder::ByX);
                if (round % 3 == 1) t.add_point(5, 1);
                if (round % 7 == 3 && s == 0) t.add_point(6, 2, "labelled");
            }
        const auto n = static_cast<std::size_t>(rng() % 200);
        std::vector<int> series_of(n);
        std::vector<Point> points(n);
        const bool shuffled = rng() % 2 == 0;
        for (std::size_t i = 0; i < n; ++i) {
            series_of[i] = static_cast<int>(rng() % static_cast<unsigned>(series));
            const double x =
                shuffled ? static_cast<double>(rng() % 20) : static_cast<double>(i / 3);
            points[i] = {rng() % 50 == 0 ? std::nan("") : x, static_cast<double>(i)};
        }
        const std::size_t fail_at = rng() % 4 == 0 ? rng() % (n + 1) : n;
        for (std::size_t i = 0; i < fail_at; ++i)
            one_by_one.series(series_of[i]).add_point(points[i].x, points[i].y);
        bool failed = false;
        try {
            in_one_go.add_points(series_of, [&](std::size_t i) {
                if (i == fail_at) throw Error("not a number");
                return points[i];
            });
        } catch (const Error&) {
            failed = true;
        }
        EXPECT_EQ(failed, fail_at < n);
        for (int s = 0; s < series; ++s) {
            const Series& a = one_by_one.series(s);
            const Series& b = in_one_go.series(s);
            ASSERT_EQ(a.point_count(), b.point_count()) << round << " " << s;
            for (int i = 0; i < a.point_count(); ++i) {
                const bool same_x = a.x(i) == b.x(i) || (std::isnan(a.x(i)) && std::isnan(b.x(i)));
                EXPECT_TRUE(same_x) << round << " " << s << " " << i;
                EXPECT_EQ(a.value(i), b.value(i)) << round << " " << s << " " << i;
                EXPECT_EQ(a.label(i), b.label(i)) << round << " " << s << " " << i;
            }
        }
    }
    Chart chart;
    chart.add_series(SeriesKind::Line);
    EXPECT_THROW(chart.add_points(std::vector<int>{0, 1}, [](std::size_t) { return Point{}; }),
                 Error);
    EXPECT_EQ(chart.series(0).point_count(), 0);
}

// A run large enough for its second half to go to a second thread, against
// the same run on one: points in order and not, series with points already,
// a point that is no number in either half (both functions throw there), and
// an error of the first function alone, as a cancel in its progress report.
TEST(Chart, AddPointsApartGiveWhatOneThreadGives) {
    std::mt19937 rng(77);
    for (int round = 0; round < 12; ++round) {
        const std::size_t n = Chart::kPointsApart + rng() % Chart::kPointsApart;
        const int series = 1 + static_cast<int>(rng() % 3000);
        std::vector<int> series_of(n);
        std::vector<Point> points(n);
        const bool shuffled = round % 3 == 0;
        for (std::size_t i = 0; i < n; ++i) {
            series_of[i] = static_cast<int>(rng() % static_cast<unsigned>(series));
            const double x = shuffled ? static_cast<double>(rng() % 100) : static_cast<double>(i);
            points[i] = {x, static_cast<double>(rng() % 1000)};
        }
        enum { None, NoNumber, FirstOnly } failure = static_cast<decltype(failure)>(round % 3);
        const std::size_t fail_at = failure == FirstOnly ? rng() % (n / 2) : rng() % n;
        const auto make = [&](bool first) {
            return [&, first](std::size_t i) {
                if (failure == NoNumber && i == fail_at) throw Error("not a number");
                if (failure == FirstOnly && first && i == fail_at) throw Error("cancelled");
                return points[i];
            };
        };
        Chart one, two;
        for (Chart* c : {&one, &two})
            for (int s = 0; s < series; ++s) {
                Series& t = c->add_series(SeriesKind::Line);
                if (s % 5 == 0) t.add_point(50, 1);
            }
        std::string one_error, two_error;
        try {
            one.add_points(series_of, make(true));
        } catch (const Error& e) {
            one_error = e.what();
        }
        try {
            two.add_points(series_of, make(true), make(false));
        } catch (const Error& e) {
            two_error = e.what();
        }
        EXPECT_EQ(two_error, one_error) << round;
        for (int s = 0; s < series; ++s)
            ASSERT_EQ(two.series(s).points(), one.series(s).points()) << round << " " << s;
    }
}
