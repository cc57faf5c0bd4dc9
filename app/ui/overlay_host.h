#pragma once

#include <app/ui/style/theme.h>

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <qcoro/qcorotask.h>

class OverlayHost;

// One entry of the window's overlay stack: a barrier over the whole window and its
// content (a dialog card or a popup). Closing it removes both and reports a result.
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    // A route that goes without close() (its host or window went) still completes every
    // result() awaiting it, with no result.
    ~OverlayRoute() override;

    QWidget* content() const { return m_content; }
    bool isOpen() const { return m_open; }
    // A click on the barrier closes the route (with no result) while this is set.
    bool isDismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }

    // Removes the route; emits closed(result) once.
    void close(const QVariant& result = {});
    // Completes with the result when the route closes, and with no result when the route is
    // destroyed without a close.
    QCoro::Task<QVariant> result();

signals:
    void closed(const QVariant& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The route holds the keyboard: Tab stays inside, and no key reaches the screen below.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class OverlayHost;
    enum class Placement { Centered, At, Exact };
    struct Ending;
    OverlayRoute(QWidget* content, QColor barrier, Placement placement, QPoint at, QWidget* parent);
    void placeContent();
    void resumeWaiting();

    QPointer<QWidget> m_content;
    QColor m_barrier;
    Placement m_placement;
    QPoint m_at;
    bool m_dismissible = true;
    bool m_open = true;
    QVariant m_result;
    // The callers suspended in result(), resumed in order once the route has ended.
    QList<std::coroutine_handle<>> m_waiting;
    QPointer<QWidget> m_previousFocus;
};

// The layer above everything in the window: modal dialogs, popups and menus stack here.
// It covers the root widget, is hidden while empty, and lets coroutines await a route.
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    explicit OverlayHost(QWidget* root);
    ~OverlayHost() override;

    // The overlay host of the window that `widget` is in (nullptr outside the app).
    static OverlayHost* of(const QWidget* widget);

    // A centred card over a dimmed barrier (the scrim at 54% unless told otherwise).
    OverlayRoute* showModal(QWidget* card, bool dismissible = true,
                            QColor barrier = Theme::withAlpha(Theme::palette().scrim, 138));
    // A popup at a position in the host's coordinates over a clear barrier; a click
    // outside closes it.
    OverlayRoute* showPopup(QWidget* popup, QPoint topLeft, bool dismissible = true);
    // Like showPopup, but the popup keeps exactly the place and size asked for, even where
    // that reaches past the window's edges.
    OverlayRoute* showPopupAt(QWidget* popup, QPoint topLeft, bool dismissible = true);

    QList<OverlayRoute*> routes() const;
    OverlayRoute* top() const;
    // Closes every open route, the topmost first (when the screen they belong to goes).
    void closeAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayRoute* push(OverlayRoute* route);
    void routeClosed(OverlayRoute* route);
};
