/*
 * Shows the calendar list beside a given user header and keeps it in step with two stores. A
 * change in the calendars or events store requests a refresh, which reads both stores and gives
 * the "Show All" row and the calendar rows new inputs. Clicks go the other way: a row's callback
 * changes the selection in the events store or opens the calendar form, and the panel does not
 * change its rows itself but waits for the store's signal.
 */
#include "calendar_selector_panel.h"

#include <app/calendars/calendar_dialog.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/icon_button.h>
#include <app/ui/panel_icons.h>
#include <app/ui/panel_scroll_area.h>
#include <app/ui/style/theme.h>
#include <app/utils/color_mapper.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QStringList idsOf(const QList<CalendarModel>& calendars) {
    QStringList ids;
    for (const CalendarModel& calendar : calendars)
        ids.append(calendar.id);
    return ids;
}

// A one-pixel line between "Show All" and the calendars.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(9);
    }

protected:
    // In a height of 9 the line is at y = 9 / 2 = 4, with four empty pixel rows above and four
    // below. It ends 4 pixels short of both sides.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(4, height() / 2, width() - 8, 1),
                         QColor::fromRgba(Theme::palette().divider));
    }
};

} // namespace

CalendarSelectorPanel::CalendarSelectorPanel(StoreScope& stores, QWidget* userHeader,
                                             QWidget* parent)
    : QWidget(parent)
    , m_stores(stores) {
    setObjectName(QStringLiteral("CalendarSelectorPanel"));
    setFixedWidth(Style::width);

    auto* column = new QVBoxLayout(this);
    // The right border stays visible beside everything.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    // The panel becomes the header's parent and so deletes it; the header must not be null.
    userHeader->setParent(this);
    column->addWidget(userHeader);
    column->addWidget(buildHeaderRow());
    column->addWidget(buildShowAll());
    column->addWidget(buildList(), 1);

    connect(&m_stores.calendars(), &CalendarsProvider::changed, this,
            &CalendarSelectorPanel::scheduleRefresh);
    connect(&m_stores.events(), &EventsProvider::changed, this,
            &CalendarSelectorPanel::scheduleRefresh);
    refresh();
}

QWidget* CalendarSelectorPanel::buildHeaderRow() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 12, 8);
    auto* label = new QLabel(title, box);
    label->setFont(Theme::font(Style::titleSize, QFont::DemiBold));
    Theme::setWidgetColor(label, QPalette::WindowText, &Theme::Palette::textPrimary);
    m_add = new IconButton(PanelIcons::paintPlus, Style::addSize, Style::addIconSize, box);
    m_add->setObjectName(QStringLiteral("NewCalendarButton"));
    Theme::follow(m_add, [add = m_add] {
        add->setFill(QColor::fromRgba(Theme::palette().accent));
        add->setIconColors(QColor::fromRgba(Theme::palette().onAccent),
                           QColor::fromRgba(Theme::palette().onAccent));
    });
    m_add->setToolTip(QStringLiteral("New calendar"));
    m_add->setAccessibleName(m_add->toolTip());
    connect(m_add, &QAbstractButton::clicked, this, [this] { showCalendarForm(std::nullopt); });
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    return box;
}

QWidget* CalendarSelectorPanel::buildShowAll() {
    // The row and its divider share one box, so refresh() can hide both with a single call when
    // there are too few calendars.
    m_showAllBox = new QWidget(this);
    auto* column = new QVBoxLayout(m_showAllBox);
    column->setContentsMargins(Style::listPadding, 4, Style::listPadding, 0);
    column->setSpacing(0);
    m_showAll = new HoverableCalendarItem({}, m_showAllBox);
    m_showAll->setObjectName(QStringLiteral("ShowAllRow"));
    column->addWidget(m_showAll);
    column->addWidget(new Divider(m_showAllBox));
    return m_showAllBox;
}

QWidget* CalendarSelectorPanel::buildList() {
    auto* content = new QWidget;
    m_rowLayout = new QVBoxLayout(content);
    m_rowLayout->setContentsMargins(Style::listPadding, 4, Style::listPadding, 12);
    m_rowLayout->setSpacing(Style::rowSpacing);
    // This stretch stays the last item and keeps the rows at the top. refreshRows() inserts new
    // rows at the index of the row count, which is just before it.
    m_rowLayout->addStretch(1);
    return new PanelScrollArea(content, this);
}

HoverableCalendarItem::Inputs
CalendarSelectorPanel::buildCalendarItem(int index, const CalendarModel& calendar,
                                         const QStringList& selection) {
    HoverableCalendarItem::Inputs inputs;
    inputs.emoji = calendar.emoji;
    inputs.name = calendar.name;
    inputs.color = QColor::fromRgba(calendar.color ? ColorMapper::parseColor(*calendar.color)
                                                   : Theme::palette().uncoloredCalendar);
    inputs.isSelected = selection.contains(calendar.id);
    if (index < calendarKeys)
        inputs.shortcutLabel = QString::number(index + firstCalendarKey);
    // The callback holds a copy of the id, since `calendar` belongs to a list that is gone after
    // the refresh.
    inputs.onTap = [this, id = calendar.id] { m_stores.events().toggleCalendarSelection(id); };
    // The name alone decides: a calendar called primaryName gets no onEdit, and
    // CalendarItemAccessible then offers no "Edit" for it. Other rows carry a copy of the calendar
    // as it was at this refresh.
    if (calendar.name != primaryName)
        inputs.onEdit = [this, calendar] { showCalendarForm(calendar); };
    return inputs;
}

void CalendarSelectorPanel::scheduleRefresh() {
    m_refresh.request();
}

void CalendarSelectorPanel::refresh() {
    const QList<CalendarModel> calendars = m_stores.calendars().calendars();
    const QStringList selection = m_stores.events().selectedCalendarIds();
    // Counts are compared, not ids, so this relies on the selection holding no id of a calendar
    // that is gone. With 3 calendars, 3 selected ids check the row and 2 do not.
    const bool allSelected = selection.size() == calendars.size();

    m_showAllBox->setVisible(calendars.size() > showAllAbove);
    m_showAll->setInputs({showAllEmoji,
                          showAllName,
                          QColor::fromRgba(Theme::palette().textMuted),
                          allSelected,
                          [this] { toggleShowAll(); },
                          {},
                          QStringLiteral("1")});
    refreshRows(calendars, selection);

    // A fresh sign-in shows every calendar. Decided here, done after this frame; the store
    // ignores it once a selection exists (also an empty one the user chose).
    if (selection.isEmpty() && !calendars.isEmpty())
        QTimer::singleShot(0, this, [this, ids = idsOf(calendars)] {
            // The timer has the panel as its context, so the call is dropped if the panel is
            // destroyed first. The ids are those read by this refresh.
            m_stores.events().initializeCalendarSelection(ids);
        });
}

// A row stands for a position, not for a fixed calendar. Going from 5 calendars to 3 removes the
// last two rows and refills the first three, whichever calendars were deleted.
void CalendarSelectorPanel::refreshRows(const QList<CalendarModel>& calendars,
                                        const QStringList& selection) {
    // Rows are kept and given new inputs, so the row under the pointer stays hovered.
    while (m_rows.size() > calendars.size()) {
        // Hiding takes the row off the screen at once. deleteLater() puts off its destruction
        // until control is back in the event loop, as one of the row's own handlers may still be
        // running.
        HoverableCalendarItem* row = m_rows.takeLast();
        row->hide();
        row->deleteLater();
    }
    for (int i = 0; i < calendars.size(); ++i) {
        HoverableCalendarItem::Inputs inputs = buildCalendarItem(i, calendars[i], selection);
        if (i < m_rows.size()) {
            m_rows[i]->setInputs(std::move(inputs));
            continue;
        }
        // The row is created without a parent; inserting it into the layout gives it the list's
        // content widget as parent.
        auto* row = new HoverableCalendarItem(std::move(inputs));
        row->setObjectName(QStringLiteral("CalendarRow"));
        m_rowLayout->insertWidget(int(m_rows.size()), row);
        m_rows.append(row);
    }
}

// Works from the stores as they are at the click, not from the last refresh. With 2 of 3 calendars
// selected it selects all 3; with 3 of 3 it clears the selection.
void CalendarSelectorPanel::toggleShowAll() {
    const QList<CalendarModel>& calendars = m_stores.calendars().calendars();
    const bool allSelected = m_stores.events().selectedCalendarIds().size() == calendars.size();
    m_stores.events().setSelectedCalendars(allSelected ? QStringList() : idsOf(calendars));
}

QCoro::Task<> CalendarSelectorPanel::showCalendarForm(std::optional<CalendarModel> calendar) {
    // The new state arrives through the calendars store; the result is not needed.
    auto dialog = DesktopCalendarDialog::open(this, m_stores, std::move(calendar));
    co_await dialog;
}

// The border takes the last pixel column, which the layout's right margin of 1 keeps free of child
// widgets.
void CalendarSelectorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(Theme::palette().panel));
    painter.fillRect(QRect(width() - 1, 0, 1, height()),
                     QColor::fromRgba(Theme::palette().divider));
}
