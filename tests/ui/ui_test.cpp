/*
 * Tests the Qt layer that shows the form's data. It covers table and list models reading the
 * form's tables and lists on demand, the Binder that pulls form state into widgets on sync and
 * pushes user actions back, chart views drawing Chart objects, and the main window's page stack
 * and file drops. Most tests build a TForm1, bind widgets by the names of its members, change the
 * form from code, call sync and compare both sides. Each test calls app() first so a QApplication
 * exists before any widget or model is made.
 */
#include "app/ui/binder.h"
#include "app/ui/chart_view.h"
#include "app/ui/main_window.h"
#include "app/ui/table_model.h"
#include "ui_app.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBarSeries>
#include <QFileInfo>
#include <QHeaderView>
#include <QLegend>

#include <QLineSeries>
#include <QPieSeries>
#include <QSignalSpy>
#include <fstream>

using namespace kavro;
using namespace kavro::ui;

namespace {
QApplication& app() {
    return test_app();
}
} // namespace

TEST(GridModel, ReadsTheTableOnDemandWithRowZeroAsHeader) {
    app();
    // Two columns; row 0 holds the titles, which the model gives as header data rather than as a
    // row.
    StringTable t(2);
    t.SetCell(0, 0, "Event");
    t.SetCell(1, 0, "Time");
    t.AppendRow({"#3:read", "12"});
    StringTableModel model(t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 2); // one data row and the append slot
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Event");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "12");
    for (int i = 0; i < 1000; ++i) t.AppendRow({"x"});
    // After 1000 more appends the count is 1001 data rows plus the append slot, and the model sees
    // them only after refresh.
    model.refresh();
    EXPECT_EQ(model.rowCount(), 1002);
}

TEST(GridModel, ReadsNoCellWhileAnActionRuns) {
    // An action's tables may be written on another thread (the trace
    // analysis's touch counts): a repaint during it shows empty cells and the
    // titles read before, and the cells again once the action is over.
    app();
    TForm1 form;
    Binder b(form);
    StringTable t(2);
    t.SetCell(0, 0, "Event");
    t.AppendRow({"#3:read", "12"});
    StringTableModel model(t);
    // Inside act the model refuses every cell, returning an empty QVariant, yet still gives the
    // header text.
    b.act([&] {
        EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole), QVariant());
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Event");
        return true;
    });
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "12");
    // The table did not change, yet the view must ask again for the cells it
    // was refused.
    QSignalSpy asked_again(&model, &QAbstractItemModel::dataChanged);
    // refresh reports false both times since the table did not change; the first call still emits
    // dataChanged once for the refused cells, and the second emits nothing more.
    EXPECT_FALSE(model.refresh());
    EXPECT_EQ(asked_again.count(), 1);
    EXPECT_FALSE(model.refresh());
    EXPECT_EQ(asked_again.count(), 1);
}

TEST(Binder, SyncingWidgetsRunsNoHandler) {
    app();
    TForm1 form;
    Binder b(form);
    QCheckBox* lock = b.check("asplock", "Aspect Lock");
    QSlider* rot = b.track("chartrot", Qt::Horizontal);
    QComboBox* cursors = b.selector("cursor_combo");
    form.mpstat.asplock.set_checked(false); // from code: the box's action runs once, here
    form.mpstat.chartrot.set_position(300);
    form.trace.cursor_combo.add("#3:");
    int handler_runs = 0;
    form.trace.cursor_combo.on_change = [&] { ++handler_runs; };
    // sync copies the form's state into the three widgets without calling on_change, so
    // handler_runs stays zero.
    b.sync();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_EQ(rot->value(), 300);
    // The selector mirrors the form's combo item for item; with only "#3:" added it shows two, so
    // the combo already held one item before.
    EXPECT_EQ(cursors->count(), 2);
    EXPECT_EQ(handler_runs, 0);
    // a user's pick runs the change action once
    emit cursors->activated(1);
    EXPECT_EQ(handler_runs, 1);
    EXPECT_EQ(form.trace.cursor_combo.text(), "#3:");
}

// The display list of a large trace holds a hundred thousand titles: the
// list and the cursor selector read them on demand, and follow the form.
TEST(Binder, ListsAndSelectorsReadTheirItemsOnDemand) {
    app();
    TForm1 form;
    Binder b(form);
    QListView* shown = b.list("dispbox");
    QComboBox* cursors = b.selector("cursor_combo");
    QAbstractItemModelTester list_tester(shown->model(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 100000; ++i) {
        form.trace.dispbox.add("#" + std::to_string(i) + ":db file sequential read(ela=)");
        form.trace.cursor_combo.add("#" + std::to_string(i) + ":");
    }
    // Item 0 is "All", so form index 2 is the second added reference, "#1:".
    form.trace.cursor_combo.select(2);
    b.sync();
    EXPECT_EQ(shown->model()->rowCount(), 100000);
    EXPECT_EQ(shown->model()->index(99999, 0).data().toString(),
              "#99999:db file sequential read(ela=)");
    EXPECT_EQ(cursors->count(), 100001); // "All" first
    EXPECT_EQ(cursors->currentText(), "#1:");
    // The user's choice in the list goes into the model.
    shown->setCurrentIndex(shown->model()->index(7, 0));
    EXPECT_EQ(form.trace.dispbox.item_index(), 7);
    // After the first item is removed and item 3 is selected from code, sync updates the row
    // count, the current row and the texts, which now start at "#1:".
    form.trace.dispbox.remove(0);
    form.trace.dispbox.select(3);
    b.sync();
    EXPECT_EQ(shown->model()->rowCount(), 99999);
    EXPECT_EQ(shown->currentIndex().row(), 3);
    EXPECT_EQ(shown->model()->index(0, 0).data().toString(), "#1:db file sequential read(ela=)");
}

TEST(ChartView, DrawsEverySeriesKindAndFollowsActiveFlags) {
    app();
    Chart lines;
    Series& s = lines.add_series(SeriesKind::Line);
    s.set_title("#3:db file sequential read(ela=)");
    for (int i = 0; i < 100000; ++i) s.add_point(i, i % 17);
    ChartView lv(lines, {});
    lv.show(); // a chart is built once it is shown
    auto series = lv.chart()->series();
    ASSERT_EQ(series.size(), 1);
    auto* drawn = qobject_cast<QLineSeries*>(series[0]);
    ASSERT_NE(drawn, nullptr);
    EXPECT_LE(drawn->count(), 4002); // reduced per bucket, the model keeps all
    EXPECT_EQ(s.point_count(), 100000);
    // Turning the flag off and syncing hides the drawn series in place.
    s.set_active(false);
    lv.sync();
    EXPECT_FALSE(drawn->isVisible());
    EXPECT_EQ(lv.chart()->series()[0], drawn); // a flag change does not rebuild

    Chart pie;
    Series& p = pie.add_series(SeriesKind::Pie, PointOrder::Addition);
    p.add_value(3, "#3:a");
    p.add_value(5, "#3:b");
    ChartView pv(pie, {});
    pv.show();
    auto* drawn_pie = qobject_cast<QPieSeries*>(pv.chart()->series().value(0));
    ASSERT_NE(drawn_pie, nullptr);
    EXPECT_EQ(drawn_pie->count(), 2);

    Chart bars;
    Series& bar = bars.add_series(SeriesKind::Bar);
    bar.add_value(1, "10:00:01");
    bar.add_value(1, "10:00:01"); // equal labels are fine
    ChartView bv(bars, {});
    bv.show();
    EXPECT_EQ(bv.chart()->series().size(), 1);

    Chart gantt;
    Series& g = gantt.add_series(SeriesKind::Gantt);
    // A single Gantt bar is enough for the view to set up axes.
    g.add_gantt_bar(0.25, 0.5, 0, "1234");
    ChartView gv(gantt, {});
    gv.show();
    EXPECT_FALSE(gv.chart()->axes().isEmpty());
}

TEST(MainWindow, OpensWithTheFrontPageOfTheForm) {
    app();
    TForm1 form;
    MainWindow window(form);
    auto* stack = window.findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    // The stack holds seven pages; a click on OSWps1 only changes the form, and the window shows
    // OSWPage after sync.
    EXPECT_EQ(stack->count(), 7);
    form.user_click("OSWps1");
    window.binder().sync();
    EXPECT_EQ(stack->currentWidget()->objectName(), "OSWPage");
}

TEST(GridView, HeaderClicksSortTheViewOnlyAndCopyGivesTabSeparatedRows) {
    app();
    StringTable t(2);
    t.SetCell(0, 0, "Event");
    t.SetCell(1, 0, "Time");
    t.AppendRow({"b", "10"});
    t.AppendRow({"a", "9"});
    t.AppendRow({"c", "100"});
    t.TrimTable();
    GridView grid(t, {100, 100});
    grid.set_sortable(true);
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << grid.model()->data(grid.model()->index(r, c), Qt::DisplayRole).toString();
        return out;
    };
    // Header clicks sort column 1 by numeric value in the view, ascending first and then
    // descending; text order would give 10, 100, 9.
    emit grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"9", "10", "100"})); // numbers as numbers
    emit grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"100", "10", "9"}));
    EXPECT_EQ(t.Cell(0, 1), "b"); // the table itself keeps its order
    grid.selectRow(0);
    // Row 0 of the view is now the sorted first row, c and 100, copied as tab-separated cells
    // ending in a newline.
    EXPECT_EQ(grid.selected_text(), "c\t100\n");
    // A third click gives back the table's own order b, a, c.
    emit grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(0), (QStringList{"b", "a", "c"}));
}

TEST(MainWindow, AFileDroppedOnALoadTabIsNamedAndLoaded) {
    app();
    const std::string path = std::string(KAVRO_FIXTURES) + "/drop.trc";
    {
        std::ofstream out(path);
        // A trace file of two lines, written into the fixtures folder and removed at the end.
        out << "WAIT #1: nam='x' ela= 5 tim=10\nline two\n";
    }
    TForm1 form;
    MainWindow window(form);
    // hISTORY1 brings a load tab to the front, so after sync the drop is accepted: its path goes
    // into SQLIdList and the lines are loaded, the second landing in row 2.
    form.user_click("hISTORY1");
    window.binder().sync();
    EXPECT_TRUE(window.drop_file(QString::fromStdString(path)));
    EXPECT_EQ(form.trace.SQLIdList.text, path);
    EXPECT_EQ(form.trace.trace_grid.RowCount(), 4);
    EXPECT_EQ(form.trace.trace_grid.Cell(0, 2), "line two");
    form.user_tab("Page_SQL_Hist", 2); // not a load tab
    window.binder().sync();
    EXPECT_FALSE(window.drop_file(QString::fromStdString(path)));
    std::remove(path.c_str());
}

TEST(ChartView, ManySeriesGetAScrollingLegendAndChartsSaveAsPngOrSvg) {
    app();
    Chart chart;
    for (int i = 0; i < 30; ++i) {
        Series& s = chart.add_series(SeriesKind::Line);
        s.set_title("process " + std::to_string(i));
        s.add_value(i, "09:00:00");
    }
    chart.series(3).set_active(false);
    ChartView view(chart, {});
    view.resize(800, 500);
    view.show();
    // With 30 series the chart's own legend is off and the titles go to the side legend.
    EXPECT_FALSE(view.chart()->legend()->isVisible());
    const QStringList entries = view.side_legend_entries();
    ASSERT_EQ(entries.size(), 30); // the hidden series keeps its entry
    EXPECT_EQ(entries[3], "process 3");

    const std::string dir = ::testing::TempDir();
    // Both file types must be written and hold more than 100 bytes.
    for (const char* name : {"chart.png", "chart.svg"}) {
        const QString file = QString::fromStdString(dir + name);
        EXPECT_TRUE(view.save_image(file)) << name;
        EXPECT_GT(QFileInfo(file).size(), 100) << name;
    }
}
