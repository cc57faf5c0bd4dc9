/*
 * Shows the label of a date range and lets a popup edit it. openPicker() hands the popup the
 * current dates and accent; when the popup reports "Done", confirm() reads its selection, closes
 * it and emits changed(). The button's own dates change only through setRange(), so the host has
 * to pass an accepted range back.
 */
#include "compact_date_range_picker.h"

#include <app/event_editor/date_range_popup.h>
#include <app/ui/chooser_icons.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>

#include <QPainter>

CompactDateRangePicker::CompactDateRangePicker(QWidget* parent)
    : ChooserButton(parent)
    , m_accent(QColor::fromRgba(Theme::palette().primary)) {
    connect(this, &ChooserButton::clicked, this, &CompactDateRangePicker::togglePicker);
}

CompactDateRangePicker::~CompactDateRangePicker() {
    closePicker();
}

void CompactDateRangePicker::setRange(QDate startDate, QDate endDate) {
    if (m_startDate == startDate && m_endDate == endDate)
        return;
    m_startDate = startDate;
    m_endDate = endDate;
    // The label may have a new width, so the layout must ask for the size hint again.
    updateGeometry();
    update();
}

// Needs no repaint, as the button itself does not paint with the accent; the next popup to open
// receives it.
void CompactDateRangePicker::setAccentColor(QColor accent) {
    m_accent = accent;
}

void CompactDateRangePicker::setFormatLabel(std::function<QString()> formatLabel) {
    m_formatLabel = std::move(formatLabel);
    updateGeometry();
    update();
}

bool CompactDateRangePicker::isPickerOpen() const {
    // The QPointer turns null when the route is destroyed, so a popup removed elsewhere also
    // counts as closed.
    return m_route && m_route->isOpen();
}

void CompactDateRangePicker::togglePicker() {
    if (isPickerOpen())
        closePicker();
    else
        openPicker();
}

void CompactDateRangePicker::openPicker() {
    auto* host = OverlayHost::of(this);
    // Callable directly as well as through togglePicker(), so it guards against a second popup
    // itself.
    if (!host || isPickerOpen())
        return;
    const QRect button = rectIn(host);
    m_popup = new DateRangePopup(m_startDate, m_endDate, m_accent);
    connect(m_popup, &DateRangePopup::doneClicked, this, &CompactDateRangePicker::confirm);
    m_route = host->showPopup(m_popup, button.topLeft() + QPoint(0, button.height() + popupGap));
}

void CompactDateRangePicker::closePicker() {
    if (auto* route = m_route.get()) {
        // Forgotten before close(), so a nested call during closing does not close the route
        // twice.
        m_route = nullptr;
        route->close();
    }
}

void CompactDateRangePicker::confirm() {
    // Copied before closing, because the popup may not outlive its route.
    const DateRangeSelection picked = m_popup->selection();
    closePicker();
    // Last, since the host may rebuild or drop this control when it takes the range.
    if (picked.hasRange())
        emit changed(picked.selectedStartDate(), picked.selectedEndDate());
}

QString CompactDateRangePicker::label() const {
    // Calling an empty std::function would throw, so the label is empty until one is set.
    return m_formatLabel ? m_formatLabel() : QString();
}

void CompactDateRangePicker::paintContent(QPainter& painter, const QRect& area) {
    // QRect::center() rounds down: at height 40 it gives 19, and 19 - 9 + 1 = 11 leaves 11 pixels
    // both above and below the icon.
    const QRect icon(area.left(), area.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    ChooserIcons::paintCalendar(painter, icon, QColor::fromRgba(Theme::palette().onSurfaceVariant));
    const QRect text = area.adjusted(iconSize + Style::gap, 0, 0, 0);
    painter.setFont(Theme::font(fontSize, QFont::Medium));
    painter.setPen(QColor::fromRgba(Theme::palette().onSurface));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(label(), Qt::ElideRight, text.width()));
}

int CompactDateRangePicker::contentWidthHint() const {
    // Must use the same font and spacing as paintContent(), or the label would be cut short at its
    // preferred size.
    return iconSize + Style::gap +
           QFontMetrics(Theme::font(fontSize, QFont::Medium)).horizontalAdvance(label());
}
