/*
 * Draws the card and keeps its open or closed state in step with the overlay route that holds it.
 * The route is picked up when the card is reparented into it, and its closed signal then leads to
 * markClosed, whoever closed it. A card without a route closes itself.
 */
#include "editor_card.h"

#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QShortcut>

EditorCard::EditorCard(int width, int radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius) {
    setFixedWidth(width);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 12);
    shadow->setColor(Theme::withOpacity(Theme::palette().shadow, 0.28));
    setGraphicsEffect(shadow);
}

void EditorCard::closeDialog(const QVariant& result) {
    if (!isOpen())
        return;
    if (m_route)
        m_route->close(result);
    else
        markClosed();
}

void EditorCard::markClosed() {
    if (m_closed)
        return;
    // Set before onClosed runs, so isOpen is already false there and a closeDialog from inside it
    // returns at once.
    m_closed = true;
    onClosed();
    hide();
}

void EditorCard::bindKey(const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
}

void EditorCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(Theme::palette().card));
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

void EditorCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        watchRoute();
}

void EditorCard::watchRoute() {
    auto* route = qobject_cast<OverlayRoute*>(parentWidget());
    // The same route is not connected twice, and a parent that is no route leaves the known one in
    // place.
    if (!route || route == m_route)
        return;
    m_route = route;
    connect(route, &OverlayRoute::closed, this, &EditorCard::markClosed);
}
