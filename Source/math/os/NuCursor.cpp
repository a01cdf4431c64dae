/*
 * Maps three cursor values onto the platform's system cursors; any other value leaves the cursor
 * alone and still returns 1.
 */
#include "NuCursor.h"

#include "OxCursor.h"

int NuSetCursor(NUCURSOR_POINTER cursor)
{
    switch (cursor) {
    case NUCURSOR_NORMAL:
        OxPlatform::SetSystemCursor(OxPlatform::SystemCursor::Arrow);
        break;
    case NUCURSOR_BUSY:
        OxPlatform::SetSystemCursor(OxPlatform::SystemCursor::Wait);
        break;
    case NUCURSOR_MOVE:
        OxPlatform::SetSystemCursor(OxPlatform::SystemCursor::SizeAll);
        break;
    default:
        break;
    }
    return 1;
}
