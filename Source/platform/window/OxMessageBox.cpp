/*
 * Shows a modal message box through SDL, taking a Win32-style type word and returning the Win32 id
 * of the chosen button. ShowMessageBox splits the type into button set, icon and default button
 * and fills SDL's structures from the buttonSets table. Without a display, or when SDL cannot show
 * the box, the text goes to stderr and the default button counts as pressed, so the caller is not
 * left waiting.
 */
#include "OxMessageBox.h"

#include "OxVideo.h"
#include "OxWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace OxPlatform {

namespace {

// The values are Win32's and go back to the caller unchanged, so they must not be renumbered.
enum ButtonResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
    IDTRYAGAIN = 10,
    IDCONTINUE = 11
};

struct ButtonSet {
    int count;
    int results[3];
    const char* labels[3];
};

// The low four bits of the type are the index, so the order of the rows is fixed: type 4 is Yes
// and No.
const ButtonSet buttonSets[] = {
    {1, {IDOK}, {"OK"}},
    {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}},
    {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}},
    {3, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}},
    {2, {IDYES, IDNO}, {"Yes", "No"}},
    {2, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}},
    {3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"Cancel", "Try Again", "Continue"}},
};

bool IsHeadless()
{
    // Read from the environment, so the answer is available before SDL's video is started.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

// Closing the box counts as Cancel where there is one, as the only button
// otherwise, and else as the default button.
int EscapeResult(const ButtonSet& buttons, int defaultIndex)
{
    for (int index = 0; index < buttons.count; ++index)
        if (buttons.results[index] == IDCANCEL)
            return IDCANCEL;
    // For Yes and No with No as default, closing the box answers No.
    return buttons.results[buttons.count == 1 ? 0 : defaultIndex];
}

Uint32 IconFlags(unsigned type)
{
    switch (type & 0xF0u) {
    case 0x10: // MB_ICONERROR
        return SDL_MESSAGEBOX_ERROR;
    case 0x30: // MB_ICONWARNING
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

int ShowMessageBox(void* window, const char* utf8Text, const char* utf8Caption, unsigned type)
{
    const unsigned setIndex = type & 0xFu;
    // An unknown button set returns 0, which is no button's id, and nothing is shown.
    if (setIndex >= sizeof(buttonSets) / sizeof(buttonSets[0]))
        return 0;
    if (window && !IsWindow(window))
        return 0;
    const ButtonSet& buttons = buttonSets[setIndex];
    // Type 0x104 gives set 4 and index 1, so No is the default. An index past the last button
    // falls back to the first.
    int defaultIndex = static_cast<int>((type >> 8) & 0xFu);
    if (defaultIndex >= buttons.count)
        defaultIndex = 0;
    const char* text = utf8Text ? utf8Text : "";
    const char* caption = utf8Caption ? utf8Caption : "Error";

    // The order matters: video is not started at all when there is no display.
    if (!IsHeadless() && EnsureVideo()) {
        SDL_MessageBoxButtonData buttonData[3] = {};
        const int escapeResult = EscapeResult(buttons, defaultIndex);
        for (int index = 0; index < buttons.count; ++index) {
            buttonData[index].buttonid = buttons.results[index];
            buttonData[index].text = buttons.labels[index];
            if (index == defaultIndex)
                buttonData[index].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (buttons.results[index] == escapeResult)
                buttonData[index].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        SDL_MessageBoxData data = {};
        data.flags = IconFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        data.window = static_cast<SDL_Window*>(NativeWindowOf(window));
        data.title = caption;
        data.message = text;
        data.numbuttons = buttons.count;
        data.buttons = buttonData;
        int pressed = 0;
        // SDL reports -1 when the box was closed without a button. If showing fails, control falls
        // through to the stderr path.
        if (SDL_ShowMessageBox(&data, &pressed) == 0)
            return pressed < 0 ? escapeResult : pressed;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return buttons.results[defaultIndex];
}

} // namespace OxPlatform
