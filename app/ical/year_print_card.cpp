/*
 * Shows a modal card that asks for a year, a paper and a target, and hands the choice back as
 * YearPrintOptions. ask() builds the card, lets each action button close the overlay route with a
 * result and awaits that result; an invalid QVariant means that nothing was chosen. The paper
 * buttons are tied to YearPrintOptions::papers() by index alone, so that list has to keep its
 * order while a card is open.
 */
#include "year_print_card.h"

#include <app/ui/overlay_host.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int sectionGap = 16;
constexpr int labelGap = 8;
constexpr int chipTextSize = TypeScale::label;

// The values double as indices into the list of action buttons in ask(), so both have to keep the
// same order, with Cancel first and Print last.
enum Answer { Cancel, SavePdf, Print };

// A height of 30 px plus a border of 1 px above and below makes 32, and the radius of 16 is half
// of that, which rounds the ends fully. Of rules that match together the later one wins: a checked
// chip keeps its fill under the mouse, and focus shows its border on a checked chip too.
QString chipStyle() {
    const Theme::Palette& colors = Theme::palette();
    return QStringLiteral("QPushButton { color: %1; background: transparent;"
                          " border: 1px solid %2; border-radius: 16px; padding: 0 14px;"
                          " min-height: 30px; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:checked { color: %4; background: %5; border-color: %5; }"
                          "QPushButton:focus { border: 2px solid %6; }")
        .arg(StyleSheet::color(colors.onSurfaceVariant), StyleSheet::color(colors.outlineVariant),
             StyleSheet::color(colors.onSurface, 0.08),
             StyleSheet::color(colors.onPrimaryContainer),
             StyleSheet::color(colors.primaryContainer), StyleSheet::color(colors.accent));
}

QString yearFieldStyle() {
    const Theme::Palette& colors = Theme::palette();
    return QStringLiteral("QSpinBox { color: %1; background: %2; border: 1px solid %3;"
                          " border-radius: 8px; padding: 4px 8px; min-height: 22px; }"
                          "QSpinBox:focus { border: 2px solid %4; }")
        .arg(StyleSheet::color(colors.onSurface), StyleSheet::color(colors.fieldBackground),
             StyleSheet::color(colors.outlineVariant), StyleSheet::color(colors.accent));
}

// The layout is a QHBoxLayout in each row, which the casts in the constructor rely on when they
// add a stretch.
QWidget* row(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelGap);
    return row;
}

} // namespace

YearPrintCard::YearPrintCard(int year, const QPageSize& paper, QWidget* parent)
    : AlertCard(width, parent) {
    setObjectName(QStringLiteral("YearPrintCard"));
    setAccessibleName(QStringLiteral("Print the year"));
    body()->addWidget(buildTitle(QStringLiteral("Print the year")));
    body()->addSpacing(sectionGap);

    body()->addWidget(buildText(QStringLiteral("Year")));
    body()->addSpacing(labelGap);
    QWidget* years = row(this);
    m_year = new QSpinBox(years);
    m_year->setObjectName(QStringLiteral("PrintYear"));
    m_year->setAccessibleName(QStringLiteral("Year"));
    // The range has to come before the value: a QSpinBox starts with 0 to 99 and would cut 2031
    // down to 99.
    m_year->setRange(1, 9999);
    m_year->setValue(year);
    m_year->setFont(Theme::font(TypeScale::body));
    m_year->setStyleSheet(yearFieldStyle());
    years->layout()->addWidget(m_year);
    const int thisYear = Clock::today().year();
    // The shortcuts count from today, not from the year the card was opened with. They only fill
    // in the field, so unlike the paper chips they do not stay checked.
    for (const int shortcut : {thisYear, thisYear + 1}) {
        QPushButton* chip = addChip(shortcut == thisYear ? QStringLiteral("This year")
                                                         : QStringLiteral("Next year"),
                                    years);
        connect(chip, &QPushButton::clicked, m_year,
                [this, shortcut] { m_year->setValue(shortcut); });
    }
    static_cast<QHBoxLayout*>(years->layout())->addStretch();
    body()->addWidget(years);
    body()->addSpacing(sectionGap);

    body()->addWidget(buildText(QStringLiteral("Paper (landscape)")));
    body()->addSpacing(labelGap);
    QWidget* papers = row(this);
    // A button group is exclusive by default, so checking one paper unchecks the one before.
    m_papers = new QButtonGroup(this);
    const QList<QPageSize> offered = YearPrintOptions::papers();
    for (int i = 0; i < offered.size(); ++i) {
        QPushButton* chip = addChip(offered.at(i).key(), papers);
        chip->setCheckable(true);
        // Compares the dimensions and not the name, so a paper of the same size under another name
        // is found as well.
        chip->setChecked(offered.at(i).isEquivalentTo(paper));
        m_papers->addButton(chip, i);
    }
    // A paper that is not on offer falls back to the first one. With one button checked from the
    // start, checkedId() in options() is a valid index and not -1; this needs at least one offered
    // paper.
    if (!m_papers->checkedButton())
        m_papers->button(0)->setChecked(true);
    static_cast<QHBoxLayout*>(papers->layout())->addStretch();
    body()->addWidget(papers);
    setFocusProxy(m_year);
}

QPushButton* YearPrintCard::addChip(const QString& text, QWidget* row) {
    auto* chip = new QPushButton(text, row);
    chip->setFont(Theme::font(chipTextSize, QFont::Medium));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(chipStyle());
    row->layout()->addWidget(chip);
    return chip;
}

YearPrintOptions YearPrintCard::options(YearPrintOptions::Target target) const {
    return {m_year->value(), YearPrintOptions::papers().at(m_papers->checkedId()), target};
}

// Returns no value both when the user cancels and when the context has no overlay host to show the
// card.
QCoro::Task<std::optional<YearPrintOptions>> YearPrintCard::ask(QWidget* context, int year,
                                                                QPageSize paper) {
    auto* host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    auto* card = new YearPrintCard(year, paper);
    const Theme::Palette& colors = Theme::palette();
    const QList<QPushButton*> actions = {
        card->addAction(QStringLiteral("Cancel"), QColor::fromRgba(colors.textSecondary)),
        card->addAction(QStringLiteral("Save as PDF…"), QColor::fromRgba(colors.accent)),
        card->addAction(QStringLiteral("Print…"), QColor::fromRgba(colors.accent), true)};
    OverlayRoute* route = host->showModal(card);
    for (int answer = Cancel; answer <= Print; ++answer) {
        // The route is the receiver, so the connection ends with it. The fields are read at the
        // click, before close() runs, and travel as a copy in the QVariant, so the code after the
        // await does not need the card any more.
        connect(actions.at(answer), &QPushButton::clicked, route, [route, card, answer] {
            const auto target =
                answer == Print ? YearPrintOptions::Target::Printer : YearPrintOptions::Target::Pdf;
            route->close(answer == Cancel ? QVariant()
                                          : QVariant::fromValue(card->options(target)));
        });
    }
    card->m_year->setFocus();
    const QVariant answer = co_await route->result();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.value<YearPrintOptions>();
}
