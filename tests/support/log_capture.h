/*
 * Swaps in its own Qt message handler for the object's lifetime and sorts messages by category. Qt
 * takes a plain function, so the handler finds the live object through a static pointer, which has
 * room for one capture at a time.
 */
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

// Collects the messages of one logging category while it lives; other messages go on to
// the previous handler.
class LogCapture {
public:
    explicit LogCapture(QByteArray category)
        : m_category(std::move(category))
        , m_previous(qInstallMessageHandler(&LogCapture::handle)) {
        // Set last, when all members are built; until then the handler touches none of them.
        s_current = this;
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        LogCapture* self = s_current;
        // Compares the text of the names, not the pointers; a message without a category goes to
        // the previous handler.
        if (self && context.category && self->m_category == context.category)
            self->m_messages.append(text);
        else if (self && self->m_previous)
            self->m_previous(type, context, text);
    }

    static inline LogCapture* s_current = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous;
    QStringList m_messages;
};
