#pragma once
// What every block function of the library does with its behaviour, in one
// place: which inputs woke it and their consumption, parameters read with a
// built-in default when they have no source, results written and pushed,
// outputs fired, state kept in locals and outputs, and the two results.
#include <stdexcept>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"

class OXContext;
class OXParameter;

// The error a block raises to stop itself; the engine reports it and takes
// the result as 0.
class LogicsBlockError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class LogicsBlock
{
public:
    // Results: the behaviour is deactivated, or runs again next frame.
    static constexpr int Done = OXBR_OK;
    static constexpr int RunAgain = OXBR_ACTIVATENEXTFRAME;
    // Errors: the object needed is missing; a parameter is missing or wrong.
    static constexpr int TargetError = OXBR_TARGETERROR;
    static constexpr int ParameterError = OXBR_PARAMETERERROR;
    // The pins of the blocks that loop: "In" starts, "Loop In" steps,
    // "Out" ends and "Loop Out" asks for one more step.
    static constexpr int In = 0;
    static constexpr int LoopIn = 1;
    static constexpr int Out = 0;
    static constexpr int LoopOut = 1;

    explicit LogicsBlock(const OXBehaviorContext& context) : m_Context(context), m_Behavior(*context.Behavior) {}

    OXBehavior& Behavior() const { return m_Behavior; }
    OXContext* Context() const { return m_Context.Context; }
    const OXBehaviorContext& Record() const { return m_Context; }
    float DeltaTime() const { return m_Context.DeltaTime; }
    int InputCount() const { return m_Behavior.GetInputCount(); }
    int OutputCount() const { return m_Behavior.GetOutputCount(); }

    bool IsActive(int input) const { return m_Behavior.IsInputActive(input) != 0; }
    void Consume(int input) { m_Behavior.ActivateInput(input, 0); }
    // Consumes the input when it is active; whether it was.
    bool Take(int input)
    {
        if (!IsActive(input))
            return false;
        Consume(input);
        return true;
    }
    void Fire(int output) { m_Behavior.ActivateOutput(output, 1); }

    // The value of the input parameter's source, or the fallback without one.
    // Values move by the smaller of the two sizes: an author may retype a
    // parameter to a type of another size.
    template <class T>
    T Input(int index, T fallback)
    {
        ReadInputBytes(index, &fallback, sizeof(T));
        return fallback;
    }
    // The address the input's source holds (the value of "2D Curve" and
    // "Collection" parameters), or null.
    template <class T>
    T* HeldByInput(int index)
    {
        T* held = nullptr;
        ReadInputBytes(index, &held, sizeof(held));
        return held;
    }
    // The text of the input's source; null without a source or when its
    // value holds no terminating zero.
    const char* InputText(int index);
    // The parameter's text, with the same rule.
    static const char* TextOf(OXParameter* parameter);
    template <class T>
    T Output(int index, T fallback)
    {
        ReadOutputBytes(index, &fallback, sizeof(T));
        return fallback;
    }
    // Writes the value and pushes it to the output's destinations.
    template <class T>
    void SetOutput(int index, const T& value)
    {
        WriteOutputBytes(index, &value, sizeof(T));
    }
    // Pushes a value written through the output's write pointer.
    void Announce(int output);
    template <class T>
    T Local(int index, T fallback)
    {
        ReadLocalBytes(index, &fallback, sizeof(T));
        return fallback;
    }
    template <class T>
    void SetLocal(int index, const T& value)
    {
        WriteLocalBytes(index, &value, sizeof(T));
    }
    void SetOutputObject(int index, OXObject* object) { m_Behavior.SetOutputParameterObject(index, object); }
    OXObject* OutputObject(int index) { return m_Behavior.GetOutputParameterObject(index); }

    [[noreturn]] static void RaiseError(const char* text) { throw LogicsBlockError(text); }

private:
    // Each false, the buffer untouched, when the parameter or its value is missing.
    bool ReadInputBytes(int index, void* buffer, int size);
    bool ReadOutputBytes(int index, void* buffer, int size);
    bool ReadLocalBytes(int index, void* buffer, int size);
    void WriteOutputBytes(int index, const void* buffer, int size);
    void WriteLocalBytes(int index, const void* buffer, int size);

    const OXBehaviorContext& m_Context;
    OXBehavior& m_Behavior;
};
