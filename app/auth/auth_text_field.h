#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled outlined text field with its validation message underneath, shown only
// while set. `name` prefixes the object names ("email" -> emailField, emailError).
class AuthTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldHeight = 48;

    AuthTextField(const QString& name, const QString& label, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }

    // An empty text clears the error.
    void setErrorText(const QString& text);
    QString errorText() const;

    // A small button inside the field at its trailing end.
    void setTrailingButton(QToolButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTrailingButton();

    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_error;
    QToolButton* m_trailing = nullptr;
};
