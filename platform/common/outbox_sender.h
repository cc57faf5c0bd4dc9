#pragma once

#include <platform/common/outbox_entry.h>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// Where the outbox sends the entries of one name: the document server, or one calendar
// account. A sender makes each entry's write at most once per entry id, so that an entry
// sent again after a crash between sending and removing changes nothing more.
class OutboxSender : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString name() const = 0;
    // Whether the other end answers now, as far as this program knows.
    virtual bool isReachable() const = 0;
    // The user the sender writes as now; empty when none is signed in.
    virtual QString account() const = 0;
    // Sends one entry of account(). Throws a DatabaseError ("unavailable",
    // "deadline-exceeded", "unauthenticated") when it is to be tried again later.
    virtual QCoro::Task<OutboxOutcome> send(OutboxEntry entry) = 0;

signals:
    void reachabilityChanged(bool reachable);
    // Entries may be sent now: the other end came back, or another user signed in.
    void ready();
};
