#pragma once
// What every transformation block function does with its behaviour, in one
// place: the target 3D entity, the "In" and "Out" pins switched before or
// after the target test, inputs read over a fallback the function presets,
// "Referential" inputs as frames and "Hierarchy" inputs turned into the
// keep-children argument of the entity operations.
#include "OXBehavior.h"
#include "OXBehaviorContext.h"

class OX3dEntity;
class OXContext;
class OXRenderContext;

class TransformBlock
{
public:
    static constexpr int Done = OXBR_OK;
    static constexpr int TargetError = OXBR_TARGETERROR;

    explicit TransformBlock(const OXBehaviorContext& context) : m_Context(context), m_Behavior(*context.Behavior) {}

    OXBehavior& Behavior() const { return m_Behavior; }
    OXContext* Context() const { return m_Context.Context; }
    // The frame's duration in milliseconds.
    float DeltaTime() const { return m_Context.DeltaTime; }
    OXRenderContext* RenderContext() const { return m_Context.CurrentRenderContext; }

    // The object the block acts on as a 3D entity; null when there is none
    // or it is of another class.
    OX3dEntity* Target() const;
    // "In" is consumed and "Out" fires.
    void SwitchPins();

    // The value of the input parameter's source, or the fallback without
    // one. Values move by the smaller of the two sizes, since an author may
    // retype a parameter to a type of another size.
    template <class T>
    T Input(int index, T fallback)
    {
        ReadInputBytes(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    // The 3D entity an object input names, null for none: as a referential
    // it stands for the world frame.
    OX3dEntity* EntityInput(int index);
    OXObject* ObjectInput(int index) { return m_Behavior.GetInputParameterObject(index); }
    // The type of an input parameter, which older saved layouts tell apart
    // by; no type for a missing input.
    OXGUID InputType(int index) const;
    // A "Hierarchy" input (TRUE without a value): TRUE moves the children
    // along, so the entity operations are told not to keep them in place.
    int KeepChildren(int hierarchyInput);

    // The value of a local parameter or setting, or the fallback.
    template <class T>
    T Local(int index, T fallback)
    {
        ReadLocalBytes(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    template <class T>
    void SetLocal(int index, const T& value)
    {
        m_Behavior.SetLocalParameterValue(index, &value, static_cast<int>(sizeof(T)));
    }
    template <class T>
    void SetOutput(int index, const T& value)
    {
        m_Behavior.SetOutputParameterValue(index, &value, static_cast<int>(sizeof(T)));
    }

private:
    bool ReadInputBytes(int index, void* buffer, int size);
    bool ReadLocalBytes(int index, void* buffer, int size);

    const OXBehaviorContext& m_Context;
    OXBehavior& m_Behavior;
};

// Whether a block switches its pins before its target test (so that the
// graph goes on without a target) or only once it has a target.
enum class PinOrder { PinsFirst, TargetFirst };

// Runs action(block, target) on the block's target with the pins switched
// in the block's order; TargetError without a target, else Done.
template <class Action>
int RunOnTarget(const OXBehaviorContext& context, PinOrder order, Action&& action)
{
    TransformBlock block(context);
    if (order == PinOrder::PinsFirst)
        block.SwitchPins();
    OX3dEntity* target = block.Target();
    if (!target)
        return TransformBlock::TargetError;
    action(block, *target);
    if (order == PinOrder::TargetFirst)
        block.SwitchPins();
    return TransformBlock::Done;
}
