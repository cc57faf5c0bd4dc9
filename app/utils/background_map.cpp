#include "background_map.h"

QThreadPool& backgroundPool() {
    // Destroyed at exit, after waiting for the conversion in flight.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}
