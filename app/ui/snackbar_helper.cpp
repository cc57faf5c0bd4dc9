/*
 * Queues short notices per window and shows them one at a time as cards near the bottom edge. The
 * free functions find the window's NoticeQueue and enqueue a message; showNext() turns the first
 * waiting entry into a NoticeCard, places it and starts the shared timer. The timer or the card's
 * action leads to dismissCurrent(), which removes the card and shows the next. An event filter on
 * the window and the card re-places the card on resize and holds the timer while the pointer is
 * over it.
 */
#include "snackbar_helper.h"

#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/color_mapper.h>
#include <app/utils/errors.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace {

// A rounded card in the notice's colour with the leading view and the message in a row.
class NoticeCard : public QWidget {
public:
    // Takes over the leading view by making it a child, so it is deleted with the card. With an
    // empty action text no button is made, and actionButton() stays null.
    NoticeCard(const QString& message, const QColor& background, QWidget* leading,
               const NoticeQueue::Action& action, QWidget* parent)
        : QWidget(parent)
        , m_background(background) {
        setObjectName(QStringLiteral("Notice"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        if (leading) {
            leading->setParent(this);
            row->addWidget(leading, 0, Qt::AlignVCenter);
        }
        m_label = new QLabel(message, this);
        m_label->setWordWrap(true);
        m_label->setFont(Theme::font(TypeScale::body));
        QPalette p = m_label->palette();
        p.setColor(QPalette::WindowText,
                   QColor::fromRgba(ColorMapper::contrastingTextColor(background.rgba())));
        m_label->setPalette(p);
        row->addWidget(m_label, 1);
        if (!action.text.isEmpty()) {
            m_action = new QPushButton(action.text, this);
            m_action->setObjectName(QStringLiteral("NoticeAction"));
            m_action->setFont(Theme::font(TypeScale::body, QFont::Bold));
            m_action->setCursor(Qt::PointingHandCursor);
            // A click leaves the keyboard where it was; Tab still reaches the button.
            m_action->setFocusPolicy(Qt::TabFocus);
            m_action->setFlat(true);
            m_action->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }")
                    .arg(StyleSheet::color(Theme::palette().noticeAction)));
            row->addWidget(m_action, 0, Qt::AlignVCenter);
        }
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    QPushButton* actionButton() const { return m_action; }
    QString message() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), NoticeQueue::radius, NoticeQueue::radius);
        painter.fillPath(path, m_background);
    }

private:
    QColor m_background;
    QLabel* m_label;
    QPushButton* m_action = nullptr;
};

} // namespace

void showAppSnackBar(QWidget* context, const QString& message, const QColor& background,
                     int durationMs, QWidget* leading) {
    if (auto* queue = NoticeQueue::of(context))
        queue->enqueue(message, background, durationMs, leading);
}

void showErrorSnackBar(QWidget* context, const QString& message) {
    showAppSnackBar(context, message, QColor::fromRgba(Theme::palette().danger),
                    NoticeQueue::errorDurationMs);
}

namespace {

// Both parameters are taken by value, so the coroutine keeps its own copies: the notice and its
// button may be deleted while the undo is still suspended. The window is a QPointer because it can
// close in the meantime, and then the failure is not shown.
QCoro::Task<> runUndo(QPointer<QWidget> window, std::function<QCoro::Task<>()> undo) {
    try {
        auto task = undo();
        co_await task;
    } catch (const std::exception& e) {
        if (window)
            showErrorSnackBar(window, QStringLiteral("Could not undo: ") + errorText(e));
    }
}

} // namespace

void showUndoSnackBar(QWidget* context, const QString& message,
                      std::function<QCoro::Task<>()> undo) {
    auto* queue = NoticeQueue::of(context);
    if (!queue)
        return;
    QPointer<QWidget> window(context->window());
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    auto run = [window, undo = std::move(undo)] { runUndo(window, undo); };
    queue->enqueue(message, QColor::fromRgba(Theme::palette().noticeBackground),
                   NoticeQueue::undoDurationMs, nullptr,
                   {QStringLiteral("Undo"), std::move(run), QKeySequence::Undo});
}

NoticeQueue* NoticeQueue::of(QWidget* context) {
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    // Only direct children are searched, because the constructor makes the window the queue's
    // parent; that also ends the queue with its window.
    if (auto* existing = window->findChild<NoticeQueue*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new NoticeQueue(window);
}

NoticeQueue::NoticeQueue(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &NoticeQueue::dismissCurrent);
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) {
            return w && m_current && m_current->isAncestorOf(w);
        };
        // Only a move from outside into the card is recorded; moving about inside it must not
        // overwrite the place to return to.
        if (inside(now) && !inside(old))
            m_focusBefore = old;
    });
}

NoticeQueue::~NoticeQueue() {
    // Leading views were handed over with their notices; those never shown go too.
    for (const Notice& notice : std::as_const(m_pending))
        if (notice.leading && !notice.leading->parentWidget())
            delete notice.leading.data();
}

void NoticeQueue::enqueue(const QString& message, const QColor& background, int durationMs,
                          QWidget* leading, Action action) {
    // Kept out of sight while it waits its turn; showNext() shows it again.
    if (leading)
        leading->hide();
    m_pending.enqueue({message, background, durationMs, leading, std::move(action)});
    if (!m_current)
        showNext();
}

QString NoticeQueue::currentMessage() const {
    // The cast holds because showNext() is the only place that sets a card, and it makes a
    // NoticeCard.
    auto* card = static_cast<NoticeCard*>(m_current.data());
    return card ? card->message() : QString();
}

int NoticeQueue::sideMargin(int windowWidth) {
    // Centres a 400-wide notice and keeps at least 16 on each side: a window 1000 wide gives
    // min(600, 300) = 300, and one 410 wide gives 16, leaving a notice of 378.
    return qBound(16, windowWidth - noticeWidth, qMax(16, windowWidth / 2 - noticeWidth / 2));
}

void NoticeQueue::showNext() {
    if (m_pending.isEmpty())
        return;
    Notice notice = m_pending.dequeue();
    auto* card =
        new NoticeCard(notice.message, notice.background, notice.leading, notice.action, m_window);
    m_current = card;
    // Forgets the previous notice's value, so focus is not sent back to a place remembered for
    // another card.
    m_focusBefore = nullptr;
    card->installEventFilter(this);
    if (QPushButton* button = card->actionButton()) {
        const auto run = [this, run = notice.action.run] { act(run); };
        connect(button, &QPushButton::clicked, this, run);
        // The shortcut is a child of the card and is deleted with it, so the keys act for this
        // notice alone.
        if (!notice.action.keys.isEmpty())
            connect(new QShortcut(notice.action.keys, card), &QShortcut::activated, this, run);
    }
    // A child that was hidden explicitly does not appear with its parent, so it needs its own
    // show().
    if (notice.leading)
        notice.leading->show();
    place();
    m_remainingMs = notice.durationMs;
    // Started before show(), since an Enter event during show() pauses the timer and a later start
    // would undo that.
    m_timer->start(notice.durationMs);
    // Shown under the pointer, it is entered at once and waits for the pointer to leave.
    m_current->show();
    m_current->raise();
}

void NoticeQueue::act(const std::function<void()>& run) {
    // Gone first, so that a second click cannot run it again.
    m_timer->stop();
    dismissCurrent();
    if (run)
        run();
}

void NoticeQueue::dismissCurrent() {
    if (m_current) {
        // Hiding a notice that holds the focus would pass it to the window's next stop.
        if (m_current->isAncestorOf(QApplication::focusWidget()) && m_focusBefore)
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        // Hiding a card under the pointer can send it a Leave event, and resume() would then
        // restart the timer for a notice that is going.
        m_current->removeEventFilter(this);
        m_current->hide();
        // Deleted later, not now: this may run inside the click of the card's own button, whose
        // connection also holds the function that act() has yet to call.
        m_current->deleteLater();
    }
    m_current = nullptr;
    showNext();
    // If another notice followed, place() has already sent the signal.
    if (!m_current)
        emit currentChanged();
}

void NoticeQueue::pause() {
    // Read before stop(), because a stopped timer has no remaining time. If it is already stopped,
    // the earlier value is kept.
    if (m_timer->isActive())
        m_remainingMs = m_timer->remainingTime();
    m_timer->stop();
}

void NoticeQueue::resume() {
    // With 4000 ms left the notice gets 4000; with 300 left it gets 1500. A running timer is left
    // alone, so a stray Leave does not extend it.
    if (m_current && !m_timer->isActive())
        m_timer->start(qMax(m_remainingMs, lingerMs));
}

QRect NoticeQueue::currentGeometry() const {
    return m_current ? m_current->geometry() : QRect();
}

void NoticeQueue::place() {
    if (!m_current)
        return;
    const int w = m_window->width();
    const int margin = sideMargin(w);
    const int width = w - 2 * margin;
    // The message wraps, so the height depends on the width; sizeHint() serves when the layout
    // gives no such height. In a window 700 high, a card 50 high lands at 700 - 16 - 50 = 634.
    const int height = m_current->heightForWidth(width) > 0 ? m_current->heightForWidth(width)
                                                            : m_current->sizeHint().height();
    m_current->setGeometry(margin, m_window->height() - bottomGap - height, width, height);
    emit currentChanged();
}

bool NoticeQueue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    if (watched == m_current && event->type() == QEvent::Enter)
        pause();
    if (watched == m_current && event->type() == QEvent::Leave)
        resume();
    // The events are only observed, and the window and the card still receive them.
    return QObject::eventFilter(watched, event);
}
