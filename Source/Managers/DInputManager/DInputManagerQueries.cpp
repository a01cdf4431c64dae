// The input-manager interface: key, mouse and joystick queries.
#include "DInputManager.h"

#include "NuKeyboard.h"
#include "NuRect.h"
#include "OXContext.h"
#include "OXRenderContext.h"

#include <cstring>
#include <strings.h>

namespace {

// Key codes index a table of 256 states, so 255 is the highest usable index; the state queries
// answer 0 for a larger code instead of reading past the table.
constexpr unsigned lastKey = 255;
// One past the last key, because 0 is itself a usable code and could not stand for "not found" in
// GetKeyFromName.
constexpr unsigned noKey = 256;
constexpr int mouseButtons = 4;

bool IsMouseButton(int button)
{
    return button >= 0 && button < mouseButtons;
}

} // namespace

void DInputManager::EnableKeyRepeat(int enable)
{
    // Nonzero input is folded to one value, so IsKeyRepeatEnabled answers exactly 0 or 1.
    m_KeyRepeat = enable != 0;
}

int DInputManager::IsKeyRepeatEnabled()
{
    return m_KeyRepeat ? 1 : 0;
}

int DInputManager::IsKeyDown(unsigned int key, int* stamp)
{
    // Bit 0 of a state marks a key that is down. The stamp is written only on success, so after a
    // 0 the caller's variable still holds its old value.
    if (key > lastKey || !(m_KeyStates[key] & 0x1))
        return 0;
    if (stamp)
        *stamp = m_KeyStamps[key];
    return 1;
}

int DInputManager::IsKeyUp(unsigned int key)
{
    // Up means that no bit is set, which is stricter than "not down": a state of 0x2 makes
    // IsKeyReleased answer 1, while both IsKeyDown and IsKeyUp answer 0.
    return key <= lastKey && m_KeyStates[key] == 0 ? 1 : 0;
}

int DInputManager::IsKeyReleased(unsigned int key, int* stamp)
{
    // Bit 1 marks a release and is tested apart from bit 0, so a state of 0x3 counts as down and
    // released at once.
    if (key > lastKey || !(m_KeyStates[key] & 0x2))
        return 0;
    if (stamp)
        *stamp = m_KeyStamps[key];
    return 1;
}

int DInputManager::GetKeyName(unsigned int key, char* name)
{
    return NuScanCodeToName(key, name);
}

unsigned int DInputManager::GetKeyFromName(const char* name)
{
    if (!name)
        return noKey;
    // GetKeyName receives no size, so these 32 bytes must hold the longest name it can write.
    char keyName[32] = "";
    // Tries the codes in rising order and ignores case; when two keys share a name, the lower code
    // is returned.
    for (unsigned key = 0; key <= lastKey; ++key) {
        GetKeyName(key, keyName);
        if (strcasecmp(keyName, name) == 0)
            return key;
    }
    return noKey;
}

unsigned char* DInputManager::GetKeyboardState()
{
    // Hands out the live table, not a copy: a write through this pointer changes what the key
    // queries answer.
    return m_KeyStates;
}

int DInputManager::IsKeyboardAttached()
{
    return m_Keyboard ? 1 : 0;
}

int DInputManager::GetKeyBufferCount()
{
    return m_KeyboardEventCount;
}

int DInputManager::GetKeyFromBuffer(int index, int* key, int* stamp)
{
    // The index must lie within the events now buffered; otherwise 0 is returned and neither
    // output is written.
    if (index < 0 || index >= m_KeyboardEventCount)
        return 0;
    const OxPlatform::DIDEVICEOBJECTDATA& event = m_KeyboardEvents[index];
    if (key)
        *key = static_cast<int>(event.dwOfs);
    if (stamp)
        *stamp = static_cast<int>(event.dwTimeStamp);
    // DirectInput sets bit 0x80 of the data for a press, so the answer is 1 for a press and 2 for
    // a release, leaving 0 for a bad index.
    return (event.dwData & 0x80) ? 1 : 2;
}

int DInputManager::IsMouseButtonDown(int button)
{
    return IsMouseButton(button) ? m_Mouse.Buttons[button] & 0x1 : 0;
}

int DInputManager::IsMouseClicked(int button)
{
    if (!IsMouseButton(button))
        return 0;
    // A click is the change from up to down: the button is down now and was not down in the
    // previous state. Holding it gives 1 only until PreviousButtons also has bit 0 set.
    return (m_Mouse.Buttons[button] & 0x1) && !(m_Mouse.PreviousButtons[button] & 0x1) ? 1 : 0;
}

int DInputManager::IsMouseButtonReleased(int button)
{
    // The release flag is bit 1, so the shift turns 0x2 into 1.
    return IsMouseButton(button) ? (m_Mouse.Buttons[button] & 0x2) >> 1 : 0;
}

void DInputManager::GetMouseButtonsState(unsigned char states[4])
{
    // The raw bytes are copied with both the down and the release bit, so the caller has to mask
    // them.
    if (states)
        std::memcpy(states, m_Mouse.Buttons, sizeof(m_Mouse.Buttons));
}

void DInputManager::GetMousePosition(Nu2DVector* position, int absolute)
{
    if (!position)
        return;
    *position = m_Mouse.Position;
    if (absolute)
        return;
    // Without a render context the position already stored stays in screen coordinates, and the
    // caller is not told.
    OXRenderContext* renderContext = m_Context->GetPlayerRenderContext();
    if (!renderContext)
        return;
    NuRect window;
    renderContext->GetWindowRect(&window, 1);
    // Moves the origin to the window's corner: a mouse at (500, 400) over a window at (100, 50)
    // gives (400, 350).
    position->x -= window.left;
    position->y -= window.top;
}

void DInputManager::GetMouseRelativePosition(NuVector* motion)
{
    if (!motion)
        return;
    *motion = NuVector(static_cast<float>(m_Mouse.RelativeX), static_cast<float>(m_Mouse.RelativeY),
                       static_cast<float>(m_Mouse.RelativeWheel));
}

int DInputManager::IsMouseAttached()
{
    return m_Mouse.Device ? 1 : 0;
}

// Polls the device before handing out its record, so each getter built on this reads fresh values.
// Two getters called in a row poll twice and may describe different moments.
DInputJoystick* DInputManager::PolledJoystick(int index)
{
    if (!IsValidJoystick(index))
        return nullptr;
    PollJoystick(m_Joysticks[index]);
    return &m_Joysticks[index];
}

int DInputManager::IsJoystickAttached(int index)
{
    return IsValidJoystick(index) && m_Joysticks[index].Device ? 1 : 0;
}

void DInputManager::GetJoystickPosition(int index, NuVector* position)
{
    if (!position)
        return;
    // With an invalid index the caller's vector is left unchanged, so it should hold a sensible
    // default beforehand.
    if (const DInputJoystick* joystick = PolledJoystick(index))
        *position = joystick->Position;
}

void DInputManager::GetJoystickRotation(int index, NuVector* rotation)
{
    if (!rotation)
        return;
    if (const DInputJoystick* joystick = PolledJoystick(index))
        *rotation = joystick->Rotation;
}

void DInputManager::GetJoystickSliders(int index, Nu2DVector* sliders)
{
    if (!sliders)
        return;
    if (const DInputJoystick* joystick = PolledJoystick(index))
        *sliders = joystick->Sliders;
}

void DInputManager::GetJoystickPointOfViewAngle(int index, float* angle)
{
    if (!angle)
        return;
    // A PointOfView of -1 is passed on as -1.0 and not converted, so callers must test for a
    // negative value before using the angle. Otherwise 9000 becomes 9000 * pi / 18000, about
    // 1.571.
    const DInputJoystick* joystick = PolledJoystick(index);
    if (!joystick)
        return;
    // Hundredths of a degree to radians.
    const float hundredths = static_cast<float>(joystick->PointOfView);
    *angle = joystick->PointOfView == -1 ? -1.0f : hundredths * 3.1415927f * 5.5555556e-5f;
}

uint32_t DInputManager::GetJoystickButtonsState(int index)
{
    const DInputJoystick* joystick = PolledJoystick(index);
    return joystick ? joystick->Buttons : 0;
}

// A negative button answers 0; the others count modulo 32.
int DInputManager::IsJoystickButtonDown(int index, int button)
{
    const DInputJoystick* joystick = PolledJoystick(index);
    if (!joystick || button < 0)
        return 0;
    // Button 35 therefore tests bit 3, the same one as button 3.
    return (joystick->Buttons >> (button % 32)) & 0x1;
}
