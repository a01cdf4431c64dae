/*
 * Gives out 64-bit handles for objects held in reusable slots. A lookup needs a filled slot whose
 * serial, kind and owner all match, so a removed object's handle does not find the next one in its
 * slot. The table does not delete the objects.
 */
#include "PhysicsHandleTable.h"

#include <algorithm>

namespace {

// The serial number in the high word, the slot plus one in the low word.
PhysicsHandleTable::Handle MakeHandle(uint32_t serial, size_t slot)
{
    // Slot 0 with serial 5 gives 0x0000000500000001; a low word of 0 names no slot.
    return (static_cast<PhysicsHandleTable::Handle>(serial) << 32) | static_cast<uint32_t>(slot + 1);
}

} // namespace

PhysicsHandleTable::Handle PhysicsHandleTable::AddObject(PhysicsHandleKind kind, void* object, OX_ID owner)
{
    if (!object)
        return NoHandle;
    auto free = std::find_if(m_Slots.begin(), m_Slots.end(), [](const Slot& slot) { return !slot.Object; });
    if (free == m_Slots.end())
        free = m_Slots.insert(m_Slots.end(), Slot());
    // NewGeneration leaves the serial running, so handles from before it do not match the slots
    // filled after it.
    if (++m_Serial == 0)
        m_Serial = 1;
    free->Object = object;
    free->Kind = kind;
    free->Serial = m_Serial;
    free->Owner = owner;
    return MakeHandle(m_Serial, static_cast<size_t>(free - m_Slots.begin()));
}

const PhysicsHandleTable::Slot* PhysicsHandleTable::SlotOf(Handle handle) const
{
    const uint32_t slot = static_cast<uint32_t>(handle);
    if (slot == 0 || slot > m_Slots.size())
        return nullptr;
    const Slot& found = m_Slots[slot - 1];
    return found.Object && found.Serial == static_cast<uint32_t>(handle >> 32) ? &found : nullptr;
}

void* PhysicsHandleTable::FindObject(Handle handle, PhysicsHandleKind kind, OX_ID owner) const
{
    const Slot* slot = SlotOf(handle);
    return slot && slot->Kind == kind && slot->Owner == owner ? slot->Object : nullptr;
}

void PhysicsHandleTable::Remove(Handle handle)
{
    // The slot is emptied, not erased, because erasing would shift the slots that other handles
    // name.
    if (SlotOf(handle))
        m_Slots[static_cast<uint32_t>(handle) - 1] = Slot();
}

int PhysicsHandleTable::GetCount() const
{
    return static_cast<int>(std::count_if(m_Slots.begin(), m_Slots.end(), [](const Slot& slot) { return slot.Object; }));
}
