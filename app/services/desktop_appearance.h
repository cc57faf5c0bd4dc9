#pragma once

#include <QObject>

// The desktop's light or dark preference, followed while the app runs.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    enum class Scheme { NoPreference, Dark, Light };

    using QObject::QObject;

    // NoPreference until the desktop answered, and when it has none or cannot be asked.
    virtual Scheme scheme() const = 0;

signals:
    void schemeChanged();
};
