#pragma once

#include <app/ui/overlay_host.h>

namespace TestSupport {

// What the user sees on top of `widget`'s window: the content of the topmost open overlay
// route when it is a T, nullptr otherwise (nothing open, or something else on top).
template <typename T> T* topOverlay(const QWidget* widget) {
    const OverlayHost* host = OverlayHost::of(widget);
    const OverlayRoute* route = host ? host->top() : nullptr;
    return route ? qobject_cast<T*>(route->content()) : nullptr;
}

} // namespace TestSupport
