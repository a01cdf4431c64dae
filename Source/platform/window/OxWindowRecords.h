#pragma once
// What this layer knows of each window made from a class: its class, its
// styles, its user data and a 32-bit id that posted messages carry. A
// record lives from the window's creation until the window is destroyed,
// by any path: the layer watches every destruction, sends the window
// Destroy and forgets it.
#include "OxWindowMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OxPlatform {

struct WindowRecord {
    void* window = nullptr;
    uint32_t id = 0;
    std::string className;
    uint32_t classStyles = 0;
    WindowProcedure procedure = nullptr;
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    intptr_t userData = 0;
    bool destroying = false;
};

// Files the record and gives it its id (never 0).
uint32_t AddWindowRecord(WindowRecord record);
// A copy of the window's record; false when the window has none.
bool FindWindowRecord(void* window, WindowRecord& record);
bool HasWindowRecord(void* window);
uint32_t WindowRecordId(void* window);
void* WindowOfRecordId(uint32_t id);
// Whether a window of the class exists.
bool ClassHasWindows(const std::string& className);
// The windows with a record and without the child style, in creation order.
std::vector<void*> TopLevelRecordedWindows();
// The recorded top-level window that an SDL window shows, or null.
void* RecordedWindowOfNative(void* native);
// Changes the styles kept for the window; false when it has no record.
bool SetWindowRecordStyles(void* window, uint32_t style, uint32_t extendedStyle);
// Marks the window as being destroyed; false when it already is, or has no
// record.
bool BeginWindowDestruction(void* window);

} // namespace OxPlatform
