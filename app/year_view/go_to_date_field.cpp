/*
 * A popup with one text field that turns typed text into a date. open() empties and places it, and
 * Enter runs submit(), which passes the text to parse(). A valid day closes the popup and goes out
 * through dateChosen; otherwise the error label appears and the text stays for correction. parse()
 * uses no widget state, so it can be called without a popup.
 */
#include "go_to_date_field.h"

#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

GoToDateField::GoToDateField(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_edit(new QLineEdit(this))
    , m_error(new QLabel(this)) {
    // restyle() selects the frame and the error label by these names, so a rename must be made
    // there too.
    setObjectName(QStringLiteral("GoToDateField"));
    m_edit->setObjectName(QStringLiteral("GoToDateEdit"));
    m_error->setObjectName(QStringLiteral("GoToDateError"));
    auto* title = new QLabel(tr("Go to date"), this);
    title->setFont(Theme::font(13, QFont::DemiBold));
    m_edit->setPlaceholderText(
        tr("2031-05-17 or %1").arg(QLocale().dateFormat(QLocale::ShortFormat)));
    m_edit->setAccessibleName(tr("Go to date"));
    m_edit->setMinimumWidth(220);
    m_error->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
    Theme::follow(this, [this] { restyle(); });
    connect(m_edit, &QLineEdit::returnPressed, this, &GoToDateField::submit);
    // textEdited reports the user's edits only, not clear(), which is why open() hides the label
    // itself.
    connect(m_edit, &QLineEdit::textEdited, m_error, &QLabel::hide);
}

void GoToDateField::restyle() {
    const auto& palette = Theme::palette();
    setStyleSheet(QStringLiteral("#GoToDateField { background: %1; border: 1px solid %2;"
                                 " border-radius: 8px; }"
                                 " QLabel { color: %3; } #GoToDateError { color: %4; }")
                      .arg(StyleSheet::color(palette.surfaceContainerHigh),
                           StyleSheet::color(palette.outlineVariant),
                           StyleSheet::color(palette.onSurface), StyleSheet::color(palette.error)));
}

void GoToDateField::open(QWidget* anchor) {
    m_edit->clear();
    m_error->hide();
    // The size must be settled first, as width() below centres the popup: 260 wide on an 800 wide
    // anchor, it starts 270 from the left.
    adjustSize();
    const QPoint top = anchor->mapToGlobal(QPoint((anchor->width() - width()) / 2, 48));
    move(top);
    show();
    m_edit->setFocus(Qt::PopupFocusReason);
}

QString GoToDateField::error() const {
    // isVisible() is also false while the popup itself is hidden, so a closed popup reports no
    // error.
    return m_error->isVisible() ? m_error->text() : QString();
}

std::optional<QDate> GoToDateField::parse(const QString& text, const QLocale& locale) {
    const QString typed = text.trimmed();
    QDate day = QDate::fromString(typed, Qt::ISODate);
    if (day.isValid())
        return day;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    day = locale.toDate(typed, format);
    if (!day.isValid())
        return std::nullopt;
    // Qt reads two-digit years as 19xx: take the century that puts them nearest today.
    if (!format.contains(QLatin1String("yyyy"))) {
        // With today in 2031 the limit is 1981: "80" is read as 1980 and becomes 2080, while "81"
        // stays 1981.
        const int today = Clock::today().year();
        while (day.year() < today - 50)
            day = day.addYears(100);
    }
    return day;
}

void GoToDateField::submit() {
    const std::optional<QDate> day = parse(m_edit->text());
    if (!day) {
        m_error->setText(tr("Not a date: type it as 2031-05-17 or %1")
                             .arg(QLocale().toString(QDate(2031, 5, 17), QLocale::ShortFormat)));
        m_error->show();
        adjustSize();
        return;
    }
    // Closed before the signal, so that receivers run with the popup already gone.
    hide();
    emit dateChosen(*day);
}
