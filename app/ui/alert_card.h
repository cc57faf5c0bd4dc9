#pragma once

#include <app/ui/style/theme.h>

#include <QColor>
#include <QWidget>

class OverlayRoute;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The card of a modal dialog in the overlay layer: a white surface with rounded corners
// (radius 16) whose height follows its content, a body and a row of text actions at the
// bottom right. Escape closes it like a cancel action.
class AlertCard : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int radius = 16;
        static constexpr int padding = 24;
        static constexpr int actionsTopGap = 20;
        static constexpr int actionsBottomPadding = 16;
        static constexpr int titleFontSize = TypeScale::title;
        static constexpr int bodyFontSize = 14;
        static constexpr int actionFontSize = TypeScale::body;
    };

    // `width` is the card's width when the window leaves room for it.
    explicit AlertCard(int width, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    // A text button at the right end of the action row, in the given colour.
    QPushButton* addAction(const QString& text, QColor color, bool bold = false);

    // The route that shows the card, while it is shown.
    OverlayRoute* route() const;
    // Closes the card's route, if it is shown.
    void closeRoute();

    // Standard parts of an alert.
    static QWidget* buildTitle(const QString& text, QWidget* leading = nullptr);
    static QWidget* buildText(const QString& text, int pixelSize = Style::bodyFontSize,
                              QRgb color = Theme::palette().onSurfaceVariant,
                              QFont::Weight weight = QFont::Normal);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refit();

    int m_width;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
};
