#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

// The machine's local key-value preference store. Reads and writes run off the UI thread.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<std::optional<QVariant>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QVariant value) = 0;
};
