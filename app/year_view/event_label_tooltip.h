#pragma once

#include <QWidget>

// The tooltip of an event label: the event's colour at 95 % with rounded corners and a soft
// shadow, placed above the label (below when there is no room). It lives in the window's top
// layer so that it is drawn above every panel, and never takes the pointer.
class EventLabelTooltip : public QWidget {
    Q_OBJECT
public:
    explicit EventLabelTooltip(QWidget* window);

    // Shows `text` in colours for `fill`, for a label at `label` in window coordinates.
    void showFor(const QString& text, QRgb fill, const QRectF& label);
    QString text() const { return m_text; }
    QRgb fill() const { return m_fill; }
    // The rounded box, without the shadow around it, in window coordinates.
    QRect boxGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QRgb m_fill = 0;
    QSize m_textSize;
};
