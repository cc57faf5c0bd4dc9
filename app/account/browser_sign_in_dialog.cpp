/*
 * Shows a card while a Google sign-in waits for the browser, and takes it down when the wait ends.
 * attach() ties the sign-in's signals to the overlay host: one signal opens the card, the other
 * closes it and brings the window forward. The card never closes itself; Cancel and Escape only
 * emit cancelRequested, which attach() passes on to the sign-in's cancel().
 */
#include "browser_sign_in_dialog.h"

#include <app/services/google_sign_in.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

struct Style {
    static constexpr int width = 400;
    static constexpr int padding = 24;
    static constexpr int radius = 28;
    static constexpr int titleSize = TypeScale::titleLarge;
    static constexpr int bodySize = TypeScale::body;
    static constexpr int gap = 16;
    static constexpr int progressHeight = 4;
};

// The colour goes into a copy of the label's own palette, so other widgets keep theirs. Word wrap
// lets long text grow downwards inside the fixed card width.
QLabel* label(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace

BrowserSignInDialog::BrowserSignInDialog(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("BrowserSignInDialog"));
    setFixedWidth(Style::width);
    // Lets the card itself hold the keyboard focus, so Escape can reach keyPressEvent() without a
    // focused child.
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Style::padding, Style::padding, Style::padding, Style::padding / 2);
    column->setSpacing(Style::gap);
    column->addWidget(label(QStringLiteral("Continue in your browser"),
                            Theme::font(Style::titleSize), Theme::palette().onSurface, this));
    column->addWidget(label(QStringLiteral("Google's sign-in page is open in your web browser. "
                                           "Choose your account there; Lumera continues by "
                                           "itself once you are done."),
                            Theme::font(Style::bodySize), Theme::palette().onSurfaceVariant, this));

    auto* progress = new QProgressBar(this);
    progress->setRange(0, 0); // busy: no end is known
    progress->setTextVisible(false);
    progress->setFixedHeight(Style::progressHeight);
    progress->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                       "QProgressBar::chunk { border-radius: 2px; background: %2; }")
            .arg(QColor::fromRgba(Theme::palette().secondaryContainer).name(),
                 QColor::fromRgba(Theme::palette().primary).name()));
    column->addWidget(progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BrowserSignInCancel"));
    cancel->setProperty("kind", QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &BrowserSignInDialog::cancelRequested);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
}

// Paints only the rounded shape; the corners outside it are left untouched.
void BrowserSignInDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::palette().surfaceContainerHigh));
    painter.drawRoundedRect(rect(), Style::radius, Style::radius);
}

void BrowserSignInDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Returns without passing the key on, so the base class does not handle Escape as well.
        emit cancelRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Call this once for each pair: every call adds its own connections with a separate route, so a
// second call would open a second card for the same wait.
void BrowserSignInDialog::attach(GoogleSignIn& google, OverlayHost& host) {
    // Both handlers share this pointer, which lives as long as their connections. The inner
    // QPointer turns null when the route is deleted, so a stale route is never used.
    auto route = std::make_shared<QPointer<OverlayRoute>>();
    QObject::connect(&google, &GoogleSignIn::waitingForBrowser, &host, [&google, &host, route] {
        // A repeated waiting signal while the card is open must not stack another one on top.
        if (*route && (*route)->isOpen())
            return;
        auto* dialog = new BrowserSignInDialog;
        QObject::connect(dialog, &BrowserSignInDialog::cancelRequested, &google,
                         &GoogleSignIn::cancel);
        *route = host.showModal(dialog, false);
    });
    // The host is the context object, so the handler is disconnected when the host goes and the
    // captured reference cannot dangle.
    QObject::connect(&google, &GoogleSignIn::browserWaitFinished, &host, [&host, route] {
        // With no open card there is nothing to close, and the window is not pulled to the front
        // either.
        if (!*route || !(*route)->isOpen())
            return;
        (*route)->close();
        // Back from the browser: bring the app to the front again.
        host.window()->raise();
        host.window()->activateWindow();
    });
}
