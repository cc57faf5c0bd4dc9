/*
 * Lays out a dialog card as a body above a row of actions and keeps its size in step with its
 * content. The width comes from the parent's width, and the height from what the layout needs at
 * that width. When the content changes, the card measures itself again and centres itself in its
 * route. The route is found through the parent widget, so closing and refitting do nothing until
 * the card sits in one.
 */
#include "alert_card.h"

#include <app/ui/overlay_host.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Space kept between a dialog and the window's edges, and the narrowest a dialog gets.
constexpr int windowInset = 40;
constexpr int narrowestWidth = 280;

} // namespace

AlertCard::AlertCard(int width, QWidget* parent)
    : QWidget(parent)
    , m_width(width) {
    setObjectName(QStringLiteral("AlertCard"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    // Keeps the layout from setting a minimum size on the card, whose size comes from sizeHint()
    // and refit().
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(Style::padding, Style::padding, Style::padding,
                               Style::actionsBottomPadding);
    column->setSpacing(Style::actionsTopGap);
    auto* body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addWidget(body);
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("AlertActions"));
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    m_actions->addStretch();
    actions->hide(); // until the first action
    column->addWidget(actions);
}

QPushButton* AlertCard::addAction(const QString& text, QColor color, bool bold) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(Style::actionFontSize, bold ? QFont::Bold : QFont::Medium));
    // Hover and press use the text colour at 0.08 and 0.12, so one colour argument covers every
    // state but disabled. The radius is half the 40 pixel minimum height, which gives the button
    // round ends.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                       " border-radius: 20px; padding: 0 12px; min-height: 40px; min-width: 48px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { color: %4; background: transparent; }")
            .arg(StyleSheet::color(color), StyleSheet::color(color.rgba(), 0.08),
                 StyleSheet::color(color.rgba(), 0.12),
                 StyleSheet::color(Theme::palette().onSurface, 0.38)));
    // Lands after the constructor's stretch, so buttons stay at the right in the order they were
    // added. No click handler is set here; the caller connects the returned button.
    m_actions->addWidget(button);
    m_actions->parentWidget()->show();
    return button;
}

// A parent of another class, or no parent, gives nullptr.
OverlayRoute* AlertCard::route() const {
    return qobject_cast<OverlayRoute*>(parentWidget());
}

void AlertCard::closeRoute() {
    if (OverlayRoute* shown = route())
        shown->close();
}

// The row is returned without a parent; the layout the caller adds it to gives it one. The title's
// stretch of 1 lets it take the width that `leading` leaves.
QWidget* AlertCard::buildTitle(const QString& text, QWidget* leading) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (leading)
        layout->addWidget(leading);
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("AlertTitle"));
    title->setFont(Theme::font(Style::titleFontSize, QFont::Medium));
    Theme::setWidgetColor(title, QPalette::WindowText, &Theme::Palette::onSurface);
    layout->addWidget(title, 1);
    return row;
}

// Unlike the title, this label wraps, which is what makes the card's height depend on its width.
QWidget* AlertCard::buildText(const QString& text, int pixelSize, QRgb color,
                              QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::font(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

// With wrapped text the layout is asked for the height at exactly this width; otherwise its plain
// size hint will do. Both totals include the layout's margins.
int AlertCard::heightForWidth(int width) const {
    const QLayout* column = layout();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                       : column->totalSizeHint().height();
}

QSize AlertCard::sizeHint() const {
    int width = m_width;
    // For a card of width 320, a parent 500 wide gives 320, one of 380 gives 300, and one of 340
    // gives 280 because 260 is below the minimum. m_width must not be less than narrowestWidth, or
    // the bounds would cross.
    if (parentWidget())
        width = qBound(narrowestWidth, parentWidget()->width() - 2 * windowInset, m_width);
    return {width, heightForWidth(width)};
}

QSize AlertCard::minimumSizeHint() const {
    return sizeHint();
}

bool AlertCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt posts this event when the layout is invalidated, for example when a child is shown,
    // hidden or changes its size hint.
    if (event->type() == QEvent::LayoutRequest)
        refit();
    return handled;
}

void AlertCard::refit() {
    // Content that appears or goes (an error box) changes the height; stay centred.
    if (!route())
        return;
    // The size is cut to the route's, so long content cannot push the card past its edges. A 320 x
    // 200 card in an 800 x 600 route ends up at 240, 200.
    QRect placed(QPoint(), sizeHint().boundedTo(route()->size()));
    placed.moveCenter(route()->rect().center());
    setGeometry(placed);
}

void AlertCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), Style::radius, Style::radius);
    painter.fillPath(card, QColor::fromRgba(Theme::palette().card));
}

// Other keys go to the base class, which ignores them so that the parent gets them next.
void AlertCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        closeRoute();
    else
        QWidget::keyPressEvent(event);
}

void AlertCard::mousePressEvent(QMouseEvent* event) {
    // A press on the card is never a press outside it.
    event->accept();
}
