/*
 * Draws a menu card by hand and turns pointer and key input into chosen() or dismissed(). The rows
 * are not child widgets: itemRect() is the one source of row geometry, used by painting, hit
 * testing and partial repaints alike. Pointer and arrow keys share m_hovered, so whichever moved
 * last decides the highlighted row. Showing the widget takes the focus and restarts the animation
 * that drives m_progress, which paintEvent() turns into opacity and card height. The menu does not
 * close itself; it just reports through its signals.
 */
#include "user_menu.h"

#include <app/ui/painted_items_accessible.h>
#include <app/ui/style/theme.h>

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

UserMenu::UserMenu(QWidget* parent)
    : QWidget(parent)
    , m_items({{QStringLiteral("Settings"), QStringLiteral("settings"), AccountIcons::Icon::Gear},
               {QStringLiteral("Import calendar file..."), QStringLiteral("import"),
                AccountIcons::Icon::Import},
               {QStringLiteral("Export calendars..."), QStringLiteral("export"),
                AccountIcons::Icon::Export},
               {QStringLiteral("Print / Save as PDF..."), QStringLiteral("print"),
                AccountIcons::Icon::Print},
               {QStringLiteral("Sign Out"), QStringLiteral("logout"), AccountIcons::Icon::Logout}})
    , m_opening(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("UserMenu"));
    // Without tracking, move events arrive only while a button is held, and the highlight would
    // not follow a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Elevation 4: a soft shadow a little below the card.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(Theme::withOpacity(Theme::palette().shadow, 0.22));
    setGraphicsEffect(shadow);

    m_opening->setDuration(Style::openingMs);
    m_opening->setStartValue(0.0);
    m_opening->setEndValue(1.0);
    m_opening->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_opening, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    resize(UserMenu::sizeHint()); // not virtual: a subclass is not built yet
}

// Five rows give 2 * 8 + 5 * 40 = 216 pixels at a width of 224.
QSize UserMenu::sizeHint() const {
    return {Style::width, 2 * Style::verticalPadding + itemCount() * Style::itemHeight};
}

// An index out of range, noItem included, gives an empty rectangle. It contains no point and
// updating it repaints nothing, so highlight() can pass noItem without a check. Row 2 starts at 8
// + 2 * 40 = 88.
QRect UserMenu::itemRect(int item) const {
    if (item < 0 || item >= itemCount())
        return {};
    return {0, Style::verticalPadding + item * Style::itemHeight, width(), Style::itemHeight};
}

// The padding strips above the first row and below the last belong to no row and give noItem.
int UserMenu::itemAt(QPoint point) const {
    for (int item = 0; item < itemCount(); ++item)
        if (itemRect(item).contains(point))
            return item;
    return noItem;
}

bool UserMenu::isOpening() const {
    return m_opening->state() == QAbstractAnimation::Running;
}

void UserMenu::showEvent(QShowEvent*) {
    setFocus(Qt::PopupFocusReason);
    // Back to 0 before the start, so a menu shown again does not flash up at full size first.
    m_progress = 0;
    m_opening->start();
}

void UserMenu::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opening: the card fades in while it unfolds downwards from a third of its height.
    painter.setOpacity(m_progress);
    // With a height of 216 the card starts at 216 * 0.35 = 75.6 pixels and ends at the full 216.
    const qreal shown = height() * (0.35 + 0.65 * m_progress);
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, width(), shown), Style::radius, Style::radius);
    painter.fillPath(card, QColor::fromRgba(Theme::palette().card));
    // The clip hides the rows that lie below the edge of the still unfolding card.
    painter.setClipPath(card);
    for (int item = 0; item < itemCount(); ++item)
        if (event->rect().intersects(itemRect(item)))
            paintItem(painter, item);
}

void UserMenu::paintItem(QPainter& painter, int item) {
    const QRect area = itemRect(item);
    if (item == m_hovered)
        painter.fillRect(area, Theme::withOpacity(Theme::palette().onSurface, 0.08));
    // QRect::center() rounds down: the first row spans 8 to 47, so its centre comes out as 27, and
    // the 0.5 gives back the lost half.
    const QRectF icon(area.left() + Style::horizontalPadding,
                      area.center().y() - Style::iconSize / 2.0 + 0.5, Style::iconSize,
                      Style::iconSize);
    AccountIcons::paint(painter, m_items[item].icon, icon,
                        QColor::fromRgba(Theme::palette().textSecondary));
    // The label starts at 16 + 18 + 12 = 46, so labels line up whatever the icon looks like.
    const int textLeft = int(icon.right()) + Style::iconGap;
    const QRect text(textLeft, area.top(), area.right() - textLeft - Style::horizontalPadding,
                     area.height());
    painter.setFont(Theme::font(Style::labelFontSize));
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_items[item].label);
}

void UserMenu::mousePressEvent(QMouseEvent* event) {
    // Presses on the card stay here: the layer behind would take them for outside clicks.
    event->accept();
}

void UserMenu::mouseMoveEvent(QMouseEvent* event) {
    highlight(itemAt(event->position().toPoint()));
}

void UserMenu::leaveEvent(QEvent*) {
    highlight(noItem);
}

void UserMenu::mouseReleaseEvent(QMouseEvent* event) {
    // The row under the pointer at release counts; a release on the padding or outside the card
    // chooses nothing.
    const int item = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && item != noItem)
        emit chosen(m_items[item].value);
}

void UserMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        emit dismissed();
        break;
    case Qt::Key_Down:
        // With nothing highlighted, (-1 + 1) % 5 = 0 picks the first row; from the last row, (4 +
        // 1) % 5 wraps to 0 as well.
        highlight((m_hovered + 1) % itemCount());
        break;
    case Qt::Key_Up:
        // Both noItem and row 0 lead to the last row.
        highlight(m_hovered <= 0 ? itemCount() - 1 : m_hovered - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_hovered != noItem)
            emit chosen(m_items[m_hovered].value);
        break;
    default:
        break;
    }
    // Keys stop here, so they never act on the screen below the menu.
    event->accept();
}

// Returning early on an unchanged row spares repaints and repeated announcements while the pointer
// moves within it. The old row has to be updated before m_hovered is overwritten, or its highlight
// would stay on screen.
void UserMenu::highlight(int item) {
    if (m_hovered == item)
        return;
    update(itemRect(m_hovered));
    update(itemRect(item));
    m_hovered = item;
    if (item != noItem && hasFocus())
        PaintedItemsAccessible::announceFocus(this, item);
}

void UserMenu::choose(int item) {
    if (item >= 0 && item < itemCount())
        emit chosen(m_items[item].value);
}
