#pragma once

#include <QDate>
#include <QSet>
#include <optional>

// The range selection of the year view. Idle, or anchored on the first clicked day: the
// pointer then previews the range up to the day under it, and a second click ends it.
class DaySelection {
public:
    struct Range {
        QDate first;
        QDate last;
    };

    bool isSelecting() const { return m_isSelecting; }
    std::optional<QDate> selectionStart() const { return m_selectionStart; }
    const QSet<QDate>& selectedDates() const { return m_selectedDates; }
    const QSet<QDate>& previewDates() const { return m_previewDates; }
    // The days drawn as selected: the preview while there is one, else the selected days.
    const QSet<QDate>& shownDates() const;

    // A click on `day`: anchors a new selection, or ends the one in progress and gives its
    // range, earlier day first.
    std::optional<Range> tap(const QDate& day);
    // The pointer entered or left a day; true when the preview changed.
    bool hover(const QDate& day);
    bool hoverExit();
    // Back to idle; true when anything changed.
    bool cancel();

    // Every day from the earlier of the two days to the later, both included.
    static QSet<QDate> dateRange(const QDate& one, const QDate& other);

private:
    std::optional<QDate> m_selectionStart;
    QSet<QDate> m_selectedDates;
    QSet<QDate> m_previewDates;
    bool m_isSelecting = false;
};
