/*
 * Builds the main page and joins its parts: the calendar panel, the year view under the connection
 * banner, the Timeline or its collapsed strip, and the first-run guide laid over them when it is
 * due. Construction wires the widgets and asks whether the guide is due; the live lists start
 * once, queued from the first showEvent. Digit keys change the calendar selection in the events
 * store, and the views react to that store. Picked days and tapped events both end in
 * openDesktopEventDialog. m_onboarding is set exactly while the guide is up.
 */
#include "calendar_screen.h"

#include <app/account/account_header.h>
#include <app/calendars/calendar_selector_panel.h>
#include <app/event_editor/event_dialog.h>
#include <app/ical/calendar_file_actions.h>
#include <app/onboarding/first_run_setup.h>
#include <app/onboarding/onboarding_overlay.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/screens/connection_banner.h>
#include <app/timeline/collapsed_sidebar.h>
#include <app/timeline/events_sidebar.h>
#include <app/ui/cross_fade_switcher.h>
#include <app/ui/held_key_filter.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>
#include <app/year_view/year_calendar.h>
#include <app/year_view/year_page_printer.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QVBoxLayout>

CalendarScreen::CalendarScreen(StoreScope& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores) {
    setObjectName(QStringLiteral("CalendarScreen"));
    // The year view holds the keyboard; keys it leaves reach this screen.
    setFocusPolicy(Qt::NoFocus);
    // Keys held over the other parts of the page toggle a calendar once, too.
    new HeldKeyFilter(this);
    buildDesktopLayout();
    connect(&m_stores.events(), &EventsProvider::unreadableCountChanged, this,
            &CalendarScreen::showUnreadableNotice);
    // Comes after the layout: the check may finish within this call, and raise() puts the guide
    // only above children that exist by then.
    checkOnboarding();
}

void CalendarScreen::showUnreadableNotice(int count) {
    // Zero means that nothing was skipped, so there is nothing to tell.
    if (count == 0)
        return;
    showErrorSnackBar(this, count == 1 ? QStringLiteral("1 event could not be read")
                                       : QStringLiteral("%1 events could not be read").arg(count));
}

void CalendarScreen::buildDesktopLayout() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* header = new AccountHeader(m_stores);
    // The year view does not exist yet at this point; the printing callbacks look it up only when
    // they are called.
    auto* fileActions = new CalendarFileActions(m_stores, header, yearPrinting(m_stores, this));
    connect(header, &UserHeaderMenu::fileActionChosen, fileActions, &CalendarFileActions::run);
    row->addWidget(new CalendarSelectorPanel(m_stores, header, this));

    m_yearCalendar = new DesktopYearCalendar(m_stores.events(), m_stores.calendars(),
                                             m_stores.settings(), Clock::today().year(), this);
    connect(m_yearCalendar, &DesktopYearCalendar::dateRangeSelected, this,
            [this](const QDate& first, const QDate& last) { openDesktopEventDialog(first, last); });
    connect(m_yearCalendar, &DesktopYearCalendar::eventTapped, this, &CalendarScreen::onEventTap);
    // The banner stands above the year view only, beside the panels.
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(new ConnectionBanner(m_stores.connectionState(), this));
    // The stretch of 1 gives the year view all height that the banner leaves.
    middle->addWidget(m_yearCalendar, 1);
    row->addLayout(middle, 1);

    m_sidebar = new CrossFadeSwitcher(sidebarFadeMs, CrossFadeSwitcher::Sizing::ToChild, this);
    m_sidebar->setObjectName(QStringLiteral("SidebarArea"));
    m_sidebar->setCurrent(m_showTimeline ? buildOpenSidebar() : buildCollapsedSidebar(), false);
    row->addWidget(m_sidebar);
}

CalendarFileActions::YearPrinting CalendarScreen::yearPrinting(StoreScope& stores,
                                                               QWidget* context) {
    // The callback can outlive the widget. With the widget gone, or no year view in its window,
    // the current year is used.
    QPointer<QWidget> window(context);
    return {[window] {
                const auto* year =
                    window ? window->window()->findChild<DesktopYearCalendar*>() : nullptr;
                return year ? year->yearInView() : Clock::today().year();
            },
            [&stores](int year, const QPageSize& paper) {
                // Both this callback and the next hold the stores by reference, so the StoreScope
                // must outlive them. Here the paper comes from the caller; when printing, it comes
                // from the printer's own page layout.
                return YearPagePrinter::renderPdf(YearPagePrinter::pageOf(stores, year, paper));
            },
            [&stores](QPrinter& printer, int year) {
                YearPagePrinter::print(printer, YearPagePrinter::pageOf(
                                                    stores, year, printer.pageLayout().pageSize()));
            }};
}

QWidget* CalendarScreen::buildOpenSidebar() {
    // Made anew each time the Timeline opens. Its two callbacks hold this screen, one to open a
    // tapped event and one to collapse the sidebar.
    auto* open = new EventsSidebar(
        m_stores, [this](const EventModel& event) { onEventTap(event); },
        [this] { setShowTimeline(false); });
    open->setObjectName(QStringLiteral("sidebar-open"));
    return open;
}

QWidget* CalendarScreen::buildCollapsedSidebar() {
    auto* strip = new CollapsedSidebar(m_stores.events());
    connect(strip, &CollapsedSidebar::clicked, this, [this] { setShowTimeline(true); });
    return strip;
}

void CalendarScreen::setShowTimeline(bool show) {
    // Without this return, a repeated request would replace the sidebar on show with a new one.
    if (show == m_showTimeline)
        return;
    m_showTimeline = show;
    m_sidebar->setCurrent(show ? buildOpenSidebar() : buildCollapsedSidebar());
}

// The guide is not in the row layout, so it has to be fitted to the page by hand at each resize.
void CalendarScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateSidebarVisibility();
    if (m_onboarding)
        m_onboarding->setGeometry(rect());
}

void CalendarScreen::updateSidebarVisibility() {
    // Too narrow: no Timeline and no strip; showTimeline waits for the window to grow.
    m_sidebar->setVisible(width() >= sidebarMinPageWidth);
}

// Start ------------------------------------------------------------------------------------

QCoro::Task<> CalendarScreen::checkOnboarding() {
    // The page may be destroyed during the wait; self is then null and the answer is dropped. The
    // constructor does not await this task, so errors have to be caught here.
    QPointer<CalendarScreen> self(this);
    try {
        auto due = FirstRunSetup::shouldShow(m_stores);
        const bool show = co_await due;
        if (self && show)
            setShowOnboarding(true);
    } catch (const std::exception& e) {
        // Without the first-run mark the guide is simply not offered this time.
        qCWarning(lcApp) << "could not read the first-run mark:" << errorText(e);
    }
}

// Calling it twice with the same value is harmless: a second guide is not made while one is up,
// and there is none to remove once it is gone.
void CalendarScreen::setShowOnboarding(bool show) {
    m_showOnboarding = show;
    if (show && !m_onboarding) {
        // Removed after its completion handler has returned, not from inside it.
        m_onboarding = new OnboardingOverlay(
            m_stores, [this] { setShowOnboarding(false); }, this);
        // A child made after its parent is visible stays hidden until show() is called. If the
        // page has no final size yet, resizeEvent corrects this geometry later.
        m_onboarding->setGeometry(rect());
        m_onboarding->show();
        m_onboarding->raise();
        m_onboarding->setFocus(Qt::OtherFocusReason);
    } else if (!show && m_onboarding) {
        m_onboarding->hide();
        m_onboarding->deleteLater();
        // Cleared at once, though the guide is deleted only later, so that resizeEvent and
        // showEvent no longer reach it.
        m_onboarding = nullptr;
        // Hands the keyboard back to the year view, from which unused keys travel up to this
        // screen.
        m_yearCalendar->setFocus(Qt::OtherFocusReason);
    }
}

void CalendarScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSidebarVisibility();
    // The year view takes the focus when first shown; the guide above it keeps it.
    if (m_onboarding)
        m_onboarding->setFocus(Qt::OtherFocusReason);
    if (m_listenersStarted)
        return;
    // Set before the call is queued, so a second show before it runs does not queue another.
    m_listenersStarted = true;
    // After the first frame, so that it shows the stores as they were.
    QMetaObject::invokeMethod(this, &CalendarScreen::startListeners, Qt::QueuedConnection);
}

void CalendarScreen::startListeners() {
    m_stores.events().listenToEvents();
    m_stores.calendars().listenToCalendars();
}

// Keys -------------------------------------------------------------------------------------

void CalendarScreen::keyPressEvent(QKeyEvent* event) {
    // An unhandled key goes to the base class, which ignores it, so that the parent widget gets
    // it.
    if (handleKeyEvent(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool CalendarScreen::handleKeyEvent(QKeyEvent* event) {
    // A held key would otherwise flip the selection with every repeat. Digits from the keypad are
    // left to others.
    if (event->isAutoRepeat() || event->modifiers().testFlag(Qt::KeypadModifier))
        return false;
    const int key = event->key();
    if (key < Qt::Key_1 || key > Qt::Key_9)
        return false;
    EventsProvider& events = m_stores.events();
    const QList<CalendarModel>& calendars = m_stores.calendars().calendars();
    if (key == Qt::Key_1) {
        // Only the counts are compared. With 3 calendars, 3 selected ids clear the selection,
        // while 2, or an unset selection (0), select all.
        if (events.selectedCalendarIds().size() == calendars.size()) {
            events.setSelectedCalendars({});
        } else {
            QStringList all;
            for (const CalendarModel& calendar : calendars)
                all.append(calendar.id);
            events.setSelectedCalendars(all);
        }
        return true;
    }
    // Key 2 stands for the first calendar and 9 for the eighth (index 7), in the order of the
    // calendar list.
    const int index = key - Qt::Key_2;
    if (index < calendars.size() && !calendars.at(index).id.isEmpty())
        events.toggleCalendarSelection(calendars.at(index).id);
    // The digit is used up even when it matches no calendar: with 3 calendars, 7 changes nothing
    // and is not passed on.
    return true;
}

// Event dialog -----------------------------------------------------------------------------

void CalendarScreen::onEventTap(const EventModel& event) {
    // The dialog gets the event's full span, so a tap on any day of a longer event opens it with
    // the same dates.
    openDesktopEventDialog(event.startDay(), event.endDay(), event);
}

void CalendarScreen::openDesktopEventDialog(const QDate& start, const QDate& end,
                                            const std::optional<EventModel>& event) {
    // Emitted before the host is looked up, so listeners hear of the request even where no overlay
    // host exists and no dialog opens.
    emit eventDialogRequested(start, end, event);
    auto* host = OverlayHost::of(this);
    if (!host)
        return;
    // A modal card that a click outside closes; what it closes with is not used here.
    host->showModal(new DesktopEventDialog(m_stores, start, end, event));
}
