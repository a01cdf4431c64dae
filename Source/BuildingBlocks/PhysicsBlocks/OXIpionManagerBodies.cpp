// The body table, its counted lookups, and physicalization: the shape of an
// entity's body from its meshes or a ball, the shared compiled surfaces, the
// template and the placement.
#include <cmath>

#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXMesh.h"
#include "OxClock.h"
#include "OxPhysicsWorld.h"
#include "PhysicsMeshLedges.h"
#include "PhysicsSurfaceCache.h"

namespace {

bool HasText(const char* text) { return text && text[0]; }

const char* NameOf(OX3dEntity* entity) { return entity->GetName() ? entity->GetName() : ""; }

// The world matrix's rotation as a unit quaternion in the kit's convention
// (the transpose of the engine's rows). The axes are made orthonormal
// first: a scaled entity's rows would give a quaternion of another length.
OxPlatform::PhysicsQuaternion PlacementOrientation(const NuMatrix& world)
{
    // The first row is only normalized, so the body's x axis keeps the entity's x direction and
    // the other two axes are fitted to it.
    const NuVector x = Normalize(world.GetRow(0));
    NuVector y = world.GetRow(1);
    // The part of y that lies along x is taken out before normalizing. With x = (1, 0, 0) and a
    // row of (1, 2, 0) the dot product is 1, which leaves (0, 2, 0) and then (0, 1, 0).
    y = Normalize(y - x * x.Dot(y));
    // The world's third row is not read. Building z from x and y gives the axes the same
    // handedness even when the entity's scale mirrors it, which a quaternion could not express.
    const NuVector z = NuVector::Cross(x, y);
    NuMatrix transposed;
    const NuVector rows[3] = { x, y, z };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            transposed.Data[column][row] = rows[row][column];
    NuQuaternion quaternion;
    QuaternionFromMatrix(quaternion, transposed, 1);
    return { quaternion.x, quaternion.y, quaternion.z, quaternion.w };
}

OxPlatform::PhysicsVector PlacementPosition(const NuMatrix& world)
{
    const NuVector position = world.GetPosition();
    return { position.x, position.y, position.z };
}

// Gathers the settings that balls and polygon bodies share. Without a material the template keeps
// its default one.
OxPlatform::PhysicsTemplate MakeTemplate(const PhysicalizeArguments& arguments)
{
    OxPlatform::PhysicsTemplate bodyTemplate;
    bodyTemplate.Name = NameOf(arguments.Entity);
    if (arguments.Material)
        bodyTemplate.Material = *arguments.Material;
    bodyTemplate.Fixed = arguments.Fixed;
    bodyTemplate.Mass = arguments.Mass;
    bodyTemplate.LinearDamping = arguments.LinearDamping;
    bodyTemplate.RotationalDamping = arguments.RotationalDamping;
    bodyTemplate.SetCollisionGroup(arguments.CollisionGroup);
    // The mass centre is overridden only when a shift is given; a null pointer leaves the
    // template's own setting.
    if (arguments.MassCentreShift) {
        bodyTemplate.OverrideMassCentre = true;
        bodyTemplate.MassCentre = { arguments.MassCentreShift->x, arguments.MassCentreShift->y,
                                    arguments.MassCentreShift->z };
    }
    return bodyTemplate;
}

} // namespace

// Returns null both for a null entity and for one without a record, but only the second is
// reported, and only when report is nonzero. The search goes through FindRecord, so it counts in
// the profile.
PhysicsBodyRecord* OXIpionManager::HasPhysics(OX3dEntity* entity, int report)
{
    if (!entity)
        return nullptr;
    PhysicsBodyRecord* record = FindRecord(entity->GetID());
    if (!record && report)
        m_Context->OutputToConsoleEx("You must Physicalize %s ...", NameOf(entity));
    return record;
}

// The counted and timed way into the body table. The last and longest durations are in
// nanoseconds, and a miss is counted like a hit.
PhysicsBodyRecord* OXIpionManager::FindRecord(OX_ID entity)
{
    ++m_LookupCount;
    const uint64_t start = OxPlatform::MonotonicNanoseconds();
    PhysicsBodyRecord* record = m_Bodies.Find(entity);
    m_LastLookup = static_cast<int64_t>(OxPlatform::MonotonicNanoseconds() - start);
    if (m_LastLookup > m_LongestLookup)
        m_LongestLookup = m_LastLookup;
    return record;
}

void OXIpionManager::RemoveBody(OX_ID entity)
{
    // Asks the table directly, so that removals do not show in the lookup statistics.
    if (PhysicsBodyRecord* record = m_Bodies.Find(entity)) {
        // The contact state goes while the record is still in the table, because its release uses
        // the record's address to find the tracker's entries.
        ReleaseContactState(*record);
        // The body must not keep the address of a record that goes.
        if (record->Body)
            record->Body->SetClientData(nullptr, 0);
        m_Bodies.Remove(entity);
    }
}

void OXIpionManager::ClearBodyTable()
{
    // Records hold their contact state by a plain pointer, so each state has to be released before
    // the table drops the records.
    m_Bodies.ForEach([this](PhysicsBodyRecord& record) { ReleaseContactState(record); });
    m_Bodies.Clear();
}

void OXIpionManager::RemoveBody(OX3dEntity* entity)
{
    if (entity)
        RemoveBody(entity->GetID());
}

void OXIpionManager::ResetSurfaceCache()
{
    // The cache hands surfaces out as shared pointers, so a surface that is still held elsewhere
    // outlives the cache. Later polygon bodies compile theirs again.
    delete m_SurfaceCache;
    m_SurfaceCache = new PhysicsSurfaceCache();
}

void OXIpionManager::ResetProfiler()
{
    ReadCounterFrequency();
    m_LookupCount = 0;
    m_PhysicalizeCalls = 0;
    m_UnphysicalizeCalls = 0;
    m_LongestLookup = 0;
    m_LastLookup = 0;
}

// Makes the body, sets its starting state and enters it in the table. Returns 0 on success and -1
// for a null entity or when no body could be made; on failure the table is unchanged.
int OXIpionManager::Physicalize(const PhysicalizeArguments& arguments)
{
    OX3dEntity* entity = arguments.Entity;
    if (!entity)
        return -1;
    NuVector scale;
    entity->GetScale(&scale, 1);
    // A ball whenever one is asked for, and whenever no surface is named.
    const bool polygon = arguments.BallCount == 0 && HasText(arguments.SurfaceName);
    // Only the polygon path takes the scale, yet the record below stores it for balls too.
    OxPlatform::PhysicsBody* body = polygon ? CreatePolygonBody(arguments, scale) : CreateBallBody(arguments);
    if (!body) {
        m_Context->OutputToConsoleEx("Error: failed to create physics object for %s !\n", NameOf(entity));
        return -1;
    }
    if (!arguments.StartFrozen)
        body->Wake();
    // A ball without a surface name never collides.
    if (arguments.EnableCollision && HasText(arguments.SurfaceName))
        body->EnableCollisionDetection(true);
    PhysicsBodyRecord record;
    record.Body = body;
    record.Entity = entity;
    record.EntityId = entity->GetID();
    record.Scale = scale;
    // The body is given the address of the table's own copy, which Insert returns. The local
    // record ends with this call and must not be the one that the body points to.
    body->SetClientData(m_Bodies.Insert(entity->GetID(), record), entity->GetID());
    return 0;
}

// Takes the compiled surface from the cache or builds it from the meshes, then places a body with
// it in the world. Null means that there was no usable mesh, that compiling failed or that there
// is no world.
OxPlatform::PhysicsBody* OXIpionManager::CreatePolygonBody(const PhysicalizeArguments& arguments, const NuVector& scale)
{
    // The key is the surface name with the scale. On a hit the meshes in the arguments are not
    // looked at, so entities that share a name and scale share one shape.
    std::shared_ptr<const OxPlatform::PhysicsSurface> surface =
        m_SurfaceCache ? m_SurfaceCache->Find(arguments.SurfaceName, scale) : nullptr;
    if (!surface) {
        OxPlatform::PhysicsSurfaceBuilder builder;
        // Counts what went into the builder, only to tell an empty shape from a usable one. Two
        // convex meshes that give 1 and 0 and one concave mesh make 2. Null mesh pointers are
        // passed over.
        int ledges = 0;
        for (int index = 0; arguments.ConvexMeshes && index < arguments.ConvexCount; ++index)
            if (OXMesh* mesh = arguments.ConvexMeshes[index])
                ledges += ConvexLedgeFromMesh(builder, *mesh, scale);
        // A concave mesh counts once, whatever its faces give.
        for (int index = 0; arguments.ConcaveMeshes && index < arguments.ConcaveCount; ++index)
            if (OXMesh* mesh = arguments.ConcaveMeshes[index]) {
                TriangleLedgesFromMesh(builder, *mesh, scale);
                ++ledges;
            }
        if (ledges == 0) {
            m_Context->OutputToConsoleEx("Error: incorrect mesh for %s !\n", NameOf(arguments.Entity));
            return nullptr;
        }
        surface = builder.Compile();
        if (!surface)
            return nullptr;
        // Stored before the world is checked, so the compiled surface is kept for a later call
        // even if no body can be made now. Failed builds return earlier and are not cached.
        if (m_SurfaceCache)
            m_SurfaceCache->Insert(arguments.SurfaceName, scale, surface);
    }
    if (!m_World)
        return nullptr;
    const NuMatrix& world = arguments.Entity->GetWorldMatrix();
    return m_World->CreatePolygonBody(std::move(surface), MakeTemplate(arguments), PlacementOrientation(world),
                                      PlacementPosition(world));
}

// Centred on the entity; the radius is not scaled.
OxPlatform::PhysicsBody* OXIpionManager::CreateBallBody(const PhysicalizeArguments& arguments)
{
    // Without a world the caller gets null, which Physicalize reports as a failure.
    if (!m_World)
        return nullptr;
    const NuMatrix& world = arguments.Entity->GetWorldMatrix();
    return m_World->CreateBall(MakeTemplate(arguments), arguments.BallRadius, PlacementOrientation(world),
                               PlacementPosition(world));
}
