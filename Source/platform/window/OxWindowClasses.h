#pragma once
// Window classes: a name, class styles and the procedure that handles the
// messages of every window made from the class. Names compare without
// regard to ASCII case. Icons, cursors and background brushes are
// resources this layer does not keep.
#include "OxWindowMessages.h"

#include <cstdint>
#include <string>

namespace OxPlatform {

struct WindowClassDescription {
    const char* name = nullptr;
    uint32_t styles = 0; // WindowClassStyle bits
    WindowProcedure procedure = nullptr;
};

// False for an empty name, no procedure or a name already registered.
bool RegisterWindowClass(const WindowClassDescription& description);
// False for an unknown name or while a window of the class exists.
bool UnregisterWindowClass(const char* name);

struct WindowClassRecord {
    std::string name;
    uint32_t styles = 0;
    WindowProcedure procedure = nullptr;
};

bool FindWindowClass(const char* name, WindowClassRecord& record);

} // namespace OxPlatform
