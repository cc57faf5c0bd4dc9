#pragma once

#include <QObject>
#include <QString>

// The app's version and build number, as the build set them.
class AppInfo : public QObject {
    Q_OBJECT
public:
    AppInfo(QString version, QString buildNumber, QObject* parent = nullptr)
        : QObject(parent)
        , m_version(std::move(version))
        , m_buildNumber(std::move(buildNumber)) {}

    QString version() const { return m_version; }
    QString buildNumber() const { return m_buildNumber; }

private:
    QString m_version;
    QString m_buildNumber;
};
