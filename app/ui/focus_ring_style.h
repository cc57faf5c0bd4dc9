#pragma once

#include <QProxyStyle>

// The application's widget style: Fusion, except that a focused button shows the focus
// ring along its own rounded shape instead of Fusion's box around its label.
class FocusRingStyle : public QProxyStyle {
    Q_OBJECT
public:
    FocusRingStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
