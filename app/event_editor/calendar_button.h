#pragma once

#include <app/ui/style/type_scale.h>

#include <app/event_editor/chooser_button.h>
#include <app/models/calendar_model.h>

#include <QList>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class CalendarMenu;
class OverlayRoute;

// Shows the calendar an event belongs to and opens a menu of all calendars under itself.
// It keeps no choice of its own: it shows its inputs and reports what the user picks.
// With no calendars it is hidden and takes no space.
class CalendarButton : public ChooserButton {
    Q_OBJECT
public:
    static constexpr int menuGap = 4;
    static constexpr int emojiFontSize = 16;
    static constexpr int nameFontSize = TypeScale::body;
    static constexpr int emojiWidth = 22;

    explicit CalendarButton(QWidget* parent = nullptr);
    ~CalendarButton() override;

    // The calendars offered, in display order.
    void setCalendars(QList<CalendarModel> calendars);
    // The event's calendar; none when it has not been chosen yet.
    void setSelectedCalendarId(std::optional<QString> calendarId);

    // The calendar on the button: the selected one, else the first; none without calendars.
    std::optional<CalendarModel> selectedCalendar() const;

    // Opens the menu and, when a row is chosen, reports it (also the one already shown).
    QCoro::Task<> showMenu();
    // The open menu; nullptr while closed.
    CalendarMenu* menu() const;

signals:
    void changed(const QString& calendarId);

protected:
    void paintContent(QPainter& painter, const QRect& area) override;
    int contentWidthHint() const override;
    void changeEvent(QEvent* event) override;

private:
    void updateVisibility();

    QList<CalendarModel> m_calendars;
    std::optional<QString> m_selectedCalendarId;
    QPointer<OverlayRoute> m_route;
    QPointer<CalendarMenu> m_menu;
};
