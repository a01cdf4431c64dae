#pragma once
// Accelerator tables: key presses that become Command messages before
// they reach a window. An entry names the character the key types under
// the current layout (compared exactly, so 'C' needs Shift) and whether
// Alt must be held; it fires once per press, never on the repeats.
#include "OxWindowMessages.h"

#include <cstdint>

namespace OxPlatform {

struct AcceleratorEntry {
    char32_t character = 0;
    bool alt = false;
    uint16_t command = 0;
};

// Null for no entries.
void* CreateAcceleratorTable(const AcceleratorEntry* entries, int count);
bool DestroyAcceleratorTable(void* table);

// When the message is a key press that the table holds, sends Command
// (wParam AcceleratorCommandFlag | command) to the window and answers true;
// the message is then not to be dispatched.
bool TranslateAccelerator(void* window, void* table, const WindowMessage& message);

} // namespace OxPlatform
