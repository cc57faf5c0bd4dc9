#pragma once

#include <QList>
#include <QPageSize>
#include <QString>
#include <optional>

// What the user chose before the year goes on paper: which year, on which paper, and
// whether to a PDF file or to a printer.
struct YearPrintOptions {
    enum class Target { Pdf, Printer };

    int year = 0;
    QPageSize paper = QPageSize(QPageSize::A4);
    Target target = Target::Pdf;

    // The papers offered: A4, Letter and A3.
    static QList<QPageSize> papers();
    // Letter where it is the custom, else A4.
    static QPageSize localPaper();
    // The offered paper of that name ("A4", "letter", ...), or none.
    static std::optional<QPageSize> paperNamed(const QString& name);
};
