#pragma once

#include <app/main.h>
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/document_database.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/test_support.h>

#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

// A signed-in user over the real backend, the app's stores listening as the calendar screen
// starts them, and a window with the overlay layer where a panel or dialog is placed.
class PanelsWorld {
public:
    // `wrap`, when given, makes what stands between the app and the real database.
    using Wrap = std::function<DocumentDatabase*(DocumentDatabase& real)>;

    explicit PanelsWorld(const Wrap& wrap = {}) {
        m_user = m_backend.signUp(QStringLiteral("ada@example.com"));
        if (wrap)
            m_backend.registry().registerPlugin(PluginRegistry::DocumentDatabaseName,
                                                wrap(m_backend.database()));
        m_stores = std::make_unique<StoreScope>(m_backend.registry());
        m_ready = TestSupport::waitUntil([this] { return m_stores->auth().user().has_value(); });
        m_stores->events().listenToEvents();
        m_stores->calendars().listenToCalendars();
        m_ready = m_ready && TestSupport::waitUntil([this] { return !calendars().isEmpty(); });
        m_root.resize(1000, 760);
        m_host = new OverlayHost(&m_root);
    }

    // The user is signed in and the stores have delivered their first lists.
    bool ready() const { return m_ready; }
    BackendFixture& backend() { return m_backend; }
    StoreScope& stores() { return *m_stores; }
    EventsProvider& events() { return m_stores->events(); }
    const QList<CalendarModel>& calendars() { return m_stores->calendars().calendars(); }
    QString user() const { return m_user; }
    QWidget& root() { return m_root; }
    OverlayHost& host() { return *m_host; }

    // Puts `widget` at `geometry` in the window and shows the window.
    template <class W> W* place(W* widget, const QRect& geometry) {
        widget->setParent(&m_root);
        widget->setGeometry(geometry);
        widget->show();
        m_root.show();
        m_host->raise();
        return widget;
    }

    // Stores a calendar as another device would, and waits until the store lists it.
    QString addCalendar(const QString& name, qint64 order, std::optional<QString> color = {},
                        const QString& emoji = QStringLiteral("💼")) {
        CalendarModel calendar;
        calendar.ownerId = m_user;
        calendar.name = name;
        calendar.emoji = emoji;
        calendar.color = std::move(color);
        calendar.order = order;
        calendar.createdAt = MicroTime{1700000000123456};
        QString id = TestSupport::await(
            m_backend.storage().add(CalendarModel::collection, calendar.toMap()));
        TestSupport::waitUntil([&] { return indexOfCalendar(id) >= 0; });
        return id;
    }

    QString addEvent(const QString& title, const QString& calendarId, QDate first, QDate last,
                     const QString& color = QStringLiteral("#90a583")) {
        EventModel event;
        event.userId = m_user;
        event.title = title;
        event.calendarId = calendarId;
        event.emoji = QStringLiteral("🎉");
        event.categoryColor = color;
        event.dateStart = DateProps::fromDateTime(first);
        event.dateEnd = DateProps::fromDateTime(last);
        return TestSupport::await(m_backend.storage().add(EventModel::collection, event.toMap()));
    }

    QList<DocumentSnapshot> stored(const QString& collection) {
        const QString owner = collection == CalendarModel::collection ? QStringLiteral("ownerId")
                                                                      : QStringLiteral("userId");
        return TestSupport::await(m_backend.storage().get(Query{collection, owner, m_user}));
    }

    int indexOfCalendar(const QString& id) {
        for (int i = 0; i < calendars().size(); ++i)
            if (calendars()[i].id == id)
                return i;
        return -1;
    }

    // The notice on screen now, or an empty text.
    QString notice() {
        NoticeQueue* queue = NoticeQueue::of(&m_root);
        return queue->current() ? queue->currentMessage() : QString();
    }

    // Clicks the window at a point in `widget`'s coordinates; whatever is on top there
    // receives it.
    void clickAt(QWidget* widget, QPoint point) {
        const QPoint inRoot = widget->mapTo(&m_root, point);
        QWidget* target = m_root.childAt(inRoot);
        if (!target)
            target = &m_root;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&m_root, inRoot));
    }
    void clickCentre(QWidget* widget) { clickAt(widget, widget->rect().center()); }

private:
    BackendFixture m_backend;
    std::unique_ptr<StoreScope> m_stores;
    QString m_user;
    bool m_ready = false;
    QWidget m_root;
    OverlayHost* m_host = nullptr;
};
