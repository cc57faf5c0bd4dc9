#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;
class QWidget;

// Lets a held key act once on the widget it watches: a press is swallowed when its key has
// had no release since its last press, when it comes at the very instant of that release (the
// window system's own repeat), or when it is flagged as a repeat. The flag alone is not
// enough: a busy program receives the window system's repeats without it. The keys are
// forgotten when the keyboard focus moves, as their releases may then go elsewhere.
class HeldKeyFilter : public QObject {
    Q_OBJECT
public:
    // Watches `widget` and is owned by it.
    explicit HeldKeyFilter(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the press only repeats a key that is held down.
    bool isRepeat(const QKeyEvent& press) const;

    struct KeyState {
        bool down = false;
        quint64 releasedAt = 0; // the window system's time of the last release; 0: none
    };
    QHash<int, KeyState> m_keys;
};
