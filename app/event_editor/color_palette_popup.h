#pragma once

#include <app/ui/popup_card.h>

#include <QStringList>

// The palette under the colour button: one round swatch per colour in rows that wrap, the
// swatch whose text equals the selected colour (exact text) ringed and checked. Swatches
// are painted and hit-tested in this one widget. It takes the keyboard focus while open:
// arrows move the hover mark, Enter or Space chooses, Escape closes without a choice.
class ColorPalettePopup : public PopupCard {
    Q_OBJECT
public:
    struct Style {
        static constexpr int swatchSize = 26;
        static constexpr int spacing = 6;
        static constexpr int perRow = 5;
        static constexpr int padding = 12;
        static constexpr int ringWidth = 2;
        static constexpr int checkSize = 16;
    };
    static constexpr int noSwatch = -1;

    ColorPalettePopup(QStringList colors, QString selectedColor, QWidget* parent = nullptr);

    const QStringList& colors() const { return m_colors; }
    bool isMarked(int index) const;
    static QRect swatchRect(int index);
    int swatchAt(QPoint point) const;
    // The swatch under the pointer or reached with the arrows, or noSwatch.
    int hoveredSwatch() const { return m_hovered; }

    QSize sizeHint() const override;

signals:
    void chosen(const QString& color);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintSwatch(QPainter& painter, int index);
    void setHovered(int index);

    QStringList m_colors;
    QString m_selectedColor;
    int m_hovered = noSwatch;
};
