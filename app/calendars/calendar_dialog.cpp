/*
 * Builds the calendar card and carries its input to the stores. The constructor fixes the mode,
 * new or edit, by whether it got a calendar, builds the parts from top to bottom and then calls
 * refresh(). Handlers change a member such as m_selectedColor or m_showNameError, and refresh()
 * pushes that state into the widgets. saveCalendar() checks name and user, then awaits the
 * calendars store with a record from buildRecord(); success closes the card, a failure leaves it
 * open. Deleting hands confirmDelete() a removal that returns its own undo.
 */
#include "calendar_dialog.h"

#include <app/calendars/calendar_dialog_parts.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendar_deletion.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/busy_spinner.h>
#include <app/ui/editor_footer.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/icon_button.h>
#include <app/ui/overlay_host.h>
#include <app/ui/panel_icons.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/color_mapper.h>
#include <app/utils/editor_color.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Style = DesktopCalendarDialog::Style;

// The saving button leaves room at its left for the spinner.
constexpr int spinnerSize = 14;
constexpr int spinnerLeft = 14;

// QColor::name() writes #rrggbb, so an alpha value in a palette colour is dropped here. The last
// arg() fills both %1 marks with the same box.
QString nameFieldStyle(bool error) {
    const QString box =
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;"
                       " padding: 0 12px; color: %3;")
            .arg(QColor::fromRgba(Theme::palette().fieldBackground).name(),
                 QColor::fromRgba(error ? Theme::palette().dangerSoft : Theme::palette().divider)
                     .name(),
                 QColor::fromRgba(Theme::palette().onSurface).name());
    // The same box with or without focus; the cursor shows where typing goes.
    return QStringLiteral("QLineEdit { %1 } QLineEdit:focus { %1 }").arg(box);
}

QLabel* label(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace

// m_calendar has to stay declared before m_selectedEmoji and m_selectedColor, since their first
// values are read from it after the move. A missing colour gives the first offered one, so that
// list must not be empty, and a calendar stored without a colour gets that one on its next update
// even if no circle was clicked.
DesktopCalendarDialog::DesktopCalendarDialog(StoreScope& stores,
                                             std::optional<CalendarModel> calendar, QWidget* parent)
    : EditorFrame(parent)
    , m_stores(stores)
    , m_calendar(std::move(calendar))
    , m_selectedEmoji(m_calendar && !m_calendar->emoji.isEmpty() ? m_calendar->emoji : defaultEmoji)
    , m_selectedColor(m_calendar && m_calendar->color ? *m_calendar->color
                                                      : ColorMapper::offeredColors().first()) {
    setObjectName(QStringLiteral("DesktopCalendarDialog"));
    // The dialog itself holds the keyboard focus when it opens, so its keys apply.
    setFocusPolicy(Qt::ClickFocus);

    auto* column = new QVBoxLayout(this);
    // The card follows its content, e.g. when the name's error line appears.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* body = new QVBoxLayout;
    body->setContentsMargins(Style::padding, Style::padding, Style::padding, Style::padding);
    body->setSpacing(0);
    body->addWidget(buildNameRow());
    body->addSpacing(18);
    body->addWidget(buildColorSection());
    body->addSpacing(24);
    body->addWidget(buildFooter());
    column->addLayout(body);

    bindKeys();
    // refresh() uses the name row, the circles, the spinner and the main button without null
    // checks, so it has to follow the build calls above.
    refresh();
    orderTabStops({m_nameRow->tile(), m_name, m_colors, m_delete, m_cancel, m_main, m_close});
    if (!isEditing())
        focusAfterFirstFrame(m_name);
}

DesktopCalendarDialog::~DesktopCalendarDialog() = default;

// Without an overlay host the task ends at once with an empty result, which a caller can't tell
// from a cancelled dialog. The dialog keeps a reference to `stores`, so the scope has to outlive
// it.
QCoro::Task<QVariant> DesktopCalendarDialog::open(QWidget* context, StoreScope& stores,
                                                  std::optional<CalendarModel> calendar) {
    auto* host = OverlayHost::of(context);
    if (!host)
        co_return QVariant();
    auto* dialog = new DesktopCalendarDialog(stores, std::move(calendar));
    OverlayRoute* route = host->showModal(dialog);
    co_return co_await route->result();
}

// paintEvent() finds this header as the parent of m_title, so the title must stay its direct
// child.
QWidget* DesktopCalendarDialog::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Style::padding, 14, 14, 14);
    row->setSpacing(8);
    m_title =
        label(isEditing() ? QStringLiteral("Edit Calendar") : QStringLiteral("New Calendar"),
              Theme::font(Style::titleSize, QFont::Medium), Theme::palette().onSurface, header);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_close = new IconButton(PanelIcons::paintClose, 32, 18, header);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(m_close->toolTip());
    connect(m_close, &QAbstractButton::clicked, this, [this] { closeDialog(); });
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

QWidget* DesktopCalendarDialog::buildNameRow() {
    m_nameRow = new EmojiNameRow(Style::emoji(), 4, QStringLiteral("Please enter a name"),
                                 &m_stores.settings(), this);
    connect(m_nameRow, &EmojiNameRow::emojiPicked, this, [this](const QString& emoji) {
        m_selectedEmoji = emoji;
        refresh();
    });
    m_nameRow->errorLabel()->setContentsMargins(4, 0, 0, 0);
    m_nameRow->errorLabel()->setObjectName(QStringLiteral("nameError"));
    m_nameRow->emojiPopup()->setObjectName(QStringLiteral("emoji"));

    m_name = m_nameRow->field();
    showStored(m_nameRow, m_calendar ? m_calendar->name : QString(), maxNameLength);
    m_name->setObjectName(QStringLiteral("calendarName"));
    m_name->setPlaceholderText(QStringLiteral("Calendar name"));
    m_name->setAccessibleName(m_name->placeholderText());
    m_name->setFont(Theme::font(Style::nameSize));
    m_name->setFixedHeight(Style::emoji().size);
    Theme::setWidgetColor(m_name, QPalette::PlaceholderText, &Theme::Palette::textMuted);
    // textEdited comes from typing and not from setText(), so the error goes away when the user
    // changes the name, not when code fills it in.
    connect(m_name, &QLineEdit::textEdited, this, [this] { setShowNameError(false); });
    // The returned task is not kept: a QCoro task starts at once and runs on without being
    // awaited.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { saveCalendar(); });
    return m_nameRow;
}

QWidget* DesktopCalendarDialog::buildColorSection() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(label(QStringLiteral("Color"), Theme::font(Style::labelSize, QFont::Medium),
                            Theme::palette().textMedium, box));
    m_colors = new CalendarColorChoice(ColorMapper::offeredColors(), box);
    m_colors->setObjectName(QStringLiteral("colors"));
    // The fixed width is also the widget's maximum, which CalendarColorChoice::sizeHint() takes as
    // the width to wrap at, so the layout reserves height for the rows.
    m_colors->setFixedWidth(Style::width - 2 * Style::padding);
    // The circles just report a click; the ring and check mark move when refresh() hands the new
    // colour back.
    connect(m_colors, &CalendarColorChoice::colorClicked, this, [this](const QString& color) {
        m_selectedColor = color;
        refresh();
    });
    column->addWidget(m_colors);
    return box;
}

EditorFooter* DesktopCalendarDialog::buildFooter() {
    auto* footer = new EditorFooter(this);
    if (isEditing()) {
        m_delete = footer->addButton(QStringLiteral("Delete"));
        m_delete->setObjectName(QStringLiteral("delete"));
        // The link's own padding would push its text off the card's edge.
        m_delete->setStyleSheet(EditorFooter::tintedLinkStyle(Theme::palette().danger) +
                                QStringLiteral("QPushButton { margin-left: -10px; }"));
        connect(m_delete, &QPushButton::clicked, this, [this] { deleteCalendar(); });
    }
    footer->addStretch();
    m_cancel = footer->addButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setStyleSheet(EditorFooter::tintedLinkStyle(Theme::palette().textSecondary));
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeDialog(); });
    m_main = footer->addButton(QString());
    m_main->setObjectName(QStringLiteral("save"));
    connect(m_main, &QPushButton::clicked, this, [this] { saveCalendar(); });
    m_spinner = new BusySpinner(QColor::fromRgba(Theme::palette().textMuted), spinnerSize, m_main);
    // The spinner is a child of the button but in no layout, so it is placed by hand: a button 36
    // pixels high would put it at y = (36 - 14) / 2 = 11.
    m_spinner->move(spinnerLeft, (EditorFooter::Style::buttonHeight - spinnerSize) / 2);
    m_spinner->hide();
    return footer;
}

void DesktopCalendarDialog::bindKeys() {
    // Qt reports Return and the number pad's Enter as different keys, so both are bound. On macOS
    // Qt::CTRL stands for Command and Qt::META for Control.
    for (QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter,
                                 Qt::META | Qt::Key_Return, Qt::META | Qt::Key_Enter})
        bindKey(keys, [this] { saveCalendar(); });
    bindCloseAndDeleteKeys(isEditing() ? [this] { deleteCalendar(); } : std::function<void()>());
}

QCoro::Task<> DesktopCalendarDialog::saveCalendar() {
    // refresh() restyles the main button during a save but does not disable it, so this check is
    // what drops a second click or key press. No co_await lies between it and setSaving(true).
    if (m_isSaving)
        co_return;
    // The trimmed text is both tested and stored: "  Work " is saved as "Work", and a name of
    // blanks counts as empty.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setShowNameError(true);
        m_name->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    setShowNameError(false);
    setSaving(true);
    const std::optional<AuthUser> user = m_stores.auth().user();
    if (!user) {
        showErrorSnackBar(this, QStringLiteral("Please sign in to manage calendars"));
        setSaving(false);
        co_return;
    }

    // Built before the first wait, so what is typed or picked while the write runs does not change
    // what is written.
    const CalendarModel record = buildRecord(user->uid, name);
    // The dialog can be destroyed while the write is awaited. `self` turns null then, so after a
    // wait the dialog is touched again only if it still exists and is open.
    QPointer self(this);
    QPointer<CalendarsProvider> calendars(&m_stores.calendars());
    QPointer<EventsProvider> events(&m_stores.events());
    auto write = failureOf([&]() -> QCoro::Task<> {
        if (!isEditing()) {
            auto create = calendars->createCalendar(record);
            const QString id = co_await create;
            // The new calendar joins the shown ones, also when the dialog was closed meanwhile.
            if (events)
                events->toggleCalendarSelection(id);
            if (self && isOpen())
                closeDialog(id);
        } else {
            auto update = calendars->updateCalendar(m_calendar->id, record);
            co_await update;
            if (self && isOpen())
                closeDialog();
        }
    });
    const Failure failure = co_await write;
    // `self` is tested first because isOpen() reads the dialog. A success has already closed the
    // card by now; a failure clears the saving state below, so the same input can be saved again.
    if (!self || !isOpen() || !failure.error)
        co_return;
    showFailure(QStringLiteral("Error saving calendar: "), failure);
    setSaving(false);
}

QCoro::Task<> DesktopCalendarDialog::deleteCalendar() {
    if (!isEditing() || m_calendar->id.isEmpty())
        co_return;
    auto remove = [this]() -> QCoro::Task<Undo> {
        const QString id = m_calendar->id;
        QPointer<CalendarsProvider> calendars(&m_stores.calendars());
        QPointer<EventsProvider> events(&m_stores.events());
        // Read before the removal starts, because Undo has to know whether the calendar was
        // selected at that moment.
        const bool wasShown = events->selectedCalendarIds().contains(id);
        auto removal = deleteCalendarFromView(*calendars, *events, id);
        const WriteBatch restore = co_await removal;
        // "Undo" puts back the calendar with its events, shown again if it was shown.
        co_return [calendars, events, restore, id, wasShown]() -> QCoro::Task<> {
            // Undo holds guarded pointers and copies, not the dialog, so it does not depend on the
            // card still being there. Without the calendars store it does nothing.
            if (!calendars)
                co_return;
            auto put = calendars->restoreDeleted(restore);
            co_await put;
            if (events && wasShown)
                events->ensureCalendarSelected(id);
        };
    };
    auto flow = confirmDelete({QStringLiteral("Delete Calendar"),
                               QStringLiteral("This will also delete all events in this calendar."),
                               QStringLiteral("Error deleting calendar: "),
                               QStringLiteral("Calendar deleted")},
                              remove);
    co_await flow;
}

CalendarModel DesktopCalendarDialog::buildRecord(const QString& ownerId,
                                                 const QString& name) const {
    // An edited calendar keeps its id, creation time and place in the list.
    CalendarModel record = m_calendar.value_or(CalendarModel());
    record.ownerId = ownerId;
    record.name = name;
    record.emoji = m_selectedEmoji;
    record.color = m_selectedColor;
    // This also gives a creation time to an edited calendar that was stored without one.
    if (!record.createdAt)
        record.createdAt = MicroTime{Clock::nowMicros()};
    if (!isEditing())
        record.order = 0;
    return record;
}

// Handlers may call this after changing a single member. While a save runs it returns early, so
// the main button keeps its saving look whatever colour is picked.
void DesktopCalendarDialog::refresh() {
    m_nameRow->setEmoji(m_selectedEmoji);
    m_name->setStyleSheet(nameFieldStyle(m_showNameError));
    m_nameRow->setErrorShown(m_showNameError);
    // Circles are matched by the exact colour text. A stored colour that is not among the offered
    // ones rings no circle, but it stays in m_selectedColor and is saved again.
    m_colors->setSelectedColor(m_selectedColor);
    m_spinner->setVisible(m_isSaving);
    if (m_isSaving) {
        m_main->setText(QStringLiteral("Saving..."));
        m_main->setCursor(Qt::ArrowCursor);
        // The last value is the room left of the text: 14 for the inset, 14 for the spinner and 8
        // for the gap, 36 pixels together.
        m_main->setStyleSheet(EditorFooter::filledStyle(
            QColor::fromRgba(Theme::palette().border), QColor::fromRgba(Theme::palette().textMuted),
            false, spinnerLeft + spinnerSize + 8));
        return;
    }
    const QColor accent = QColor::fromRgba(EditorColor::parse(m_selectedColor));
    m_main->setText(isEditing() ? QStringLiteral("Update") : QStringLiteral("Create"));
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setStyleSheet(EditorFooter::filledStyle(accent));
}

void DesktopCalendarDialog::setShowNameError(bool show) {
    // Typing in the name field leads here through textEdited, so without this check typed
    // characters would restyle the whole card.
    if (m_showNameError == show)
        return;
    m_showNameError = show;
    refresh();
}

void DesktopCalendarDialog::setSaving(bool saving) {
    m_isSaving = saving;
    refresh();
}

// The card is painted first, as it would otherwise cover the line. bottom() is the last pixel row
// inside the header, so a header 60 pixels high at y = 0 has bottom() 59 and the line lies at y =
// 60, in the body's top padding.
void DesktopCalendarDialog::paintEvent(QPaintEvent* event) {
    EditorCard::paintEvent(event);
    QPainter painter(this);
    // The thin line under the header.
    if (auto* header = m_title ? m_title->parentWidget() : nullptr)
        painter.fillRect(QRect(0, header->geometry().bottom() + 1, width(), 1),
                         QColor::fromRgba(Theme::palette().divider));
}
