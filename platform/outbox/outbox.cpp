/*
 * Keeps edits in a file until their sender has delivered them, one at a time and in the order they
 * were added. send() stores an entry, starts drain() and waits until finish() brings an outcome or
 * releaseWaiters() says that the entry stays queued. drain() also runs when a sender is added or
 * signals ready, which is how entries from an earlier run go out. m_entries mirrors the file in
 * memory, and m_waiters links an entry's id to the caller waiting for it.
 */
#include "outbox.h"

#include "outbox_file.h"

#include <platform/common/outbox_sender.h>

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <qcoro/qcorosignal.h>

namespace {

// Errors after which the same entry is tried again later, never dropped.
bool triedAgainLater(const QString& code) {
    return code == QLatin1String("unavailable") || code == QLatin1String("deadline-exceeded") ||
           code == QLatin1String("unauthenticated") || code == QLatin1String("aborted");
}

} // namespace

// One caller waiting for its entry's outcome.
struct Outbox::Waiter : QObject {
    Q_OBJECT
public:
    QString sender;
    // Stays empty when the wait ends without a result, which send() returns as "still queued".
    std::optional<OutboxOutcome> outcome;
    // Tells send() that finished() was already emitted, as a signal that has passed cannot be
    // awaited.
    bool done = false;
signals:
    void finished();
};

Outbox::Outbox(std::unique_ptr<OutboxFile> file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_entries(m_file->entries()) {
    if (!m_entries.isEmpty())
        qCInfo(lcApp) << m_entries.size() << "edits wait in the outbox";
}

Outbox::~Outbox() {
    // Resumes the suspended send() calls, which return no outcome. They touch just their own
    // shared waiter after that, not the outbox.
    for (const auto& waiter : std::as_const(m_waiters))
        emit waiter->finished();
}

void Outbox::addSender(OutboxSender* sender) {
    m_senders.insert(sender->name(), sender);
    connect(sender, &OutboxSender::ready, this, [this, name = sender->name()] { drain(name); });
    // Entries loaded from the file may already be waiting for this sender, and ready may not be
    // signalled again soon.
    drain(sender->name());
}

QCoro::Task<std::optional<OutboxOutcome>> Outbox::send(OutboxEntry entry) {
    // The file comes first: if writing throws, the caller gets the error and nothing is queued in
    // memory.
    m_file->add(entry);
    m_entries.append(entry);
    auto waiter = std::make_shared<Waiter>();
    waiter->sender = entry.sender;
    // Registered before drain(), which may finish the entry before it returns and would then find
    // no waiter.
    m_waiters.insert(entry.id, waiter);
    emit entryAdded(entry);
    drain(entry.sender);
    if (!waiter->done)
        co_await qCoro(waiter.get(), &Waiter::finished);
    co_return waiter->outcome;
}

QList<OutboxEntry> Outbox::pending(const QString& sender) const {
    QList<OutboxEntry> entries;
    for (const OutboxEntry& entry : m_entries)
        if (entry.sender == sender)
            entries.append(entry);
    return entries;
}

std::optional<OutboxEntry> Outbox::nextFor(const OutboxSender& sender) const {
    const QString account = sender.account();
    // No account means that nobody is signed in for this sender, so nothing may go out.
    if (account.isEmpty())
        return std::nullopt;
    // Entries of other accounts are passed over and stay queued. With A1, B1, A2 and account A,
    // the order is A1, A2, and B1 waits until its account is back.
    for (const OutboxEntry& entry : m_entries)
        if (entry.sender == sender.name() && entry.account == account)
            return entry;
    return std::nullopt;
}

// One drain per sender at a time; it looks for the next entry after each one, so that
// entries queued meanwhile follow in order.
QCoro::Task<> Outbox::drain(QString name) {
    // An entry leaves the queue only after its send has ended, so a second drain would pick the
    // same entry and send it twice.
    if (m_draining.contains(name))
        co_return;
    m_draining.insert(name);
    QPointer self(this);
    for (;;) {
        // Looked up in each round, because the sender's state may have changed during the last
        // send.
        OutboxSender* sender = m_senders.value(name);
        if (!sender || !sender->isReachable())
            break;
        const std::optional<OutboxEntry> entry = nextFor(*sender);
        if (!entry)
            break;
        OutboxOutcome outcome;
        try {
            auto sending = sender->send(*entry);
            outcome = co_await sending;
        } catch (const DatabaseError& e) {
            if (!self)
                co_return;
            // Leaving the loop keeps this entry at the front, so later ones cannot overtake it.
            // The next ready signal or send() tries it again.
            if (triedAgainLater(e.code())) {
                qCInfo(lcApp) << "an outbox entry waits:" << errorText(e);
                break;
            }
            // Any other error is final for the entry. It is finished as refused, since keeping it
            // would block those behind it.
            outcome = {OutboxOutcome::Result::Refused, e.code(), e.message()};
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            outcome = {OutboxOutcome::Result::Refused, QStringLiteral("internal"), errorText(e)};
        }
        if (!self)
            co_return;
        finish(*entry, outcome);
    }
    // Each break ends here. If the name stayed in the set, no later drain for this sender would
    // start.
    m_draining.remove(name);
    releaseWaiters(name);
}

void Outbox::finish(const OutboxEntry& entry, const OutboxOutcome& outcome) {
    try {
        m_file->remove(entry.id);
    } catch (const DatabaseError& e) {
        // Sent again at the next start, and then found already there.
        qCWarning(lcApp) << "a sent edit could not be taken out of the outbox:" << errorText(e);
    }
    // Taken out of memory even if the file kept it, so it is not sent again in this run, and
    // before the signals, so that pending() no longer lists it.
    m_entries.removeIf([&](const OutboxEntry& queued) { return queued.id == entry.id; });
    const std::shared_ptr<Waiter> waiter = m_waiters.take(entry.id);
    // A conflict is announced in any case. A refusal is announced when no caller waits, as with an
    // entry from an earlier run; a waiting caller gets it as the outcome.
    const bool told = outcome.result == OutboxOutcome::Result::Conflict ||
                      (outcome.result == OutboxOutcome::Result::Refused && !waiter);
    if (outcome.result != OutboxOutcome::Result::Sent) {
        QStringList changes;
        for (const OutboxEntry::Change& change : entry.changes)
            changes.append(change.collection + QLatin1Char('/') + change.documentId);
        qCWarning(lcApp).noquote()
            << "outbox entry" << entry.id << "for" << changes.join(u", ")
            << (outcome.result == OutboxOutcome::Result::Conflict ? "met a newer version:"
                                                                  : "was refused:")
            << outcome.message;
    }
    emit entryDone(entry, outcome);
    if (told)
        emit notice(entry, outcome.message);
    if (waiter) {
        // Both fields are set before the signal, which may resume send() at once to read them.
        waiter->outcome = outcome;
        waiter->done = true;
        emit waiter->finished();
    }
}

// Whoever still waits hears that the entry stays queued.
void Outbox::releaseWaiters(const QString& sender) {
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it.value()->sender != sender) {
            ++it;
            continue;
        }
        const std::shared_ptr<Waiter> waiter = it.value();
        it = m_waiters.erase(it);
        waiter->done = true;
        emit waiter->finished();
    }
}

#include "outbox.moc"
