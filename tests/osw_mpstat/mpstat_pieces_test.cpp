// The mpstat rows are read in pieces on two threads. Whatever the pieces,
// the chart, the selector and the error an analysis ends with must be those
// of reading the whole table as one piece: checked here on random archives
// of every layout, with the faults real files have, and on the real files.

#include "mpstat_test_support.h"
#include "osw_mpstat/mpstat_analysis.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using kavro::analyse_mpstat;
using kavro::testing::MpstatWindow;

namespace {

struct Outcome {
    std::string error;
    std::vector<std::string> titles;
    std::vector<std::uint32_t> colours;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::string>> labels;
    std::vector<std::string> cpus;
    int selected = -1;
    int tab = -1;

    bool operator==(const Outcome&) const = default;
};

Outcome analyse(MpstatWindow& w, int piece_rows) {
    Outcome o;
    try {
        analyse_mpstat(w.form.mpstat, piece_rows);
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    for (int i = 0; i < w.chart().series_count(); ++i) {
        o.titles.emplace_back(w.chart().series(i).title());
        o.colours.push_back(w.chart().series(i).colour());
        o.values.push_back(w.values(i));
        o.labels.push_back(w.labels(i));
    }
    o.cpus = w.form.mpstat.cpu_num.items();
    o.selected = w.form.mpstat.cpu_num.item_index();
    o.tab = w.active_tab();
    return o;
}

// A random archive: snapshots of the AIX, Linux or Solaris layout, with
// now and then what real archives hold besides (blank rows, stray text,
// Average rows, a marker inside a block, a block cut short) and, in some
// archives, a figure that is no number or a CPU the count did not give.
std::string random_archive(std::mt19937& rng, bool faults) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto figure = [&] {
        if (faults && pick(400) == 0) return std::string("x7");
        return std::to_string(pick(100)) + (pick(3) == 0 ? "." + std::to_string(pick(100)) : "");
    };
    std::ostringstream out;
    if (pick(2) == 0) out << "Linux OSWbb v8.1.2 host\nSNAP_INTERVAL 30\n";
    const int snapshots = 1 + pick(40);
    const int layout = pick(3);
    for (int s = 0; s < snapshots; ++s) {
        out << "zzz ***Mon Jun 6 10:" << (10 + s % 50) << ":0" << s % 10 << " CDT 2016\n";
        const int cpus = 1 + pick(5);
        if (pick(12) == 0) out << "\n";
        if (pick(25) == 0) continue; // a snapshot with no rows
        if (layout == 0) {
            const int count = cpus + (faults && pick(30) == 0 ? -1 : 0);
            if (pick(8) != 0) out << "System configuration: lcpu=" << count << " ent=0.50\n";
            out << "cpu  min  maj  mpc  int   cs  ics   rq  mig lpa sysc us sy wa id   pc\n";
            for (int c = 0; c < cpus; ++c) {
                if (pick(30) == 0) out << "zzz ***Mon Jun 6 11:00:00 CDT 2016\n";
                out << "  " << c << "    0    0    0  164  113   58    1    0 100  182 " << figure()
                    << " " << figure() << "  0 52 0.02\n";
            }
            if (pick(4) != 0)
                out << "  U    -    -    -    -    -    -    -    -   -    -  -  -  0 93 0.46\n";
            if (pick(3) != 0)
                out << "ALL    0    0    0  164  113   58    1    0 100  182 10 20  0 70 0.50\n";
        } else if (layout == 1) {
            out << "Linux 3.10.0 (host) \t06/06/2016 \t_x86_64_\t(" << cpus << " CPU)\n\n";
            out << "10:00:01 AM  CPU    %usr   %nice    %sys %iowait   %idle\n";
            out << "10:00:03 AM  all    1.00    0.00    0.50    0.00   98.50\n";
            for (int c = 0; c < cpus; ++c)
                out << "10:00:03 AM    " << c << "    " << figure() << "    0.00    " << figure()
                    << "    0.00   98.00\n";
            if (pick(3) == 0)
                out << "\nAverage:     CPU    %usr   %nice    %sys %iowait   %idle\n"
                    << "Average:       0    1.00    0.00    0.50    0.00   98.50\n";
            if (pick(5) == 0) out << "\n10:00:03 AM  CPU    intr/s\n10:00:03 AM    0    100.00\n";
        } else {
            out << "CPU minf mjf xcal  intr ithr  csw icsw migr smtx  srw syscl  usr sys  wt idl\n";
            for (int c = 0; c < cpus; ++c)
                out << "  " << c << "   12   0    0   300  100  200   10    5    2    0   400   "
                    << figure() << "   " << figure() << "   0  90\n";
        }
        if (pick(10) == 0) out << "some text a tool printed between snapshots\n";
    }
    return out.str();
}

TEST(MpstatPieces, AnyPiecesDrawWhatOnePieceDraws) {
    std::mt19937 rng(20261214);
    int with_errors = 0;
    for (int i = 0; i < 300; ++i) {
        const bool faults = i % 3 == 0;
        const std::string archive = random_archive(rng, faults);
        MpstatWindow w;
        ASSERT_TRUE(w.load_text(archive));
        const Outcome whole = analyse(w, INT_MAX);
        if (!whole.error.empty()) ++with_errors;
        for (const int piece_rows : {1, 2, 3, 7, 16, 64}) {
            const Outcome pieces = analyse(w, piece_rows);
            ASSERT_EQ(pieces, whole)
                << "archive " << i << ", pieces of " << piece_rows << " rows:\n"
                << archive;
        }
    }
    // The faults must have ended some analyses, or the errors went untested.
    EXPECT_GT(with_errors, 20);
}

TEST(MpstatPieces, RealFilesDrawTheSameInPieces) {
    const std::filesystem::path dir = std::filesystem::path(KAVRO_REAL_DATA) / "mpstat";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real data at " << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        MpstatWindow w;
        ASSERT_TRUE(w.load_file(entry.path().string()));
        const Outcome whole = analyse(w, INT_MAX);
        for (const int piece_rows : {5, 100})
            EXPECT_EQ(analyse(w, piece_rows), whole)
                << entry.path() << ", pieces of " << piece_rows;
    }
}

} // namespace
