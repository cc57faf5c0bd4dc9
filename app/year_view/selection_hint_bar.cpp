/*
 * Shows how many days are picked, their range and what the next click does, with a button to
 * cancel. setDays() turns a set of dates into the three texts through the static text helpers and
 * resizes the bar; showing it is left to the caller, as it starts hidden. The widget is larger
 * than the visible bar by a shadow margin on each side, which the layout, barRect() and painting
 * must all count in.
 */
#include "selection_hint_bar.h"

#include <app/ui/soft_shadow.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/date_format.h>
#include <app/year_view/year_view_style.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using Style = YearViewStyle::HintBar;

namespace {

QString dayMonth(const QDate& day) {
    return formatDate(day, QStringLiteral("d MMM"));
}

QString dayMonthYear(const QDate& day) {
    return formatDate(day, QStringLiteral("d MMM yyyy"));
}

} // namespace

// The children belong to this widget, which deletes them. The cancel button just passes its click
// on as cancelClicked; the selection is not touched here.
SelectionHintBar::SelectionHintBar(QWidget* parent)
    : QWidget(parent)
    , m_count(new QLabel(this))
    , m_range(new QLabel(this))
    , m_hint(new QLabel(this))
    , m_cancel(new QPushButton(QStringLiteral("✕  Cancel"), this)) {
    setObjectName(QStringLiteral("SelectionHintBar"));
    m_count->setObjectName(QStringLiteral("SelectionHintCount"));
    m_range->setObjectName(QStringLiteral("SelectionHintRange"));
    m_hint->setObjectName(QStringLiteral("SelectionHintText"));
    m_cancel->setObjectName(QStringLiteral("SelectionHintCancel"));

    m_count->setFont(Theme::font(Style::countTextSize, QFont::Bold));
    m_range->setFont(Theme::font(Style::rangeTextSize, QFont::DemiBold));
    m_hint->setFont(Theme::font(Style::hintTextSize));
    m_cancel->setFont(Theme::font(Style::cancelTextSize, QFont::Medium));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFocusPolicy(Qt::NoFocus); // the year view keeps the keyboard
    Theme::follow(this, [this] { restyle(); });
    connect(m_cancel, &QPushButton::clicked, this, &SelectionHintBar::cancelClicked);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_range);
    texts->addWidget(m_hint);
    auto* row = new QHBoxLayout(this);
    // The shadow is painted inside this widget, so its margin is added to the bar's own padding to
    // keep the contents off it.
    row->setContentsMargins(12 + shadowMargin, 9 + shadowMargin, 12 + shadowMargin,
                            9 + shadowMargin);
    row->setSpacing(12);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addSpacing(4);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    // A child hidden explicitly stays hidden when its parent is shown, until it is shown itself.
    hide();
}

// Builds every colour from the theme's text colour on the accent, at different opacities, so a
// theme change needs nothing but this call. Hovering doubles the opacity of the button's fill.
void SelectionHintBar::restyle() {
    const QRgb text = Theme::palette().onAccent;
    m_count->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 12px;"
                       " padding: 4px 10px;")
            .arg(StyleSheet::color(text), StyleSheet::color(text, Style::chipOpacity)));
    m_range->setStyleSheet(QStringLiteral("color: %1;").arg(StyleSheet::color(text)));
    m_hint->setStyleSheet(
        QStringLiteral("color: %1;").arg(StyleSheet::color(text, Style::hintOpacity)));
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: 13px; padding: 4px 12px; }"
                       " QPushButton:hover { background: %4; }")
            .arg(StyleSheet::color(text), StyleSheet::color(text, Style::cancelFillOpacity),
                 StyleSheet::color(text, Style::cancelBorderOpacity),
                 StyleSheet::color(text, 2 * Style::cancelFillOpacity)));
}

QString SelectionHintBar::countText(int days) {
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

// Leaves out what both ends share: "3 - 7 Mar", "28 Feb - 3 Mar", "30 Dec 2026 - 2 Jan 2027"; a
// single day reads "3 Mar 2026". `first` must not be after `last`. `days` is the number picked and
// may be less than the span, as gaps are not shown.
QString SelectionHintBar::rangeText(const QDate& first, const QDate& last, int days) {
    if (days == 1)
        return dayMonthYear(first);
    if (first.year() == last.year() && first.month() == last.month())
        return QString::number(first.day()) + QStringLiteral(" - ") + dayMonth(last);
    if (first.year() == last.year())
        return dayMonth(first) + QStringLiteral(" - ") + dayMonth(last);
    return dayMonthYear(first) + QStringLiteral(" - ") + dayMonthYear(last);
}

QString SelectionHintBar::hintText(int days) {
    return days == 1 ? QStringLiteral("Click same date to confirm, or another date for range")
                     : QStringLiteral("Click to create event");
}

// An empty set just clears the flag; the texts and size stay as they were for the last selection.
void SelectionHintBar::setDays(const QSet<QDate>& days) {
    m_hasDays = !days.isEmpty();
    if (!m_hasDays)
        return;
    // A QSet has no order, so the dates are sorted to find the first and last.
    QList<QDate> sorted(days.cbegin(), days.cend());
    std::sort(sorted.begin(), sorted.end());
    const int n = int(sorted.size());
    m_count->setText(countText(n));
    m_range->setText(rangeText(sorted.first(), sorted.last(), n));
    m_hint->setText(hintText(n));
    // The texts change width with the selection, so the bar is fitted to them again.
    adjustSize();
}

QString SelectionHintBar::count() const {
    return m_count->text();
}
QString SelectionHintBar::range() const {
    return m_range->text();
}
QString SelectionHintBar::hint() const {
    return m_hint->text();
}

QRect SelectionHintBar::barRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

// The shadow goes first so that the bar covers its inner part; the labels and button, being child
// widgets, are drawn on top afterwards.
void SelectionHintBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSoftShadow(painter, barRect(), Style::radius, shadowMargin, 6);
    painter.setBrush(QColor::fromRgba(Theme::palette().accent));
    painter.drawRoundedRect(QRectF(barRect()), Style::radius, Style::radius);
}
