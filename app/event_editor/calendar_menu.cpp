/*
 * Paints a list of calendars in one widget and reports the row picked by mouse or keyboard.
 * Pointer and arrow keys move the same m_hovered row through setHovered, so the arrows continue
 * from where the pointer was. rowRect and rowAt are inverse views of one layout and must stay in
 * step with sizeHint. The menu never closes itself: it emits chosen or dismissed and leaves the
 * rest to its owner.
 */
#include "calendar_menu.h"

#include <app/ui/chooser_icons.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/painted_items_accessible.h>
#include <app/ui/style/theme.h>
#include <app/utils/text_elision.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

CalendarMenu::CalendarMenu(QList<CalendarModel> calendars,
                           std::optional<QString> selectedCalendarId, int anchorWidth,
                           QWidget* parent)
    : PopupCard(parent)
    , m_calendars(std::move(calendars))
    , m_selectedCalendarId(std::move(selectedCalendarId)) {
    // Measured from the member, since the parameter has been moved from. The fixed parts add up to
    // 88, so a widest name of 100 gives 188; an anchor of 220 raises that to 220. The maximum of
    // 280 also caps a wider anchor.
    const QFontMetrics names(Theme::font(Style::nameFontSize));
    int widest = 0;
    for (const CalendarModel& calendar : m_calendars)
        widest = qMax(widest, names.horizontalAdvance(calendar.name));
    const int natural = 2 * Style::horizontalPadding + Style::emojiWidth + Style::gap + widest +
                        Style::gap + Style::checkSize;
    m_width = qBound(Style::minWidth, qMax(natural, anchorWidth), Style::maxWidth);
    // Without tracking, Qt sends moves only while a button is held, and rows would not light up
    // under a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    resize(CalendarMenu::sizeHint()); // not virtual: a subclass is not built yet
}

bool CalendarMenu::isChecked(int row) const {
    return row >= 0 && row < m_calendars.size() && m_selectedCalendarId &&
           m_calendars[row].id == *m_selectedCalendarId;
}

// A row out of range, noRow included, gives an empty rect, which setHovered relies on.
QRect CalendarMenu::rowRect(int row) const {
    if (row < 0 || row >= m_calendars.size())
        return {};
    return {0, Style::verticalPadding + row * Style::rowHeight, m_width, Style::rowHeight};
}

// The top padding is ruled out before dividing, because integer division rounds towards zero and
// would turn y 0 into row 0. With three rows, y 80 gives 74 / 36 = 2, while y 115 in the bottom
// padding gives 3, which is past the end and so noRow.
int CalendarMenu::rowAt(QPoint point) const {
    if (point.x() < 0 || point.x() >= m_width || point.y() < Style::verticalPadding)
        return noRow;
    const int row = (point.y() - Style::verticalPadding) / Style::rowHeight;
    return row < m_calendars.size() ? row : noRow;
}

QSize CalendarMenu::sizeHint() const {
    return {m_width, 2 * Style::verticalPadding + int(m_calendars.size()) * Style::rowHeight};
}

void CalendarMenu::paintEvent(QPaintEvent* event) {
    PopupCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < m_calendars.size(); ++row)
        if (event->rect().intersects(rowRect(row)))
            paintRow(painter, row);
}

void CalendarMenu::paintRow(QPainter& painter, int row) {
    const QRect area = rowRect(row);
    if (row == m_hovered)
        painter.fillRect(area, Theme::withOpacity(Theme::palette().onSurface, 0.08));
    const CalendarModel& calendar = m_calendars[row];
    QRect content = area.adjusted(Style::horizontalPadding, 0, -Style::horizontalPadding, 0);
    painter.setFont(EmojiGlyphCache::font(Style::emojiFontSize));
    painter.setPen(QColor::fromRgba(Theme::palette().onSurface));
    painter.drawText(QRect(content.left(), content.top(), Style::emojiWidth, content.height()),
                     Qt::AlignCenter, calendar.emoji);
    content.setLeft(content.left() + Style::emojiWidth + Style::gap);
    if (isChecked(row)) {
        // QRect's right and centre fall on whole pixels inside the area, hence the + 1 on each
        // axis. In a menu 188 wide the mark covers x 156 to 173, and in the first row y 15 to 32,
        // with 9 pixels free above and below.
        const QRect check(content.right() - Style::checkSize + 1,
                          content.center().y() - Style::checkSize / 2 + 1, Style::checkSize,
                          Style::checkSize);
        ChooserIcons::paintCheck(painter, check, QColor::fromRgba(Theme::palette().accent), 2.0);
    }
    // The mark's space is kept free on unchecked rows too, so names are cut at the same place in
    // each row. At width 188 the name runs from 46 to 145, the 100 pixels measured in the
    // constructor.
    content.setRight(content.right() - Style::checkSize - Style::gap);
    painter.setFont(
        Theme::font(Style::nameFontSize, isChecked(row) ? QFont::Medium : QFont::Normal));
    painter.drawText(
        content, Qt::AlignVCenter | Qt::AlignLeft,
        TextElision::elideRight(painter.fontMetrics(), calendar.name, content.width()));
}

void CalendarMenu::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position().toPoint()));
}

void CalendarMenu::leaveEvent(QEvent*) {
    setHovered(noRow);
}

void CalendarMenu::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row != noRow)
        emit chosen(m_calendars[row].id);
}

void CalendarMenu::keyPressEvent(QKeyEvent* event) {
    const int count = int(m_calendars.size());
    switch (event->key()) {
    case Qt::Key_Escape:
        emit dismissed();
        break;
    case Qt::Key_Down:
        // From noRow, -1 + 1 selects the first row, and the last row wraps to 0. The count check
        // avoids a modulo by zero.
        if (count > 0)
            setHovered((m_hovered + 1) % count);
        break;
    case Qt::Key_Up:
        // Both noRow and the first row go to the last one: with three rows, Up from 0 gives 2.
        if (count > 0)
            setHovered(m_hovered <= 0 ? count - 1 : m_hovered - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nothing is highlighted when the menu opens, not even the checked row, so Enter does
        // nothing until a row is hovered.
        if (m_hovered != noRow)
            emit chosen(m_calendars[m_hovered].id);
        break;
    default:
        // Keys the menu does not use stop here, so they do not act on the dialog below.
        break;
    }
    event->accept();
}

void CalendarMenu::setHovered(int row) {
    if (m_hovered == row)
        return;
    // The old row's area must be requested before m_hovered changes. Only these two rows are
    // invalidated, and paintEvent skips rows outside the area being redrawn.
    update(rowRect(m_hovered));
    update(rowRect(row));
    m_hovered = row;
    PaintedItemsAccessible::announceFocus(this, row);
}
