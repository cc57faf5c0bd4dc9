#pragma once

#include <QWidget>

// The light box with a grey border shared by the editor choosers: content at the left, an
// up-and-down chevron at the right, a hand pointer and a hover tint. Tab reaches it (with a
// focus ring) and Space or the down arrow opens it; a click does not take the focus, so
// keys keep going to the dialog that hosts it. Subclasses paint the content.
class OverlayHost;

class ChooserButton : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int height = 40;
        static constexpr int radius = 8;
        static constexpr int padding = 12;
        static constexpr int chevronSize = 18;
        static constexpr int gap = 8;
    };

    explicit ChooserButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The button's rectangle in the coordinates of the window's overlay layer, where its
    // popup is placed.
    QRect rectIn(const OverlayHost* host) const;

signals:
    void clicked();

protected:
    // Paints what the button shows into the area left of the chevron.
    virtual void paintContent(QPainter& painter, const QRect& area) = 0;
    // The width the content would like, for the size hint.
    virtual int contentWidthHint() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovered(bool hovered);

    bool m_hovered = false;
    bool m_pressed = false;
};
