/*
 * Gives the block functions their target, pins and parameter values from the behaviour of one
 * context. Input and local reads both end in ReadParameterValue, over a buffer the caller has
 * preset with its fallback.
 */
#include "TransformBlock.h"

#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

OX3dEntity* TransformBlock::Target() const { return OX3dEntity::Cast(m_Behavior.GetTarget()); }

void TransformBlock::SwitchPins()
{
    m_Behavior.ActivateInput(0, 0);
    m_Behavior.ActivateOutput(0, 1);
}

OX3dEntity* TransformBlock::EntityInput(int index) { return OX3dEntity::Cast(m_Behavior.GetInputParameterObject(index)); }

OXGUID TransformBlock::InputType(int index) const
{
    // A missing input yields a default OXGUID, not an error.
    const OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return input ? input->GetGUID() : OXGUID();
}

int TransformBlock::KeepChildren(int hierarchyInput) { return Input<int>(hierarchyInput, 1) ? 0 : 1; }

bool TransformBlock::ReadInputBytes(int index, void* buffer, int size)
{
    // Without an input the source is null, the case the preset fallback covers.
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return ReadParameterValue(input ? input->ResolveSource() : nullptr, buffer, size);
}

bool TransformBlock::ReadLocalBytes(int index, void* buffer, int size)
{
    return ReadParameterValue(m_Behavior.GetLocalParameter(index), buffer, size);
}
