#pragma once

#include <app/event_editor/color_button.h>
#include <app/models/event_model.h>
#include <app/ui/editor_frame.h>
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
class EditorFooter;
class EmojiPickerPopup;
class EventsProvider;
class QLineEdit;
class QPushButton;
class QTimer;
class SaveStatus;
class StoreScope;

// The single editor of events, shown as a modal card over the window. A new event is
// written once, on "Create" or Enter. An existing event has no save button: every change
// of emoji, colour, calendar or dates is saved at once, and the footer reports "Saving..."
// and then "Saved". Typing in the title alone saves nothing.
class DesktopEventDialog : public EditorFrame {
    Q_OBJECT
public:
    // Typing and pasting stop here; a longer title stored earlier is kept whole.
    struct Style : EditorFrame::Style {
        static constexpr int titleFontSize = 18;
        static constexpr int footerFontSize = 13;
        static constexpr qreal chipOpacity = 0.12;
        static EmojiTile::Look emoji() {
            return {52, 32, 14, Theme::palette().surfaceContainerLow};
        }
    };
    static constexpr int savedMs = 1500;
    static inline const QString defaultEmoji = QStringLiteral("📅");

    // `startDate` and `endDate` are the first and last local day; `event` is the event
    // being edited, none for a new one.
    DesktopEventDialog(StoreScope& stores, QDate startDate, QDate endDate,
                       std::optional<EventModel> event, QWidget* parent = nullptr);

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

protected:
    void onFirstFrame() override;
    void onClosed() override;

private:
    QWidget* buildHeader();
    QWidget* buildTitleRow();
    CompactDateRangePicker* buildDateRangeButton();
    QWidget* buildChooserRow();
    EditorFooter* buildFooter();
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
