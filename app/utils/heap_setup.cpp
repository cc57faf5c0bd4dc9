/*
 * Limits glibc's malloc to one arena; elsewhere the call does nothing.
 */
#include "heap_setup.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void useOneHeap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}
