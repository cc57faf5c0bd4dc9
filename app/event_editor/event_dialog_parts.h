#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

// Small painted pieces of the event dialog: the header chips, the close cross and the
// footer's save indicator. Each shows what it is given and keeps no state of
// the dialog.

// A pill with one short text, such as "In 3 days".
class DialogChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 26;
    static constexpr int padding = 10;
    static constexpr int fontSize = 12;

    explicit DialogChip(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColors(const QColor& foreground, const QColor& background);
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_foreground;
    QColor m_background;
};

// A round icon button with a cross; Tab reaches it, a click does not move the focus to it.
class DialogCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int size = 32;
    static constexpr int iconSize = 18;

    explicit DialogCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size, size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

// The footer's report on an existing event's autosave: "Saving..." in grey, a green check
// with "Saved", or nothing.
class SaveStatus : public QWidget {
    Q_OBJECT
public:
    enum class State { Idle, Saving, Saved };
    static constexpr int fontSize = 13;
    static constexpr int checkSize = 16;
    static constexpr int gap = 4;

    explicit SaveStatus(QWidget* parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }
    // What a reader sees: "Saving...", "Saved" or nothing.
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state = State::Idle;
};
