/*
 * Builds the popup and routes each user action through one cycle: change m_selection, then call
 * selectionChanged() to bring the prompt and the month page up to date. The grid reports clicks
 * and reads the same m_selection by reference, so no range is passed back to it. "Done" only emits
 * a signal; whoever handles it can read the result from selection().
 */
#include "date_range_popup.h"

#include <app/event_editor/date_range_grid.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DateRangePopup::DateRangePopup(QDate startDate, QDate endDate, QColor accent, QWidget* parent)
    : PopupCard(parent)
    , m_selection(startDate, endDate) {
    setFixedWidth(Style::width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Style::padding, Style::padding, Style::padding, Style::padding);
    column->setSpacing(Style::spacing);

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("DateRangePrompt"));
    m_prompt->setFont(Theme::font(Style::promptFontSize, QFont::Medium));
    m_prompt->setStyleSheet(
        QStringLiteral("color: %1;").arg(StyleSheet::color(Theme::palette().onSurfaceVariant)));
    column->addWidget(m_prompt);

    // The grid keeps a reference to m_selection, so later edits to that member reach it without a
    // setter. It still has to be told to refresh.
    m_grid = new DateRangeGrid(m_selection, accent, this);
    m_grid->setObjectName(QStringLiteral("DateRangeGrid"));
    column->addWidget(m_grid, 0, Qt::AlignHCenter);
    connect(m_grid, &DateRangeGrid::dayClicked, this, [this](QDate day) {
        m_selection.onDayTap(day);
        selectionChanged();
    });
    // Paging leaves the picked days and the pending end alone, so a range can start in one month
    // and end in another.
    connect(m_grid, &DateRangeGrid::previousMonthClicked, this, [this] {
        m_selection.showPreviousMonth();
        selectionChanged();
    });
    connect(m_grid, &DateRangeGrid::nextMonthClicked, this, [this] {
        m_selection.showNextMonth();
        selectionChanged();
    });

    auto* quick = new QHBoxLayout;
    quick->setSpacing(8);
    quick->addStretch();
    // The clock is read on the click, not here, so a popup left open past midnight still picks the
    // right day.
    QPushButton* today =
        quickButton(QStringLiteral("Today"), [this] { m_selection.selectToday(Clock::today()); });
    today->setObjectName(QStringLiteral("DateRangeToday"));
    QPushButton* thisWeek = quickButton(QStringLiteral("This week"),
                                        [this] { m_selection.selectThisWeek(Clock::today()); });
    thisWeek->setObjectName(QStringLiteral("DateRangeThisWeek"));
    quick->addWidget(today);
    quick->addWidget(thisWeek);
    quick->addStretch();
    column->addLayout(quick);

    m_done = buildDoneButton(accent);
    m_done->setObjectName(QStringLiteral("DateRangeDone"));
    column->addWidget(m_done);
    // Fills in the prompt for the first time. It uses m_prompt and m_grid, so both must exist by
    // now.
    selectionChanged();
}

// Wraps the action so that every quick button refreshes the popup after it. The action only needs
// to edit m_selection.
QPushButton* DateRangePopup::quickButton(const QString& label, std::function<void()> action) {
    auto* button = new QPushButton(label, this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(Style::buttonFontSize, QFont::Medium));
    // Each arg() call fills the lowest placeholders still left, so the order of the calls matters:
    // two colours take %1 and %2, the height takes both uses of %3, and the last two colours take
    // %4 and %5.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                       "15px; padding: 0 14px; min-height: %3px; max-height: %3px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:pressed { background: %5; }")
            .arg(StyleSheet::color(Theme::palette().surfaceContainer),
                 StyleSheet::color(Theme::palette().onSurfaceVariant))
            .arg(Style::quickHeight)
            .arg(StyleSheet::color(Theme::palette().surfaceContainerHigh),
                 StyleSheet::color(Theme::palette().surfaceContainerHighest)));
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        selectionChanged();
    });
    return button;
}

// Hover and press shades come from the accent: darker(108) divides its HSV value by 1.08, so 216
// becomes 200, and darker(118) goes further. The text colour is %5 and therefore has to be the
// last argument.
QPushButton* DateRangePopup::buildDoneButton(QColor accent) {
    auto* button = new QPushButton(QStringLiteral("Done"), this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(Style::buttonFontSize + 1, QFont::DemiBold));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %5; border: none; "
                       "border-radius: 10px; min-height: %2px; max-height: %2px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(StyleSheet::color(accent))
            .arg(Style::doneHeight)
            .arg(StyleSheet::color(accent.darker(108)), StyleSheet::color(accent.darker(118)))
            .arg(StyleSheet::color(Theme::palette().onMark)));
    connect(button, &QPushButton::clicked, this, &DateRangePopup::doneClicked);
    return button;
}

// Also runs after paging, when the prompt keeps its text because isSelectingEnd() has not changed.
void DateRangePopup::selectionChanged() {
    m_prompt->setText(m_selection.isSelectingEnd() ? QStringLiteral("Select end date")
                                                   : QStringLiteral("Select start date"));
    m_grid->refresh();
}
