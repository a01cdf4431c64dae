/*
 * Carries window classes, messages and accelerators between the engine's types and the platform
 * layer. Messages are copied field by field in both directions, while window procedures are handed
 * over as they are and so get the layer's own records, whose layout is checked at compile time. A
 * program registers a class, creates windows of it, then takes messages with peek or get and hands
 * them to the accelerator and dispatch calls.
 */
#include "NuWindowMessages.h"

#include "NuCodePage1252.h"
#include "OxAccelerators.h"
#include "OxMessageQueue.h"
#include "OxWindowClasses.h"
#include "OxWindowCreation.h"
#include "OxWindowStyles.h"
#include "OxWindowUserData.h"

#include <cstddef>
#include <vector>

// Procedures read the layer's record through the engine's struct, so a change to one struct needs
// the same change in the other. The size and the places of two fields are compared; a swap of
// other fields of equal size would still compile.
static_assert(sizeof(NuWindowCreation) == sizeof(OxPlatform::WindowCreation) &&
                  offsetof(NuWindowCreation, Style) == offsetof(OxPlatform::WindowCreation, style) &&
                  offsetof(NuWindowCreation, Height) == offsetof(OxPlatform::WindowCreation, height),
              "the creation record is handed to procedures as the layer fills it");
static_assert(sizeof(NuWindowSizeLimits) == sizeof(OxPlatform::WindowSizeLimits),
              "the size limits are handed to procedures as the layer fills them");

namespace {

// Copying by name keeps the two message structs independent: their fields may be ordered
// differently without breaking the calls.
OxPlatform::WindowMessage ToLayer(const NuWindowMessage& message)
{
    OxPlatform::WindowMessage layerMessage;
    layerMessage.window = message.Window;
    layerMessage.message = message.Message;
    layerMessage.wParam = message.WParam;
    layerMessage.lParam = message.LParam;
    return layerMessage;
}

void FromLayer(const OxPlatform::WindowMessage& layerMessage, NuWindowMessage& message)
{
    message.Window = layerMessage.window;
    message.Message = layerMessage.message;
    message.WParam = layerMessage.wParam;
    message.LParam = layerMessage.lParam;
}

} // namespace

int NuRegisterWindowClass(const char* name, uint32_t classStyles, NU_WINDOWPROC procedure)
{
    OxPlatform::WindowClassDescription description;
    description.name = name;
    description.styles = classStyles;
    // The pointer is stored without a wrapper, so NU_WINDOWPROC has to stay convertible to the
    // layer's procedure type.
    description.procedure = procedure;
    return OxPlatform::RegisterWindowClass(description) ? 1 : 0;
}

int NuUnregisterWindowClass(const char* name) { return OxPlatform::UnregisterWindowClass(name) ? 1 : 0; }

void* NuCreateWindowEx(uint32_t extendedStyle, const char* className, const char* title, uint32_t style, int x, int y,
                       int width, int height, void* parent, void* createParameter)
{
    // The UTF-8 title is a temporary that lasts until the creation call returns.
    return OxPlatform::CreateWindowOfClass(extendedStyle, className, NuCodePage1252ToUTF8(title).c_str(), style, x, y,
                                           width, height, parent, createParameter);
}

int NuShowWindow(void* window, int show) { return OxPlatform::ShowWindowOfClass(window, show != 0) ? 1 : 0; }

int NuSetFocus(void* window) { return OxPlatform::FocusWindow(window) ? 1 : 0; }

intptr_t NuSetWindowUserData(void* window, intptr_t value) { return OxPlatform::SetWindowUserData(window, value); }

intptr_t NuGetWindowUserData(void* window) { return OxPlatform::GetWindowUserData(window); }

int NuAdjustWindowRect(OXRECT* rect, uint32_t style, int hasMenu)
{
    if (!rect)
        return 0;
    // The adjustment is made on a copy, and *rect is overwritten only after it succeeds.
    OxPlatform::WindowRectangle rectangle{ rect->left, rect->top, rect->right, rect->bottom };
    if (!OxPlatform::AdjustWindowRectangle(rectangle, style, hasMenu != 0))
        return 0;
    *rect = OXRECT{ rectangle.left, rectangle.top, rectangle.right, rectangle.bottom };
    return 1;
}

int NuGetScreenSize(int* width, int* height)
{
    int screenWidth = 0;
    int screenHeight = 0;
    if (!OxPlatform::PrimaryScreenSize(screenWidth, screenHeight))
        return 0;
    // Either pointer may be null when the caller wants just one dimension; on failure neither is
    // written.
    if (width)
        *width = screenWidth;
    if (height)
        *height = screenHeight;
    return 1;
}

int NuPeekMessage(NuWindowMessage* message, int remove)
{
    OxPlatform::WindowMessage layerMessage;
    if (!OxPlatform::PeekWindowMessage(layerMessage, remove != 0))
        return 0;
    // With a null message the peek still runs with the caller's remove flag; only the copy is
    // skipped.
    if (message)
        FromLayer(layerMessage, *message);
    return 1;
}

int NuGetMessage(NuWindowMessage* message)
{
    OxPlatform::WindowMessage layerMessage;
    const bool notQuit = OxPlatform::GetWindowMessage(layerMessage);
    // The copy is made before the result is looked at, so the caller's message is overwritten on a
    // 0 return as well. A loop that ends on 0 can still read it.
    if (message)
        FromLayer(layerMessage, *message);
    return notQuit ? 1 : 0;
}

int NuPostMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return OxPlatform::PostWindowMessage(window, message, wParam, lParam) ? 1 : 0;
}

void NuPostQuitMessage(int exitCode) { OxPlatform::PostQuitMessage(exitCode); }

intptr_t NuSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return OxPlatform::SendWindowMessage(window, message, wParam, lParam);
}

intptr_t NuDispatchMessage(const NuWindowMessage* message)
{
    // A null message gives 0 and nothing is dispatched.
    return message ? OxPlatform::DispatchWindowMessage(ToLayer(*message)) : 0;
}

intptr_t NuDefWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return OxPlatform::DefaultWindowProcedure(window, message, wParam, lParam);
}

void* NuCreateAcceleratorTable(const NuAccelerator* entries, int count)
{
    // The count is checked before the cast to size_t, where -1 would turn into a huge vector size.
    if (!entries || count <= 0)
        return nullptr;
    // The entries are rebuilt in the layer's type, with Alt reduced to a bool, in an array that
    // exists only until this function returns.
    std::vector<OxPlatform::AcceleratorEntry> layerEntries(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        layerEntries[static_cast<size_t>(index)].character = entries[index].Character;
        layerEntries[static_cast<size_t>(index)].alt = entries[index].Alt != 0;
        layerEntries[static_cast<size_t>(index)].command = entries[index].Command;
    }
    return OxPlatform::CreateAcceleratorTable(layerEntries.data(), count);
}

int NuDestroyAcceleratorTable(void* table) { return OxPlatform::DestroyAcceleratorTable(table) ? 1 : 0; }

int NuTranslateAccelerator(void* window, void* table, const NuWindowMessage* message)
{
    // The null test comes first, so ToLayer never dereferences a null message; the result is then
    // 0, as for a message that was not translated.
    return message && OxPlatform::TranslateAccelerator(window, table, ToLayer(*message)) ? 1 : 0;
}
