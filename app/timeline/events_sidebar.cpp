/*
 * Builds the panel's header and scrolling card list, and feeds the list from the stores. Changes
 * of events, calendars or the day go through scheduleRefresh() to refresh(), which hands a newly
 * built set of entries to the list. Clicks go the other way, from the list or the close button to
 * the callbacks given at construction. The header's background, icon and title are painted here,
 * while the close button and the scroll area are child widgets placed in resizeEvent().
 */
#include "events_sidebar.h"

#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/timeline/timeline_card_list.h>
#include <app/ui/chooser_icons.h>
#include <app/ui/icon_button.h>
#include <app/ui/panel_icons.h>
#include <app/ui/panel_scroll_area.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

EventsSidebar::EventsSidebar(StoreScope& stores, EventTap onEventTap, std::function<void()> onClose,
                             QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_onEventTap(std::move(onEventTap))
    , m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("EventsSidebar"));
    setFixedWidth(Style::width);

    m_close = new IconButton(
        [](QPainter& painter, const QRectF& box, const QColor& color) {
            ChooserIcons::paintChevron(painter, box, color, true);
        },
        Style::closeSize, Style::closeIconSize, this);
    // The lambda captures the button pointer by value because it is kept for later theme changes,
    // after this constructor has returned.
    Theme::follow(m_close, [close = m_close] {
        close->setIconColors(QColor::fromRgba(Theme::palette().textMuted),
                             QColor::fromRgba(Theme::palette().textMedium));
    });
    m_close->setObjectName(QStringLiteral("TimelineClose"));
    m_close->setToolTip(QStringLiteral("Hide"));
    m_close->setAccessibleName(QStringLiteral("Hide Timeline"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // Either callback may be empty; calling an empty std::function would throw.
        if (m_onClose)
            m_onClose();
    });

    m_list = new TimelineCardList;
    m_list->setObjectName(QStringLiteral("TimelineCardList"));
    m_scroll = new PanelScrollArea(m_list, this);
    connect(m_list, &TimelineCardList::cardClicked, this, [this](const EventModel& event) {
        // The tap opens a dialog; let this click finish first.
        QTimer::singleShot(0, this, [this, event] {
            if (m_onEventTap)
                m_onEventTap(event);
        });
    });

    connect(&m_stores.events(), &EventsProvider::changed, this, &EventsSidebar::scheduleRefresh);
    connect(&Clock::instance(), &Clock::dayChanged, this, &EventsSidebar::scheduleRefresh);
    connect(&m_stores.calendars(), &CalendarsProvider::changed, this,
            &EventsSidebar::scheduleRefresh);
    // Called directly, so the cards are there as soon as the panel is built, without waiting for
    // the event loop.
    refresh();
}

void EventsSidebar::scheduleRefresh() {
    m_refresh.request();
}

void EventsSidebar::refresh() {
    const EventsProvider& events = m_stores.events();
    m_list->setEntries(TimelineEntries::build(events.upcomingEvents(), events.selectedCalendarIds(),
                                              m_stores.calendars().calendars(), Clock::today()));
}

// Starts after the close button and the icon: 10 + 30 + 4 + 18 + 8 = 70. At the fixed width of 240
// that leaves 160 pixels for the title. The 4 must match the one in paintEvent(), or icon and
// title drift apart.
QRect EventsSidebar::titleRect() const {
    const int left = Style::headerPadding + Style::closeSize + 4 + Style::iconSize + Style::gap;
    return {left, 0, width() - left - Style::headerPadding, Style::headerHeight};
}

void EventsSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The extra pixel is the divider under the header, so the list starts at y 61 and does not
    // cover it.
    const int header = Style::headerHeight + 1;
    m_close->move(Style::headerPadding, (Style::headerHeight - Style::closeSize) / 2);
    // The left border stays visible beside the list.
    m_scroll->setGeometry(1, header, width() - 1, height() - header);
}

void EventsSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(Theme::palette().panel));
    painter.fillRect(QRect(0, 0, width(), Style::headerHeight),
                     QColor::fromRgba(Theme::palette().card));
    painter.fillRect(QRect(0, Style::headerHeight, width(), 1),
                     QColor::fromRgba(Theme::palette().divider));
    // Drawn after the header fill, so that the left border runs the full height.
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgba(Theme::palette().divider));

    const int iconLeft = Style::headerPadding + Style::closeSize + 4;
    PanelIcons::paintTimeline(painter,
                              QRectF(iconLeft, (Style::headerHeight - Style::iconSize) / 2.0,
                                     Style::iconSize, Style::iconSize),
                              QColor::fromRgba(Theme::palette().accent));
    const QFont font = Theme::font(Style::titleSize, QFont::DemiBold);
    const QRect box = titleRect();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(title, Qt::ElideRight, box.width()));
}
