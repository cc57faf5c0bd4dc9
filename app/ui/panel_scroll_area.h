#pragma once

#include <QScrollArea>

// The side panels' list area: scrolls vertically only, without a frame, over the panel's
// own background, with a thin scroll bar.
class PanelScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PanelScrollArea(QWidget* content, QWidget* parent = nullptr);
};
