#pragma once
// Window messages: their numbers (the Win32 values, so that data, posted
// commands and callers agree), the message record and the procedure that
// a window class handles them with.
#include <cstdint>

namespace OxPlatform {

namespace WindowMessageNumber {
constexpr uint32_t Create = 0x0001;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Move = 0x0003;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t Paint = 0x000F;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t Quit = 0x0012;
constexpr uint32_t ActivateApplication = 0x001C;
constexpr uint32_t SetCursor = 0x0020;
constexpr uint32_t GetMinMaxInfo = 0x0024;
constexpr uint32_t NonClientCreate = 0x0081;
constexpr uint32_t SystemKeyDown = 0x0104;
constexpr uint32_t Command = 0x0111;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LeftButtonDown = 0x0201;
constexpr uint32_t LeftButtonDoubleClick = 0x0203;
// The first number of an application's own messages.
constexpr uint32_t User = 0x0400;
} // namespace WindowMessageNumber

// lParam bits of a key message: bit 29 Alt held, bit 30 the key was down
// before (a repeat); bits 16-23 and 24 the key code (the scan code, and
// 0x80 of the extended keys as bit 24).
constexpr intptr_t KeyAltHeldBit = intptr_t(1) << 29;
constexpr intptr_t KeyRepeatBit = intptr_t(1) << 30;
constexpr intptr_t KeyExtendedBit = intptr_t(1) << 24;

// wParam of Command sent by an accelerator: the command in the low word,
// 1 in the high word.
constexpr uintptr_t AcceleratorCommandFlag = 0x10000;

struct WindowMessage {
    void* window = nullptr; // null for a message to no window (Quit)
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

typedef intptr_t (*WindowProcedure)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// What NonClientCreate and Create carry in lParam.
struct WindowCreation {
    void* createParameter = nullptr; // given to the creation
    void* parent = nullptr;
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What GetMinMaxInfo carries in lParam; a window procedure raises the
// minimum tracking size to keep the user from sizing the window smaller.
struct WindowSizeLimits {
    int minimumTrackWidth = 0;
    int minimumTrackHeight = 0;
};

// Both 16-bit halves of lParam, signed, as coordinates and sizes are packed.
inline intptr_t PackCoordinates(int low, int high)
{
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
inline int LowCoordinate(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline int HighCoordinate(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

} // namespace OxPlatform
