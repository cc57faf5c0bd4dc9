/*
 * Lists the papers offered for printing the year, picks a default from the system locale and looks
 * up an offered paper by name.
 */
#include "year_print_options.h"

#include <QLocale>

QList<QPageSize> YearPrintOptions::papers() {
    return {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter), QPageSize(QPageSize::A3)};
}

QPageSize YearPrintOptions::localPaper() {
    // The UK's imperial system gets A4 too.
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

std::optional<QPageSize> YearPrintOptions::paperNamed(const QString& name) {
    for (const QPageSize& paper : papers())
        if (paper.key().compare(name, Qt::CaseInsensitive) == 0)
            return paper;
    return std::nullopt;
}
