/*
 * Lays out an icon, a wrapping message and a close button in a row on a rounded strip that it
 * paints itself. The label holds the one copy of the text, which setMessage() writes and message()
 * reads back. Neither the close button nor setMessage() shows or hides the banner; a click is
 * passed on as closeRequested() and the owner decides.
 */
#include "auth_error_banner.h"

#include "auth_icons.h"
#include <app/ui/style/style_sheet.h>

#include <app/ui/style/theme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int iconSize = 20;
// The close button's style sheet uses half of this, 14px, as its radius to get a round hover
// background.
constexpr int closeSize = 28;
constexpr qreal borderOpacity = 0.3;

} // namespace

AuthErrorBanner::AuthErrorBanner(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("errorBanner"));
    auto* row = new QHBoxLayout(this);
    // The right margin is smaller because the 18 pixel cross sits in a 28 pixel button with 5 free
    // pixels around it: 8 + 5 = 13, close to the 14 on the left.
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("errorBannerIcon"));
    icon->setPixmap(
        AuthIcons::icon(AuthIcons::Glyph::Error, QColor::fromRgba(Theme::palette().error))
            .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    // Top alignment keeps the icon beside the first line when the message wraps.
    row->addWidget(icon, 0, Qt::AlignTop);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("errorBannerMessage"));
    m_message->setWordWrap(true);
    m_message->setFont(Theme::font(TypeScale::body));
    // Plain text shows any markup in a message literally; by default QLabel would detect rich text
    // and render it.
    m_message->setTextFormat(Qt::PlainText);
    Theme::setWidgetColor(m_message, QPalette::WindowText, &Theme::Palette::onErrorContainer);
    row->addWidget(m_message, 1, Qt::AlignVCenter);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("errorBannerClose"));
    m_close->setIcon(AuthIcons::icon(AuthIcons::Glyph::Close,
                                     QColor::fromRgba(Theme::palette().onErrorContainer)));
    m_close->setIconSize(QSize(18, 18));
    m_close->setFixedSize(closeSize, closeSize);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(tr("Dismiss"));
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 14px; background: transparent; }"
                       "QToolButton:hover { background: %1; }"
                       "QToolButton:pressed { background: %2; }")
            .arg(StyleSheet::color(Theme::palette().onErrorContainer, 0.08),
                 StyleSheet::color(Theme::palette().onErrorContainer, 0.12)));
    connect(m_close, &QToolButton::clicked, this, &AuthErrorBanner::closeRequested);
    row->addWidget(m_close, 0, Qt::AlignTop);
}

void AuthErrorBanner::setMessage(const QString& message) {
    m_message->setText(message);
}

QString AuthErrorBanner::message() const {
    return m_message->text();
}

void AuthErrorBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so the border falls on whole pixels instead of being blurred or cut
    // off at the edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(shape, QColor::fromRgba(Theme::palette().errorContainer));
    p.setPen(QPen(Theme::withOpacity(Theme::palette().error, borderOpacity), 1));
    p.drawPath(shape);
}
