#include "PhysicsHandleTable.h"

#include <algorithm>

namespace {

// The generation in the high word, the slot plus one in the low word, so
// that no handle is zero.
PhysicsHandleTable::Handle MakeHandle(uint32_t generation, size_t slot)
{
    return (static_cast<PhysicsHandleTable::Handle>(generation) << 32) | static_cast<uint32_t>(slot + 1);
}

} // namespace

PhysicsHandleTable::Handle PhysicsHandleTable::Add(OxPlatform::PhysicsController* controller, OX_ID owner)
{
    if (!controller)
        return NoHandle;
    auto free = std::find_if(m_Slots.begin(), m_Slots.end(), [](const Slot& slot) { return !slot.Controller; });
    if (free == m_Slots.end())
        free = m_Slots.insert(m_Slots.end(), Slot());
    free->Controller = controller;
    free->Owner = owner;
    return MakeHandle(m_Generation, static_cast<size_t>(free - m_Slots.begin()));
}

const PhysicsHandleTable::Slot* PhysicsHandleTable::SlotOf(Handle handle) const
{
    const uint32_t slot = static_cast<uint32_t>(handle);
    if (static_cast<uint32_t>(handle >> 32) != m_Generation || slot == 0 || slot > m_Slots.size())
        return nullptr;
    const Slot& found = m_Slots[slot - 1];
    return found.Controller ? &found : nullptr;
}

OxPlatform::PhysicsController* PhysicsHandleTable::FindController(Handle handle, OX_ID owner) const
{
    const Slot* slot = SlotOf(handle);
    return slot && slot->Owner == owner ? slot->Controller : nullptr;
}

void PhysicsHandleTable::Remove(Handle handle)
{
    if (SlotOf(handle))
        m_Slots[static_cast<uint32_t>(handle) - 1] = Slot();
}

void PhysicsHandleTable::NewGeneration()
{
    m_Slots.clear();
    // Zero is skipped so that no handle is ever zero.
    if (++m_Generation == 0)
        m_Generation = 1;
}

int PhysicsHandleTable::GetCount() const
{
    return static_cast<int>(std::count_if(m_Slots.begin(), m_Slots.end(), [](const Slot& slot) { return slot.Controller; }));
}
