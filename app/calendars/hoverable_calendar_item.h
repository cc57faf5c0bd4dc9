#pragma once

#include <app/ui/style/type_scale.h>

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

// One row of the calendar selector panel: a tick box in the calendar's colour, the emoji
// and the name, a pencil while hovered (when the row can be edited) and a key badge. A tap
// on the pencil edits; a tap anywhere else toggles. Tab reaches it (with a focus ring); Space
// toggles and Enter edits. Its only state is the hover; only the parts that depend on it are
// redrawn when it changes.
class HoverableCalendarItem : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int height = 38;
        static constexpr int paddingX = 10;
        static constexpr int radius = 8;
        static constexpr int tickSize = 18;
        static constexpr int tickRadius = 4;
        static constexpr qreal tickBorder = 1.5;
        static constexpr int tickGap = 10;
        static constexpr int emojiSize = 18;
        static constexpr int emojiBox = 22;
        static constexpr int emojiGap = 8;
        static constexpr int nameSize = TypeScale::label;
        static constexpr int pencilSlot = 20;
        static constexpr int pencilSize = 16;
        static constexpr int badgeGap = 4;
        static constexpr int badgeSize = 18;
        static constexpr int badgeRadius = 4;
        static constexpr int badgeTextSize = TypeScale::tiny;
        static constexpr qreal hoverOpacity = 0.10;
        static constexpr qreal selectedOpacity = 0.10;
        static constexpr qreal selectedBorderOpacity = 0.30;
    };

    struct Inputs {
        QString emoji;
        QString name;
        QColor color;
        bool isSelected = false;
        std::function<void()> onTap;
        std::function<void()> onEdit; // empty: the row cannot be edited, no pencil
        std::optional<QString> shortcutLabel;
    };

    explicit HoverableCalendarItem(Inputs inputs, QWidget* parent = nullptr);

    // Shows new inputs, keeping the hover.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    bool isHovered() const { return m_isHovered; }

    // Where the parts are, for the pointer.
    QRect tickRect() const;
    QRect pencilRect() const;
    QRect badgeRect() const;
    QRect nameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovered(bool hovered);
    bool showsPencil() const { return m_isHovered && m_inputs.onEdit != nullptr; }
    void paintTick(QPainter& painter);
    void paintBadge(QPainter& painter);

    Inputs m_inputs;
    bool m_isHovered = false;
    bool m_pressed = false;
};
