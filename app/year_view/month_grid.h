#pragma once

#include <app/year_view/day_cell.h>
#include <app/year_view/event_label_overlay.h>
#include <app/year_view/event_label_tooltip.h>
#include <app/year_view/month_grid_inputs.h>
#include <app/year_view/month_grid_layout.h>

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

// One month of the year view: its name, the weekday letters, the day cells and the event
// labels, all painted by this one widget. It keeps which cell and which label are under the
// pointer or pressed, repaints only the cells whose look changed, and reports clicks and
// pointer movement to the year view.
class DesktopMonthGrid : public QWidget {
    Q_OBJECT
public:
    DesktopMonthGrid(MonthData month, const MonthGridInputs& inputs, QWidget* parent = nullptr);
    ~DesktopMonthGrid() override;

    MonthData month() const { return m_month; }
    const MonthGridLayout& gridLayout() const { return m_layout; }
    bool isCurrentMonth() const;
    // The cell of `day` (1-based) as it is painted now.
    DesktopDayCell dayCell(int day) const;
    // Every label of the month, in day order (later labels lie above earlier ones).
    const QList<EventLabelOverlay::Label>& labels() const;
    int hoveredDay() const { return m_hovered.day; }
    int pressedDay() const { return m_pressed.day; }
    // Shown while the pointer rests on a label; nullptr before the first one.

    // The inputs' events, calendars or week start changed: lay out and repaint.
    void refresh();
    // The selection or focus changed the look of `day` (1-based): repaint its cell only.
    void updateCell(int day);
    // Whether a range is being picked changed: the hovered cell's look follows it.
    void updateHoveredCell() { updateCell(m_hovered.day); }
    // Forgets the kept picture of the grid (far out of view): it is painted anew when shown.
    void releaseFrame();
    bool holdsFrame() const { return !m_frame.isNull(); }

signals:
    void dayTapped(const QDate& date);
    void dayHovered(const QDate& date);
    void dayHoverExited();
    void eventTapped(const EventModel& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the pointer is on: a label (above the cells) or a day, or nothing.
    struct Target {
        int label = -1;
        int day = 0;
        bool isEmpty() const { return label < 0 && day == 0; }
        friend bool operator==(const Target&, const Target&) = default;
    };
    Target targetAt(const QPointF& point) const;
    void setHovered(const Target& target);
    void setPressed(const Target& target);
    void showTooltip();
    void hideTooltip();

    // The grid's look changed inside `rect`: its kept picture is painted anew there.
    void invalidate(const QRect& rect);
    // Brings the kept picture up to date inside `region`.
    void paintFrame(const QRegion& region);
    void paintContent(QPainter& painter, const QRect& dirty) const;
    // Everything but the background.
    void paintForeground(QPainter& painter, const QRect& dirty) const;
    void paintHeader(QPainter& painter, const QRect& dirty) const;
    void paintCells(QPainter& painter, const QRect& dirty) const;
    void paintWeekNumbers(QPainter& painter, const QRect& dirty) const;
    // A cell with today's date read once for the whole month: reading the local date asks the
    // system for its time zone each time.
    DesktopDayCell dayCell(int day, const QDate& today) const;
    void paintLabels(QPainter& painter, const QRect& dirty) const;

    MonthData m_month;
    const MonthGridInputs& m_inputs;
    MonthGridLayout m_layout;
    mutable std::optional<QList<EventLabelOverlay::Label>> m_labels; // built at first use
    // The grid as last painted, and where it no longer shows the grid's look. A scroll step
    // repaints every grid in view, as the overlays above the months keep the window from
    // moving painted pixels: copying the picture costs far less than painting cells again.
    QPixmap m_frame;
    QRegion m_stale;
    Target m_hovered;
    Target m_pressed;
    QTimer m_tooltipTimer;
    QPointer<EventLabelTooltip> m_tooltip;
};
