#pragma once
// The system keyboard: SDL's key events under the engine's key codes (the
// scan codes, 0x80 set for the extended keys), through the same table as
// the key names and characters. SDL's own repeats are dropped: the input
// manager makes its repeats itself.
#include "OxInputDevice.h"

#include <cstdint>

namespace OxPlatform {

class KeyboardDevice : public InputDevice
{
public:
    explicit KeyboardDevice(IDirectInput8A* owner);

protected:
    void OnEvent(const SDL_Event& event) override;
    void OnAcquired() override;
    void FillState(void* data) override;
    void FillCapabilities(DIDEVCAPS& capabilities) override;

private:
    uint8_t m_Keys[256] = {};
};

} // namespace OxPlatform
