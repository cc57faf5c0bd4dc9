#pragma once

#include <app/models/event_model.h>

#include <QList>
#include <QWidget>

class EventsProvider;

// The Timeline folded to a narrow strip: a chevron that hints it opens, then the next shown
// events (emoji over the day of the month), or a calendar icon when there are none. The
// whole strip is one click target.
class CollapsedSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 36;
    static constexpr int maxEvents = 10;

    // What one upcoming event shows.
    struct Entry {
        QString emoji;
        QString day; // day of the month, no leading zero
        bool isToday = false;
    };

    explicit CollapsedSidebar(EventsProvider& events, QWidget* parent = nullptr);

    QList<Entry> entries() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintChevron(QPainter& painter, const QPointF& center) const;
    void paintEmptyIcon(QPainter& painter, const QPointF& center) const;

    EventsProvider& m_events;
    bool m_pressed = false;
};
