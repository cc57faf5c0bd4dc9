#pragma once

#include <QStringList>
#include <QWidget>

class QPainter;

// A painted piece of the calendar dialog. It shows what it is given and keeps no state of
// the dialog.

// The colours offered as circles in rows that wrap; the chosen one has a dark ring and a
// check mark in a readable colour. A click reports the circle's colour text. Tab stops at
// each circle in turn (the focused one shows the focus ring and names its colour); Space or
// Enter reports it.
class CalendarColorChoice : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 28;
    static constexpr int spacing = 8;
    static constexpr int ringWidth = 2;
    static constexpr int checkSize = 16;
    static constexpr int focusGap = 2; // between the focus ring and the fill

    explicit CalendarColorChoice(QStringList colors, QWidget* parent = nullptr);

    void setSelectedColor(const QString& color);
    QString selectedColor() const { return m_selectedColor; }
    const QStringList& colors() const { return m_colors; }

    // How many circles fit in one row of `width`, at least one.
    static int perRow(int width);
    QRect circleRect(int index) const;
    int circleAt(QPoint point) const;
    // The circle with the keyboard focus, -1 while the widget has none.
    int focusedIndex() const { return hasFocus() ? m_focused : -1; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void colorClicked(const QString& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList m_colors;
    QString m_selectedColor;
    int m_focused = 0;

    void setFocused(int index);
    static void paintSelection(QPainter& painter, const QRectF& circle, const QColor& fill);
    static void paintFocus(QPainter& painter, const QRectF& circle);
};
