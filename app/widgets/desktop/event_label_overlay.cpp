/*
 * Works out which events of a day get a label, where the labels lie and how they are drawn.
 * buildLabelOverlay() picks the events, measures their texts through the shared cache and stacks
 * the rectangles; paintLabel() later draws one of them. Both must get the same font size and use
 * the same label text, because the rectangle's width comes from that measurement. Labels keep
 * pointers to the events, so those must outlive them.
 */
#include "event_label_overlay.h"

#include <app/widgets/desktop/event_colors.h>
#include <app/widgets/desktop/grid_text_cache.h>
#include <app/widgets/desktop/year_view_style.h>

#include <QPainter>
#include <cmath>

using Style = YearViewStyle::Label;

// Multi-day events come first, and only on the day they begin, so a long event is not labelled
// again on later days. Single-day events fill the places left. Were the cap 2, one event beginning
// here would leave room for one single-day event.
QList<const ShownEvent*> EventLabelOverlay::chooseLabelEvents(const QDate& date,
                                                              EventsByDate::DayEvents events) {
    QList<const ShownEvent*> chosen;
    for (const ShownEvent* event : events)
        if (event->isMultiDay() && event->first == date && chosen.size() < Style::maxPerDay)
            chosen.append(event);
    for (const ShownEvent* event : events)
        if (!event->isMultiDay() && chosen.size() < Style::maxPerDay)
            chosen.append(event);
    return chosen;
}

const QFont& EventLabelOverlay::labelFont(qreal g, GridTextCache& texts) {
    // Rounded to whole pixels, so sizes such as 10.2 and 10.4 share one cached font.
    return texts.font(int(std::lround(g)), QFont::DemiBold);
}

qreal EventLabelOverlay::labelWidth(qreal textWidth, qreal a) {
    // The padding is added before the limits apply, so both limits are for the whole label and not
    // for its text.
    return qBound(Style::minWidthCells * a, textWidth + 2 * Style::paddingX,
                  Style::maxWidthCells * a);
}

QList<EventLabelOverlay::Label>
EventLabelOverlay::buildLabelOverlay(const QDate& date, EventsByDate::DayEvents events,
                                     bool isLastColumn, qreal a, qreal g, qreal f,
                                     const QPointF& anchor, qreal gridRight, GridTextCache& texts) {
    QList<Label> labels;
    const QFont& font = labelFont(g, texts);
    qreal top = anchor.y();
    for (const ShownEvent* event : chooseLabelEvents(date, events)) {
        // The natural width is that of the uncut text, so a long title reaches the upper limit in
        // labelWidth().
        const qreal natural = texts
                                  .fitted(labelText(*event->model), font,
                                          Style::maxWidthCells * a - 2 * Style::paddingX)
                                  .naturalWidth;
        const qreal width = labelWidth(natural, a);
        // In the last column the label ends at the grid's right edge and grows to the left, where
        // it would otherwise run out of the grid.
        const qreal left = isLastColumn ? gridRight - width : anchor.x();
        labels.append({event, date, QRectF(left, top, width, f), isLastColumn});
        // The third label of a day thus starts at anchor.y() + 2 * (f + gapBelow).
        top += f + Style::gapBelow;
    }
    return labels;
}

void EventLabelOverlay::paintLabel(QPainter& painter, const Label& label, qreal g,
                                   const EventColors& colors, GridTextCache& texts) {
    const QRgb fill = colors.eventColor(*label.event->model);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(label.rect, Style::radius, Style::radius);

    const QFont& font = labelFont(g, texts);
    const auto fitted = texts.fitted(labelText(*label.event->model), font,
                                     label.rect.width() - 2 * Style::paddingX);
    const QRectF inner = label.rect.adjusted(Style::paddingX, 0, -Style::paddingX, 0);
    painter.setFont(font);
    // The text colour is derived from the fill, so it must be taken from the same event colour.
    painter.setPen(QColor::fromRgba(EventColors::textColor(fill)));
    // The text was cut to the inner width, so it needs no clipping.
    painter.drawStaticText(
        QPointF(inner.left(), inner.center().y() - fitted.text.size().height() / 2), fitted.text);
}

QString EventLabelOverlay::labelText(const EventModel& event) {
    return event.emoji + QLatin1Char(' ') + event.title;
}

QString EventLabelOverlay::tooltipText(const ShownEvent& event) {
    // Both end days count: Mar 5 to Mar 9 is 4 days apart and reads "5 days".
    const QString second = event.isMultiDay()
                               ? QStringLiteral("%1 days").arg(event.first.daysTo(event.last) + 1)
                               : formatDateShort(event.first);
    return labelText(*event.model) + QLatin1Char('\n') + second;
}

const QStringList& EventLabelOverlay::monthAbbreviations() {
    static const QStringList names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names;
}

QString EventLabelOverlay::formatDateShort(const QDate& date) {
    // Needs a valid date: month() is 0 for an invalid one, which would give index -1.
    return monthAbbreviations().at(date.month() - 1) + QLatin1Char(' ') +
           QString::number(date.day());
}
