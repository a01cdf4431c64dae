#pragma once
// The system cursors the engine shows.

enum NUCURSOR_POINTER {
    NUCURSOR_NORMAL = 1, // the arrow
    NUCURSOR_BUSY = 2,   // the wait cursor
    NUCURSOR_MOVE = 3    // the four-way arrow
};

// Makes that system cursor current unless it already is; any other value
// changes nothing. Always 1.
int NuSetCursor(NUCURSOR_POINTER cursor);
