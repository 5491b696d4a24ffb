/*
 * Draws Gantt bars as one graphics item over a chart's plot area, mapping each bar's start and
 * end, converted from day fractions to milliseconds, and its row through the axes' current ranges
 * on every use. set_bars replaces the whole list. paint and bar_at both go through bar_rect, so
 * hover hits match what is drawn.
 */
#include "app/ui/gantt_item.h"

#include "app/ui/chart_parts.h"
#include "app/ui/chart_view.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

namespace kavro::ui {

GanttItem::GanttItem(QChart* chart, QDateTimeAxis* time, QValueAxis* rows)
    : QGraphicsItem(chart), chart_(chart), time_(time), rows_(rows) {
    setZValue(10);
}

void GanttItem::set_bars(std::vector<GanttBar> bars) {
    // The item's bounds are the plot area whatever the bars are, so this call mostly marks the old
    // area for a repaint.
    prepareGeometryChange();
    bars_ = std::move(bars);
    update();
}

QRectF GanttItem::boundingRect() const {
    return chart_->plotArea();
}

PlotMap GanttItem::map() const {
    const QRectF plot = chart_->plotArea();
    return PlotMap::fit(static_cast<double>(time_->min().toMSecsSinceEpoch()),
                        static_cast<double>(time_->max().toMSecsSinceEpoch()), rows_->min(),
                        rows_->max(), plot.left(), plot.top(), plot.width(), plot.height());
}

QRectF GanttItem::bar_rect(const GanttBar& b, const PlotMap& m) const {
    const QRectF plot = chart_->plotArea();
    // Each bar is 0.7 of a row high, centred on its row: position 2 spans 1.65 to 2.35, leaving a
    // gap of 0.3 between rows.
    const QPointF a(m.px(static_cast<double>(day_fraction_ms(b.start))), m.py(b.position - 0.35));
    const QPointF z(m.px(static_cast<double>(day_fraction_ms(b.end))), m.py(b.position + 0.35));
    QRectF r = QRectF(a, z).normalized();
    if (r.width() < 3) r.setWidth(3); // a process seen once still shows
    // Bars of processes still running at the last snapshot end on the
    // plot's right edge: keep such a bar inside, and put its label to the
    // left of the bar (or inside it) where the right has no room.
    if (r.right() > plot.right()) r.moveRight(plot.right());
    return r;
}

const GanttBar* GanttItem::bar_at(QPointF chart_pos) const {
    const PlotMap m = map();
    for (const GanttBar& b : bars_)
        if (bar_rect(b, m).adjusted(-1, -1, 1, 1).contains(chart_pos)) return &b;
    return nullptr;
}

void GanttItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    const QRectF plot = chart_->plotArea();
    painter->setClipRect(plot);
    QFontMetrics fm(painter->font());
    const PlotMap m = map();
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const GanttBar& b = bars_[i];
        const QRectF r = bar_rect(b, m);
        const QColor colour = to_qcolor(b.colour, i);
        painter->fillRect(r, colour);
        painter->setPen(colour.darker(150));
        painter->drawRect(r);
        painter->setPen(Qt::black);
        const QString label = to_qstring(b.label);
        const qreal width = fm.horizontalAdvance(label);
        qreal x = r.right() + 3;
        // The label goes right of the bar, else left of it if that still starts inside the plot,
        // else inside from the bar's left edge.
        if (x + width > plot.right())
            x = r.left() - 3 - width >= plot.left() ? r.left() - 3 - width : r.left() + 3;
        // A row too short for 0.8 of the text height gets no labels, so crowded charts show bars
        // only.
        if (r.height() >= fm.height() * 0.8)
            painter->drawText(QPointF(x, r.center().y() + fm.ascent() / 2.0 - 1), label);
    }
    painter->restore();
}

} // namespace kavro::ui
