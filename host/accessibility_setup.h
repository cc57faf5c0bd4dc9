#pragma once

// Registers the accessible interfaces of the painted widgets, so that screen readers (through
// AT-SPI on Linux) can read and operate the year view, the Timeline, the choosers, the
// emoji grid, the calendar rows and the dialogs.
void setupAccessibility();
