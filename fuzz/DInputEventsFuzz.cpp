// Whatever SDL may hand the input layer, in any order, with any clock and
// any repeat timing, read by the input manager frame after frame; the input's
// tail is then taken as a "Keyboard Key" text.
//
// Input: records of four bytes. The first byte picks the step: a key pressed
// or released (any of SDL's 512 scancodes, SDL's repeat flag), mouse motion,
// the wheel, a mouse button pressed or released (any of SDL's numbers), a
// frame after some milliseconds, the repeat settings, injected keys and wheel,
// pausing. A last record shorter than four bytes is the text.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "DInputKeyboardKeyType.h"
#include "DInputManager.h"
#include "DInputMouseOperations.h"
#include "FuzzEngineContext.h"
#include "NuDebugOutput.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "OxInputClock.h"

namespace {

uint32_t fuzzNow = 1;

uint32_t FuzzTickCount() { return fuzzNow; }

void DropDebugText(const char*, void*) {}

class InputFuzzEnvironment : public FuzzEngineContext
{
public:
    InputFuzzEnvironment()
    {
        NuSetDebugOutputHandler(DropDebugText, nullptr);
        OxPlatform::SetTickCountSource(FuzzTickCount);
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        if (!m_Context)
            return;
        RegisterKeyboardKeyType(m_Context);
        RegisterMouseOperations(m_Context);
        m_Manager = new DInputManager(m_Context);
        m_Manager->OnOXPlay();
        m_Key = OXParameter::Cast(m_Context->CreateObject(OXCID_PARAMETER, "key"));
        if (m_Key)
            m_Key->SetGUID(OXTYPE_KEYBOARDKEY);
    }

    DInputManager* Manager() const { return m_Manager; }
    OXParameter* Key() const { return m_Key; }

private:
    DInputManager* m_Manager = nullptr;
    OXParameter* m_Key = nullptr;
};

void Push(SDL_Event& event)
{
    SDL_PushEvent(&event);
}

void Frame(DInputManager& manager, uint32_t milliseconds)
{
    fuzzNow += milliseconds;
    manager.PreProcess();
    for (int index = 0; index < manager.GetKeyBufferCount(); ++index) {
        int key = 0;
        int stamp = 0;
        manager.GetKeyFromBuffer(index, &key, &stamp);
        manager.IsKeyDown(static_cast<unsigned>(key), &stamp);
        manager.IsKeyReleased(static_cast<unsigned>(key), &stamp);
    }
    for (int button = 0; button < 4; ++button)
        manager.IsMouseClicked(button);
    NuVector motion;
    manager.GetMouseRelativePosition(&motion);
    manager.PostProcess();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Step(DInputManager& manager, const uint8_t* record)
{
    SDL_Event event = {};
    const int scancode = record[1] | ((record[2] & 1) << 8);
    switch (record[0] % 10) {
    case 0:
    case 1:
        event.type = record[0] % 10 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        event.key.repeat = record[3] & 1;
        Push(event);
        break;
    case 2:
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = static_cast<int8_t>(record[1]) * 1000;
        event.motion.yrel = static_cast<int8_t>(record[2]) * 1000;
        Push(event);
        break;
    case 3:
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = static_cast<int8_t>(record[1]) * 100000;
        event.wheel.direction = record[2] & 1;
        Push(event);
        break;
    case 4:
    case 5:
        event.type = record[0] % 10 == 4 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = record[1];
        Push(event);
        break;
    case 6:
        Frame(manager, static_cast<uint32_t>(record[1] | (record[2] << 8) | (record[3] << 16)) * 16u);
        break;
    case 7:
        manager.EnableKeyRepeat(record[1] & 1);
        manager.SetKeyRepeatInterval(static_cast<int8_t>(record[2]));
        manager.SetKeyRepeatDelay(static_cast<int8_t>(record[3]) * 10);
        break;
    case 8:
        manager.InjectKeyDown(static_cast<unsigned>(scancode));
        manager.InjectMouseWheel(static_cast<int8_t>(record[3]) * 1000000);
        break;
    default:
        manager.Pause(record[1] & 1);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFuzzEnvironment environment;
    DInputManager* manager = environment.Manager();
    if (!manager || (!data && size))
        return 0;
    size_t offset = 0;
    for (; offset + 4 <= size; offset += 4)
        Step(*manager, data + offset);
    Frame(*manager, 1);
    if (OXParameter* key = environment.Key()) {
        const std::string text(reinterpret_cast<const char*>(data) + offset, size - offset);
        key->SetStringValue(text.c_str());
        char name[64];
        key->GetStringValue(name);
    }
    manager->Pause(0);
    manager->EnableKeyRepeat(0);
    manager->ClearAllInput();
    Frame(*manager, 1);
    return 0;
}
