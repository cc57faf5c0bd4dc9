#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <optional>

// The starter calendars the first-run guide offers, and the sample events each brings.
struct StarterCalendar {
    QString id;
    QString name;
    QString emoji;
    QRgb color;
};

struct SampleEvent {
    QString title;
    QString emoji;
    int days;                    // after today
    std::optional<int> duration; // days after the start; none: a one-day event
};

namespace StarterTemplates {

// In the order the guide shows them.
const QList<StarterCalendar>& calendars();
// nullptr for an unknown id.
const StarterCalendar* find(const QString& templateId);
QList<SampleEvent> samplesFor(const QString& templateId);
// "#RRGGBB", upper case, as the starter calendars and their events store their colour.
QString colorToHex(QRgb color);

} // namespace StarterTemplates
