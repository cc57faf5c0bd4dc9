#pragma once

#include <QObject>

// Enter presses the focused button, as Space does: without it only a dialog's default button
// answers Enter, and a button reached with Tab would need Space, which few people try.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    // Watches every key of the application from now on.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
