/*
 * Wraps a behaviour's target, pins and parameters; each helper asks the behaviour again on every
 * call and stores nothing itself.
 */
#include "MeshBlock.h"

#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

OX3dEntity* MeshBlock::TargetEntity() const { return OX3dEntity::Cast(m_Behavior.GetTarget()); }

OXMesh* MeshBlock::TargetMesh() const { return OXMesh::Cast(m_Behavior.GetTarget()); }

OXMesh* MeshBlock::TargetCurrentMesh() const
{
    OX3dEntity* target = TargetEntity();
    return target ? target->GetCurrentMesh() : nullptr;
}

void MeshBlock::SwitchPins(int in, int out)
{
    m_Behavior.ActivateInput(in, 0);
    m_Behavior.ActivateOutput(out, 1);
}

bool MeshBlock::ReadInput(int index, void* buffer, int size) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    // A missing input goes on as a null source, so Input keeps the fallback it placed in the
    // buffer beforehand.
    return ReadParameterValue(input ? input->ResolveSource() : nullptr, buffer, size);
}

OXObject* MeshBlock::InputObject(int index) const { return m_Behavior.GetInputParameterObject(index); }

bool MeshBlock::ReadLocal(int index, void* buffer, int size) const
{
    return ReadParameterValue(m_Behavior.GetLocalParameter(index), buffer, size);
}
