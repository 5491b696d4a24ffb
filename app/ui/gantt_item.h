#pragma once

// Gantt bars drawn straight onto a chart's scene against its axes: one bar a
// process, from its first to its last snapshot, with its label beside it.

#include "chart/chart.h"
#include "chart/plot_geometry.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsItem>
#include <QValueAxis>

#include <vector>

namespace kavro::ui {

class GanttItem : public QGraphicsItem {
public:
    // `time` and `rows` are the chart's axes: the time of day across, one
    // row a bar up the side.
    GanttItem(QChart* chart, QDateTimeAxis* time, QValueAxis* rows);
    void set_bars(std::vector<GanttBar> bars);
    QRectF boundingRect() const override;
    // Where a bar is drawn, in chart coordinates, by the map of map().
    QRectF bar_rect(const GanttBar& b, const PlotMap& m) const;
    // The bar under a point of the chart, for the hover text.
    const GanttBar* bar_at(QPointF chart_pos) const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    // Where the axes put times and rows in the plot as it is now (zoomed or
    // panned too).
    PlotMap map() const;

    QChart* chart_;
    QDateTimeAxis* time_;
    QValueAxis* rows_;
    std::vector<GanttBar> bars_;
};

} // namespace kavro::ui
