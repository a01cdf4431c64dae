#pragma once
// What the mesh blocks do with their behaviour, in one place: the target as
// a 3D entity or a mesh, the pins, inputs, locals and settings read over a
// fallback the function presets, and the behaviour's version.
#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"

class OX3dEntity;
class OXContext;
class OXMesh;
class OXObject;

// Versions of declarations and of behaviours saved with older ones.
constexpr uint32_t MeshBlockVersion1 = 0x00010000;
constexpr uint32_t MeshBlockVersion2 = 0x00020000;
constexpr uint32_t MeshBlockVersion3 = 0x00030000;

class MeshBlock
{
public:
    static constexpr int Done = OXBR_OK;
    static constexpr int ActivateNextFrame = OXBR_ACTIVATENEXTFRAME;
    static constexpr int NoFunction = OXBR_NOFUNCTION;
    static constexpr int TargetError = OXBR_TARGETERROR;
    static constexpr int ParameterError = OXBR_PARAMETERERROR;

    explicit MeshBlock(const OXBehaviorContext& context) : m_Context(context), m_Behavior(*context.Behavior) {}

    OXBehavior& Behavior() const { return m_Behavior; }
    const OXBehaviorContext& BehaviorContext() const { return m_Context; }
    OXContext* Context() const { return m_Context.Context; }
    uint32_t Version() const { return m_Behavior.GetVersion(); }

    // The object the block acts on as a 3D entity or as a mesh; null when
    // there is none or it is of another class.
    OX3dEntity* TargetEntity() const;
    OXMesh* TargetMesh() const;
    // The target's current mesh; null without either.
    OXMesh* TargetCurrentMesh() const;

    // Input pin `in` is consumed and output pin `out` fires.
    void SwitchPins(int in = 0, int out = 0);
    bool IsInputActive(int index) const { return m_Behavior.IsInputActive(index) != 0; }

    // The value of the input parameter's source, or the fallback without
    // one. Values move by the smaller of the two sizes.
    template <class T>
    T Input(int index, T fallback) const
    {
        ReadInput(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    // False, buffer unchanged, when the input has no value.
    bool ReadInput(int index, void* buffer, int size) const;
    OXObject* InputObject(int index) const;

    template <class T>
    T Local(int index, T fallback) const
    {
        ReadLocal(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    bool ReadLocal(int index, void* buffer, int size) const;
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
    const OXBehaviorContext& m_Context;
    OXBehavior& m_Behavior;
};
