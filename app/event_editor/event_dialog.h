#pragma once

#include <app/event_editor/color_button.h>
#include <app/models/event_model.h>
#include <app/ui/editor_card.h>
#include <app/ui/emoji/emoji_name_row.h>
#include <app/ui/style/theme.h>
#include <app/utils/editor_color.h>

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CalendarButton;
class CompactDateRangePicker;
class DialogChip;
class DialogCloseButton;
class EmojiPickerPopup;
class EventsProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SaveStatus;
class StoreScope;

// The single editor of events, shown as a modal card over the window. A new event is
// written once, on "Create" or Enter. An existing event has no save button: every change
// of emoji, colour, calendar or dates is saved at once, and the footer reports "Saving..."
// and then "Saved". Typing in the title alone saves nothing.
class DesktopEventDialog : public EditorCard {
    Q_OBJECT
public:
    // Typing and pasting stop here; a longer title stored earlier is kept whole.
    static constexpr int maxTitleLength = 200;
    struct Style {
        static constexpr int width = 340;
        static constexpr int padding = 20;
        static constexpr int radius = 20;
        static constexpr int titleFontSize = 18;
        static constexpr int errorFontSize = 12;
        static constexpr int footerFontSize = 13;
        static constexpr int buttonFontSize = 14;
        static constexpr int buttonHeight = 36;
        static constexpr QRgb hintColor = 0xFFBDBDBD;
        static constexpr QRgb hintErrorColor = 0xFFE57373;
        static constexpr QRgb errorColor = 0xFFEF5350;
        static constexpr QRgb deleteColor = 0xFF9E9E9E;
        static constexpr QRgb deleteHoverColor = 0xFFE53935;
        static constexpr qreal chipOpacity = 0.12;
        static constexpr EmojiTile::Look emoji = {52, 32, 14, Theme::surfaceContainerLow};
    };
    static constexpr int savedMs = 1500;
    static inline const QString defaultEmoji = QStringLiteral("📅");
    // The colours offered by the colour button; the first is a new event's colour.

    // `startDate` and `endDate` are the first and last local day; `event` is the event
    // being edited, none for a new one.
    DesktopEventDialog(StoreScope& stores, QDate startDate, QDate endDate,
                       std::optional<EventModel> event, QWidget* parent = nullptr);

    // The header's texts for a range of local days: its length, and how far it is from
    // today ("In 2 weeks", "Ongoing", "3 days ago").
    static QString durationText(QDate start, QDate end);
    static QString daysUntilText(QDate start, QDate end);
    // The date range button's label: "Mar 5, 2025", "5 - 12 Mar 2025", "Mar 28 - Apr 3",
    // "Dec 28, 25 - Jan 3, 26".
    static QString formatDateRange(QDate start, QDate end);
    // The editors' colour rule (blue when the text is not a number).
    static QRgb parseColor(const QString& text) { return EditorColor::parse(text); }

    QString durationText() const { return durationText(m_selectedStartDate, m_selectedEndDate); }
    QString daysUntilText() const { return daysUntilText(m_selectedStartDate, m_selectedEndDate); }
    QString formatDateRange() const {
        return formatDateRange(m_selectedStartDate, m_selectedEndDate);
    }

    // Picks a new event's calendar: the first selected calendar that exists, else the
    // first calendar. Runs once after the first frame.
    void setDefaultCalendar();
    // After a change of emoji, colour, calendar or dates: saves an existing event.
    void onFieldChanged();
    // Validates, then creates or updates; at most one runs at a time. A change asked for
    // while an update runs is written when it ends, also when the dialog has closed.
    QCoro::Task<> saveEvent(bool closeAfter = false);
    // Asks, then deletes the existing event.
    QCoro::Task<> deleteEvent();

    bool isNew() const { return !m_event.has_value(); }
    bool isSaving() const { return m_isSaving; }
    bool showTitleError() const { return m_showTitleError; }
    bool showSaved() const { return m_showSaved; }
    QDate selectedStartDate() const { return m_selectedStartDate; }
    QDate selectedEndDate() const { return m_selectedEndDate; }
    QString selectedEmoji() const { return m_selectedEmoji; }
    QString selectedColor() const { return m_selectedColor; }
    std::optional<QString> selectedCalendarId() const { return m_selectedCalendarId; }

    // The parts, for the keyboard and pointer of tests and pictures.
    QLineEdit* titleField() const { return m_title; }
    QLabel* titleErrorLabel() const { return m_titleRow->errorLabel(); }
    EmojiPickerPopup* emojiPopup() const { return m_titleRow->emojiPopup(); }
    CompactDateRangePicker* dateRangeButton() const { return m_dateRange; }
    CalendarButton* calendarButton() const { return m_calendarButton; }
    ColorButton* colorButton() const { return m_colorButton; }
    DialogChip* daysUntilChip() const { return m_daysUntil; }
    DialogChip* durationChip() const { return m_duration; }
    DialogCloseButton* closeButton() const { return m_close; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* deleteLink() const { return m_delete; }
    SaveStatus* saveStatus() const { return m_status; }
    QTimer* savedTimer() const { return m_savedTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void onClosed() override;

private:
    QWidget* buildHeader();
    QWidget* buildTitleRow();
    CompactDateRangePicker* buildDateRangeButton();
    QWidget* buildChooserRow();
    QWidget* buildFooter();
    void bindKeys();

    // Shows the current state in every part ("redraw").
    void refresh();
    void refreshCalendars();
    void setShowTitleError(bool show);
    void setSaving(bool saving);
    void setShowSaved(bool show);
    EventModel buildRecord(const QString& userId, const QString& title,
                           const QString& calendarId) const;
    // The newest state asked for while a save ran, shared with that save.
    using PendingSave = std::shared_ptr<std::optional<EventModel>>;
    // Updates the event, then each state that arrived meanwhile, until none is left.
    static QCoro::Task<> writeUpdates(QPointer<EventsProvider> events, QString id,
                                      EventModel record, PendingSave pending);

    StoreScope& m_stores;
    const std::optional<EventModel> m_event;

    QDate m_selectedStartDate;
    QDate m_selectedEndDate;
    QString m_selectedEmoji;
    QString m_selectedColor;
    std::optional<QString> m_selectedCalendarId;
    bool m_isSaving = false;
    PendingSave m_pendingSave = std::make_shared<std::optional<EventModel>>();
    EventModel m_lastRequested; // the state the running save ends with
    bool m_closeAfterSave = false;
    bool m_showTitleError = false;
    bool m_showSaved = false;
    bool m_firstFrameDone = false;

    DialogChip* m_daysUntil = nullptr;
    DialogChip* m_duration = nullptr;
    DialogCloseButton* m_close = nullptr;
    EmojiNameRow* m_titleRow = nullptr;
    QLineEdit* m_title = nullptr;
    CompactDateRangePicker* m_dateRange = nullptr;
    CalendarButton* m_calendarButton = nullptr;
    ColorButton* m_colorButton = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_delete = nullptr;
    SaveStatus* m_status = nullptr;
    QTimer* m_savedTimer = nullptr;
};
