#pragma once

#include <app/models/calendar_model.h>
#include <app/ui/editor_frame.h>
#include <app/ui/emoji/emoji_name_row.h>
#include <app/ui/style/theme.h>

#include <QStringList>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

class BusySpinner;
class CalendarColorChoice;
class EditorFooter;
class IconButton;
class QLabel;
class QLineEdit;
class QPushButton;
class StoreScope;

// Creates a calendar, or edits or deletes one: its name, emoji and colour. Nothing is
// written until the main button (or Ctrl+Enter) confirms. Deleting asks first and takes
// the calendar's events with it. Shown as a modal card; a create closes it with the new
// calendar's id as result.
class DesktopCalendarDialog : public EditorFrame {
    Q_OBJECT
public:
    // Typing and pasting stop here; a longer name stored earlier is kept whole.
    static constexpr int maxNameLength = 100;
    struct Style : EditorFrame::Style {
        static constexpr int titleSize = 18;
        static constexpr int nameSize = 15;
        static constexpr int labelSize = 13;
        static EmojiTile::Look emoji() { return {48, 24, 12, Theme::palette().fieldBackground}; }
    };
    static inline const QString defaultEmoji = QStringLiteral("📅");

    // `calendar` is the calendar being edited; none for a new one.
    DesktopCalendarDialog(StoreScope& stores, std::optional<CalendarModel> calendar,
                          QWidget* parent = nullptr);
    ~DesktopCalendarDialog() override;

    // Shows the dialog modally in the overlay layer of `context`'s window (a click outside
    // closes it) and completes with its result: the new id after a create, else nothing.
    static QCoro::Task<QVariant> open(QWidget* context, StoreScope& stores,
                                      std::optional<CalendarModel> calendar);

    // Validates, then creates or updates; a save asked for while one runs is dropped.
    QCoro::Task<> saveCalendar();
    // Asks, then deletes the edited calendar with its events.
    QCoro::Task<> deleteCalendar();
    bool isEditing() const { return m_calendar.has_value(); }
    bool isSaving() const { return m_isSaving; }
    bool showNameError() const { return m_showNameError; }
    QString selectedEmoji() const { return m_selectedEmoji; }
    QString selectedColor() const { return m_selectedColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNameRow();
    QWidget* buildColorSection();
    EditorFooter* buildFooter();
    void bindKeys();

    // Shows the current state in every part.
    void refresh();
    void setShowNameError(bool show);
    void setSaving(bool saving);
    CalendarModel buildRecord(const QString& ownerId, const QString& name) const;

    StoreScope& m_stores;
    const std::optional<CalendarModel> m_calendar;

    QString m_selectedEmoji;
    QString m_selectedColor;
    bool m_isSaving = false;
    bool m_showNameError = false;

    QLabel* m_title = nullptr;
    IconButton* m_close = nullptr;
    EmojiNameRow* m_nameRow = nullptr;
    QLineEdit* m_name = nullptr;
    CalendarColorChoice* m_colors = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_main = nullptr;
    BusySpinner* m_spinner = nullptr;
};
