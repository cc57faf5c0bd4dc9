#pragma once

#include <app/ui/style/type_scale.h>

#include <app/event_editor/date_picker_layout.h>

#include <QColor>
#include <QWidget>

class DateRangeSelection;

// The month page of the date range popup in one widget: the month title between the two
// chevrons, the weekday header and the six rows of day cells, painted from the selection
// and hit-tested through DatePickerLayout. Clicks are reported; the popup changes the
// selection and calls refresh().
class DateRangeGrid : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int cellRadius = 8;
        static constexpr int dayFontSize = TypeScale::label;
        static constexpr int titleFontSize = TypeScale::body;
        static constexpr int weekdayFontSize = TypeScale::small;
        static constexpr int chevronSize = 20;
        static constexpr qreal rangeOpacity = 0.15;
        static constexpr qreal todayRingOpacity = 0.5;
        static constexpr qreal hoverOpacity = 0.08;
    };

    DateRangeGrid(const DateRangeSelection& selection, QColor accent, QWidget* parent = nullptr);

    const DatePickerLayout& layout() const { return m_layout; }
    // Follows the selection after it changed (month shown, marks).
    void refresh();

    QSize sizeHint() const override;

signals:
    void dayClicked(QDate day);
    void previousMonthClicked();
    void nextMonthClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintNavigation(QPainter& painter);
    void paintWeekdays(QPainter& painter);
    void paintDay(QPainter& painter, int cell, QDate today);
    void setHovered(int target);

    const DateRangeSelection& m_selection;
    DatePickerLayout m_layout;
    QColor m_accent;
    int m_hovered = DatePickerLayout::noTarget;
    int m_pressed = DatePickerLayout::noTarget;
};
