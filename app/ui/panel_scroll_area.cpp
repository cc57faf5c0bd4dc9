#include "panel_scroll_area.h"

#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>

#include <QScrollBar>

namespace {

QString scrollBarStyle() {
    const QRgb handle = Theme::palette().scrollHandle;
    return QStringLiteral(R"(
QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 1px 2px 0; }
QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: %2; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)")
        .arg(StyleSheet::color(handle, 0.18), StyleSheet::color(handle, 0.32));
}

} // namespace

PanelScrollArea::PanelScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
    // Both would fill with the window colour; the panel paints its own background.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    Theme::follow(this, [this] { verticalScrollBar()->setStyleSheet(scrollBarStyle()); });
    // The rows inside take the keyboard; the area and its bar would be Tab stops that show
    // nothing (the wheel and the pointer still scroll them).
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
}
