#pragma once

#include <app/ui/style/type_scale.h>

#include <app/models/calendar_model.h>
#include <app/ui/popup_card.h>

#include <QList>
#include <optional>

// The menu of calendars under the calendar button: one row per calendar with its emoji and
// name, and a check mark on the row whose id is the selected one. Rows are painted and
// hit-tested in this one widget. It takes the keyboard focus while open: arrows move,
// Enter chooses, Escape closes without a choice.
class CalendarMenu : public PopupCard {
    Q_OBJECT
public:
    struct Style {
        static constexpr int rowHeight = 36;
        static constexpr int verticalPadding = 6;
        static constexpr int horizontalPadding = 14;
        static constexpr int emojiFontSize = 16;
        static constexpr int nameFontSize = TypeScale::body;
        static constexpr int emojiWidth = 22;
        static constexpr int gap = 10;
        static constexpr int checkSize = 18;
        static constexpr int minWidth = 112;
        static constexpr int maxWidth = 280;
    };
    static constexpr int noRow = -1;

    // `anchorWidth` is the width of the button the menu opens from; the menu is at least as
    // wide.
    CalendarMenu(QList<CalendarModel> calendars, std::optional<QString> selectedCalendarId,
                 int anchorWidth, QWidget* parent = nullptr);

    const QList<CalendarModel>& calendars() const { return m_calendars; }
    bool isChecked(int row) const;
    QRect rowRect(int row) const;
    int rowAt(QPoint point) const;
    // The row the pointer or the arrow keys are on, or noRow.
    int hoveredRow() const { return m_hovered; }

    QSize sizeHint() const override;

signals:
    // A row was chosen; the menu's owner closes it.
    void chosen(const QString& calendarId);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintRow(QPainter& painter, int row);
    void setHovered(int row);

    QList<CalendarModel> m_calendars;
    std::optional<QString> m_selectedCalendarId;
    int m_width;
    int m_hovered = noRow;
};
