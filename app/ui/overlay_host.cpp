#include "overlay_host.h"

#include "modal_focus.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

OverlayRoute::OverlayRoute(QWidget* content, QColor barrier, Placement placement, QPoint at,
                           QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_barrier(barrier)
    , m_placement(placement)
    , m_at(at)
    , m_previousFocus(QApplication::focusWidget()) {
    content->setParent(this);
    content->show();
    setGeometry(parent->rect());
    placeContent();
    // The callers go on in a later event-loop turn, not inside the handler that closed the
    // route; if the route is destroyed first, its destructor resumes them.
    connect(this, &OverlayRoute::closed, this, &OverlayRoute::resumeWaiting, Qt::QueuedConnection);
}

// Suspends a caller of result() until the route has ended (closed or destroyed).
struct OverlayRoute::Ending {
    OverlayRoute* route;
    bool await_ready() const noexcept { return !route->m_open; }
    void await_suspend(std::coroutine_handle<> caller) { route->m_waiting.append(caller); }
    void await_resume() const noexcept {}
};

OverlayRoute::~OverlayRoute() {
    // The route is still whole here; a caller that resumes finds it ended.
    m_open = false;
    resumeWaiting();
}

void OverlayRoute::close(const QVariant& result) {
    if (!m_open)
        return;
    m_open = false;
    m_result = result;
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    emit closed(result);
    deleteLater();
}

QCoro::Task<QVariant> OverlayRoute::result() {
    QPointer self(this);
    co_await Ending{this};
    // Only this route resumes its callers, and it exists until they have all gone on.
    if (!self)
        co_return QVariant();
    // A copy: co_return of the member itself would move it out, and a second caller would get
    // an empty result.
    QVariant result = m_result;
    co_return result;
}

void OverlayRoute::resumeWaiting() {
    // A caller that goes on may destroy the route; its destructor then resumes the rest.
    QPointer self(this);
    while (self && !m_waiting.isEmpty())
        m_waiting.takeFirst().resume();
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    if (m_barrier.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_barrier);
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Presses that the card's own children ignored bubble up here: they are not outside.
    const bool onContent = m_content && m_content->geometry().contains(event->position().toPoint());
    if (m_dismissible && !onContent)
        close();
}

void OverlayRoute::resizeEvent(QResizeEvent*) {
    placeContent();
}

bool OverlayRoute::focusNextPrevChild(bool next) {
    return ModalFocus::moveWithin(this, next);
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    // Keys the content left unhandled end here: the screen beneath must not act on them.
    event->accept();
    if (event->key() == Qt::Key_Escape && m_dismissible)
        close();
}

void OverlayRoute::placeContent() {
    if (!m_content)
        return;
    m_content->adjustSize();
    if (m_placement == Placement::Exact) {
        m_content->move(m_at);
        return;
    }
    QSize size = m_content->size().boundedTo(this->size());
    if (m_placement == Placement::Centered) {
        QRect r(QPoint(), size);
        r.moveCenter(rect().center());
        m_content->setGeometry(r);
    } else {
        // Keep popups inside the window.
        QPoint p(qBound(0, m_at.x(), qMax(0, width() - size.width())),
                 qBound(0, m_at.y(), qMax(0, height() - size.height())));
        m_content->setGeometry(QRect(p, size));
    }
}

OverlayHost::OverlayHost(QWidget* root)
    : QWidget(root) {
    setObjectName(QStringLiteral("OverlayHost"));
    setGeometry(root->rect());
    root->installEventFilter(this);
    hide();
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
    if (!widget)
        return nullptr;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = w->findChild<OverlayHost*>(QStringLiteral("OverlayHost"),
                                                    Qt::FindDirectChildrenOnly))
            return host;
        if (auto* host = qobject_cast<const OverlayHost*>(w))
            return const_cast<OverlayHost*>(host);
    }
    return nullptr;
}

OverlayRoute* OverlayHost::showModal(QWidget* card, bool dismissible, QColor barrier) {
    auto* route = new OverlayRoute(card, barrier, OverlayRoute::Placement::Centered, {}, this);
    route->setDismissible(dismissible);
    push(route);
    card->setFocus(Qt::PopupFocusReason);
    return route;
}

OverlayRoute* OverlayHost::showPopup(QWidget* popup, QPoint topLeft, bool dismissible) {
    auto* route =
        new OverlayRoute(popup, Qt::transparent, OverlayRoute::Placement::At, topLeft, this);
    route->setDismissible(dismissible);
    return push(route);
}

OverlayRoute* OverlayHost::showPopupAt(QWidget* popup, QPoint topLeft, bool dismissible) {
    auto* route =
        new OverlayRoute(popup, Qt::transparent, OverlayRoute::Placement::Exact, topLeft, this);
    route->setDismissible(dismissible);
    return push(route);
}

QList<OverlayRoute*> OverlayHost::routes() const {
    QList<OverlayRoute*> open;
    for (auto* route : findChildren<OverlayRoute*>(QString(), Qt::FindDirectChildrenOnly))
        if (route->isOpen())
            open.append(route);
    return open;
}

OverlayRoute* OverlayHost::top() const {
    const auto open = routes();
    return open.isEmpty() ? nullptr : open.last();
}

OverlayHost::~OverlayHost() {
    // The open routes go topmost first, as in closeAll(), while this host is still whole:
    // the callers awaiting them resume with no result.
    const QList<OverlayRoute*> open = routes();
    const QList<QPointer<OverlayRoute>> guarded(open.rbegin(), open.rend());
    for (const QPointer<OverlayRoute>& route : guarded)
        delete route.data();
    // Any route left outlives this part of the host while its widget base deletes it: it must
    // not report its closing to a host that is gone.
    for (OverlayRoute* route : findChildren<OverlayRoute*>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(route, nullptr, this, nullptr);
}

void OverlayHost::closeAll() {
    const QList<OverlayRoute*> open = routes();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->close();
}

OverlayRoute* OverlayHost::push(OverlayRoute* route) {
    connect(route, &OverlayRoute::closed, this, [this, route] { routeClosed(route); });
    route->show();
    route->raise();
    show();
    raise();
    // The keyboard goes with the top layer; its content may then focus a child of its own.
    const QWidget* focus = QApplication::focusWidget();
    if (route->content() && !(focus && route->isAncestorOf(focus)))
        route->content()->setFocus(Qt::PopupFocusReason);
    return route;
}

void OverlayHost::routeClosed(OverlayRoute*) {
    if (routes().isEmpty())
        hide();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (auto* route : routes())
            route->setGeometry(rect());
    }
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}
