/*
 * Builds the message texts of the app's exceptions and reads a text back from any caught one. The
 * base class keeps the text and a UTF-8 copy, so what() can return a pointer that lives as long as
 * the exception.
 */
#include "errors.h"

Error::Error(QString text)
    : m_text(std::move(text))
    , m_what(m_text.toUtf8()) {}

// The base is initialised first, so code and message are still intact when the text is built; only
// then are they moved.
AuthError::AuthError(QString code, QString message)
    : Error(message.isEmpty() ? QStringLiteral("[auth/%1]").arg(code)
                              : QStringLiteral("[auth/%1] %2").arg(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message)) {}

DatabaseError::DatabaseError(QString code, QString message)
    : Error(QStringLiteral("[database/%1] %2").arg(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message)) {}

QString errorText(const std::exception& error) {
    if (auto* own = dynamic_cast<const Error*>(&error))
        return own->text();
    return QString::fromUtf8(error.what());
}

// Rethrows to recover the type. The pointer must not be null; a thrown non-standard type gives
// "Unknown error".
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
