#pragma once

#include <app/ui/style/type_scale.h>

#include <app/ui/alert_card.h>

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthProvider;
class BusySpinner;
class CalendarsProvider;
class EventsProvider;
class OverlayRoute;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

// Confirms and runs the deletion of the signed-in account with all its calendars and
// events. Password users confirm with their password, Google users through Google; each
// kind of failure gets a fixed message, and the dialog cannot be closed while it deletes.
class DeleteAccountConfirmDialog : public AlertCard {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 400;
        static constexpr int sectionGap = 16;
        static constexpr int promptFontSize = TypeScale::label;
        static constexpr int errorFontSize = TypeScale::label;
        static constexpr int warningIconSize = 24;
        static constexpr int errorIconSize = 20;
        static constexpr int spinnerSize = 16;
    };

    // What the dialog asks for, chosen from the signed-in user's sign-in methods.
    enum class Variant { Password, Google, Nothing };

    static inline const QString emptyPasswordMessage = QStringLiteral("Please enter your password");

    // `navigator` is the route of the settings dialog, closed after a successful deletion.
    DeleteAccountConfirmDialog(EventsProvider& events, CalendarsProvider& calendars,
                               AuthProvider& auth, OverlayRoute* navigator,
                               QWidget* parent = nullptr);

    // The fixed message for a failed deletion, from the error's text form.
    static QString messageForError(const QString& errorText);

    Variant variant() const { return m_variant; }
    bool isDeleting() const { return m_isDeleting; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool obscurePassword() const { return m_obscurePassword; }

    // Runs the deletion: the "Delete" action and Enter in the password field.
    QCoro::Task<> deleteAccount();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPasswordSection();
    QWidget* buildErrorBox();
    void rebuild();
    void setDeleting(bool deleting);
    void setErrorMessage(std::optional<QString> message);
    void setObscurePassword(bool obscure);
    void restartLiveLists();

    EventsProvider& m_events;
    CalendarsProvider& m_calendars;
    AuthProvider& m_auth;
    QPointer<OverlayRoute> m_navigator;

    Variant m_variant = Variant::Nothing;
    bool m_isDeleting = false;
    std::optional<QString> m_errorMessage;
    bool m_obscurePassword = true;
    bool m_wasDismissible = false;

    QWidget* m_passwordSection = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QAction* m_revealAction = nullptr;
    QWidget* m_googleNote = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    BusySpinner* m_spinner = nullptr;
};
