#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

// A round button that shows one painted icon, with a hand pointer and a hover tint. Tab
// reaches it (with a focus ring) and Space presses it; a click does not take the focus, so
// keys stay with the panel or dialog that hosts it.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    // Paints the icon into a square box in the given colour.
    using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

    IconButton(IconPainter icon, int size, int iconSize, QWidget* parent = nullptr);

    // A filled button (the add button); without a fill only the hover tint shows.
    void setFill(const QColor& fill) {
        m_fill = fill;
        update();
    }
    void setIconColors(const QColor& normal, const QColor& hovered);
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    IconPainter m_icon;
    int m_size;
    int m_iconSize;
    QColor m_fill = Qt::transparent;
    QColor m_iconColor;
    QColor m_hoveredIconColor;
    bool m_hovered = false;
};
