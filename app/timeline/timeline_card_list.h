#pragma once

#include <app/ui/style/type_scale.h>

#include <app/timeline/timeline_entries.h>

#include <QList>
#include <QWidget>

// The Timeline's cards, painted and hit-tested in this one widget (20 cards at most), or,
// without cards, the empty state centred in the visible area. Reports a click on a card.
// Tab reaches the cards: the arrow keys move a focus ring between them and Enter or Space
// opens the ringed one.
class TimelineCardList : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int margin = 12;
        static constexpr int spacing = 8;
        static constexpr int padding = 12;
        static constexpr int radius = 10;
        static constexpr int barWidth = 4;
        static constexpr int barHeight = 40;
        static constexpr int barGap = 12;
        static constexpr int cardHeight = padding + barHeight + padding;
        static constexpr int emojiSize = 16;
        static constexpr int emojiBox = 20;
        static constexpr int emojiGap = 6;
        static constexpr int titleSize = TypeScale::body;
        static constexpr int dateSize = TypeScale::small;
        static constexpr int emptyIconSize = 56;
        static constexpr int emptyTextSize = TypeScale::body;
    };
    static constexpr int noCard = -1;
    static inline const QString emptyText = QStringLiteral("No upcoming events");

    explicit TimelineCardList(QWidget* parent = nullptr);

    void setEntries(QList<TimelineEntry> entries);
    const QList<TimelineEntry>& entries() const { return m_entries; }

    QRect cardRect(int index) const;
    int cardAt(QPoint point) const;
    int hoveredCard() const { return m_hovered; }
    // The card the keyboard is on (ringed while the list has the focus), or noCard.
    int focusedCard() const { return m_focused; }
    // The height all cards need.
    int contentHeight() const;

signals:
    void cardClicked(const EventModel& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintCard(QPainter& painter, int index);
    void paintEmpty(QPainter& painter);
    void elideTitles();
    void setHovered(int index);
    void setFocusedCard(int index);

    QList<TimelineEntry> m_entries;
    QList<QString> m_elidedTitles; // laid out once per width, not on every paint
    int m_hovered = noCard;
    int m_pressed = noCard;
    int m_focused = noCard;
};
