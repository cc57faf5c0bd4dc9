#pragma once

#include <app/ui/style/type_scale.h>

#include <app/event_editor/chooser_button.h>

#include <QColor>
#include <QDate>
#include <QPointer>
#include <functional>

class DateRangePopup;
class OverlayRoute;

// The date range control of the event editor: a button showing the range's label that
// opens a month popup under itself. Two clicks or a quick range pick a new range in the
// popup; only "Done" reports it. Any other way of closing the popup discards the pick.
class CompactDateRangePicker : public ChooserButton {
    Q_OBJECT
public:
    static constexpr int popupGap = 4;
    static constexpr int iconSize = 18;
    static constexpr int fontSize = TypeScale::body;

    explicit CompactDateRangePicker(QWidget* parent = nullptr);
    ~CompactDateRangePicker() override;

    // The host's current range, first and last day inclusive.
    void setRange(QDate startDate, QDate endDate);
    QDate startDate() const { return m_startDate; }
    QDate endDate() const { return m_endDate; }
    // Paints the picked days and the "Done" button.
    void setAccentColor(QColor accent);
    // Gives the button's label; asked on every repaint.
    void setFormatLabel(std::function<QString()> formatLabel);

    void togglePicker();
    // Shows the popup under the button with a fresh working copy of the range.
    void openPicker();
    // Removes the popup, if any, reporting nothing.
    void closePicker();
    bool isPickerOpen() const;

signals:
    // A range confirmed with "Done".
    void changed(QDate startDate, QDate endDate);

protected:
    void paintContent(QPainter& painter, const QRect& area) override;
    int contentWidthHint() const override;

private:
    QString label() const;
    void confirm();

    QDate m_startDate;
    QDate m_endDate;
    QColor m_accent;
    std::function<QString()> m_formatLabel;
    QPointer<OverlayRoute> m_route;
    QPointer<DateRangePopup> m_popup;
};
