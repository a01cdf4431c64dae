#pragma once
// The body of each physicalized 3D entity, by the entity's object id. A
// record's address stays the same until the record is removed: the body
// keeps it as its client data.
#include "NuVector.h"
#include "OXDefines.h"
#include "XNodeHashTable.h"

class OX3dEntity;
class PhysicsContactState;

namespace OxPlatform {
class PhysicsBody;
}

struct PhysicsBodyRecord
{
    OxPlatform::PhysicsBody* Body = nullptr;
    OX3dEntity* Entity = nullptr;
    OX_ID EntityId = 0;
    // The entity's local scale when it was physicalized: its collision shape
    // is scaled by it, and so is every matrix written back.
    NuVector Scale = NuVector(1.0f);
    // What a "PhysicsContinuousContact" block watches on the body; owned,
    // released before the record goes.
    PhysicsContactState* ContactState = nullptr;
};

class PhysicsBodyTable
{
public:
    static constexpr int InitialBuckets = 16;
    static constexpr float LoadFactor = 0.75f;

    PhysicsBodyTable() : m_Records(InitialBuckets, LoadFactor) {}

    // A key that is present gets the new record.
    PhysicsBodyRecord* Insert(OX_ID entity, const PhysicsBodyRecord& record)
    {
        return &*m_Records.Insert(entity, record);
    }
    PhysicsBodyRecord* Find(OX_ID entity) const { return m_Records.FindPtr(entity); }
    int Remove(OX_ID entity) { return m_Records.Remove(entity); }
    void Clear() { m_Records.Clear(); }
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (PhysicsBodyRecord& record : m_Records)
            visit(record);
    }
    int Size() const { return m_Records.Size(); }
    int GetBucketCount() const { return m_Records.GetBucketCount(); }

private:
    XNodeHashTable<PhysicsBodyRecord, OX_ID> m_Records;
};
