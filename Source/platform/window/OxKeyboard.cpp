/*
 * Converts between key codes, SDL scancodes and characters, with keyTable as the meeting point of
 * the numberings. State queries go from a key code to a scancode and then to SDL's keyboard state.
 * Translation goes from a key code to an evdev code, which libxkbcommon resolves under a keymap
 * built once from the environment or the system's settings. Where no keymap could be built, two
 * fixed US tables answer instead. A key missing from keyTable has no scancode, state, character or
 * name here.
 */
#include "OxKeyboard.h"

#include <SDL.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace OxPlatform {

namespace {

// One physical key in three numberings: the key code callers use, SDL's scancode for state and
// names, and the Linux evdev code from which XKB's key number is made.
struct KeyRow {
    unsigned keyCode;
    SDL_Scancode scancode;
    int evdevCode;
};

// DirectInput codes are set-1 scan codes; the extended keys carry 0x80.
const KeyRow keyTable[] = {
    {0x01, SDL_SCANCODE_ESCAPE, KEY_ESC},
    {0x02, SDL_SCANCODE_1, KEY_1},
    {0x03, SDL_SCANCODE_2, KEY_2},
    {0x04, SDL_SCANCODE_3, KEY_3},
    {0x05, SDL_SCANCODE_4, KEY_4},
    {0x06, SDL_SCANCODE_5, KEY_5},
    {0x07, SDL_SCANCODE_6, KEY_6},
    {0x08, SDL_SCANCODE_7, KEY_7},
    {0x09, SDL_SCANCODE_8, KEY_8},
    {0x0A, SDL_SCANCODE_9, KEY_9},
    {0x0B, SDL_SCANCODE_0, KEY_0},
    {0x0C, SDL_SCANCODE_MINUS, KEY_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS, KEY_EQUAL},
    {0x0E, SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB, KEY_TAB},
    {0x10, SDL_SCANCODE_Q, KEY_Q},
    {0x11, SDL_SCANCODE_W, KEY_W},
    {0x12, SDL_SCANCODE_E, KEY_E},
    {0x13, SDL_SCANCODE_R, KEY_R},
    {0x14, SDL_SCANCODE_T, KEY_T},
    {0x15, SDL_SCANCODE_Y, KEY_Y},
    {0x16, SDL_SCANCODE_U, KEY_U},
    {0x17, SDL_SCANCODE_I, KEY_I},
    {0x18, SDL_SCANCODE_O, KEY_O},
    {0x19, SDL_SCANCODE_P, KEY_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE},
    {0x1C, SDL_SCANCODE_RETURN, KEY_ENTER},
    {0x1D, SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
    {0x1E, SDL_SCANCODE_A, KEY_A},
    {0x1F, SDL_SCANCODE_S, KEY_S},
    {0x20, SDL_SCANCODE_D, KEY_D},
    {0x21, SDL_SCANCODE_F, KEY_F},
    {0x22, SDL_SCANCODE_G, KEY_G},
    {0x23, SDL_SCANCODE_H, KEY_H},
    {0x24, SDL_SCANCODE_J, KEY_J},
    {0x25, SDL_SCANCODE_K, KEY_K},
    {0x26, SDL_SCANCODE_L, KEY_L},
    {0x27, SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z, KEY_Z},
    {0x2D, SDL_SCANCODE_X, KEY_X},
    {0x2E, SDL_SCANCODE_C, KEY_C},
    {0x2F, SDL_SCANCODE_V, KEY_V},
    {0x30, SDL_SCANCODE_B, KEY_B},
    {0x31, SDL_SCANCODE_N, KEY_N},
    {0x32, SDL_SCANCODE_M, KEY_M},
    {0x33, SDL_SCANCODE_COMMA, KEY_COMMA},
    {0x34, SDL_SCANCODE_PERIOD, KEY_DOT},
    {0x35, SDL_SCANCODE_SLASH, KEY_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
    {0x38, SDL_SCANCODE_LALT, KEY_LEFTALT},
    {0x39, SDL_SCANCODE_SPACE, KEY_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1, KEY_F1},
    {0x3C, SDL_SCANCODE_F2, KEY_F2},
    {0x3D, SDL_SCANCODE_F3, KEY_F3},
    {0x3E, SDL_SCANCODE_F4, KEY_F4},
    {0x3F, SDL_SCANCODE_F5, KEY_F5},
    {0x40, SDL_SCANCODE_F6, KEY_F6},
    {0x41, SDL_SCANCODE_F7, KEY_F7},
    {0x42, SDL_SCANCODE_F8, KEY_F8},
    {0x43, SDL_SCANCODE_F9, KEY_F9},
    {0x44, SDL_SCANCODE_F10, KEY_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {0x46, SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7, KEY_KP7},
    {0x48, SDL_SCANCODE_KP_8, KEY_KP8},
    {0x49, SDL_SCANCODE_KP_9, KEY_KP9},
    {0x4A, SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
    {0x4B, SDL_SCANCODE_KP_4, KEY_KP4},
    {0x4C, SDL_SCANCODE_KP_5, KEY_KP5},
    {0x4D, SDL_SCANCODE_KP_6, KEY_KP6},
    {0x4E, SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
    {0x4F, SDL_SCANCODE_KP_1, KEY_KP1},
    {0x50, SDL_SCANCODE_KP_2, KEY_KP2},
    {0x51, SDL_SCANCODE_KP_3, KEY_KP3},
    {0x52, SDL_SCANCODE_KP_0, KEY_KP0},
    {0x53, SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
    {0x57, SDL_SCANCODE_F11, KEY_F11},
    {0x58, SDL_SCANCODE_F12, KEY_F12},
    {0x64, SDL_SCANCODE_F13, KEY_F13},
    {0x65, SDL_SCANCODE_F14, KEY_F14},
    {0x66, SDL_SCANCODE_F15, KEY_F15},
    {0x70, SDL_SCANCODE_INTERNATIONAL2, KEY_KATAKANAHIRAGANA},
    {0x73, SDL_SCANCODE_INTERNATIONAL1, KEY_RO},
    {0x79, SDL_SCANCODE_INTERNATIONAL4, KEY_HENKAN},
    {0x7B, SDL_SCANCODE_INTERNATIONAL5, KEY_MUHENKAN},
    {0x7D, SDL_SCANCODE_INTERNATIONAL3, KEY_YEN},
    {0x8D, SDL_SCANCODE_KP_EQUALS, KEY_KPEQUAL},
    {0x90, SDL_SCANCODE_AUDIOPREV, KEY_PREVIOUSSONG},
    {0x99, SDL_SCANCODE_AUDIONEXT, KEY_NEXTSONG},
    {0x9C, SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
    {0x9D, SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
    {0xA0, SDL_SCANCODE_AUDIOMUTE, KEY_MUTE},
    {0xA1, SDL_SCANCODE_CALCULATOR, KEY_CALC},
    {0xA2, SDL_SCANCODE_AUDIOPLAY, KEY_PLAYPAUSE},
    {0xA4, SDL_SCANCODE_AUDIOSTOP, KEY_STOPCD},
    {0xAE, SDL_SCANCODE_VOLUMEDOWN, KEY_VOLUMEDOWN},
    {0xB0, SDL_SCANCODE_VOLUMEUP, KEY_VOLUMEUP},
    {0xB2, SDL_SCANCODE_AC_HOME, KEY_HOMEPAGE},
    {0xB3, SDL_SCANCODE_KP_COMMA, KEY_KPCOMMA},
    {0xB5, SDL_SCANCODE_KP_DIVIDE, KEY_KPSLASH},
    {0xB7, SDL_SCANCODE_PRINTSCREEN, KEY_SYSRQ},
    {0xB8, SDL_SCANCODE_RALT, KEY_RIGHTALT},
    {0xC5, SDL_SCANCODE_PAUSE, KEY_PAUSE},
    {0xC7, SDL_SCANCODE_HOME, KEY_HOME},
    {0xC8, SDL_SCANCODE_UP, KEY_UP},
    {0xC9, SDL_SCANCODE_PAGEUP, KEY_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT, KEY_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {0xCF, SDL_SCANCODE_END, KEY_END},
    {0xD0, SDL_SCANCODE_DOWN, KEY_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT, KEY_INSERT},
    {0xD3, SDL_SCANCODE_DELETE, KEY_DELETE},
    {0xDB, SDL_SCANCODE_LGUI, KEY_LEFTMETA},
    {0xDC, SDL_SCANCODE_RGUI, KEY_RIGHTMETA},
    {0xDD, SDL_SCANCODE_APPLICATION, KEY_COMPOSE},
    {0xDE, SDL_SCANCODE_POWER, KEY_POWER},
    {0xDF, SDL_SCANCODE_SLEEP, KEY_SLEEP},
};

// A linear search, as the codes have gaps. The pointer leads into the static table, so it stays
// valid and must not be freed; callers check for null.
const KeyRow* RowOfKeyCode(unsigned keyCode)
{
    for (const KeyRow& row : keyTable)
        if (row.keyCode == keyCode)
            return &row;
    return nullptr;
}

// XKB numbers keys as the evdev code + 8.
xkb_keycode_t XkbKey(int evdevCode)
{
    // KEY_A is 30 in evdev and so 38 in XKB.
    return static_cast<xkb_keycode_t>(evdevCode + 8);
}

// Reads KEY="value" lines of the system's keyboard settings.
std::string SystemKeyboardSetting(const char* key)
{
    // A system without this file gives an empty string, the same answer as a key that is not set.
    std::FILE* file = std::fopen("/etc/default/keyboard", "r");
    if (!file)
        return std::string();
    std::string value;
    char line[512];
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof(line), file)) {
        // The '=' must follow the name directly, so a longer name that merely begins with the key
        // does not match. Commented or indented lines fail the comparison as well.
        if (std::strncmp(line, key, keyLength) != 0 || line[keyLength] != '=')
            continue;
        // Starting over for each match lets the last assignment in the file win, as it would in a
        // shell.
        value.clear();
        // Quotes are left out wherever they stand, so XKBLAYOUT="us,de" yields us,de.
        for (const char* character = line + keyLength + 1; *character && *character != '\n'; ++character)
            if (*character != '"' && *character != '\'')
                value += *character;
    }
    std::fclose(file);
    return value;
}

void DiscardLog(xkb_context*, xkb_log_level, const char*, va_list) {}

// The current keymap, built once: compiling a keymap takes milliseconds,
// far too long for every key press.
class Keymap
{
public:
    Keymap()
    {
        // Without default includes first, so that the library's complaints
        // about missing keymap files are silenced before it can make them.
        m_Context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
        // m_Keymap stays null, which sends TranslateKey to the US tables.
        if (!m_Context)
            return;
        xkb_context_set_log_fn(m_Context, DiscardLog);
        xkb_context_include_path_append_default(m_Context);
        // names holds bare pointers into these strings, so they are declared outside the block
        // below and must live until the keymap is compiled.
        std::string model, layout, variant, options;
        xkb_rule_names names = {};
        // With XKB_DEFAULT_LAYOUT set, names stays all null and libxkbcommon takes the
        // XKB_DEFAULT_* variables itself. Filling in the system's settings here would override
        // them.
        if (!std::getenv("XKB_DEFAULT_LAYOUT")) {
            model = SystemKeyboardSetting("XKBMODEL");
            layout = SystemKeyboardSetting("XKBLAYOUT");
            variant = SystemKeyboardSetting("XKBVARIANT");
            options = SystemKeyboardSetting("XKBOPTIONS");
            // Model, variant and options are passed on only together with a layout, since a
            // variant has meaning only for the layout it belongs to.
            if (!layout.empty()) {
                // Null asks the library for its default, so a setting that is empty or absent is
                // passed as null.
                names.model = model.empty() ? nullptr : model.c_str();
                names.layout = layout.c_str();
                names.variant = variant.empty() ? nullptr : variant.c_str();
                names.options = options.empty() ? nullptr : options.c_str();
            }
        }
        // Returns null when the layout cannot be compiled; Get then reports null and translation
        // uses the US tables.
        m_Keymap = xkb_keymap_new_from_names(m_Context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~Keymap()
    {
        // Both unref functions accept null, so a constructor that stopped early needs no special
        // case.
        xkb_keymap_unref(m_Keymap);
        xkb_context_unref(m_Context);
    }
    // A copy would release the same two references a second time.
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    // The pointer is borrowed: it is valid as long as this object and must not be unreferenced by
    // the caller. Null means no keymap could be built.
    xkb_keymap* Get() const { return m_Keymap; }

private:
    xkb_context* m_Context = nullptr;
    xkb_keymap* m_Keymap = nullptr;
};

// The static is built on the first call, which C++ guards against concurrent callers. A layout
// changed afterwards is not noticed until the process starts again.
const Keymap& CurrentKeymap()
{
    static const Keymap keymap;
    return keymap;
}

// Characters of the US layout by key code, without and with Shift.
const char usPlain[0x3A] = {
    0,    27,  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 8,   9,
    'q',  'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 13,  0,   'a', 's',
    'd',  'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,  '\\', 'z', 'x', 'c', 'v',
    'b',  'n', 'm', ',', '.', '/', 0,   '*', 0,   ' '};
// Both tables are indexed by key code and must stay aligned: 0x02 is '1' here without Shift and
// '!' with it. Their 0x3A entries reach up to Space at 0x39, and 0 marks a key that types nothing.
const char usShifted[0x3A] = {
    0,    27,  '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 8,   9,
    'Q',  'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 13,  0,   'A', 'S',
    'D',  'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V',
    'B',  'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

// Stands in for XKB when there is no keymap. It ignores Alt and Num Lock.
char32_t TranslateUnitedStates(unsigned keyCode, bool shift, bool control, bool capsLock)
{
    // The entries are single bytes, so sizeof is also their number. Beyond the table only the
    // keypad's divide (0xB5) and Enter (0x9C) type something; the keypad digits from 0x47 on give
    // 0.
    if (keyCode >= sizeof(usPlain))
        return keyCode == 0xB5 ? U'/' : (keyCode == 0x9C ? U'\r' : 0);
    const char plain = usPlain[keyCode];
    const bool letter = plain >= 'a' && plain <= 'z';
    // Control turns letters into control characters, so Ctrl+C gives 'c' - 'a' + 1 = 3, and makes
    // every other key of the table type nothing.
    if (control)
        return letter ? static_cast<char32_t>(plain - 'a' + 1) : 0;
    // Caps Lock reverses Shift for letters only: with both on, 'a' stays lower case, while the 1
    // key under Caps Lock alone still types '1'.
    const bool upper = letter ? shift != capsLock : shift;
    return static_cast<unsigned char>(upper ? usShifted[keyCode] : plain);
}

} // namespace

int KeyCodeToScancode(unsigned keyCode)
{
    const KeyRow* row = RowOfKeyCode(keyCode);
    // 0 is SDL_SCANCODE_UNKNOWN, so it cannot be mistaken for a real key.
    return row ? static_cast<int>(row->scancode) : 0;
}

bool IsKeyDown(unsigned keyCode)
{
    const int scancode = KeyCodeToScancode(keyCode);
    if (scancode <= 0 || !SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    // SDL changes its key state array only while events are pumped, so without this call a loop
    // that merely polls keys would keep seeing the old state.
    SDL_PumpEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // The scancode is checked against the length SDL reports before it is used as an index.
    return keys && scancode < count && keys[scancode] != 0;
}

bool KeyStatesReadable()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // The two named drivers have no keyboard behind them, so key states under them would stay up
    // whatever the user does.
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

unsigned ScancodeToKeyCode(int scancode)
{
    // 0 is SDL's unknown scancode, and a negative value is no scancode at all.
    if (scancode <= 0)
        return 0;
    for (const KeyRow& row : keyTable)
        if (static_cast<int>(row.scancode) == scancode)
            return row.keyCode;
    return 0;
}

// Works on a temporary XKB state: modifiers are pressed in it, locks are switched on, and the key
// is then looked up. SDL's own keyboard state is only read.
char32_t TranslateKey(unsigned keyCode, const HeldModifiers& modifiers)
{
    const KeyRow* row = RowOfKeyCode(keyCode);
    if (!row)
        return 0;
    // The system's view: keys SDL has seen down and the lock states.
    const Uint8* systemKeys = SDL_GetKeyboardState(nullptr);
    const SDL_Keymod systemModifiers = SDL_GetModState();
    // The caller's modifiers are added to those SDL sees down, so a caller can supply a held key
    // but cannot hide one that is really held.
    const bool leftShift = modifiers.leftShift || systemKeys[SDL_SCANCODE_LSHIFT];
    const bool rightShift = modifiers.rightShift || systemKeys[SDL_SCANCODE_RSHIFT];
    const bool leftControl = modifiers.leftControl || systemKeys[SDL_SCANCODE_LCTRL];
    const bool rightControl = modifiers.rightControl || systemKeys[SDL_SCANCODE_RCTRL];
    const bool leftAlt = modifiers.leftAlt || systemKeys[SDL_SCANCODE_LALT];
    const bool rightAlt = modifiers.rightAlt || systemKeys[SDL_SCANCODE_RALT];
    const bool capsLock = (systemModifiers & KMOD_CAPS) != 0;
    const bool numLock = (systemModifiers & KMOD_NUM) != 0;

    // The first translation pays for building the keymap here; later ones reuse it.
    xkb_keymap* keymap = CurrentKeymap().Get();
    if (!keymap)
        return TranslateUnitedStates(keyCode, leftShift || rightShift, leftControl || rightControl, capsLock);

    // A fresh state for each call keeps modifiers and locks of one translation from leaking into
    // the next.
    xkb_state* state = xkb_state_new(keymap);
    if (!state)
        return 0;
    // The modifiers are entered as key presses and not as a modifier mask, so the keymap decides
    // what each means. Right Alt thereby selects the third level in layouts that use it as AltGr.
    const struct {
        bool down;
        int evdevCode;
    } held[] = {{leftShift, KEY_LEFTSHIFT},   {rightShift, KEY_RIGHTSHIFT}, {leftControl, KEY_LEFTCTRL},
                {rightControl, KEY_RIGHTCTRL}, {leftAlt, KEY_LEFTALT},       {rightAlt, KEY_RIGHTALT}};
    for (const auto& modifier : held)
        if (modifier.down)
            xkb_state_update_key(state, XkbKey(modifier.evdevCode), XKB_KEY_DOWN);
    // A lock is switched on by one press and release of its key.
    const struct {
        bool on;
        int evdevCode;
    } locks[] = {{capsLock, KEY_CAPSLOCK}, {numLock, KEY_NUMLOCK}};
    for (const auto& lock : locks) {
        if (!lock.on)
            continue;
        // The press locks the modifier and the release leaves it locked. As the state is new, one
        // such pair always switches the lock on and never off.
        xkb_state_update_key(state, XkbKey(lock.evdevCode), XKB_KEY_DOWN);
        xkb_state_update_key(state, XkbKey(lock.evdevCode), XKB_KEY_UP);
    }
    // The key itself need not be pressed in the state, only looked up. XKB applies Control here,
    // so Ctrl+C gives 3, and a key without a character gives 0.
    const char32_t character = xkb_state_key_get_utf32(state, XkbKey(row->evdevCode));
    xkb_state_unref(state);
    return character;
}

int KeyName(unsigned keyCode, char* name, int capacity)
{
    if (!name || capacity <= 0)
        return 0;
    // Set before the lookups, so that the early returns below leave an empty string in the buffer.
    name[0] = 0;
    const KeyRow* row = RowOfKeyCode(keyCode);
    if (!row)
        return 0;
    // SDL names the physical key, independent of the current layout, and returns an empty string
    // for one it has no name for, which ends as length 0.
    const char* keyName = SDL_GetScancodeName(row->scancode);
    if (!keyName)
        return 0;
    // One byte is kept for the terminator: "Return" with capacity 4 becomes "Ret" and returns 3,
    // while capacity 1 leaves just the empty string.
    const size_t length = std::min(std::strlen(keyName), static_cast<size_t>(capacity - 1));
    std::memcpy(name, keyName, length);
    name[length] = 0;
    return static_cast<int>(length);
}

} // namespace OxPlatform
