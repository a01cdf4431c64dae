#pragma once
// What block functions do with their behaviour, in one place:
// inputs, locals and outputs read over a fallback the function presets
// (values move by the smaller of the two sizes, since an author may retype
// a parameter), texts read to their terminator or their buffer's end, pins
// consumed and fired, and the managers found by GUID on every execution.
#include <string>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXErrors.h"

class OX3dEntity;
class OXBaseManager;
class OXContext;
class OXParameter;

// A parameter's value into the buffer by the smaller of the two sizes;
// false, the buffer unchanged, without a parameter or a value.
bool ReadParameterValue(OXParameter* parameter, void* buffer, int size);
// A parameter's text; a value without its terminator ends with its buffer.
std::string ParameterText(OXParameter* parameter);

class BlockAccess
{
public:
    static constexpr int Done = OXBR_OK;
    static constexpr int NextFrame = OXBR_ACTIVATENEXTFRAME;
    static constexpr int TargetError = OXBR_TARGETERROR;
    static constexpr int ParameterError = OXBR_PARAMETERERROR;

    explicit BlockAccess(const OXBehaviorContext& context) : m_Context(context), m_Behavior(*context.Behavior) {}

    OXBehavior& Behavior() const { return m_Behavior; }
    OXContext* Context() const { return m_Context.Context; }
    const OXBehaviorContext& BehaviorContext() const { return m_Context; }
    float DeltaTime() const { return m_Context.DeltaTime; }
    // Null when the context has none under that GUID.
    template <class Manager>
    Manager* Find(OXGUID guid) const
    {
        return static_cast<Manager*>(FindManager(guid));
    }

    // The target as a 3D entity; null without one or for another class.
    OX3dEntity* Target() const;

    template <class T>
    T Input(int index, T fallback) const
    {
        ReadInput(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    bool BoolInput(int index, bool fallback) const { return Input<int>(index, fallback ? 1 : 0) != 0; }
    // Whether the input has a value to read.
    bool HasInput(int index) const;
    std::string TextInput(int index) const;
    OX3dEntity* EntityInput(int index) const;

    template <class T>
    T Local(int index, T fallback) const
    {
        ReadLocal(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    bool BoolLocal(int index, bool fallback) const { return Local<int>(index, fallback ? 1 : 0) != 0; }
    template <class T>
    void SetLocal(int index, const T& value)
    {
        m_Behavior.SetLocalParameterValue(index, &value, static_cast<int>(sizeof(T)));
    }

    template <class T>
    T Output(int index, T fallback) const
    {
        ReadOutput(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    template <class T>
    void SetOutput(int index, const T& value)
    {
        m_Behavior.SetOutputParameterValue(index, &value, static_cast<int>(sizeof(T)));
    }
    void SetOutputText(int index, const char* text);

    // When the input is active: deactivates it and answers true.
    bool Consume(int input);
    void Fire(int output) { m_Behavior.ActivateOutput(output, 1); }
    // Input "from" is consumed and output "to" fires.
    void Switch(int from, int to);

    // Removed from the behaviour and destroyed; nothing without one there.
    void DestroyInputParameter(int index);
    void DestroyOutputParameter(int index);

private:
    OXBaseManager* FindManager(OXGUID guid) const;
    void ReadInput(int index, void* buffer, int size) const;
    void ReadLocal(int index, void* buffer, int size) const;
    void ReadOutput(int index, void* buffer, int size) const;

    const OXBehaviorContext& m_Context;
    OXBehavior& m_Behavior;
};

// Behaviour flags of blocks acting on their target.
constexpr uint32_t TargetableBlock = 0x40000;
// The callback mask of blocks whose callback hears every message.
constexpr uint32_t AllCallbackMessages = 0xFFFFFFFF;

// Creates the prototype of the name (prototype flags 1) and lets declare
// fill it: pins, parameters, flags, function and callback.
template <class Declare>
OXERROR MakeBlockPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->SetFlags(1);
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}
