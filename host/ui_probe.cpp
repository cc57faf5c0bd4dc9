/*
 * Watches the events of the whole application and describes the user interface in a JSON file. A
 * paint event may stamp a screen as painted, and it restarts a short timer; when the timer runs
 * out, write() takes a fresh snapshot of the widgets and replaces the file. The snapshot reads the
 * live widgets and keeps nothing between writes but the paint stamps. All of this runs on the
 * event loop, so a driver sees a state slightly after it appears.
 */
#include "ui_probe.h"

#include "main_window.h"

#include <app/auth/auth_screen.h>
#include <app/main.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/screens/calendar_screen.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/year_calendar.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QScrollArea>

namespace {

// The order is x, y, width, height, and readers of the file depend on it.
QJsonArray rectJson(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// The local rectangle is in the widget's own coordinates. With the widget's corner at (100, 50) on
// the screen, a local (10, 20) becomes (110, 70); the size stays.
QRect globalRect(const QWidget* widget, const QRect& local) {
    return local.translated(widget->mapToGlobal(QPoint(0, 0)));
}

// A line edit gives its placeholder, which identifies the field even when it is filled in; what
// was typed is reported apart, as "value". Other kinds of widget give an empty text.
QString widgetText(const QWidget* widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->placeholderText();
    return {};
}

// Every visible widget a driver could aim at: named ones and those showing a text.
QJsonArray controlsOf(const QWidget* root) {
    QJsonArray controls;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const QString text = widgetText(widget);
        if (text.isEmpty() && widget->objectName().isEmpty())
            continue;
        QJsonObject control{{"class", widget->metaObject()->className()},
                            {"name", widget->objectName()},
                            {"text", text},
                            {"rect", rectJson(globalRect(widget, widget->rect()))},
                            {"focus", widget->hasFocus()}};
        // Only a field that shows its text plainly reports it, so a typed password does not reach
        // the file. The key is still there, with an empty value.
        if (auto* edit = qobject_cast<const QLineEdit*>(widget))
            control.insert("value",
                           edit->echoMode() == QLineEdit::Normal ? edit->text() : QString());
        if (auto* button = qobject_cast<const QAbstractButton*>(widget);
            button && button->isCheckable())
            control.insert("checked", button->isChecked());
        controls.append(control);
    }
    return controls;
}

// The days and labels of the month grids inside the year view's viewport.
void addYearView(DesktopYearCalendar& year, QJsonObject& out) {
    // Grids, cells and labels are all turned into screen coordinates, so that they can be compared
    // with this one rectangle.
    const QWidget* viewport = year.scrollArea()->viewport();
    const QRect visible = globalRect(viewport, viewport->rect());
    QJsonObject days;
    QJsonArray labels;
    for (const DesktopMonthGrid* grid : year.findChildren<DesktopMonthGrid*>()) {
        if (!grid->isVisible() || !globalRect(grid, grid->rect()).intersects(visible))
            continue;
        for (int day = 1; day <= grid->month().lastDay().day(); ++day) {
            const QDate date = grid->month().firstDay().addDays(day - 1);
            const QRect rect = globalRect(grid, grid->gridLayout().cellRect(day).toRect());
            // A day cut by the viewport's edge is left out, so a driver can aim anywhere in the
            // cell. A label below needs only its centre in view.
            if (visible.contains(rect))
                days.insert(date.toString(Qt::ISODate), rectJson(rect));
        }
        for (const auto& label : grid->labels()) {
            const QRect rect = globalRect(grid, label.rect.toRect());
            if (visible.contains(rect.center()))
                labels.append(QJsonObject{{"title", label.event->model->title},
                                          {"date", label.date.toString(Qt::ISODate)},
                                          {"rect", rectJson(rect)}});
        }
    }
    out.insert("days", days);
    out.insert("labels", labels);
    // The day with the focus ring; empty while none is drawn.
    out.insert("focusedDate",
               year.showFocus() ? year.focusedDate().toString(Qt::ISODate) : QString());
}

// The search starts with the widget itself, and a null widget gives nullptr.
template <class T> T* ancestor(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* found = qobject_cast<T*>(up))
            return found;
    return nullptr;
}

bool ancestorNamed(QWidget* widget, const QString& name) {
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (up->objectName() == name)
            return true;
    return false;
}

} // namespace

// The window is the parent of the new probe and deletes it, so the caller need not keep the
// pointer.
UiProbe* UiProbe::fromEnvironment(MainWindow& window, MyApp& app) {
    const QString path = qEnvironmentVariable("LUMERA_UI_PROBE");
    return path.isEmpty() ? nullptr : new UiProbe(path, window, app);
}

UiProbe::UiProbe(QString path, MainWindow& window, MyApp& app)
    : QObject(&window)
    , m_path(std::move(path))
    , m_window(&window)
    , m_app(&app) {
    m_writeTimer.setSingleShot(true);
    // Each paint starts the interval again, which joins a burst into one write: paints at 0, 30
    // and 50 ms lead to a single write at 90 ms.
    m_writeTimer.setInterval(40);
    connect(&m_writeTimer, &QTimer::timeout, this, &UiProbe::write);
    qApp->installEventFilter(this);
    // The first write does not wait for a paint, so the file can be there before anything is
    // drawn.
    write();
}

// The filter only looks on: it returns false for every event, so that the receiver still gets it.
bool UiProbe::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
        notePaint(watched);
        m_writeTimer.start();
        break;
    case QEvent::Hide:
    case QEvent::Show:
        // A hidden window is no longer painted, so without this the file would go on saying that
        // it is visible. Other widgets' show and hide events are left to the paints they cause.
        if (watched == m_window)
            m_writeTimer.start();
        break;
    default:
        break;
    }
    return false;
}

void UiProbe::notePaint(QObject* object) {
    // An object that is not a widget becomes null here, and every test below takes null as no
    // match.
    auto* widget = qobject_cast<QWidget*>(object);
    if (auto* grid = qobject_cast<DesktopMonthGrid*>(widget)) {
        markPainted(QStringLiteral("yearView"));
        auto* year = ancestor<DesktopYearCalendar>(grid);
        // The first grid painted stamps "yearView", even with no events; this second stamp waits
        // for a grid painted while the calendar has some to show.
        if (year && year->eventsByDate().shownCount() > 0)
            markPainted(QStringLiteral("yearViewWithEvents"));
    } else if (ancestor<AuthScreen>(widget)) {
        markPainted(QStringLiteral("auth"));
    } else if (ancestorNamed(widget, QStringLiteral("StartupError"))) {
        markPainted(QStringLiteral("startupError"));
    }
}

// Stamped once the frame being painted now has reached the screen.
void UiProbe::markPainted(const QString& what) {
    if (m_painted.contains(what))
        return;
    // The null holds the place until the queued call runs, so further paints in between do not
    // queue another stamp and the first time is the one kept.
    m_painted.insert(what, QJsonValue::Null);
    QMetaObject::invokeMethod(
        this,
        [this, what] {
            m_painted.insert(what, QDateTime::currentMSecsSinceEpoch());
            m_writeTimer.start();
        },
        Qt::QueuedConnection);
}

// No auth wrapper is reported as a startup error; a wrapper whose screen is neither of the two
// known kinds, or is null, gives "none".
QString UiProbe::screenName() const {
    if (!m_app->authWrapper())
        return QStringLiteral("startupError");
    QWidget* screen = m_app->authWrapper()->currentScreen();
    if (qobject_cast<AuthScreen*>(screen))
        return QStringLiteral("auth");
    if (qobject_cast<CalendarScreen*>(screen))
        return QStringLiteral("calendar");
    return QStringLiteral("none");
}

QJsonObject UiProbe::snapshot() const {
    QJsonObject out{{"pid", qint64(QCoreApplication::applicationPid())},
                    {"time", QDateTime::currentMSecsSinceEpoch()},
                    {"visible", m_window->isVisible()},
                    {"window", rectJson(m_window->frameGeometry())},
                    {"active", m_window->isActiveWindow()},
                    {"screen", screenName()},
                    {"painted", m_painted},
                    {"controls", controlsOf(m_window)}};
    AuthWrapper* wrapper = m_app->authWrapper();
    // The keys added from here on exist only while the calendar screen is up, so a reader must
    // treat them as optional. The stores are also read only on this path.
    if (auto* screen =
            qobject_cast<CalendarScreen*>(wrapper ? wrapper->currentScreen() : nullptr)) {
        out.insert("events", int(m_app->stores()->events().events().size()));
        out.insert("onboarding", screen->showOnboarding());
        out.insert("selectedCalendars",
                   QJsonArray::fromStringList(m_app->stores()->events().selectedCalendarIds()));
        if (DesktopYearCalendar* year = screen->yearCalendar())
            addYearView(*year, out);
    }
    return out;
}

void UiProbe::write() {
    // Both pointers turn null when their object is destroyed, and the timer may still fire after
    // that.
    if (!m_window || !m_app)
        return;
    // The text goes to a temporary file that commit() renames over the old one, so a reader finds
    // either the old snapshot or the new one, never half of one. If opening fails, this round is
    // skipped and the next paint tries again.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(snapshot()).toJson(QJsonDocument::Compact));
    file.commit();
}
