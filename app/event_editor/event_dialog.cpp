/*
 * Edits one event, new or existing, from fields held in members. A chooser stores its new value,
 * calls refresh() to push all state into the widgets, then onFieldChanged(), which writes an
 * existing event at once; a new one waits for an explicit save. saveEvent() validates, takes a
 * snapshot through buildRecord() and lets one write run at a time, parking later changes in
 * m_pendingSave for writeUpdates(). Writes may outlast the dialog, so code after a co_await checks
 * its guards before it touches members.
 */
#include "event_dialog.h"

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/compact_date_range_picker.h>
#include <app/event_editor/event_dialog_parts.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/editor_footer.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/color_mapper.h>
#include <app/utils/date_format.h>
#include <app/utils/editor_color.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

// No event means a new one. The emoji and colour initialisers read the member m_event, since the
// parameter has been moved from, so m_event must be declared ahead of them.
DesktopEventDialog::DesktopEventDialog(StoreScope& stores, QDate startDate, QDate endDate,
                                       std::optional<EventModel> event, QWidget* parent)
    : EditorFrame(parent)
    , m_stores(stores)
    , m_event(std::move(event))
    , m_selectedStartDate(startDate)
    , m_selectedEndDate(endDate)
    , m_selectedEmoji(m_event ? m_event->emoji : defaultEmoji)
    , m_selectedColor(m_event ? m_event->categoryColor : ColorMapper::offeredColors().first()) {
    // A new event has no calendar yet; setDefaultCalendar() picks one later.
    if (m_event)
        m_selectedCalendarId = m_event->calendarId;
    setObjectName(QStringLiteral("DesktopEventDialog"));
    setAccessibleName(m_event ? QStringLiteral("Edit event") : QStringLiteral("New event"));
    // A click on the card never takes the keyboard focus from the title field.
    setFocusPolicy(Qt::NoFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Style::padding, 16, Style::padding, Style::padding);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(14);
    column->addWidget(buildTitleRow());
    column->addSpacing(16);
    column->addWidget(buildDateRangeButton());
    column->addSpacing(10);
    column->addWidget(buildChooserRow());
    column->addSpacing(20);
    column->addWidget(buildFooter());

    m_savedTimer = new QTimer(this);
    m_savedTimer->setObjectName(QStringLiteral("savedTimer"));
    // Single shot, and start() on a running timer begins again, so a second save within the
    // interval prolongs the "saved" state instead of cutting it short.
    m_savedTimer->setSingleShot(true);
    m_savedTimer->setInterval(savedMs);
    connect(m_savedTimer, &QTimer::timeout, this, [this] {
        if (isOpen())
            setShowSaved(false);
    });
    connect(&m_stores.calendars(), &CalendarsProvider::changed, this,
            &DesktopEventDialog::refreshCalendars);
    // "Tomorrow" becomes "Today" at midnight.
    connect(&Clock::instance(), &Clock::dayChanged, this, &DesktopEventDialog::refresh);
    bindKeys();
    // Both calls write to widgets made by the build functions above, so they cannot move ahead of
    // them.
    refreshCalendars();
    refresh();
    orderTabStops({m_titleRow->tile(), m_title, m_dateRange, m_calendarButton, m_colorButton,
                   m_create, m_delete, m_close});
    focusAfterFirstFrame(m_title);
}

QWidget* DesktopEventDialog::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_daysUntil = new DialogChip(header);
    m_daysUntil->setObjectName(QStringLiteral("daysUntil"));
    m_duration = new DialogChip(header);
    m_duration->setObjectName(QStringLiteral("duration"));
    m_duration->setColors(QColor::fromRgba(Theme::palette().onSurfaceVariant),
                          QColor::fromRgba(Theme::palette().surfaceContainerHigh));
    m_close = new DialogCloseButton(header);
    m_close->setObjectName(QStringLiteral("close"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { closeDialog(); });
    row->addWidget(m_daysUntil, 0, Qt::AlignVCenter);
    row->addWidget(m_duration, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

// The row owns the text field, and m_title is only a shortcut to it. Anything that touches m_title
// has to come after this.
QWidget* DesktopEventDialog::buildTitleRow() {
    m_titleRow = new EmojiNameRow(Style::emoji(), 2, QStringLiteral("Please enter a title"),
                                  &m_stores.settings(), this);
    m_titleRow->errorLabel()->setObjectName(QStringLiteral("titleError"));
    m_titleRow->emojiPopup()->setObjectName(QStringLiteral("emoji"));
    connect(m_titleRow, &EmojiNameRow::emojiPicked, this, [this](const QString& emoji) {
        m_selectedEmoji = emoji;
        refresh();
        onFieldChanged();
    });

    m_title = m_titleRow->field();
    showStored(m_titleRow, m_event ? m_event->title : QString(), EventModel::maxTitleLength);
    m_title->setObjectName(QStringLiteral("eventTitle"));
    m_title->setPlaceholderText(QStringLiteral("Event title..."));
    m_title->setAccessibleName(QStringLiteral("Event title"));
    m_title->setFrame(false);
    m_title->setFont(Theme::font(Style::titleFontSize, QFont::Medium));
    m_title->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:focus { border: none;"
                                          " background: transparent; padding: 0; }"));
    m_title->setMinimumHeight(Style::emoji().size);
    // textEdited fires for typing but not for setText(), so only the user's own edits clear the
    // error.
    connect(m_title, &QLineEdit::textEdited, this, [this] { setShowTitleError(false); });
    // The field's own submit action (keys the dialog does not bind, such as keypad Enter).
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        onFieldChanged();
        saveEvent(true);
    });
    return m_titleRow;
}

CompactDateRangePicker* DesktopEventDialog::buildDateRangeButton() {
    m_dateRange = new CompactDateRangePicker(this);
    m_dateRange->setObjectName(QStringLiteral("dateRange"));
    // The label is computed from the members whenever the picker asks for it. After a date change,
    // a repaint is enough to show the new text.
    m_dateRange->setFormatLabel(
        [this] { return formatDateRange(m_selectedStartDate, m_selectedEndDate); });
    connect(m_dateRange, &CompactDateRangePicker::changed, this, [this](QDate start, QDate end) {
        // Both dates are stored before refresh() and onFieldChanged(), since those read the
        // members, not the arguments.
        m_selectedStartDate = start;
        m_selectedEndDate = end;
        refresh();
        onFieldChanged();
    });
    return m_dateRange;
}

QWidget* DesktopEventDialog::buildChooserRow() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_calendarButton = new CalendarButton(box);
    m_calendarButton->setObjectName(QStringLiteral("calendar"));
    connect(m_calendarButton, &CalendarButton::changed, this, [this](const QString& id) {
        m_selectedCalendarId = id;
        refresh();
        onFieldChanged();
    });
    m_colorButton = new ColorButton(box);
    m_colorButton->setObjectName(QStringLiteral("color"));
    m_colorButton->setColors(ColorMapper::offeredColors());
    connect(m_colorButton, &ColorButton::changed, this, [this](const QString& color) {
        m_selectedColor = color;
        refresh();
        onFieldChanged();
    });
    row->addWidget(m_calendarButton, 1);
    row->addWidget(m_colorButton, 0, Qt::AlignRight);
    return box;
}

// Builds one of two footers: "Create" for a new event, or "Delete" with a save status for an
// existing one. The pointers of the other footer stay null, and refresh() tests for that.
EditorFooter* DesktopEventDialog::buildFooter() {
    auto* footer = new EditorFooter(this);
    if (isNew()) {
        footer->addStretch();
        m_create = footer->addButton(QStringLiteral("Create"));
        m_create->setObjectName(QStringLiteral("create"));
        // The lambda swallows the bool that clicked() carries; connected directly, it would arrive
        // as closeAfter.
        connect(m_create, &QPushButton::clicked, this, [this] { saveEvent(); });
        return footer;
    }
    m_delete = footer->addButton(QStringLiteral("Delete"), Style::footerFontSize, Qt::AlignVCenter);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setStyleSheet(
        EditorFooter::plainLinkStyle(Theme::palette().textMuted, Theme::palette().danger));
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteEvent(); });
    m_status = new SaveStatus(footer);
    m_status->setObjectName(QStringLiteral("saveStatus"));
    footer->addStretch();
    footer->addWidget(m_status, Qt::AlignVCenter);
    return footer;
}

void DesktopEventDialog::bindKeys() {
    for (QKeyCombination keys :
         {QKeyCombination(Qt::Key_Return), Qt::CTRL | Qt::Key_Return, Qt::META | Qt::Key_Return})
        bindKey(keys, [this] { saveEvent(true); });
    // A new event has nothing to delete, so it passes an empty function.
    bindCloseAndDeleteKeys(isNew() ? std::function<void()>() : [this] { deleteEvent(); });
}

// Prefers the first selected calendar that still exists, and otherwise takes the first calendar.
// With calendars A, B, C and selected ids X, C, B the choice is C: X is unknown, and the order of
// the selected ids decides.
void DesktopEventDialog::setDefaultCalendar() {
    const QList<CalendarModel>& calendars = m_stores.calendars().calendars();
    if (calendars.isEmpty() || !isOpen())
        return;
    const auto exists = [&calendars](const QString& id) {
        return std::any_of(calendars.begin(), calendars.end(),
                           [&id](const CalendarModel& calendar) { return calendar.id == id; });
    };
    QString choice = calendars.first().id;
    for (const QString& id : m_stores.events().selectedCalendarIds()) {
        if (exists(id)) {
            choice = id;
            break;
        }
    }
    m_selectedCalendarId = choice;
    refresh();
}

// An existing event with a blank title is skipped here. Going on to saveEvent() would show the
// title error and pull the focus away while the user is only changing a date or colour.
void DesktopEventDialog::onFieldChanged() {
    if (!isNew() && !m_title->text().trimmed().isEmpty())
        saveEvent();
}

// Runs straight through to its first real wait, so the checks and the snapshot happen within the
// caller's call. Callers drop the returned task, and the coroutine carries on without it.
QCoro::Task<> DesktopEventDialog::saveEvent(bool closeAfter) {
    // A new event is written once: a second request while it is written is dropped.
    if (m_isSaving && isNew())
        co_return;
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        setShowTitleError(true);
        m_title->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    setShowTitleError(false);
    const std::optional<AuthUser> user = m_stores.auth().user();
    if (!user) {
        showErrorSnackBar(this, QStringLiteral("Please sign in to create events"));
        co_return;
    }
    // Covers a new event for which no calendar was chosen, for example because the list was still
    // empty when the default was due.
    std::optional<QString> calendarId = m_selectedCalendarId;
    const QList<CalendarModel>& calendars = m_stores.calendars().calendars();
    if (!calendarId && !calendars.isEmpty())
        calendarId = calendars.first().id;
    if (!calendarId) {
        showErrorSnackBar(this, QStringLiteral("Please create a calendar first"));
        co_return;
    }

    // A snapshot: edits made while the write runs do not alter it, they produce a record of their
    // own.
    const EventModel record = buildRecord(user->uid, title, *calendarId);
    // Only an existing event gets this far during a save. The slot holds one record, so the newest
    // wins: with A being written, requests for B and then C lead to writes of A and C. Comparing
    // with the last request, not with the running one, lets a change from B back to A through.
    if (m_isSaving) {
        // A request that changes nothing is dropped, as before. A change is written when the
        // running save ends, even if the dialog is gone by then.
        if (record == m_lastRequested)
            co_return;
        *m_pendingSave = record;
        m_lastRequested = record;
        m_closeAfterSave = m_closeAfterSave || closeAfter;
        co_return;
    }
    m_lastRequested = record;
    setSaving(true);
    // The dialog can be destroyed during a wait. In the conditions below `self` must come first,
    // because isOpen() and the members are off limits once it is null.
    QPointer self(this);
    QPointer<EventsProvider> events(&m_stores.events());
    auto write = failureOf([&]() -> QCoro::Task<> {
        if (isNew()) {
            auto create = events->createEvent(record);
            co_await create;
            // The new event must be visible, also when the dialog was closed meanwhile.
            if (events)
                events->ensureCalendarSelected(record.calendarId);
            // Passes the start date on as the dialog's result. It is reached only when the write
            // did not throw, so a failed create leaves the dialog open.
            if (self && isOpen())
                closeDialog(m_selectedStartDate);
        } else {
            // The arguments are taken by value, so the update does not depend on the dialog's
            // members after this call.
            auto update = writeUpdates(events, m_event->id, record, m_pendingSave);
            co_await update;
            // closeAfter belongs to the request that started this save; m_closeAfterSave collects
            // the wish from changes that joined while it ran.
            if (self && isOpen() && (closeAfter || m_closeAfterSave)) {
                closeDialog();
            } else if (self && isOpen()) {
                // Not visible yet: refresh() ranks Saving above Saved, so the status changes when
                // setSaving(false) runs at the end.
                setShowSaved(true);
                m_savedTimer->start();
            }
        }
    });
    const Failure failure = co_await write;
    if (!self)
        co_return;
    // Reset after a failure too, or a later autosave would close the dialog on the strength of an
    // old request.
    m_closeAfterSave = false;
    if (!isOpen())
        co_return;
    if (failure.error)
        showFailure(QStringLiteral("Error saving event: "), failure);
    setSaving(false);
}

// Writes the record, then whatever was parked meanwhile, until the slot is empty. Waiting for each
// update before sending the next keeps an older version from landing on top of a newer one.
QCoro::Task<> DesktopEventDialog::writeUpdates(QPointer<EventsProvider> events, QString id,
                                               EventModel record, PendingSave pending) {
    // Owns what it needs: the dialog may close, and go, while a write runs.
    for (;;) {
        auto update = events->updateEvent(id, record);
        co_await update;
        if (!events || !pending->has_value())
            co_return;
        // Takes the record and empties the slot in one step, before the next write starts. A
        // change made during that write then finds a free slot and gets its own turn.
        record = std::exchange(*pending, std::nullopt).value();
    }
}

// Supplies the delete step to confirmDelete(), which receives the texts along with it. The step's
// result is a second function that puts the deleted data back.
QCoro::Task<> DesktopEventDialog::deleteEvent() {
    // isNew() is tested first because m_event may be dereferenced only for an existing event.
    if (isNew() || m_event->id.isEmpty())
        co_return;
    // A coroutine lambda reads its captures from the closure object, so `remove` is a named local:
    // this frame keeps it alive until `flow` has finished.
    auto remove = [this]() -> QCoro::Task<Undo> {
        QPointer<EventsProvider> events(&m_stores.events());
        auto removal = events->deleteEvent(m_event->id);
        const WriteBatch restore = co_await removal;
        // Captures the store guard and the restore data by value and not `this`, so undo still
        // works after the dialog has gone.
        co_return [events, restore]() -> QCoro::Task<> {
            if (!events)
                co_return;
            auto put = events->restoreDeleted(restore);
            co_await put;
        };
    };
    auto flow =
        confirmDelete({QStringLiteral("Delete Event"), QStringLiteral("Are you sure?"),
                       QStringLiteral("Error deleting event: "), QStringLiteral("Event deleted")},
                      remove);
    co_await flow;
}

// Stops only the timer; a write in progress is left to finish.
void DesktopEventDialog::onClosed() {
    m_savedTimer->stop();
}

EventModel DesktopEventDialog::buildRecord(const QString& userId, const QString& title,
                                           const QString& calendarId) const {
    // An existing event keeps its sharing fields and to-dos; `updatedAt` is left out so
    // that the stored one stays.
    EventModel record = m_event.value_or(EventModel());
    record.updatedAt.reset();
    record.userId = userId;
    record.title = title;
    record.calendarId = calendarId;
    record.emoji = m_selectedEmoji;
    record.categoryColor = m_selectedColor;
    record.dateStart = DateProps::fromDateTime(m_selectedStartDate);
    record.dateEnd = DateProps::fromDateTime(m_selectedEndDate);
    return record;
}

// Pushes the whole state into the widgets, whichever field changed, so handlers need not know what
// depends on what. The accent, for instance, colours the day chip, the date picker and the
// "Create" button.
void DesktopEventDialog::refresh() {
    const QColor accent = QColor::fromRgba(EditorColor::parse(m_selectedColor));
    m_daysUntil->setText(daysUntilText(m_selectedStartDate, m_selectedEndDate));
    // A copy, because the chip needs the opaque accent for its text and a translucent one behind
    // it.
    QColor tint = accent;
    tint.setAlphaF(float(Style::chipOpacity));
    m_daysUntil->setColors(accent, tint);
    m_duration->setText(durationText(m_selectedStartDate, m_selectedEndDate));
    m_titleRow->setEmoji(m_selectedEmoji);

    QPalette titlePalette = m_title->palette();
    // With an empty field the placeholder itself takes on the error colour.
    titlePalette.setColor(QPalette::PlaceholderText,
                          QColor::fromRgba(m_showTitleError ? Theme::palette().dangerSoft
                                                            : Theme::palette().textDisabled));
    titlePalette.setColor(QPalette::Text, QColor::fromRgba(Theme::palette().onSurface));
    m_title->setPalette(titlePalette);
    m_titleRow->setErrorShown(m_showTitleError);

    m_dateRange->setRange(m_selectedStartDate, m_selectedEndDate);
    m_dateRange->setAccentColor(accent);
    m_dateRange->update();
    m_calendarButton->setSelectedCalendarId(m_selectedCalendarId);
    m_colorButton->setSelectedColor(m_selectedColor);
    if (m_create)
        m_create->setStyleSheet(EditorFooter::filledStyle(accent));
    if (m_status)
        m_status->setState(m_isSaving    ? SaveStatus::State::Saving
                           : m_showSaved ? SaveStatus::State::Saved
                                         : SaveStatus::State::Idle);
}

// Replaces only the list on offer and leaves m_selectedCalendarId as it is.
void DesktopEventDialog::refreshCalendars() {
    m_calendarButton->setCalendars(m_stores.calendars().calendars());
}

// Runs on every keystroke in the title; the early return spares the restyling and resizing when
// nothing changes.
void DesktopEventDialog::setShowTitleError(bool show) {
    if (m_showTitleError == show)
        return;
    m_showTitleError = show;
    refresh();
    // The card grows and shrinks with the error line.
    layout()->activate();
    // Needs the layout activated first, so that the size it adopts already accounts for the error
    // line.
    adjustSize();
}

void DesktopEventDialog::setSaving(bool saving) {
    m_isSaving = saving;
    refresh();
}

void DesktopEventDialog::setShowSaved(bool show) {
    m_showSaved = show;
    refresh();
}

void DesktopEventDialog::onFirstFrame() {
    // The calendar store may have filled in by now; an existing event keeps its own.
    if (isNew())
        setDefaultCalendar();
}
