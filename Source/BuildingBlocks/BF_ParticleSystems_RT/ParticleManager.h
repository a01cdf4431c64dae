#pragma once
// One per context: the interactor and deflector attribute types, the
// representation meshes that show their carriers and the particle-system
// owners as wire frames (RepresentationMeshes.cpp), the display switch all
// particle blocks share, the emitters of the blocks, and the operations
// through which interactors (ParticleInteractors.cpp, ParticleTunnel.cpp)
// and deflectors (ParticleDeflectors.cpp) act on an emitter's particles.
//
// A representation mesh is one mesh object per kind and context, shared by
// every carrier of the kind, built on demand and destroyed with the last
// carrier of its kind, at initialisation and after a clear-all.
#include <cstdint>
#include <unordered_map>

#include "OXBaseManager.h"
#include "OXDefines.h"
#include "Particle.h"
#include "ParticleTypes.h"

class OX3dEntity;
class OXBeObject;
class OXMesh;
class OXRenderContext;
class OXRenderObject;
class ParticleEmitter;

// The sixteen attribute types, in the order of the manager's fields.
enum ParticleAttributeKind : int {
    GravityAttribute,
    GlobalWindAttribute,
    LocalWindAttribute,
    MagnetAttribute,
    VortexAttribute,
    DisruptionBoxAttribute,
    MutationBoxAttribute,
    AtmosphereAttribute,
    TunnelAttribute,
    ProjectorAttribute,
    PlaneDeflectorAttribute,
    InfinitePlaneDeflectorAttribute,
    CylinderDeflectorAttribute,
    SphereDeflectorAttribute,
    BoxDeflectorAttribute,
    ObjectDeflectorAttribute,
    ParticleAttributeCount,
};

// The twelve carriers' meshes, in the order of the manager's fields.
enum RepresentationKind : int {
    GlobalWindMesh,
    LocalWindMesh,
    MagnetMesh,
    VortexMesh,
    DisruptionBoxMesh,
    MutationBoxMesh,
    TunnelMesh,
    PlaneDeflectorMesh,
    InfinitePlaneDeflectorMesh,
    CylinderDeflectorMesh,
    SphereDeflectorMesh,
    BoxDeflectorMesh,
    RepresentationKindCount,
    NoRepresentation = -1,
};

// The seven emitter shapes' meshes, in the order of the manager's fields.
enum ShapeKind : int {
    PointShape,
    LinearShape,
    PlanarShape,
    CubicShape,
    DiscShape,
    CylindricalShape,
    SphericalShape,
    ShapeKindCount,
    NoShape = -1,
};

// Gravity and atmosphere applied particle by particle: each particle
// meets the same carriers in the same order, with the same arithmetic, as
// in the interactors' walks over all particles.
struct ParticleForces
{
    static constexpr int MostCarriers = 8;
    float Gravities[MostCarriers] = {};
    int GravityCount = 0;
    float Drags[MostCarriers] = {};
    int DragCount = 0;

    // The particle's velocity after the forces, worked in registers: the
    // update stores it once, so its later reads need not wait on the stores.
    NuVector Applied(const Particle& particle) const
    {
        NuVector velocity = particle.Velocity;
        for (int carrier = 0; carrier < GravityCount; ++carrier)
            velocity.y += Gravities[carrier] * particle.Weight;
        for (int carrier = 0; carrier < DragCount; ++carrier)
            velocity -= velocity * (Drags[carrier] * particle.Surface);
        return velocity;
    }
};

class ParticleManager : public OXBaseManager
{
public:
    explicit ParticleManager(OXContext* context);
    ~ParticleManager() override;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    uint32_t GetValidFunctionsMask() override;
    OXERROR OnOXInit() override;
    OXERROR PostClearAll() override;

    void RegisterAttributes();
    void DestroyRepresentationMeshes();

    // Null, nothing counted, for a GUID of no particle block. The manager
    // keeps every emitter it made under a handle until it is deleted, and
    // deletes those left when it goes.
    ParticleEmitter* CreateEmitter(OXGUID prototype, OX_ID entity);
    void DeleteEmitter(ParticleEmitter* emitter);
    // The live emitter of the handle, or null.
    ParticleEmitter* EmitterOfHandle(uint32_t handle) const;

    // The display switch, written into every particle block's setting.
    void SetDisplayInteractors(int display);
    // Puts the representation meshes on their carriers, or takes them off.
    void ShowRepresentations(int show);

    // The carriers' render callback (argument: the manager).
    static void DrawRepresentationMeshes(OXRenderContext* renderContext, OXRenderObject* object, void* manager);
    // The attribute types' callback (argument: the manager).
    static void ParticleAttributeCallback(int attributeType, int set, OXBeObject* object, void* manager);

    // The mesh of a kind, built on first need; null when it cannot be made.
    OXMesh* RepresentationMesh(RepresentationKind kind);
    OXMesh* ShapeMesh(ShapeKind kind);

    // The builders of RepresentationMeshes.cpp; each does nothing while its
    // kind's mesh exists.
    void BuildPointMesh();
    void BuildLinearMesh();
    void BuildPlanarMesh();
    void BuildCubicMesh();
    void BuildDiscMesh();
    void BuildCylindricalMesh();
    void BuildSphericalMesh();
    void BuildGlobalWindMesh();
    void BuildLocalWindMesh();
    void BuildMagnetMesh();
    void BuildVortexMesh();
    void BuildDisruptionBoxMesh();
    void BuildMutationBoxMesh();
    void BuildTunnelMesh();
    void BuildPlaneDeflectorMesh();
    void BuildInfinitePlaneDeflectorMesh();
    void BuildCylinderDeflectorMesh();
    void BuildSphereDeflectorMesh();
    void BuildBoxDeflectorMesh();

    // Interactors, each over the emitter's live particles for a frame of dt ms.
    void ApplyGravity(ParticleEmitter& emitter, float dt);
    void ApplyAtmosphere(ParticleEmitter& emitter, float dt);
    void ApplyGlobalWind(ParticleEmitter& emitter, float dt);
    void ApplyLocalWind(ParticleEmitter& emitter, float dt);
    void ApplyMagnet(ParticleEmitter& emitter, float dt);
    void ApplyVortex(ParticleEmitter& emitter, float dt);
    void ApplyDisruptionBox(ParticleEmitter& emitter, float dt);
    void ApplyMutationBox(ParticleEmitter& emitter, float dt);
    void ApplyTunnel(ParticleEmitter& emitter, float dt);
    void ApplyProjector(ParticleEmitter& emitter, float dt);
    // The gravity and atmosphere carriers' values for a frame of dt ms, for
    // an update that applies them as it walks its particles; false when
    // there are more carriers than the forces hold.
    bool GatherForces(int interactors, float dt, struct ParticleForces& forces);

    // Deflectors, in the order the update runs them.
    void DeflectPlane(ParticleEmitter& emitter, float dt);
    void DeflectInfinitePlane(ParticleEmitter& emitter, float dt);
    void DeflectCylinder(ParticleEmitter& emitter, float dt);
    void DeflectSphere(ParticleEmitter& emitter, float dt);
    void DeflectBox(ParticleEmitter& emitter, float dt);
    void DeflectObject(ParticleEmitter& emitter, float dt);

    int AttributeType(ParticleAttributeKind kind) const { return m_AttributeTypes[kind]; }
    OX_ID RepresentationMeshId(RepresentationKind kind) const { return m_RepresentationMeshes[kind]; }
    OX_ID ShapeMeshId(ShapeKind kind) const { return m_ShapeMeshes[kind]; }
    int GetDisplayInteractors() const { return m_DisplayInteractors; }
    int GetEmitterCount() const { return m_EmitterCount; }

private:
    RepresentationKind KindOfAttribute(int attributeType) const;
    void AttributeSet(RepresentationKind kind, OXBeObject& object, int attributeType);
    void AttributeRemoved(RepresentationKind kind, OXBeObject& object, int attributeType);
    void RemoveRepresentation(OX3dEntity& entity, OXMesh* mesh);
    void BuildRepresentation(RepresentationKind kind);
    void BuildShape(ShapeKind kind);
    // A fresh mesh object of the name recorded in the id, 0x23 flags set.
    OXMesh* NewMesh(OX_ID& id, const char* name);

    int m_AttributeTypes[ParticleAttributeCount] = {};
    OX_ID m_RepresentationMeshes[RepresentationKindCount] = {};
    OX_ID m_ShapeMeshes[ShapeKindCount] = {};
    int m_DisplayInteractors = 1;
    int m_EmitterCount = 0;
    std::unordered_map<uint32_t, ParticleEmitter*> m_Emitters;
    uint32_t m_NextHandle = 1;
};

// The manager of the context, or null.
ParticleManager* FindParticleManager(OXContext* context);
