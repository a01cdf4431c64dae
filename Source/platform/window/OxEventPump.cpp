/*
 * Drains SDL's event queue and appends window messages with Win32-style parameters to a deque the
 * caller owns. PumpEvents takes events in batches and hands them one by one to ConvertEvent, which
 * tries them as posted messages first and then picks a converter by event type. The converters
 * look up the recorded window behind SDL's window id and drop events that have none. The only
 * state kept between calls is applicationActive, which turns focus changes of single windows into
 * activation of the whole process.
 */
#include "OxEventPump.h"

#include "OxKeyboard.h"
#include "OxPostedMessages.h"
#include "OxWindow.h"
#include "OxWindowRecords.h"
#include "OxWindowStyles.h"

#include <SDL.h>

namespace OxPlatform {

namespace {

// Whether one of the process's windows has the keyboard focus, as the
// activation messages told it.
bool applicationActive = false;

// Win32's HTCLIENT, sent as the hit-test part of SetCursor's lParam.
constexpr intptr_t ClientHitTest = 1;
// These bits match Win32's MK_LBUTTON, MK_SHIFT and MK_CONTROL, which a button message carries in
// wParam.
constexpr uintptr_t LeftButtonHeld = 0x0001;
constexpr uintptr_t ShiftHeld = 0x0004;
constexpr uintptr_t ControlHeld = 0x0008;

// Callers must check for null: an event can name a window that has no record.
void* WindowOfEvent(Uint32 windowId)
{
    return RecordedWindowOfNative(SDL_GetWindowFromID(windowId));
}

void Append(std::deque<WindowMessage>& messages, void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowMessage entry;
    entry.window = window;
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    messages.push_back(entry);
}

// Each window gets its own copy of the message, with lParam 0, in the order
// TopLevelRecordedWindows returns them.
void AppendToTopLevelWindows(std::deque<WindowMessage>& messages, uint32_t message, uintptr_t wParam)
{
    for (void* window : TopLevelRecordedWindows())
        Append(messages, window, message, wParam, 0);
}

void ConvertWindowEvent(const SDL_WindowEvent& event, std::deque<WindowMessage>& messages)
{
    void* window = WindowOfEvent(event.windowID);
    // This also keeps focus changes of unrecorded windows from touching applicationActive.
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        Append(messages, window, WindowMessageNumber::Move, 0, PackCoordinates(event.data1, event.data2));
        break;
    // SDL sends this event for size changes made by the program as well as by the user, while
    // SDL_WINDOWEVENT_RESIZED covers only the latter and comes in addition. Handling this one
    // alone gives one Size for each change.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Append(messages, window, WindowMessageNumber::Size, 0, PackCoordinates(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        Append(messages, window, WindowMessageNumber::Paint, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Append(messages, window, WindowMessageNumber::Close, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // When focus goes from window A to window B, the loss of A is read while B already has the
        // focus, so the flag stays true and the gain of B sends nothing here.
        if (!applicationActive) {
            applicationActive = true;
            AppendToTopLevelWindows(messages, WindowMessageNumber::ActivateApplication, 1);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Focus moving between two windows of the process is no deactivation;
        // the pump has already moved the focus when the event is read.
        if (applicationActive && !RecordedWindowOfNative(SDL_GetKeyboardFocus())) {
            applicationActive = false;
            AppendToTopLevelWindows(messages, WindowMessageNumber::ActivateApplication, 0);
        }
        break;
    default:
        break;
    }
}

// The recorded window under a point of a top-level window's client area,
// with the point in that window's client coordinates.
void* PointedWindow(void* topLevel, int& x, int& y)
{
    int screenX = x;
    int screenY = y;
    // On failure x and y are still the caller's values, which fit the top-level window returned.
    if (!ClientToScreen(topLevel, screenX, screenY))
        return topLevel;
    void* target = WindowFromPoint(screenX, screenY);
    // The point can hit nothing, a window without a record, or one that belongs to another native
    // window lying on top. The event was delivered to topLevel's native window, so the message
    // then goes to topLevel.
    if (!target || !HasWindowRecord(target) || NativeWindowOf(target) != NativeWindowOf(topLevel))
        target = topLevel;
    // The screen point is converted afresh for the chosen target, because a child's client origin
    // differs from that of the top-level window.
    ScreenToClient(target, screenX, screenY);
    x = screenX;
    y = screenY;
    return target;
}

void ConvertMouseMotion(const SDL_MouseMotionEvent& event, std::deque<WindowMessage>& messages)
{
    void* topLevel = WindowOfEvent(event.windowID);
    if (!topLevel)
        return;
    int x = event.x;
    int y = event.y;
    void* target = PointedWindow(topLevel, x, y);
    // PackCoordinates serves here to join two numbers that are no coordinates: the hit-test code
    // and the mouse message that caused the cursor request.
    Append(messages, target, WindowMessageNumber::SetCursor, reinterpret_cast<uintptr_t>(target),
           PackCoordinates(ClientHitTest, static_cast<int>(WindowMessageNumber::MouseMove)));
}

void ConvertLeftButton(const SDL_MouseButtonEvent& event, std::deque<WindowMessage>& messages)
{
    void* topLevel = WindowOfEvent(event.windowID);
    // Other buttons produce no message, and ConvertEvent passes on presses only, not releases.
    if (!topLevel || event.button != SDL_BUTTON_LEFT)
        return;
    int x = event.x;
    int y = event.y;
    void* target = PointedWindow(topLevel, x, y);
    WindowRecord record;
    FindWindowRecord(target, record);
    // SDL counts clicks in a row, so 1, 2, 3, 4 become down, double, down, double. The test for at
    // least 2 keeps a count of 0, which is even too, from passing as a double click.
    const bool doubleClick = event.clicks >= 2 && event.clicks % 2 == 0 &&
                             (record.classStyles & WindowClassStyle::DoubleClicks);
    // SDL's button event carries no modifiers, so they are read as they stand at conversion.
    const SDL_Keymod modifiers = SDL_GetModState();
    // With Shift and Control held this gives 0x0001 | 0x0004 | 0x0008 = 0x000D.
    const uintptr_t keys = LeftButtonHeld | ((modifiers & KMOD_SHIFT) ? ShiftHeld : 0) |
                           ((modifiers & KMOD_CTRL) ? ControlHeld : 0);
    Append(messages, target,
           doubleClick ? WindowMessageNumber::LeftButtonDoubleClick : WindowMessageNumber::LeftButtonDown, keys,
           PackCoordinates(x, y));
}

void ConvertSystemKey(const SDL_KeyboardEvent& event, std::deque<WindowMessage>& messages)
{
    if (!(event.keysym.mod & KMOD_ALT))
        return;
    void* window = WindowOfEvent(event.windowID);
    const uint32_t virtualKey = VirtualKeyOfKeycode(event.keysym.sym);
    // A key without a virtual-key code is dropped, since wParam would have nothing to name it by.
    if (!window || virtualKey == 0)
        return;
    const unsigned keyCode = ScancodeToKeyCode(event.keysym.scancode);
    // Bits 0 to 15 hold a repeat count of 1 and bits 16 to 22 the scan code without its 0x80 mark,
    // which becomes KeyExtendedBit instead. Alt+F4 has key code 0x3E, so the low part is
    // 0x003E0001, with virtual key 0x73 in wParam.
    const intptr_t lParam = 1 | (static_cast<intptr_t>(keyCode & 0x7F) << 16) |
                            ((keyCode & 0x80) ? KeyExtendedBit : 0) | KeyAltHeldBit |
                            (event.repeat ? KeyRepeatBit : 0);
    Append(messages, window, WindowMessageNumber::SystemKeyDown, virtualKey, lParam);
}

void ConvertEvent(const SDL_Event& event, std::deque<WindowMessage>& messages)
{
    WindowMessage posted;
    // Posted messages travel through the same SDL queue, which keeps their order relative to
    // input. One whose window is gone is swallowed here and does not reach the switch below.
    switch (DecodePostedMessage(event, posted)) {
    case PostedEvent::Message:
        messages.push_back(posted);
        return;
    case PostedEvent::WindowGone:
        return;
    case PostedEvent::Other:
        break;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        ConvertWindowEvent(event.window, messages);
        break;
    case SDL_MOUSEMOTION:
        ConvertMouseMotion(event.motion, messages);
        break;
    case SDL_MOUSEBUTTONDOWN:
        ConvertLeftButton(event.button, messages);
        break;
    case SDL_KEYDOWN:
        ConvertSystemKey(event.key, messages);
        break;
    case SDL_QUIT:
        AppendToTopLevelWindows(messages, WindowMessageNumber::Close, 0);
        break;
    default:
        break;
    }
}

} // namespace

void PumpEvents(std::deque<WindowMessage>& messages)
{
    // Without SDL's event subsystem there is no queue to read, and the deque is left as it was.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    // SDL_PeepEvents does not gather input from the system itself, so this must come first.
    SDL_PumpEvents();
    SDL_Event events[64];
    for (;;) {
        // SDL_GETEVENT removes what it returns. With 130 events waiting the reads give 64, 64, 2
        // and then 0, which ends the loop; an error gives a negative count and ends it too.
        const int count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0)
            break;
        for (int index = 0; index < count; ++index)
            ConvertEvent(events[index], messages);
    }
}

uint32_t VirtualKeyOfKeycode(int keycode)
{
    // SDL names letter keys by their lower-case character and Win32 by the upper-case one, so
    // SDLK_c becomes 'C', 0x43.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return static_cast<uint32_t>('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return static_cast<uint32_t>('0' + (keycode - SDLK_0));
    // SDLK_F1 to SDLK_F12 are consecutive, so F4 gives 0x70 + 3 = 0x73.
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return 0x70 + static_cast<uint32_t>(keycode - SDLK_F1);
    // Left and right modifiers share the generic code, and the keypad's Enter shares Return's, so
    // the side or block of the key is lost.
    switch (keycode) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    // From here on come Win32's OEM punctuation codes, picked by the character of the SDL key
    // code, which follows the keyboard layout and not the key's position.
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
    }
}

} // namespace OxPlatform
