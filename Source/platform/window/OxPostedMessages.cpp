/*
 * Carries window messages through SDL's event queue and turns them back on the pumping side.
 * Posting packs the record id, number and both parameters into a user event; decoding undoes the
 * same casts and looks the window up by its id. Both sides share one event type, registered by the
 * first post.
 */
#include "OxPostedMessages.h"

#include "OxVideo.h"
#include "OxWindowRecords.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

namespace OxPlatform {

namespace {

// 0 until a type is registered, and still 0 when SDL has none left to give.
std::atomic<Uint32> postedType{0};

Uint32 PostedEventType()
{
    Uint32 type = postedType.load();
    if (type != 0)
        return type;
    static std::once_flag registered;
    std::call_once(registered, [] {
        const Uint32 registeredType = SDL_RegisterEvents(1);
        if (registeredType != static_cast<Uint32>(-1))
            postedType.store(registeredType);
    });
    return postedType.load();
}

} // namespace

bool PostMessageEvent(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!EnsureVideo())
        return false;
    const Uint32 type = PostedEventType();
    const uint32_t id = window ? WindowRecordId(window) : 0;
    if (type == 0 || (window && id == 0))
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.user.type = type;
    event.user.windowID = id;
    event.user.code = static_cast<Sint32>(message);
    event.user.data1 = reinterpret_cast<void*>(wParam);
    event.user.data2 = reinterpret_cast<void*>(lParam);
    // SDL_PushEvent gives 0 when an event filter drops the event and a negative value on failure;
    // both count as not posted.
    return SDL_PushEvent(&event) == 1;
}

PostedEvent DecodePostedMessage(const SDL_Event& event, WindowMessage& message)
{
    const Uint32 type = postedType.load();
    if (type == 0 || event.type != type)
        return PostedEvent::Other;
    void* window = nullptr;
    if (event.user.windowID != 0) {
        // When the id no longer finds a window, the message is left untouched.
        window = WindowOfRecordId(event.user.windowID);
        if (!window)
            return PostedEvent::WindowGone;
    }
    message.window = window;
    message.message = static_cast<uint32_t>(event.user.code);
    message.wParam = reinterpret_cast<uintptr_t>(event.user.data1);
    message.lParam = reinterpret_cast<intptr_t>(event.user.data2);
    return PostedEvent::Message;
}

} // namespace OxPlatform
