/*
 * Gives a block's code its access to the behaviour: parameters, target, manager, handle and pins.
 * Reads of inputs and locals end in one bounded copy over a fallback that the caller supplies, so
 * a missing parameter is not an error. Nothing is cached between calls; the object holds only a
 * reference to the behaviour, which must outlive it. Deferred operations pass from here into the
 * manager's queue.
 */
#include "PhysicsBlock.h"

#include <algorithm>
#include <cstring>

#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "PhysicsCallback.h"

namespace {

void ReadValue(OXParameter* parameter, void* buffer, int size)
{
    // Without a parameter or its data the buffer is left alone, which is how the caller's fallback
    // survives.
    const void* value = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    // Copies the smaller size, and nothing for a negative one. A 4-byte value read into a 12-byte
    // vector replaces the first component and leaves the other two at the fallback.
    if (value)
        std::memcpy(buffer, value, static_cast<size_t>(std::clamp(parameter->GetDataSize(), 0, size)));
}

} // namespace

PhysicsBlock::PhysicsBlock(OXBehavior& behavior) : m_Behavior(behavior) {}

OXContext* PhysicsBlock::Context() const { return m_Behavior.GetOXContext(); }

OXIpionManager* PhysicsBlock::Manager() const
{
    OXContext* context = Context();
    return context ? static_cast<OXIpionManager*>(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID)) : nullptr;
}

OX3dEntity* PhysicsBlock::Target() const { return OX3dEntity::Cast(m_Behavior.GetTarget()); }

void PhysicsBlock::ReadInput(int index, void* buffer, int size) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    ReadValue(input ? input->ResolveSource() : nullptr, buffer, size);
}

void PhysicsBlock::ReadLocal(int index, void* buffer, int size) const
{
    ReadValue(m_Behavior.GetLocalParameter(index), buffer, size);
}

std::string PhysicsBlock::TextInput(int index) const
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    const auto* text = static_cast<const char*>(source ? source->GetReadDataPtr(1) : nullptr);
    // A non-null text implies a non-null source, so the size can be asked for here.
    if (!text || source->GetDataSize() <= 0)
        return std::string();
    // A value without its terminator ends with its buffer.
    return std::string(text, strnlen(text, static_cast<size_t>(source->GetDataSize())));
}

OX3dEntity* PhysicsBlock::EntityInput(int index) const
{
    return OX3dEntity::Cast(m_Behavior.GetInputParameterObject(index));
}

PhysicsHandleTable::Handle PhysicsBlock::GetHandle(int local) const
{
    return Local<PhysicsHandleTable::Handle>(local, PhysicsHandleTable::NoHandle);
}

void PhysicsBlock::SetHandle(int local, PhysicsHandleTable::Handle handle)
{
    m_Behavior.SetLocalParameterValue(local, &handle, static_cast<int>(sizeof(handle)));
}

void PhysicsBlock::HandOver(std::unique_ptr<PhysicsCallback> operation) const
{
    // Ownership is released only when there is a manager to take it. Otherwise the unique pointer
    // deletes the operation, unrun, on return.
    OXIpionManager* manager = operation ? operation->GetManager() : nullptr;
    if (manager)
        manager->AddOperation(manager->GetQueue(), operation.release());
}

void PhysicsBlock::Switch(int from, int to)
{
    m_Behavior.ActivateInput(from, 0);
    m_Behavior.ActivateOutput(to, 1);
}

int PhysicsHandleCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    if (context.CallbackMessage == OXCB_RESET || context.CallbackMessage == OXCB_LOAD)
        PhysicsBlock(*context.Behavior).SetHandle(0, PhysicsHandleTable::NoHandle);
    return 0;
}
