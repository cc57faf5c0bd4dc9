#pragma once

#include <app/services/auth_service.h>
#include <app/services/calendar_data_service.h>
#include <app/utils/stream.h>

#include <QObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class GoogleSignIn;
class PluginRegistry;

// The signed-in user and the busy flag; every account operation of the app goes here.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    explicit AuthProvider(PluginRegistry& registry, QObject* parent = nullptr);

    const std::optional<AuthUser>& user() const { return m_user; }
    bool isLoading() const { return m_isLoading; }

    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password);
    QCoro::Task<> signUpWithEmailAndPassword(QString email, QString password);
    // Completes normally when the user cancels the account chooser.
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signOut();

    // Read from the service's current user at the time of the call.
    std::optional<QString> currentUserId() const;
    bool isGoogleUser() const;
    bool isEmailPasswordUser() const;

    // Account removal. Each reads the service's current user at the time of the call.
    QCoro::Task<> reauthenticateWithPassword(QString password);
    // Always shows the account chooser; cancelling it is an error.
    QCoro::Task<> reauthenticateWithGoogle();
    // Re-authenticates (with the password when given, else with Google for a Google user),
    // deletes the user's calendars and events, then the account.
    QCoro::Task<> deleteAccount(std::optional<QString> password = std::nullopt);

signals:
    void changed();

private:
    QCoro::Task<> busy(std::function<QCoro::Task<>()> body);
    void setLoading(bool loading);
    GoogleSignIn& googleSignIn() const;

    AuthService& m_auth;
    GoogleSignIn* m_google;
    CalendarDataService m_service; // deletes the user's data before the account
    std::optional<AuthUser> m_user;
    bool m_isLoading = false;
    Subscription m_stateSubscription;
};
