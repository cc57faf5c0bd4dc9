#pragma once

#include <QtGlobal>

#include <algorithm>

// CI runs every benchmark once in a short mode (LUMERA_BENCH_SHORT=1) so that the programs
// cannot break unseen: a few rounds, figures printed, too few to judge anything by.
inline bool benchShortMode() {
    return qEnvironmentVariableIntValue("LUMERA_BENCH_SHORT") != 0;
}

inline int benchRounds(int full) {
    return benchShortMode() ? std::min(full, 3) : full;
}
