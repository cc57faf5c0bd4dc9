#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Failures travel as exceptions that carry a message. `text()` is the error's text form,
// the one views show after a fixed prefix ("Error saving event: ...").
class Error : public std::exception {
public:
    explicit Error(QString text);
    QString text() const { return m_text; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
};

// Raised by the app itself, with fixed texts such as "No user signed in".
class AppError : public Error {
public:
    using Error::Error;
};

// Raised by the authentication service: a code such as "wrong-password" and an optional
// message. The text form is "[auth/<code>] <message>".
class AuthError : public Error {
public:
    explicit AuthError(QString code, QString message = {});
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// Raised by the document database: a code such as "not-found", "unavailable",
// "data-loss" or "invalid-argument" and a message. Text form "[database/<code>] <message>".
class DatabaseError : public Error {
public:
    DatabaseError(QString code, QString message);
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// The text form of any caught error.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);
