#pragma once

#include <app/ui/style/type_scale.h>

#include <app/event_editor/date_range_selection.h>
#include <app/ui/popup_card.h>

#include <QColor>
#include <functional>

class DateRangeGrid;
class QLabel;
class QPushButton;

// The popup of the date range picker: prompt, month page, quick ranges and "Done". It
// edits its own working copy of the range and takes no keyboard focus.
class DateRangePopup : public PopupCard {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 280;
        static constexpr int padding = 12;
        static constexpr int spacing = 6;
        static constexpr int promptFontSize = TypeScale::small;
        static constexpr int quickHeight = 30;
        static constexpr int doneHeight = 38;
        static constexpr int buttonFontSize = TypeScale::label;
    };

    DateRangePopup(QDate startDate, QDate endDate, QColor accent, QWidget* parent = nullptr);

    const DateRangeSelection& selection() const { return m_selection; }

signals:
    void doneClicked();

private:
    QPushButton* quickButton(const QString& label, std::function<void()> action);
    QPushButton* buildDoneButton(QColor accent);
    // Redraws the prompt and the month page after the working copy changed.
    void selectionChanged();

    DateRangeSelection m_selection;
    QLabel* m_prompt;
    DateRangeGrid* m_grid;
    QPushButton* m_done;
};
