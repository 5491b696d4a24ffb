// The ps rows are read in pieces on two threads. Whatever the pieces, the
// rows, process lines, Gantt bars, snapshot bars and the error an analysis
// ends with must be those of reading the whole table as one piece: checked
// on random archives with the faults real files have, and on the real files.

#include "osw_ps/ps.h"
#include "ps_form.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kavro;
using namespace kavro::testing;

namespace {

struct Outcome {
    std::string error;
    std::vector<std::string> rows, lines, gantt, counts, cpus;
    bool operator==(const Outcome&) const = default;
};

Outcome analyse(PsForm& t, int piece_rows) {
    Outcome o;
    try {
        analyse_ps(t.form.ps, t.form.rules, piece_rows);
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    o.rows = t.ps_rows();
    const Chart& c = t.form.ps.osw_process_chart;
    for (int i = 0; i < c.series_count(); ++i) {
        const Series& s = c.series(i);
        std::string line = std::string(s.title()) + (s.active() ? "+" : "-") + ":";
        for (int p = 0; p < s.point_count(); ++p)
            line += " " + std::string(s.label(p)) + "=" + std::to_string(s.value(p));
        o.lines.push_back(line);
    }
    if (t.form.ps.osw_gantt.series_count() > 0)
        for (const GanttBar& b : t.gantt())
            o.gantt.push_back(b.label + " " + std::to_string(b.start) + "-" +
                              std::to_string(b.end) + "@" + std::to_string(b.position));
    if (t.form.ps.osw_proc_count_chart.series_count() > 0) o.counts = t.count_bars();
    if (t.form.ps.osw_cpuutil_chart.series_count() > 0) o.cpus = t.cpu_bars();
    return o;
}

// A random archive in the compact layout: snapshots of a few processes
// coming and going, with now and then rows before the first marker, the
// listing's own heading (excluded), a marker matched by an exclusion, a
// CPU of "-", a CPU that is no number, a snapshot time repeated and rows
// without a snapshot at the end.
std::string random_archive(std::mt19937& rng) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::ostringstream out;
    for (int i = pick(3); i > 0; --i)
        out << ps_line("early", std::to_string(pick(90)), "1.0") << "\n";
    const int snapshots = 1 + pick(30);
    for (int s = 0; s < snapshots; ++s) {
        const int minute = pick(8) == 0 ? 0 : s;
        out << marker("10:" + std::to_string(10 + minute % 50) + ":0" + std::to_string(s % 10))
            << (pick(15) == 0 ? " OWNER" : "") << "\n";
        if (pick(3) != 0) out << "OWNER      PID   %CPU COMMAND\n";
        for (int p = 0; p < 6; ++p) {
            if (pick(3) == 0) continue;
            std::string cpu = std::to_string(pick(100)) + "." + std::to_string(pick(10));
            if (pick(40) == 0) cpu = "-";
            if (pick(150) == 0) cpu = "x.1";
            out << ps_line(p % 2 ? "oracle" : "grid", std::to_string(100 + p * 7 + pick(2)), cpu)
                << "\n";
        }
    }
    if (pick(5) == 0) out << "a line after the last snapshot\n";
    return out.str();
}

TEST(PsPieces, AnyPiecesGiveWhatOnePieceGives) {
    std::mt19937 rng(20261214);
    int with_errors = 0;
    for (int i = 0; i < 200; ++i) {
        // Positions that are no number fail at the first line that needs them.
        const bool bad_rules = i % 25 == 7;
        std::string rules = kCompactRules;
        if (bad_rules) rules.replace(rules.find("cpu=16,5"), 8, "cpu=16,x");
        PsForm t(rules);
        ASSERT_TRUE(t.load_text(random_archive(rng)));
        t.form.ps.osw_grid.TrimTable();
        const Outcome whole = analyse(t, INT_MAX);
        if (!whole.error.empty()) ++with_errors;
        for (const int piece_rows : {1, 2, 5, 13, 40}) {
            const Outcome pieces = analyse(t, piece_rows);
            ASSERT_EQ(pieces, whole) << "archive " << i << ", pieces of " << piece_rows << " rows";
        }
    }
    EXPECT_GT(with_errors, 8);
}

TEST(PsPieces, RealFilesGiveTheSameInPieces) {
    const std::filesystem::path dir = std::filesystem::path(KAVRO_REAL_DATA) / "ps";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no real data at " << dir;
    std::ifstream in(std::filesystem::path(KAVRO_SAMPLES) / "tracerules.ini");
    const std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rules.empty());
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        PsForm t(rules);
        ASSERT_TRUE(t.load_file(entry.path().string()));
        t.form.ps.osw_grid.TrimTable();
        const Outcome whole = analyse(t, INT_MAX);
        for (const int piece_rows : {7, 300})
            EXPECT_EQ(analyse(t, piece_rows), whole)
                << entry.path() << ", pieces of " << piece_rows;
    }
}

} // namespace
