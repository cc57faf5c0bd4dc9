#pragma once

#include <app/ui/style/type_scale.h>

#include <QStringList>
#include <QWidget>

// A compact choice of one among a few segments ("Sun" | "Mon"), outlined, with the chosen
// segment filled and ticked. Exactly one segment is selected at any time; choosing
// another reports it, and the owner decides whether the selection follows.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int height = 32;
        static constexpr int horizontalPadding = 12;
        static constexpr int checkSize = 18;
        static constexpr int checkGap = 6;
        static constexpr int fontSize = TypeScale::body;
    };
    static constexpr int noSegment = -1;

    explicit SegmentedChoice(QStringList labels, QWidget* parent = nullptr);

    int selected() const { return m_selected; }
    void setSelected(int segment);
    int count() const { return int(m_labels.size()); }
    QRect segmentRect(int segment) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user chose a segment that was not the selected one.
    void chosen(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int segmentWidth() const;
    int segmentAt(QPoint point) const;
    void choose(int segment);
    void setHovered(int segment);

    QStringList m_labels;
    int m_selected = 0;
    int m_hovered = noSegment;
};
