#pragma once

// One heap for every thread, set before any thread starts. Live results are decoded on the
// database thread, converted on the background thread and let go on the UI thread; with a
// heap per thread, what one thread frees is kept for that thread alone, and the program's
// footprint grows by a copy of its data.
void useOneHeap();
