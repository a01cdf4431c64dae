/*
 * Hands out window messages one at a time and routes them to window procedures. Taking a message
 * empties the pending deque first, then runs the event pump, then turns a posted quit into a
 * message. Posting goes through SDL's event queue, while sending calls the procedure directly. The
 * quit state is kept apart from the deque, in two atomics.
 */
#include "OxMessageQueue.h"

#include "OxEventPump.h"
#include "OxPostedMessages.h"
#include "OxWindowCreation.h"
#include "OxWindowRecords.h"

#include <SDL.h>

#include <atomic>
#include <deque>

namespace OxPlatform {

namespace {

// Messages made by the pump and not yet taken; only the pumping thread
// touches them.
std::deque<WindowMessage>& PendingMessages()
{
    static std::deque<WindowMessage> messages;
    return messages;
}

std::atomic<bool> quitPending{false};
std::atomic<int> quitCode{0};

} // namespace

bool PeekWindowMessage(WindowMessage& message, bool remove)
{
    std::deque<WindowMessage>& pending = PendingMessages();
    if (pending.empty())
        PumpEvents(pending);
    if (!pending.empty()) {
        // Without remove the message stays at the front, so the next call returns it again.
        message = pending.front();
        if (remove)
            pending.pop_front();
        return true;
    }
    if (!quitPending.load())
        return false;
    message = WindowMessage();
    message.message = WindowMessageNumber::Quit;
    message.wParam = static_cast<uintptr_t>(quitCode.load());
    if (remove)
        quitPending.store(false);
    return true;
}

bool GetWindowMessage(WindowMessage& message)
{
    while (!PeekWindowMessage(message, true)) {
        // With a null argument SDL_WaitEvent leaves the event in SDL's queue, where the next
        // PeekWindowMessage can pump it.
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || SDL_WaitEvent(nullptr) == 0) {
            // Without an event system only posted quits can come.
            message = WindowMessage();
            message.message = WindowMessageNumber::Quit;
            quitPending.store(false);
            return false;
        }
    }
    return message.message != WindowMessageNumber::Quit;
}

bool PostWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return PostMessageEvent(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    // The code goes in before the flag, so a reader that sees the flag set also reads this exit
    // code.
    quitCode.store(exitCode);
    quitPending.store(true);
}

intptr_t SendWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowRecord record;
    if (!FindWindowRecord(window, record) || !record.procedure)
        return 0;
    return record.procedure(window, message, wParam, lParam);
}

intptr_t DispatchWindowMessage(const WindowMessage& message)
{
    if (!message.window)
        return 0;
    return SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
}

intptr_t DefaultWindowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    (void)wParam;
    (void)lParam;
    switch (message) {
    case WindowMessageNumber::NonClientCreate:
        // CreateWindowOfClass takes 0 here as a refusal and destroys the window.
        return 1;
    case WindowMessageNumber::Close:
        DestroyWindowOfClass(window);
        return 0;
    default:
        return 0;
    }
}

} // namespace OxPlatform
