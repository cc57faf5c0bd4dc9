#pragma once

#include <QDate>
#include <QFrame>
#include <QLocale>
#include <optional>

class QLabel;
class QLineEdit;

// Ctrl+G's small popup: a date typed as 2031-05-17 or in the locale's short form. Enter with
// a date closes it and gives the date; anything else says so and keeps the text.
class GoToDateField : public QFrame {
    Q_OBJECT
public:
    explicit GoToDateField(QWidget* parent);

    // Shown under the top of `anchor`, centred, with the keyboard in the field.
    void open(QWidget* anchor);
    QLineEdit* edit() const { return m_edit; }
    QString error() const;

    // The day `text` names, ISO first, then the locale's short form.
    static std::optional<QDate> parse(const QString& text, const QLocale& locale = QLocale());

signals:
    void dateChosen(const QDate& day);

private:
    void submit();
    void restyle();

    QLineEdit* m_edit;
    QLabel* m_error;
};
