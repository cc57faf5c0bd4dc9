/*
 * Walks the window's focus chain from the focused widget until one inside the layer qualifies, and
 * moves the focus there.
 */
#include "modal_focus.h"

#include <QApplication>
#include <QWidget>

namespace {

bool takesTabFocus(const QWidget* layer, const QWidget* widget) {
    // A widget with a focus proxy is passed over, since focus set on it would go to the proxy.
    return layer->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
           !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

bool ModalFocus::moveWithin(QWidget* layer, bool next) {
    QWidget* start = QApplication::focusWidget();
    if (!start || !layer->isAncestorOf(start))
        start = layer;
    // The focus chain is a ring over the whole window: one turn visits every widget.
    for (QWidget* widget = start;;) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        // Back at the start, nothing else qualified and the focus stays put.
        if (!widget || widget == start)
            break;
        if (takesTabFocus(layer, widget)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}
