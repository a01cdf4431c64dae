#pragma once
// What the manager makes for blocks that must outlive a frame (force
// controllers, constraints, springs, collision listeners, contact states),
// reached by handles that a block keeps in its "IVP_Handle" local instead
// of an address. A handle names a slot, the serial number the object got
// there and the behaviour that made it: a handle of an earlier world, of an
// object since removed, or one that another behaviour or an old file holds,
// finds nothing.
#include <cstdint>
#include <vector>

#include "OXDefines.h"

namespace OxPlatform {
class PhysicsCollisionListener;
class PhysicsConstraint;
class PhysicsController;
class PhysicsSpring;
} // namespace OxPlatform

class PhysicsContactState;

enum class PhysicsHandleKind : uint8_t { Controller, Constraint, Spring, CollisionListener, ContactState };

template <class Object>
struct PhysicsHandleKindOf;
template <>
struct PhysicsHandleKindOf<OxPlatform::PhysicsController>
{
    static constexpr PhysicsHandleKind Kind = PhysicsHandleKind::Controller;
};
template <>
struct PhysicsHandleKindOf<OxPlatform::PhysicsConstraint>
{
    static constexpr PhysicsHandleKind Kind = PhysicsHandleKind::Constraint;
};
template <>
struct PhysicsHandleKindOf<OxPlatform::PhysicsSpring>
{
    static constexpr PhysicsHandleKind Kind = PhysicsHandleKind::Spring;
};
template <>
struct PhysicsHandleKindOf<OxPlatform::PhysicsCollisionListener>
{
    static constexpr PhysicsHandleKind Kind = PhysicsHandleKind::CollisionListener;
};
template <>
struct PhysicsHandleKindOf<PhysicsContactState>
{
    static constexpr PhysicsHandleKind Kind = PhysicsHandleKind::ContactState;
};

class PhysicsHandleTable
{
public:
    using Handle = uint64_t;
    static constexpr Handle NoHandle = 0;

    template <class Object>
    Handle Add(Object* object, OX_ID owner)
    {
        return AddObject(PhysicsHandleKindOf<Object>::Kind, object, owner);
    }
    // Null for a handle that names nothing of that kind made by the owner.
    template <class Object>
    Object* Find(Handle handle, OX_ID owner) const
    {
        return static_cast<Object*>(FindObject(handle, PhysicsHandleKindOf<Object>::Kind, owner));
    }
    OxPlatform::PhysicsController* FindController(Handle handle, OX_ID owner) const
    {
        return Find<OxPlatform::PhysicsController>(handle, owner);
    }
    void Remove(Handle handle);
    // The world went with everything it held: every handle goes stale.
    void NewGeneration() { m_Slots.clear(); }
    int GetCount() const;

private:
    struct Slot
    {
        void* Object = nullptr;
        PhysicsHandleKind Kind = PhysicsHandleKind::Controller;
        uint32_t Serial = 0;
        OX_ID Owner = 0;
    };

    Handle AddObject(PhysicsHandleKind kind, void* object, OX_ID owner);
    void* FindObject(Handle handle, PhysicsHandleKind kind, OX_ID owner) const;
    // Null for a stale handle.
    const Slot* SlotOf(Handle handle) const;

    std::vector<Slot> m_Slots;
    // Never zero, so that no handle is.
    uint32_t m_Serial = 0;
};
