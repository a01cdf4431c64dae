/*
 * Keeps one byte for each engine key code, 0x80 for down and 0 for up, and serves that table as
 * the device state. Key events change a byte and record the change; acquisition rebuilds the whole
 * table from SDL's snapshot instead, without recording anything here.
 */
#include "OxKeyboardDevice.h"

#include "NuKeyboard.h"

#include <cstring>

namespace OxPlatform {

namespace {
constexpr uint8_t keyDown = 0x80;
// The keys of a full keyboard, as the system reports them.
constexpr DWORD keyboardButtons = 128;
} // namespace

KeyboardDevice::KeyboardDevice(IDirectInput8A* owner) : InputDevice(owner, c_dfDIKeyboard) {}

void KeyboardDevice::OnEvent(const SDL_Event& event)
{
    if ((event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) || event.key.repeat)
        return;
    const unsigned keyCode = NuPlatformScanCodeToKeyCode(event.key.keysym.scancode);
    // Zero is dropped as no key, and the upper bound keeps the index inside the 256 bytes of
    // m_Keys.
    if (keyCode == 0 || keyCode > 255)
        return;
    const uint8_t data = event.type == SDL_KEYDOWN ? keyDown : 0;
    m_Keys[keyCode] = data;
    Record(keyCode, data);
}

// Keys already held when the device is acquired read as down.
void KeyboardDevice::OnAcquired()
{
    // The loop below only sets bytes, so without the clearing a key released since the last
    // acquisition could stay down.
    std::memset(m_Keys, 0, sizeof(m_Keys));
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    for (int scancode = 1; held && scancode < count; ++scancode) {
        if (!held[scancode])
            continue;
        const unsigned keyCode = NuPlatformScanCodeToKeyCode(scancode);
        if (keyCode != 0 && keyCode <= 255)
            m_Keys[keyCode] = keyDown;
    }
}

void KeyboardDevice::FillState(void* data)
{
    std::memcpy(data, m_Keys, sizeof(m_Keys));
}

void KeyboardDevice::FillCapabilities(DIDEVCAPS& capabilities)
{
    capabilities.dwFlags = DIDC_ATTACHED;
    capabilities.dwDevType = DI8DEVTYPE_KEYBOARD;
    capabilities.dwButtons = keyboardButtons;
}

} // namespace OxPlatform
