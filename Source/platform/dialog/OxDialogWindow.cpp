/*
 * Runs a dialog from its template to its result, either in an SDL window with a loop of its own or
 * without a window. Both entry points create and measure the font, build and start the Dialog, and
 * delete the font once it has ended. In a window, the loop takes that window's events off SDL's
 * queue, turns them into calls on the Dialog and repaints after a pass that may have changed
 * something. DialogPainter draws into a bitmap whose bits an SDL surface shares, and that surface
 * is copied to the window.
 */
#include "OxDialogWindow.h"

#include "OxBitmap.h"
#include "OxDialogPainter.h"
#include "OxDialogText.h"
#include "OxDisplay.h"
#include "OxFont.h"
#include "OxTextDrawing.h"
#include "OxVideo.h"
#include "OxWindow.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace OxPlatform {

namespace {

constexpr int PointsPerInch = 72;
constexpr Uint32 IdleMilliseconds = 10;

// Faces of Windows dialogs and the installed faces made to their metrics.
const struct {
    const char* desktop;
    const char* substitute;
} faceSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
};

// Gives 0 for events tied to no window; SDL numbers its windows from 1.
Uint32 WindowOfEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_TEXTEDITING:
        return event.edit.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    default:
        return 0;
    }
}

// Carries the wanted window to Collect and brings its events back to Run.
struct Collection {
    Uint32 windowId = 0;
    std::vector<SDL_Event> events;
    bool quit = false;
};

// Takes the dialog window's events off the queue and leaves the rest.
int Collect(void* userData, SDL_Event* event)
{
    Collection& collection = *static_cast<Collection*>(userData);
    // A quit request is noted but stays in the queue (1 keeps an event, 0 removes it), so the
    // program's own loop still gets it.
    if (event->type == SDL_QUIT) {
        collection.quit = true;
        return 1;
    }
    // The test for 0 matters because WindowOfEvent also gives 0 for events of no window, which
    // would otherwise match.
    if (collection.windowId == 0 || WindowOfEvent(*event) != collection.windowId)
        return 1;
    collection.events.push_back(*event);
    return 0;
}

// Leaves key untouched when it returns false. Characters to be typed arrive as text input events
// instead.
bool KeyOf(SDL_Keycode symbol, DialogKey& key)
{
    static const struct {
        SDL_Keycode symbol;
        DialogKey key;
    } keys[] = {
        {SDLK_TAB, DialogKey::Tab},         {SDLK_RETURN, DialogKey::Enter},     {SDLK_KP_ENTER, DialogKey::Enter},
        {SDLK_ESCAPE, DialogKey::Escape},   {SDLK_SPACE, DialogKey::Space},      {SDLK_UP, DialogKey::Up},
        {SDLK_DOWN, DialogKey::Down},       {SDLK_LEFT, DialogKey::Left},        {SDLK_RIGHT, DialogKey::Right},
        {SDLK_HOME, DialogKey::Home},       {SDLK_END, DialogKey::End},          {SDLK_PAGEUP, DialogKey::PageUp},
        {SDLK_PAGEDOWN, DialogKey::PageDown}, {SDLK_BACKSPACE, DialogKey::Backspace},
        {SDLK_DELETE, DialogKey::Delete},   {SDLK_F4, DialogKey::F4},
    };
    for (const auto& entry : keys)
        if (entry.symbol == symbol) {
            key = entry.key;
            return true;
        }
    return false;
}

// Hands one event to the dialog; true when it may look different now.
bool Handle(Dialog& dialog, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            // Closing the window goes through the same command as a Cancel button.
            dialog.SendCommand(DialogCancel);
            return true;
        }
        // These events change nothing in the dialog, but the window needs its picture again.
        return event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
               event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESTORED;
    case SDL_KEYDOWN: {
        DialogKey key;
        if (!KeyOf(event.key.keysym.sym, key))
            return false;
        DialogKeyModifiers modifiers;
        modifiers.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        modifiers.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        dialog.PressKey(key, modifiers);
        return true;
    }
    case SDL_TEXTINPUT:
        // One event can carry several characters, each typed on its own.
        for (char32_t character : DecodeUtf8(event.text.text))
            dialog.TypeCharacter(character);
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT)
            return false;
        dialog.MouseDown(event.button.x, event.button.y, event.button.clicks >= 2);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT)
            return false;
        dialog.MouseUp(event.button.x, event.button.y);
        return true;
    case SDL_MOUSEWHEEL: {
        int x = 0;
        int y = 0;
        // The wheel turns whatever lies under the pointer, so its present position is asked for.
        SDL_GetMouseState(&x, &y);
        // A flipped wheel reports the opposite sign; negating it restores the usual direction.
        dialog.MouseWheel(x, y, event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
        return true;
    }
    default:
        return false;
    }
}

// The window, its picture and the way back to the window that had the focus.
class DialogWindow
{
public:
    DialogWindow(Dialog& dialog, void* font, void* owner) : m_Dialog(dialog), m_Font(font)
    {
        // The id is kept rather than the pointer: if that window is gone by the end, the lookup
        // gives null instead of a dangling pointer.
        if (SDL_Window* focused = SDL_GetKeyboardFocus())
            m_PreviousFocus = SDL_GetWindowID(focused);
        WindowRectangle area{};
        if (!GetDisplayWorkArea(owner ? DisplayOfWindow(owner) : 0, area))
            area = WindowRectangle{0, 0, dialog.GetWidth(), dialog.GetHeight()};
        // Centres the dialog in the work area: 400 wide in an area from 0 to 1920 starts at 760.
        // Without a work area the fallback rectangle puts it at 0, 0.
        const int x = area.left + (area.right - area.left - dialog.GetWidth()) / 2;
        const int y = area.top + (area.bottom - area.top - dialog.GetHeight()) / 2;
        m_Title = dialog.GetCaption();
        m_Window = SDL_CreateWindow(m_Title.c_str(), x, y, std::max(1, dialog.GetWidth()),
                                    std::max(1, dialog.GetHeight()), SDL_WINDOW_HIDDEN);
        // The negative height asks for top-down rows, the order an SDL surface reads.
        m_Bitmap = CreateDibSection(std::max(1, dialog.GetWidth()), -std::max(1, dialog.GetHeight()), 32);
        BitmapLayout layout;
        // Leaves m_Picture null, which IsOpen reports; the destructor still frees whatever was
        // made.
        if (!m_Window || !m_Bitmap || !DescribeBitmap(m_Bitmap, layout))
            return;
        // The surface uses the bitmap's bits without a copy, so painting the bitmap changes the
        // picture at once. The bitmap must outlive the surface.
        m_Picture = SDL_CreateRGBSurfaceWithFormatFrom(layout.bits, layout.width, -layout.height, 32, layout.pitch,
                                                       SDL_PIXELFORMAT_XRGB8888);
        if (SDL_Window* ownerWindow = owner ? static_cast<SDL_Window*>(NativeWindowOf(owner)) : nullptr)
            SDL_SetWindowModalFor(m_Window, ownerWindow);
        // Making the surface may put a new native window in the old one's
        // place; done while hidden, the window that shows is the one that stays.
        SDL_GetWindowSurface(m_Window);
        SDL_ShowWindow(m_Window);
        SDL_RaiseWindow(m_Window);
    }
    ~DialogWindow()
    {
        // The surface goes first, as it points into the bitmap's memory.
        if (m_Picture)
            SDL_FreeSurface(m_Picture);
        if (m_Bitmap)
            DeleteBitmap(m_Bitmap);
        if (m_Window)
            SDL_DestroyWindow(m_Window);
        // Without a window manager nobody gives the focus back.
        if (SDL_Window* previous = m_PreviousFocus ? SDL_GetWindowFromID(m_PreviousFocus) : nullptr) {
            SDL_RaiseWindow(previous);
            SDL_SetWindowInputFocus(previous);
        }
    }
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    bool IsOpen() const { return m_Window && m_Picture; }

    // Call only when IsOpen is true. Returns once the dialog has ended or the program is asked to
    // quit.
    void Run()
    {
        Collection collection;
        collection.windowId = SDL_GetWindowID(m_Window);
        // Starts as true so that the first pass paints without waiting for an event.
        bool changed = true;
        while (!m_Dialog.HasEnded()) {
            SDL_PumpEvents();
            collection.events.clear();
            // Events of other windows stay queued for their owners.
            SDL_FilterEvents(Collect, &collection);
            for (const SDL_Event& event : collection.events)
                changed = Handle(m_Dialog, event) || changed;
            // Quitting ends the dialog as cancelled, directly and not through a command.
            if (collection.quit) {
                m_Dialog.End(DialogCancel);
                break;
            }
            if (changed)
                Present();
            else
                SDL_Delay(IdleMilliseconds);
            changed = false;
        }
    }

private:
    // Repaints the bitmap and copies it to the window, updating the title when the caption has
    // changed.
    void Present()
    {
        if (m_Title != m_Dialog.GetCaption()) {
            m_Title = m_Dialog.GetCaption();
            SDL_SetWindowTitle(m_Window, m_Title.c_str());
        }
        // The painter is made anew each time because the dialog may have switched to a font of its
        // own; the template's font is the fallback.
        DialogPainter painter(m_Bitmap, m_Dialog.GetFont() ? m_Dialog.GetFont() : m_Font);
        painter.Paint(m_Dialog);
        // Fetched for each picture, since SDL invalidates a window's surface when the window is
        // resized.
        SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
        if (!surface)
            return;
        SDL_BlitSurface(m_Picture, nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(m_Window);
    }

    Dialog& m_Dialog;
    void* m_Font;
    std::string m_Title;
    SDL_Window* m_Window = nullptr;
    void* m_Bitmap = nullptr;
    SDL_Surface* m_Picture = nullptr;
    Uint32 m_PreviousFocus = 0;
};

} // namespace

// The caller owns the font and deletes it with DeleteFont.
void* CreateDialogFont(const DialogTemplate& dialogTemplate)
{
    const char* face = dialogTemplate.faceName && dialogTemplate.faceName[0] ? dialogTemplate.faceName : "MS Shell Dlg";
    // Names are compared without regard to case, and a face not in the table is requested as it
    // is.
    for (const auto& substitute : faceSubstitutes)
        if (strcasecmp(face, substitute.desktop) == 0)
            face = substitute.substitute;
    // Points become pixels by the screen's density: 8 points at 96 dpi are 10.67, rounded to a
    // height of -11.
    const int points = dialogTemplate.pointSize > 0 ? dialogTemplate.pointSize : 8;
    FontRequest request;
    request.faceName = face;
    // Negative: the character height, as dialog fonts are asked for.
    request.height = -static_cast<int>(std::lround(points * static_cast<double>(ScreenVerticalDpi()) / PointsPerInch));
    return CreateFont(request);
}

// Gives the default metrics when the font cannot be measured or has no height.
DialogMetrics MeasureDialogFont(void* font)
{
    DialogMetrics metrics;
    int ascent = 0;
    int descent = 0;
    int width = 0;
    static const std::u32string letters = U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (!GetFontCell(font, ascent, descent) ||
        !MeasureTextLine(font, letters.data(), static_cast<int>(letters.size()), width) || ascent + descent <= 0)
        return metrics;
    metrics.baseUnitY = ascent + descent;
    metrics.lineHeight = ascent + descent;
    // Average letter width, rounded to the nearest pixel: width / 26 is twice the average of the
    // 52 letters. A width of 338 gives 13, then 14 / 2 = 7.
    metrics.baseUnitX = (width / 26 + 1) / 2;
    return metrics;
}

// Lets a function play the user, with no window or event loop.
int RunScriptedDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
                      const std::function<void(Dialog&)>& user)
{
    void* font = CreateDialogFont(dialogTemplate);
    Dialog dialog(dialogTemplate, handler, MeasureDialogFont(font));
    dialog.Start();
    // Starting may already end the dialog; the user function is then not called.
    if (!dialog.HasEnded() && user)
        user(dialog);
    // Closes a dialog that the user function left open.
    dialog.End(DialogCancel);
    if (font)
        DeleteFont(font);
    return dialog.GetResult();
}

// Without a font or with headless video, the dialog is answered as its default button would. When
// a window was wanted but could not be opened, the result is DialogNotCreated.
int RunModalDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler, void* owner)
{
    void* font = CreateDialogFont(dialogTemplate);
    Dialog dialog(dialogTemplate, handler, MeasureDialogFont(font));
    dialog.Start();
    bool created = true;
    if (!dialog.HasEnded()) {
        bool shown = false;
        if (font && !IsHeadlessVideo()) {
            // Scoped to this block, so the window is destroyed and the focus handed back before
            // the font is deleted.
            DialogWindow window(dialog, font, owner);
            shown = window.IsOpen();
            if (shown)
                window.Run();
            else
                created = false;
        }
        // The dialog has been started, so it is ended here too, although its result is not
        // returned.
        if (!created)
            dialog.End(DialogCancel);
        else if (!shown)
            dialog.AnswerAsDefaultButton();
    }
    if (font)
        DeleteFont(font);
    return created ? dialog.GetResult() : DialogNotCreated;
}

} // namespace OxPlatform
