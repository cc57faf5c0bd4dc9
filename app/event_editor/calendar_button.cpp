/*
 * Shows one calendar's emoji and name, and runs the menu that picks another. The two setters feed
 * the list and the selected id, and selectedCalendar() combines them for both painting and
 * measuring. A click starts showMenu, a coroutine that waits for the overlay route to close and
 * then emits changed; the button itself keeps showing the old calendar until its owner calls
 * setSelectedCalendarId.
 */
#include "calendar_button.h"

#include <app/event_editor/calendar_menu.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <app/utils/text_elision.h>

#include <QEvent>
#include <QPainter>

CalendarButton::CalendarButton(QWidget* parent)
    : ChooserButton(parent) {
    connect(this, &ChooserButton::clicked, this, [this] { showMenu(); });
    updateVisibility();
}

// The menu is not a child of the button, so it has to be closed here explicitly. The QPointer is
// null when the route is already gone.
CalendarButton::~CalendarButton() {
    if (m_route)
        m_route->close();
}

void CalendarButton::setCalendars(QList<CalendarModel> calendars) {
    if (m_calendars == calendars)
        return;
    m_calendars = std::move(calendars);
    updateVisibility();
    updateGeometry();
    update();
}

void CalendarButton::setSelectedCalendarId(std::optional<QString> calendarId) {
    if (m_selectedCalendarId == calendarId)
        return;
    m_selectedCalendarId = std::move(calendarId);
    updateGeometry();
    update();
}

// An id that matches no calendar falls back to the first one but stays stored, so the setters may
// be called in either order.
std::optional<CalendarModel> CalendarButton::selectedCalendar() const {
    if (m_calendars.isEmpty())
        return std::nullopt;
    if (m_selectedCalendarId)
        for (const CalendarModel& calendar : m_calendars)
            if (calendar.id == *m_selectedCalendarId)
                return calendar;
    return m_calendars.first();
}

CalendarMenu* CalendarButton::menu() const {
    return m_route && m_route->isOpen() ? m_menu.get() : nullptr;
}

QCoro::Task<> CalendarButton::showMenu() {
    auto* host = OverlayHost::of(this);
    if (!host || m_calendars.isEmpty() || menu())
        co_return;
    const QRect button = rectIn(host);
    // The menu gets the stored id, not the fallback: with nothing selected the button shows the
    // first calendar while no row is checked.
    auto* menu = new CalendarMenu(m_calendars, m_selectedCalendarId, button.width());
    OverlayRoute* route =
        host->showPopup(menu, button.topLeft() + QPoint(0, button.height() + menuGap));
    // The route is the context of both connections, so they end with it. Closing without a value
    // gives the invalid result that is tested below.
    connect(menu, &CalendarMenu::chosen, route, [route](const QString& id) { route->close(id); });
    connect(menu, &CalendarMenu::dismissed, route, [route] { route->close(); });
    menu->setFocus(Qt::PopupFocusReason);
    m_route = route;
    m_menu = menu;

    // The button can be destroyed while the coroutine is suspended, so no member may be used after
    // the wait until this pointer has been checked.
    QPointer self(this);
    const QVariant choice = co_await route->result();
    if (!self || !choice.isValid())
        co_return;
    emit changed(choice.toString());
}

void CalendarButton::paintContent(QPainter& painter, const QRect& area) {
    const auto calendar = selectedCalendar();
    if (!calendar)
        return;
    painter.setPen(QColor::fromRgba(Theme::palette().onSurface));
    painter.setFont(EmojiGlyphCache::font(emojiFontSize));
    painter.drawText(QRect(area.left(), area.top(), emojiWidth, area.height()), Qt::AlignCenter,
                     calendar->emoji);
    const QRect name = area.adjusted(emojiWidth + Style::gap, 0, 0, 0);
    painter.setFont(Theme::font(nameFontSize, QFont::Medium));
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     TextElision::elideRight(painter.fontMetrics(), calendar->name, name.width()));
}

// Measures the full name in the font paintContent uses, so that at this width it need not be cut.
int CalendarButton::contentWidthHint() const {
    const auto calendar = selectedCalendar();
    const QString name = calendar ? calendar->name : QString();
    return emojiWidth + Style::gap +
           QFontMetrics(Theme::font(nameFontSize, QFont::Medium)).horizontalAdvance(name);
}

// Calendars may arrive before the button has a parent, which leaves it hidden; gaining a parent is
// then the moment to show it.
void CalendarButton::changeEvent(QEvent* event) {
    ChooserButton::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        updateVisibility();
}

void CalendarButton::updateVisibility() {
    // Showing a widget without a parent would open it as a window of its own.
    if (m_calendars.isEmpty())
        hide();
    else if (isHidden() && parentWidget())
        show();
}
