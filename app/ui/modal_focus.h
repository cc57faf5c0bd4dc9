#pragma once

class QWidget;

// Keeps Tab and Shift+Tab inside a modal layer: the focus moves to the next (or previous)
// widget of the layer that takes focus by Tab, coming round at its end, and never to the
// screen beneath. Gives true, as a layer's focusNextPrevChild does.
namespace ModalFocus {
bool moveWithin(QWidget* layer, bool next);
}
