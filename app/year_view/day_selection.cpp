/*
 * Tracks a two-click day range: the first tap stores an anchor, hovering rebuilds the preview from
 * it, and the second tap resets all state and returns the range in date order.
 */
#include "day_selection.h"

const QSet<QDate>& DaySelection::shownDates() const {
    return m_isSelecting && !m_previewDates.isEmpty() ? m_previewDates : m_selectedDates;
}

std::optional<DaySelection::Range> DaySelection::tap(const QDate& day) {
    if (!m_isSelecting || !m_selectionStart) {
        m_selectionStart = day;
        m_selectedDates = {day};
        m_previewDates.clear();
        m_isSelecting = true;
        return std::nullopt;
    }
    // Copied before cancel() clears the anchor. Tapping the 9th and then the 5th gives 5 to 9;
    // tapping one day twice gives that single day.
    const QDate anchor = *m_selectionStart;
    cancel();
    return Range{qMin(anchor, day), qMax(anchor, day)};
}

bool DaySelection::hover(const QDate& day) {
    if (!m_isSelecting || !m_selectionStart)
        return false;
    // Built from the anchor each time, so the preview shrinks as well as grows when the pointer
    // turns back.
    QSet<QDate> preview = dateRange(*m_selectionStart, day);
    if (preview == m_previewDates)
        return false;
    m_previewDates = std::move(preview);
    return true;
}

bool DaySelection::hoverExit() {
    if (!m_isSelecting || m_previewDates.isEmpty())
        return false;
    m_previewDates.clear();
    return true;
}

bool DaySelection::cancel() {
    const bool changed = m_isSelecting || m_selectionStart || !m_selectedDates.isEmpty() ||
                         !m_previewDates.isEmpty();
    m_selectionStart.reset();
    m_selectedDates.clear();
    m_previewDates.clear();
    m_isSelecting = false;
    return changed;
}

QSet<QDate> DaySelection::dateRange(const QDate& one, const QDate& other) {
    QSet<QDate> days;
    const QDate last = qMax(one, other);
    for (QDate day = qMin(one, other); day <= last; day = day.addDays(1))
        days.insert(day);
    return days;
}
