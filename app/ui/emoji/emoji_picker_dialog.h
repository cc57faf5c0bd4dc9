#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class EmojiPicker;
class EmojiRecents;
class OverlayRoute;
class SettingsProvider;
class QPropertyAnimation;

// Turns a small view (the current emoji) into a button that opens an emoji picker in a
// popup next to it, in the window's overlay layer. The picked emoji is handed to
// `onEmojiSelected` and the popup closes; a click outside closes it without a pick. The
// popup goes away with this widget. When the child takes the keyboard focus, Space or Enter
// on it opens the picker.
class EmojiPickerPopup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    static constexpr int popupWidth = 320;
    static constexpr int popupHeight = 380;
    static constexpr int anchorGap = 4;
    static constexpr int bottomMargin = 20;
    static constexpr qreal hoverScale = 1.1;
    static constexpr int hoverDurationMs = 150;

    using Callback = std::function<void(const QString&)>;

    // `settings` keeps the recently used emoji across runs; without it they last as
    // long as this widget.
    EmojiPickerPopup(QWidget* child, Callback onEmojiSelected, SettingsProvider* settings = nullptr,
                     QWidget* parent = nullptr);
    ~EmojiPickerPopup() override;

    bool isHovered() const { return m_isHovered; }
    bool isOpen() const { return m_route != nullptr; }

    void togglePicker();
    void openPicker();
    void closePicker();

    // Where the popup goes for an anchor (in the popup layer's coordinates) in a layer
    // `layerHeight` high: below the anchor, or above it when the space below is short.
    static QRect popupGeometry(const QRect& anchor, int layerHeight);

    // The drawn size of the child relative to its own, around its centre.
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);
    void handlePick(const QString& text);
    QWidget* buildPopup();

    Callback m_onEmojiSelected;
    EmojiRecents* m_recents;
    bool m_isHovered = false;
    qreal m_scale = 1.0;
    QPropertyAnimation* m_scaleAnimation;
    QPointer<OverlayRoute> m_route;
    QPointer<EmojiPicker> m_picker;
};
