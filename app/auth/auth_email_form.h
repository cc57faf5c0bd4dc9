#pragma once

#include <QWidget>

class AuthTextField;
class BusySpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The e-mail part of the sign-in card: header with close mark, the "Email" and "Password"
// fields, the main button with its busy spinner, and the sign-in/sign-up switch link.
// It shows what the screen tells it and reports the user's requests as signals.
class AuthEmailForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString emailHint = QStringLiteral("you@example.com");

    explicit AuthEmailForm(QWidget* parent = nullptr);

    QLineEdit* emailEdit() const;
    QLineEdit* passwordEdit() const;

    void setSignUp(bool signUp);
    void setObscurePassword(bool obscure);
    void setLoading(bool loading);
    // Validation messages under the fields; an empty text clears one.
    void setFieldErrors(const QString& email, const QString& password);

signals:
    void closeRequested();
    void submitRequested();
    void modeSwitchRequested();
    void obscureToggleRequested();

private:
    QWidget* buildHeader();
    void buildFields();
    void buildActions();

    QLabel* m_title = nullptr;
    AuthTextField* m_email = nullptr;
    AuthTextField* m_password = nullptr;
    QToolButton* m_eye = nullptr;
    QPushButton* m_submit = nullptr;
    BusySpinner* m_spinner = nullptr;
    QPushButton* m_switch = nullptr;
    bool m_signUp = false;
    bool m_loading = false;
};
