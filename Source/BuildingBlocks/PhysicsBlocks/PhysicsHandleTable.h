#pragma once
// What the manager makes for blocks that must outlive a frame (force
// controllers), reached by handles that a block keeps in its "IVP_Handle"
// local instead of an address. A handle names the world generation it was
// made in, a slot and the behaviour that made it: a handle of an earlier
// world, or one that another behaviour or an old file holds, finds nothing.
#include <cstdint>
#include <vector>

#include "OXDefines.h"

namespace OxPlatform {
class PhysicsController;
}

class PhysicsHandleTable
{
public:
    using Handle = uint64_t;
    static constexpr Handle NoHandle = 0;

    Handle Add(OxPlatform::PhysicsController* controller, OX_ID owner);
    // Null for a handle that names nothing in the current world.
    OxPlatform::PhysicsController* FindController(Handle handle, OX_ID owner) const;
    void Remove(Handle handle);
    // The world went with everything it held: every handle goes stale.
    void NewGeneration();
    uint32_t GetGeneration() const { return m_Generation; }
    int GetCount() const;

private:
    struct Slot
    {
        OxPlatform::PhysicsController* Controller = nullptr;
        OX_ID Owner = 0;
    };

    // Null for a stale handle.
    const Slot* SlotOf(Handle handle) const;

    std::vector<Slot> m_Slots;
    uint32_t m_Generation = 1;
};
