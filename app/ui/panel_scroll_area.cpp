#include "panel_scroll_area.h"

#include <QScrollBar>

namespace {

const char* scrollBarStyle = R"(
QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 1px 2px 0; }
QScrollBar::handle:vertical { background: rgba(0,0,0,0.18); border-radius: 2px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: rgba(0,0,0,0.32); }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)";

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
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(scrollBarStyle));
}
