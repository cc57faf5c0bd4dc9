/*
 * Toggles a palette popup in the window's overlay layer and passes the picked colour on.
 * togglePicker() builds the popup from the current colours and selection, and the route it gets
 * from the host tells whether the popup is open and closes it. A pick does not alter
 * m_selectedColor, which changes only through setSelectedColor().
 */
#include "color_button.h"

#include <app/event_editor/color_palette_popup.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>

#include <app/utils/editor_color.h>

#include <QPainter>

ColorButton::ColorButton(QWidget* parent)
    : ChooserButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &ChooserButton::clicked, this, &ColorButton::togglePicker);
}

ColorButton::~ColorButton() {
    // The popup is created without this button as its parent, so it has to be closed explicitly.
    closePicker();
}

// An open popup keeps the list it was built with; new colours appear at the next opening.
void ColorButton::setColors(QStringList colors) {
    m_colors = std::move(colors);
}

void ColorButton::setSelectedColor(QString color) {
    if (m_selectedColor == color)
        return;
    m_selectedColor = std::move(color);
    update();
}

bool ColorButton::isPickerOpen() const {
    return m_route && m_route->isOpen();
}

void ColorButton::togglePicker() {
    if (isPickerOpen()) {
        closePicker();
        return;
    }
    auto* host = OverlayHost::of(this);
    if (!host)
        return;
    const QRect button = rectIn(host);
    m_popup = new ColorPalettePopup(m_colors, m_selectedColor);
    connect(m_popup, &ColorPalettePopup::chosen, this, [this](const QString& color) {
        closePicker();
        // Last, since the host may rebuild or drop this button when it takes the colour.
        emit changed(color);
    });
    connect(m_popup, &ColorPalettePopup::dismissed, this, &ColorButton::closePicker);
    // A button at (300, 200) and 40 high puts the popup at (200, 244).
    m_route = host->showPopup(m_popup, button.topLeft() +
                                           QPoint(-popupShiftLeft, button.height() + popupGap));
    m_popup->setFocus(Qt::PopupFocusReason);
}

void ColorButton::closePicker() {
    if (auto* route = m_route.get()) {
        // Cleared before close(), so a call that comes back here while the route closes finds
        // nothing left to do.
        m_route = nullptr;
        route->close();
    }
}

void ColorButton::paintContent(QPainter& painter, const QRect& area) {
    QRectF dot(0, 0, dotSize, dotSize);
    dot.moveCenter(QRectF(area).center());
    dot.moveLeft(area.left());
    painter.setPen(QPen(Theme::withOpacity(Theme::palette().shadow, 0.12), 1));
    painter.setBrush(QColor::fromRgba(EditorColor::parse(m_selectedColor)));
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}
