#pragma once

#include <platform/common/outbox_entry.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class OutboxFile;
class OutboxSender;

// Edits waiting to be sent, one queue in one file for every sender (the document server,
// the calendar accounts). Each sender's entries go out in the order they came, one at a
// time, whenever it is reachable and its user is signed in; an entry leaves the outbox only
// once its sender has told what became of it (sent, a conflict, refused), so that one sent
// and not yet removed when the program stopped is sent again, and the sender's once-per-id
// write makes that harmless. Conflicts and refusals nobody waits for are told as notices
// and logged with the values.
class Outbox : public QObject {
    Q_OBJECT
public:
    explicit Outbox(std::unique_ptr<OutboxFile> file, QObject* parent = nullptr);
    ~Outbox() override;

    // Sends the entries of its name from now on; not owned.
    void addSender(OutboxSender* sender);

    // Queues the entry (on disk before this returns) and waits until its sender has told
    // what became of it. Empty when it stays queued (the sender cannot be reached, or the
    // connection went while it was sent): it goes out later by itself. Throws a
    // DatabaseError when the outbox file cannot be written, and then nothing was queued.
    QCoro::Task<std::optional<OutboxOutcome>> send(OutboxEntry entry);

    // The entries still waiting, oldest first.
    QList<OutboxEntry> pending(const QString& sender) const;

signals:
    void entryAdded(const OutboxEntry& entry);
    void entryDone(const OutboxEntry& entry, const OutboxOutcome& outcome);
    // What the user is to hear about an entry: a conflict, or a refusal nobody waited for.
    void notice(const OutboxEntry& entry, const QString& message);

private:
    struct Waiter;

    QCoro::Task<> drain(QString sender);
    std::optional<OutboxEntry> nextFor(const OutboxSender& sender) const;
    void finish(const OutboxEntry& entry, const OutboxOutcome& outcome);
    void releaseWaiters(const QString& sender);

    std::unique_ptr<OutboxFile> m_file;
    QList<OutboxEntry> m_entries;
    QHash<QString, QPointer<OutboxSender>> m_senders;
    QSet<QString> m_draining;
    QHash<QString, std::shared_ptr<Waiter>> m_waiters; // by entry id
};
