#pragma once

#include <app/ical/year_print_options.h>
#include <app/ui/alert_card.h>

#include <optional>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QPushButton;
class QSpinBox;

// The choices before the year goes on paper, on an alert card: the year (this one, the next
// or any other) and the paper, then "Save as PDF..." or "Print...".
class YearPrintCard : public AlertCard {
    Q_OBJECT
public:
    static constexpr int width = 380;

    YearPrintCard(int year, const QPageSize& paper, QWidget* parent = nullptr);

    // The options as chosen now, for `target`.
    YearPrintOptions options(YearPrintOptions::Target target) const;

    // Shows the card over `context`'s window; the options, or none when it was cancelled.
    static QCoro::Task<std::optional<YearPrintOptions>> ask(QWidget* context, int year,
                                                            QPageSize paper);

private:
    QPushButton* addChip(const QString& text, QWidget* row);

    QSpinBox* m_year;
    QButtonGroup* m_papers;
};
