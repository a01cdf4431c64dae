#pragma once
// What every physics block does the same way: it finds the physics manager
// each time it runs, acts on its target 3D entity, hands deferred operations
// to the manager, keeps lasting kit objects behind a handle in its
// "IVP_Handle" local, and answers Done, ActivateNextFrame or TargetError.
#include <memory>
#include <string>

#include "NuVector.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXDeclarationRegistry.h"
#include "OXErrors.h"
#include "PhysicsHandleTable.h"

class OX3dEntity;
class OXIpionManager;
class PhysicsCallback;

class PhysicsBlock
{
public:
    static constexpr int Done = OXBR_OK;
    static constexpr int TargetError = OXBR_TARGETERROR;

    explicit PhysicsBlock(OXBehavior& behavior);

    OXBehavior& Behavior() const { return m_Behavior; }
    OXContext* Context() const;
    // Null when the library's manager is missing from the context.
    OXIpionManager* Manager() const;
    // The target as a 3D entity; null without one.
    OX3dEntity* Target() const;

    // The value of the input's source, or the fallback without one. Values
    // move by the smaller of the two sizes: an author may retype an input.
    template <class T>
    T Input(int index, T fallback) const
    {
        ReadInput(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    bool BoolInput(int index, bool fallback) const { return Input<int>(index, fallback ? 1 : 0) != 0; }
    std::string TextInput(int index) const;
    OX3dEntity* EntityInput(int index) const;
    template <class T>
    T Local(int index, T fallback) const
    {
        ReadLocal(index, &fallback, static_cast<int>(sizeof(T)));
        return fallback;
    }
    bool BoolLocal(int index, bool fallback) const { return Local<int>(index, fallback ? 1 : 0) != 0; }

    PhysicsHandleTable::Handle GetHandle(int local) const;
    void SetHandle(int local, PhysicsHandleTable::Handle handle);

    // Tried at once, queued by the manager when it does not finish.
    void HandOver(std::unique_ptr<PhysicsCallback> operation) const;

    // Input "from" is consumed and output "to" fires.
    void Switch(int from, int to);

private:
    void ReadInput(int index, void* buffer, int size) const;
    void ReadLocal(int index, void* buffer, int size) const;

    OXBehavior& m_Behavior;
};

// The callback of blocks that keep a handle in local 0: a handle belongs to
// the world it was made in, so a reset (which destroys the world) and a load
// (whose value comes from a file) leave none, without deleting anything.
int PhysicsHandleCallback(const OXBehaviorContext& context);

// Direction inputs below this squared length are no direction.
constexpr double SmallestDirection = 1e-10;

// Behaviour flags: targetable, and targetable with 0x4000000 beside it.
constexpr uint32_t PhysicsTargetable = 0x40000;
constexpr uint32_t PhysicsTargetableShaping = 0x4040000;

// Creates the prototype of the name (prototype flags 1) and lets declare
// fill it: pins, parameters, flags, function and callback. -6 without one.
template <class Declare>
OXERROR MakePhysicsPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->SetFlags(1);
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}
