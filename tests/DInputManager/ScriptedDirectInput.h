#pragma once
// A DirectInput of the test's own, stood in for the system's through the
// layer's factory: devices that answer as scripted, for the failures that
// SDL's devices cannot be made to show.
#include "OxDirectInput.h"

#include <deque>
#include <vector>

namespace inputtest {

using namespace OxPlatform;

// One answer of GetDeviceData. A failure leaves the caller's count and
// buffer as they were, as a device may.
struct ScriptedRead {
    HRESULT result = DI_OK;
    std::vector<DIDEVICEOBJECTDATA> records;
};

class ScriptedDevice : public IDirectInputDevice8A
{
public:
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetCapabilities(DIDEVCAPS* capabilities) override
    {
        capabilities->dwButtons = 0;
        return DI_OK;
    }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, void*, DWORD) override { return DI_OK; }
    HRESULT GetProperty(DIPROPERTYID, DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT SetProperty(DIPROPERTYID property, const DIPROPHEADER*) override
    {
        if (property == DIPROP_AXISMODE)
            return axisModeResult;
        return bufferSizeResult;
    }
    HRESULT Acquire() override
    {
        ++acquisitions;
        return acquireResult;
    }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT GetDeviceState(DWORD, void*) override { return stateResult; }
    HRESULT GetDeviceData(DWORD, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD) override
    {
        ++reads;
        if (answers.empty()) {
            *inOut = 0;
            return DI_OK;
        }
        const ScriptedRead answer = answers.front();
        answers.pop_front();
        if (Failed(answer.result))
            return answer.result;
        DWORD count = 0;
        for (; count < *inOut && count < answer.records.size(); ++count)
            data[count] = answer.records[count];
        *inOut = count;
        return answer.result;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT*) override { return formatResult; }
    HRESULT SetCooperativeLevel(void*, DWORD) override { return cooperativeResult; }
    HRESULT Poll() override { return DI_OK; }

    std::deque<ScriptedRead> answers;
    HRESULT formatResult = DI_OK;
    HRESULT cooperativeResult = DI_OK;
    HRESULT axisModeResult = DI_OK;
    HRESULT bufferSizeResult = DI_OK;
    HRESULT acquireResult = DI_OK;
    HRESULT stateResult = DI_OK;
    int reads = 0;
    int acquisitions = 0;
    ULONG references = 1;
};

// Hands out its keyboard and mouse when they are not null; lists no joystick.
class ScriptedDirectInput : public IDirectInput8A
{
public:
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT CreateDevice(const GUID& device, IDirectInputDevice8A** created, void*) override
    {
        ScriptedDevice* found = device == GUID_SysKeyboard ? keyboard : device == GUID_SysMouse ? mouse : nullptr;
        *created = found;
        if (!found)
            return DIERR_DEVICENOTREG;
        found->AddRef();
        return DI_OK;
    }
    HRESULT EnumDevices(DWORD, LPDIENUMDEVICESCALLBACKA, void*, DWORD) override { return DI_OK; }

    ScriptedDevice* keyboard = nullptr;
    ScriptedDevice* mouse = nullptr;
    ULONG references = 1;
};

inline ScriptedDirectInput*& CurrentScript()
{
    static ScriptedDirectInput* script = nullptr;
    return script;
}

inline HRESULT CreateScriptedDirectInput(void*, DWORD, const GUID&, void** created, void*)
{
    *created = CurrentScript();
    if (!CurrentScript())
        return DIERR_NOTINITIALIZED;
    CurrentScript()->AddRef();
    return DI_OK;
}

// The factory answers with the script (or fails without one) while this lives.
class ScriptedFactory
{
public:
    explicit ScriptedFactory(ScriptedDirectInput* script)
    {
        CurrentScript() = script;
        SetDirectInputFactory(CreateScriptedDirectInput);
    }
    ~ScriptedFactory()
    {
        SetDirectInputFactory(nullptr);
        CurrentScript() = nullptr;
    }
    ScriptedFactory(const ScriptedFactory&) = delete;
    ScriptedFactory& operator=(const ScriptedFactory&) = delete;
};

inline DIDEVICEOBJECTDATA KeyEvent(DWORD key, bool down, DWORD stamp)
{
    DIDEVICEOBJECTDATA record = {};
    record.dwOfs = key;
    record.dwData = down ? 0x80 : 0;
    record.dwTimeStamp = stamp;
    return record;
}

} // namespace inputtest
