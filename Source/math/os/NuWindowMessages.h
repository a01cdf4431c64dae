#pragma once
// Window classes, window messages, the message queue and accelerator
// tables over the platform's windows. The numbers and styles are the Win32
// values. One queue serves the process: the system's events (window
// changes, activation, the left button, keys pressed with Alt, the
// system's request to quit as Close) and the messages posted to windows
// made from a class, handled by the procedure of the window's class.
#include <cstdint>

#include "NuRect.h"

enum NU_WINDOWMESSAGE : uint32_t {
    NU_WM_CREATE = 0x0001,
    NU_WM_DESTROY = 0x0002,
    NU_WM_MOVE = 0x0003,
    NU_WM_SIZE = 0x0005,
    NU_WM_PAINT = 0x000F,
    NU_WM_CLOSE = 0x0010,
    NU_WM_QUIT = 0x0012,
    NU_WM_ACTIVATEAPP = 0x001C,
    NU_WM_SETCURSOR = 0x0020,
    NU_WM_GETMINMAXINFO = 0x0024,
    NU_WM_NCCREATE = 0x0081,
    NU_WM_SYSKEYDOWN = 0x0104,
    NU_WM_COMMAND = 0x0111,
    NU_WM_LBUTTONDOWN = 0x0201,
    NU_WM_LBUTTONDBLCLK = 0x0203,
    NU_WM_USER = 0x0400
};

enum NU_WINDOWSTYLE : uint32_t {
    NU_WS_POPUP = 0x80000000,
    NU_WS_CHILD = 0x40000000,
    NU_WS_VISIBLE = 0x10000000,
    NU_WS_CAPTION = 0x00C00000,
    NU_WS_EX_TOPMOST = 0x00000008
};

enum NU_CLASSSTYLE : uint32_t { NU_CS_VREDRAW = 0x0001, NU_CS_HREDRAW = 0x0002, NU_CS_DBLCLKS = 0x0008 };

struct NuWindowMessage
{
    void* Window = nullptr;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

typedef intptr_t (*NU_WINDOWPROC)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// What NU_WM_NCCREATE and NU_WM_CREATE carry in lParam.
struct NuWindowCreation
{
    void* CreateParameter;
    void* Parent;
    uint32_t Style;
    uint32_t ExtendedStyle;
    int32_t X;
    int32_t Y;
    int32_t Width;
    int32_t Height;
};

// What NU_WM_GETMINMAXINFO carries in lParam.
struct NuWindowSizeLimits
{
    int32_t MinimumTrackWidth;
    int32_t MinimumTrackHeight;
};

// A character accelerator: the character the key types under the current
// layout, compared exactly, with or without Alt.
struct NuAccelerator
{
    char32_t Character;
    int Alt;
    uint16_t Command;
};

// wParam of NU_WM_COMMAND sent by an accelerator: 1 in the high word.
constexpr uintptr_t NU_ACCELERATOR_COMMAND = 0x10000;

// Class names compare without regard to ASCII case; nonzero on success.
int NuRegisterWindowClass(const char* name, uint32_t classStyles, NU_WINDOWPROC procedure);
int NuUnregisterWindowClass(const char* name);

// A window of a registered class: a child (NU_WS_CHILD) is a region of its
// parent, any other window is top-level and hidden until shown unless the
// style has NU_WS_VISIBLE; sizes are client sizes (the frame is the window
// manager's). The procedure hears NU_WM_NCCREATE, NU_WM_CREATE and
// NU_WM_GETMINMAXINFO before this returns, and NU_WM_DESTROY when the window
// is destroyed by NuDestroyWindow or otherwise. The title is Windows-1252.
void* NuCreateWindowEx(uint32_t extendedStyle, const char* className, const char* title, uint32_t style, int x, int y,
                       int width, int height, void* parent, void* createParameter);
int NuShowWindow(void* window, int show);
int NuSetFocus(void* window);
intptr_t NuSetWindowUserData(void* window, intptr_t value);
intptr_t NuGetWindowUserData(void* window);
// The rectangle a style gives a client rectangle; unchanged here.
int NuAdjustWindowRect(OXRECT* rect, uint32_t style, int hasMenu);
int NuGetScreenSize(int* width, int* height);

// Nonzero when a message was there; with remove it is taken off the queue.
int NuPeekMessage(NuWindowMessage* message, int remove);
// Waits; 0 when the message taken is NU_WM_QUIT.
int NuGetMessage(NuWindowMessage* message);
int NuPostMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void NuPostQuitMessage(int exitCode);
intptr_t NuSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t NuDispatchMessage(const NuWindowMessage* message);
// NU_WM_NCCREATE accepted, NU_WM_CLOSE destroys the window, the rest 0.
intptr_t NuDefWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

void* NuCreateAcceleratorTable(const NuAccelerator* entries, int count);
int NuDestroyAcceleratorTable(void* table);
// Nonzero when the table turned the message into NU_WM_COMMAND to the window.
int NuTranslateAccelerator(void* window, void* table, const NuWindowMessage* message);
