// The split scan (the general statistics and the touch counts on two
// threads, the timeline built while the touch counts go on, the pies on the
// touch counts' thread) against the single pass: the same tables, timeline,
// pies and error, and a cancel that leaves every table at one line.
#include "core/convert.h"
#include "core/error.h"
#include "trace/load.h"
#include "trace/publish.h"
#include "trace/scan.h"
#include "trace_form.h"

#include <filesystem>
#include <random>

using namespace kavro;
using namespace kavro::testing;

namespace {

std::vector<Rows> result_rows(TracePage& p) {
    return {rows(p.trace_detail), rows(p.trace_detail2), rows(p.touch_grid1), rows(p.touch_grid2),
            rows(p.execplan_grid)};
}

// Every series of the timeline with its points, then the display list.
std::vector<std::string> timeline(const TracePage& p) {
    std::vector<std::string> out;
    for (int s = 0; s < p.trace_graph.series_count(); ++s) {
        const Series& series = p.trace_graph.series(s);
        std::string text(series.title());
        for (const auto& point : series.points())
            text += " " + FloatToStr(point.x) + "," + FloatToStr(point.y);
        out.push_back(text);
    }
    for (const std::string& item : p.dispbox.items()) out.push_back("listed " + item);
    return out;
}

// Every slice of the four pies, label and value.
std::vector<std::string> pies(const TracePage& p) {
    std::vector<std::string> out;
    for (const Chart* pie : {&p.touch_graph1, &p.touch_graph2, &p.touch_graph3, &p.touch_graph4}) {
        const Series& series = pie->series(0);
        std::string text;
        for (int i = 0; i < static_cast<int>(series.points().size()); ++i)
            text += std::string(series.label(i)) + "=" +
                    FloatToStr(series.points()[static_cast<std::size_t>(i)].y) + " ";
        out.push_back(text);
    }
    return out;
}

AfterGeneral timeline_after(TracePage& p) {
    return {[&p] { publish_timeline(p); }, [&p] { unpublish_timeline(p); }};
}

AfterTouch pies_after(TracePage& p) {
    return {[&p] { publish_pies(p); }, [&p] { unpublish_pies(p); }};
}

// The scan in the given mode over what is loaded, the timeline built after
// the general statistics and the pies after the touch counts, made after
// the scan where it did not make them: the tables, the timeline, the pies
// and the error text ("" when none).
struct Outcome {
    std::vector<Rows> tables;
    std::vector<std::string> timeline;
    std::vector<std::string> pies;
    std::string error;
};
Outcome scan(TraceForm& t, ScanMode mode) {
    clear_trace_results(t.page());
    std::string error;
    try {
        if (!scan_trace(t.page(), read_scan_rules(t.rules()), mode, timeline_after(t.page()),
                        pies_after(t.page())))
            publish_pies(t.page());
    } catch (const Error& e) {
        error = e.what();
    }
    return {result_rows(t.page()), timeline(t.page()), pies(t.page()), error};
}

void expect_same_both_ways(TraceForm& t, const std::string& what) {
    const Outcome single = scan(t, ScanMode::SinglePass);
    const Outcome split = scan(t, ScanMode::Split);
    EXPECT_EQ(split.error, single.error) << what;
    ASSERT_EQ(split.tables.size(), single.tables.size());
    for (std::size_t i = 0; i < single.tables.size(); ++i)
        EXPECT_EQ(split.tables[i], single.tables[i]) << what << ", table " << i;
    EXPECT_EQ(split.timeline, single.timeline) << what;
    EXPECT_EQ(split.pies, single.pies) << what;
}

// A random trace of a few cursors and events: values now whole, now with
// decimals, now huge, now (rarely) no number at all.
// A wait line without its time (as rare) stops the timeline, not the scan.
std::vector<std::string> random_trace(std::mt19937& rng, int n, int bad_per_million,
                                      int timeless_per_million = 0) {
    const auto value = [&]() -> std::string {
        const unsigned k = rng() % 1000000;
        if (k < static_cast<unsigned>(bad_per_million)) return "x" + std::to_string(k);
        switch (rng() % 8) {
        case 0:
            return std::to_string(rng() % 100) + "." + std::to_string(rng() % 1000);
        case 1:
            return std::to_string(900000000000000ull + rng() % 1000);
        default:
            return std::to_string(rng() % 5000);
        }
    };
    const char* events[] = {"db file sequential read", "log file sync",
                            "SQL*Net message to client"};
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        const std::string c = std::to_string(rng() % 7);
        switch (rng() % 5) {
        case 0:
        case 1:
            lines.push_back("WAIT #" + c + ": nam='" + events[rng() % 3] + "' ela= " + value() +
                            " file#=" + std::to_string(rng() % 3) +
                            " obj#=" + std::to_string(rng() % 40) +
                            (rng() % 1000000 < static_cast<unsigned>(timeless_per_million)
                                 ? std::string()
                                 : " tim=" + std::to_string(1000 + i)));
            break;
        case 2:
            lines.push_back("FETCH #" + c + ":c=" + value() + ",e=" + value() +
                            ",p=0,cr=" + std::to_string(rng() % 9) + ",cu=0,mis=0,r=" + value() +
                            ",dep=0,og=1,tim=" + std::to_string(1000 + i));
            break;
        case 3:
            lines.push_back("STAT #" + c + " id=1 cnt=1 pid=0 pos=" +
                            (rng() % 20000 == 0 ? std::string("z") : std::to_string(rng() % 4)) +
                            " obj=0 op='SORT AGGREGATE (cr=8 pr=6 pw=0 time=" + value() + " us)'");
            break;
        default:
            lines.push_back(rng() % 2 ? "" : "*** 2024-01-01 10:00:00.000");
        }
    }
    return lines;
}

void heavy_rules(TraceForm& t) {
    t.wait_rules({"ela=", "obj#="}, {"ela=", "file#="}, {"obj#=", "file#="});
    t.fetch_rules({"c=", "e=", "cr=", "r="}, {"e=", "r=", "cr="});
}

} // namespace

TEST(TraceSplitScan, RandomTracesComeOutAsTheSinglePassGivesThem) {
    std::mt19937 rng(1616);
    for (int round = 0; round < 8; ++round) {
        TraceForm t;
        heavy_rules(t);
        // Some rounds with no bad value, some with one or two somewhere; in
        // some a wait line without a time for the timeline to stop at.
        t.load(random_trace(rng, 30000, round % 2 == 0 ? 0 : 150, round % 4 == 2 ? 100 : 0));
        expect_same_both_ways(t, "round " + std::to_string(round));
    }
}

TEST(TraceSplitScan, RealTracesComeOutAsTheSinglePassGivesThem) {
    const auto folder = real_data("trace");
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no real traces in " << folder.string();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".trc") continue;
        for (const bool sample_rules : {true, false}) {
            TraceForm t;
            if (sample_rules) {
                ChangeDir samples(KAVRO_SAMPLES);
                t.form.FormShow();
            } else {
                heavy_rules(t);
            }
            t.form.trace.SQLIdList.text = entry.path().string();
            ASSERT_TRUE(t.form.user_click("Button102")) << t.form.last_error();
            expect_same_both_ways(t, entry.path().filename().string());
        }
    }
}

// Cancelling from the progress dialog: whether the general group is still
// going, the timeline is being built or the general group already waits for
// the touch group, both groups end before one line, as the single pass does,
// and a timeline built from the general group's complete tables goes.
TEST(TraceSplitScan, ACancelLeavesEveryTableAtOneLine) {
    enum When { OnTheWay, InTheTimeline, Waiting };
    struct CancelAt : ProgressSink {
        When when = OnTheWay;
        int reports = 0;
        std::uint64_t last = 0;
        void progress(std::uint64_t done, std::uint64_t, std::string_view what) override {
            // A report below the one before comes from the waiting loop.
            const bool back = done < last && what != "Building the charts";
            last = done;
            ++reports;
            if ((when == OnTheWay && reports == 3) ||
                (when == InTheTimeline && what == "Building the charts") ||
                (when == Waiting && back))
                throw Error("Cancelled by user");
        }
    };
    for (const When when : {OnTheWay, InTheTimeline, Waiting}) {
        SCOPED_TRACE(when == OnTheWay        ? "cancelled on the way"
                     : when == InTheTimeline ? "cancelled in the timeline"
                                             : "cancelled while waiting");
        CancelAt cancel;
        cancel.when = when;
        TraceForm t;
        // One plotted metric a line against five summed ones: the touch
        // group is far slower.
        t.wait_rules({"ela="}, {"ela=", "file#=", "block#=", "blocks="}, {"obj#="});
        t.load(std::vector<std::string>(
            120000, "WAIT #1: nam='e' ela= 2 file#=3 block#=4 blocks=5 obj#=7 tim=1"));
        clear_trace_results(t.page());
        bool cancelled = false;
        {
            ProgressScope scope(&cancel);
            try {
                scan_trace(t.page(), read_scan_rules(t.rules()), ScanMode::Split,
                           timeline_after(t.page()), pies_after(t.page()));
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), "Cancelled by user");
                cancelled = true;
            }
        }
        const TracePage& p = t.page();
        const int scanned = static_cast<int>(rows(p.trace_detail).size());
        if (when == OnTheWay) {
            ASSERT_TRUE(cancelled);
        }
        if (!cancelled) continue; // the touch group was done first
        // The pies come after the timeline: a cancel before its end leaves
        // none, though the touch group may have made them.
        EXPECT_EQ(pies(p), std::vector<std::string>(4));
        if (scanned == 120000) {
            // The touch group was done: a cancel in the timeline leaves what
            // it built, as a cancel while publishing does.
            EXPECT_EQ(when, InTheTimeline);
            continue;
        }
        EXPECT_EQ(timeline(p), std::vector<std::string>{});
        EXPECT_EQ(rows(p.trace_detail),
                  Rows(static_cast<std::size_t>(scanned), {"#1:e", "2", "ela=", "1"}));
        EXPECT_EQ(rows(p.touch_grid1),
                  (Rows{{"#1:e", std::to_string(14 * scanned), std::to_string(4 * scanned)}}));
        EXPECT_EQ(rows(p.touch_grid2),
                  (Rows{{"#1:e(obj#=7 )", std::to_string(7 * scanned), std::to_string(scanned)}}));
    }
}
