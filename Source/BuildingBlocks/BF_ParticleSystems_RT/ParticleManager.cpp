/*
 * Registers the particle attribute types, keeps the meshes that make their carriers visible and
 * owns the emitters of the particle blocks. Fixed tables drive the work: one describes the
 * attributes, one lists those that show a mesh, one maps a block's GUID to its emitter class.
 * OnOXInit must have filled m_AttributeTypes before an attribute can be recognised, because the
 * callback finds its kind by searching that array. Setting an attribute then puts a shared mesh
 * and a render callback on the entity, and removing it undoes both. Emitters are reached through
 * handles in m_Emitters.
 */
#include "ParticleManager.h"

#include <new>

#include "CarrierValues.h"
#include "EmitterShapes.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXSprite3D.h"
#include "ParticleRenderers.h"

namespace {

// The events the manager hears: PostClearAll and OnOXInit.
constexpr uint32_t ManagerEvents = 0x60;
constexpr OX_ATTRIBUT_FLAGS AttributeFlags = OX_ATTRIBUT_SYSTEM;
// Entity flag of frames, entities without geometry of their own; only
// frames carry the interactors and deflectors that show a mesh.
constexpr uint32_t FrameEntityFlag = 0x2;
// The block's setting "Interactors/Deflectors Display".
constexpr int DisplaySetting = 13;

constexpr const char* InteractorsCategory = "Particle System Interactors";
constexpr const char* DeflectorsCategory = "Particle System Deflectors";

// One attribute type as RegisterAttributes hands it to the attribute manager. The default is text,
// and its parts follow the members of the parameter type: "0.05;200;0.1;0.5;10" gives the tunnel a
// velocity of 0.05, a radius of 200 and so on.
struct AttributeRow
{
    const char* Name;
    OXGUID ParameterType;
    OX_CLASSID CompatibleClass;
    const char* Category;
    const char* DefaultValue;
    // The slot of m_AttributeTypes that receives the registered type. It can't be taken from the
    // row's position, since the sphere and cylinder rows stand in the opposite order to their
    // enumerators.
    ParticleAttributeKind Field;
};

// In registration order, which puts the sphere before the cylinder.
const AttributeRow AttributeRows[ParticleAttributeCount] = {
    { "Particle Gravity", OXTYPE_FLOAT, OXCID_BEOBJECT, InteractorsCategory, "-0.0001", GravityAttribute },
    { "Particle Global Wind : Force", OXTYPE_FLOAT, OXCID_3DENTITY, InteractorsCategory, "0.001", GlobalWindAttribute },
    { "Particle Local Wind : Force/Decay", OXTYPE_2DVECTOR, OXCID_3DENTITY, InteractorsCategory, "0.001,0",
      LocalWindAttribute },
    { "Particle Magnet", OXTYPE_FLOAT, OXCID_3DENTITY, InteractorsCategory, "1.0", MagnetAttribute },
    { "Particle Vortex", OXTYPE_VECTOR, OXCID_3DENTITY, InteractorsCategory, "1.0,1.0,1.0", VortexAttribute },
    { "Particle Disruption Box", OXTYPE_VECTOR, OXCID_3DENTITY, InteractorsCategory, "0.1,0.1,0.1",
      DisruptionBoxAttribute },
    { "Particle Mutation Box", OXTYPE_MUTATIONELEMENTS, OXCID_3DENTITY, InteractorsCategory,
      "1.0;0.01;255,255,255,255;0.01", MutationBoxAttribute },
    { "Particle Atmosphere", OXTYPE_FLOAT, OXCID_BEOBJECT, InteractorsCategory, "0.003", AtmosphereAttribute },
    { "Particle Tunnel", OXTYPE_TUNNELVALUES, OXCID_3DENTITY, InteractorsCategory, "0.05;200;0.1;0.5;10",
      TunnelAttribute },
    { "Particle Projector", OXTYPE_VECTOR, OXCID_SPRITE3D, InteractorsCategory, "1,1,10", ProjectorAttribute },
    { "Particle Plane Deflector", OXTYPE_DEFLECTORS, OXCID_3DENTITY, DeflectorsCategory, "1.0;1.0;100",
      PlaneDeflectorAttribute },
    { "Particle Infinite Plane Deflector", OXTYPE_DEFLECTORS, OXCID_3DENTITY, DeflectorsCategory, "1.0;1.0;100",
      InfinitePlaneDeflectorAttribute },
    { "Particle Sphere Deflector", OXTYPE_DEFLECTORS, OXCID_3DENTITY, DeflectorsCategory, "1.0;1.0;100",
      SphereDeflectorAttribute },
    { "Particle Cylinder Deflector", OXTYPE_DEFLECTORS, OXCID_3DENTITY, DeflectorsCategory, "1.0;1.0;100",
      CylinderDeflectorAttribute },
    { "Particle Box Deflector", OXTYPE_DEFLECTORS, OXCID_3DENTITY, DeflectorsCategory, "1.0;1.0;100",
      BoxDeflectorAttribute },
    { "Particle Object Deflector", OXTYPE_OBJECTDEFLECTORS, OXCID_3DENTITY, DeflectorsCategory, "1.0;1.0;100;FALSE",
      ObjectDeflectorAttribute },
};

// The attribute of each representation kind, in the kinds' order.
constexpr ParticleAttributeKind RepresentedAttributes[RepresentationKindCount] = {
    GlobalWindAttribute,       LocalWindAttribute,        MagnetAttribute,
    VortexAttribute,           DisruptionBoxAttribute,    MutationBoxAttribute,
    TunnelAttribute,           PlaneDeflectorAttribute,   InfinitePlaneDeflectorAttribute,
    CylinderDeflectorAttribute, SphereDeflectorAttribute, BoxDeflectorAttribute,
};

// Ties a block's prototype GUID to the emitter it needs. A Shape of NoShape means that
// CreateEmitter gives the emitter no shape mesh.
struct EmitterRow
{
    OXGUID Prototype;
    ShapeKind Shape;
    ParticleEmitter* (*Create)(OXContext*, OX_ID);
};

// Gives each emitter class a creation function of one common signature, so that a table row can
// hold it as a plain pointer. A failed allocation comes back as null instead of an exception.
template <class Emitter>
ParticleEmitter* Make(OXContext* context, OX_ID entity)
{
    return new (std::nothrow) Emitter(context, entity);
}

const EmitterRow EmitterRows[] = {
    { PointParticleSystemGuid, PointShape, Make<PointEmitter> },
    { LinearParticleSystemGuid, LinearShape, Make<LineEmitter> },
    { PlanarParticleSystemGuid, PlanarShape, Make<PlanarEmitter> },
    { CubicParticleSystemGuid, CubicShape, Make<CubicEmitter> },
    { DiscParticleSystemGuid, DiscShape, Make<DiscEmitter> },
    { ObjectParticleSystemGuid, NoShape, Make<ObjectEmitter> },
    { CurveParticleSystemGuid, NoShape, Make<CurveEmitter> },
    { CylindricalParticleSystemGuid, CylindricalShape, Make<CylindricalEmitter> },
    { SphericalParticleSystemGuid, SphericalShape, Make<SphericalEmitter> },
    { TimeDependentParticleSystemGuid, NoShape, Make<TimePointEmitter> },
    { WaveParticleSystemGuid, NoShape, Make<WaveEmitter> },
};

bool IsFrame(OX3dEntity& entity) { return (entity.GetEntityFlags() & FrameEntityFlag) != 0; }

} // namespace

// Searches the same table as CreateEmitter, so a GUID accepted here is also one for which an
// emitter can be made. A new block needs only its row.
bool IsParticleSystemGuid(OXGUID guid)
{
    for (const EmitterRow& row : EmitterRows)
        if (row.Prototype == guid)
            return true;
    return false;
}

// The GUID takes the place of a type check: the cast holds only while no other class of manager is
// registered under it.
ParticleManager* FindParticleManager(OXContext* context)
{
    return context ? static_cast<ParticleManager*>(context->GetManagerByGuid(PARTICLE_MANAGER_GUID)) : nullptr;
}

ParticleManager::ParticleManager(OXContext* context) : OXBaseManager(context, PARTICLE_MANAGER_GUID, "Particle Manager")
{
    FreeQuadIndexList();
    if (context)
        context->RegisterNewManager(this);
}

// Deletes the emitters that their blocks have not given back. Pointers obtained from CreateEmitter
// or EmitterOfHandle are dangling after this.
ParticleManager::~ParticleManager()
{
    for (auto& [handle, emitter] : m_Emitters)
        delete emitter;
    FreeQuadIndexList();
}

uint32_t ParticleManager::GetValidFunctionsMask() { return ManagerEvents; }

// Also runs after a clear-all, through PostClearAll, so each step has to bear repeating. The
// attribute types are recorded afresh and the mesh ids return to 0, which lets the next carrier
// build its mesh anew.
OXERROR ParticleManager::OnOXInit()
{
    m_EmitterCount = 0;
    RegisterAttributes();
    DestroyRepresentationMeshes();
    return OX_OK;
}

OXERROR ParticleManager::PostClearAll() { return OnOXInit(); }

void ParticleManager::RegisterAttributes()
{
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (!attributes)
        return;
    for (const AttributeRow& row : AttributeRows) {
        // Each category is added just before the first row that uses it. Gravity must therefore
        // stay the first interactor row and the plane the first deflector row, or
        // SetAttributeCategory would name a category before it is added.
        if (row.Field == GravityAttribute)
            attributes->AddCategory(InteractorsCategory, 0);
        else if (row.Field == PlaneDeflectorAttribute)
            attributes->AddCategory(DeflectorsCategory, 0);
        const int type = attributes->RegisterNewAttributeType(row.Name, row.ParameterType, row.CompatibleClass,
                                                              AttributeFlags);
        attributes->SetAttributeCategory(type, row.Category);
        attributes->SetAttributeDefaultValue(type, row.DefaultValue);
        attributes->SetAttributeCallbackFunction(type, ParticleAttributeCallback, this);
        // The number is known only at run time, so the rest of the code asks AttributeType for it
        // instead of using a constant.
        m_AttributeTypes[row.Field] = type;
    }
}

// Zeroing each id matters as much as destroying the object: the builders do nothing while a mesh
// exists, and the ids are what records it.
void ParticleManager::DestroyRepresentationMeshes()
{
    for (OX_ID& id : m_ShapeMeshes) {
        if (id)
            OXDestroyObject(id, 0);
        id = 0;
    }
    for (OX_ID& id : m_RepresentationMeshes) {
        if (id)
            OXDestroyObject(id, 0);
        id = 0;
    }
}

// Finds the GUID's row, creates the emitter and equips it before it enters the map, so
// EmitterOfHandle can't return a half-prepared one. An unknown GUID or a failed allocation returns
// null and leaves handle, map and count untouched.
ParticleEmitter* ParticleManager::CreateEmitter(OXGUID prototype, OX_ID entity)
{
    for (const EmitterRow& row : EmitterRows) {
        if (row.Prototype != prototype)
            continue;
        ParticleEmitter* emitter = row.Create(m_Context, entity);
        if (!emitter)
            return nullptr;
        if (row.Shape != NoShape) {
            // Called for its effect of building the mesh on first need; the id must be read after
            // it. The emitter gets the id, not a pointer.
            ShapeMesh(row.Shape);
            emitter->ShapeMeshId = m_ShapeMeshes[row.Shape];
        }
        if (auto* curve = dynamic_cast<CurveEmitter*>(emitter))
            curve->Curve = OXCurve::Cast(m_Context ? m_Context->GetObjectA(entity) : nullptr);
        // Handles start at 1 and 0 is never given out. After 4294967295 the unsigned counter wraps
        // to 0 and is moved on to 1.
        emitter->Handle = m_NextHandle++;
        if (m_NextHandle == 0)
            m_NextHandle = 1;
        m_Emitters[emitter->Handle] = emitter;
        ++m_EmitterCount;
        return emitter;
    }
    return nullptr;
}

// Takes only emitters made by CreateEmitter, as the map entry is found through the handle set
// there. The entry goes first, so a handle kept elsewhere yields null from then on instead of a
// deleted emitter.
void ParticleManager::DeleteEmitter(ParticleEmitter* emitter)
{
    if (!emitter)
        return;
    m_Emitters.erase(emitter->Handle);
    delete emitter;
    // OnOXInit sets the count to 0 but leaves the map alone, so emitters made before it can still
    // be deleted afterwards. Without the test the count would then turn negative.
    if (m_EmitterCount > 0)
        --m_EmitterCount;
}

ParticleEmitter* ParticleManager::EmitterOfHandle(uint32_t handle) const
{
    const auto found = m_Emitters.find(handle);
    return found == m_Emitters.end() ? nullptr : found->second;
}

// Only blocks whose setting is still the Boolean of the current layout are
// written: an older layout has another parameter there.
void ParticleManager::SetDisplayInteractors(int display)
{
    // Stored before the context is looked at, because DrawRepresentationMeshes reads this field
    // and not the blocks' settings.
    m_DisplayInteractors = display;
    if (!m_Context)
        return;
    const int count = m_Context->GetObjectsCountByClassID(OXCID_BEHAVIOR);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_BEHAVIOR);
    for (int index = 0; ids && index < count; ++index) {
        OXBehavior* behavior = OXBehavior::Cast(m_Context->GetObjectA(ids[index]));
        if (!behavior || behavior->GetType() != 0 || !IsParticleSystemGuid(behavior->GetPrototypeGuid()))
            continue;
        OXParameterLocal* setting = behavior->GetLocalParameter(DisplaySetting);
        if (setting && setting->GetGUID() == OXTYPE_BOOL)
            setting->SetValue(&display, static_cast<int>(sizeof(display)));
    }
}

// Walks the carriers of each represented attribute. An entity that carries two of them is visited
// twice, and showing gives it both meshes.
void ParticleManager::ShowRepresentations(int show)
{
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (!attributes)
        return;
    for (int kind = 0; kind < RepresentationKindCount; ++kind) {
        const auto representation = static_cast<RepresentationKind>(kind);
        for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(RepresentedAttributes[kind]))) {
            if (show) {
                carrier->SetRenderCallback(DrawRepresentationMeshes, this);
                if (OXMesh* mesh = RepresentationMesh(representation))
                    carrier->SetCurrentMesh(mesh, 1);
            } else {
                carrier->RemoveRenderCallback();
                // Looks up the recorded id instead of calling RepresentationMesh, which would
                // build a missing mesh just to take it off again.
                if (OXMesh* mesh = OXMesh::Cast(m_Context->GetObjectA(m_RepresentationMeshes[kind])))
                    carrier->RemoveMesh(mesh);
            }
        }
    }
}

// The display switch counts only while the context is playing: with the switch at 0 the meshes
// vanish during play and are drawn again once it stops.
void ParticleManager::DrawRepresentationMeshes(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* manager = static_cast<ParticleManager*>(argument);
    OX3dEntity* entity = OX3dEntity::Cast(object);
    OXContext* context = manager ? manager->m_Context : nullptr;
    if (!entity || !context || (context->IsPlaying() && !manager->m_DisplayInteractors))
        return;
    for (int index = 0; index < entity->GetMeshCount(); ++index)
        if (OXMesh* mesh = entity->GetMesh(index))
            mesh->Render(renderContext, entity);
}

// Gravity, atmosphere, projector and object deflector have no representation, so for these four
// the callback ends at the kind test and their carriers are left as they are.
void ParticleManager::ParticleAttributeCallback(int attributeType, int set, OXBeObject* object, void* argument)
{
    auto* manager = static_cast<ParticleManager*>(argument);
    if (!manager || !object)
        return;
    const RepresentationKind kind = manager->KindOfAttribute(attributeType);
    if (kind == NoRepresentation)
        return;
    if (set)
        manager->AttributeSet(kind, *object, attributeType);
    else
        manager->AttributeRemoved(kind, *object, attributeType);
}

RepresentationKind ParticleManager::KindOfAttribute(int attributeType) const
{
    for (int kind = 0; kind < RepresentationKindCount; ++kind)
        if (m_AttributeTypes[RepresentedAttributes[kind]] == attributeType)
            return static_cast<RepresentationKind>(kind);
    return NoRepresentation;
}

// An attribute set on an object that is no frame is taken off again at
// once; the attribute manager is done with the object by then.
void ParticleManager::AttributeSet(RepresentationKind kind, OXBeObject& object, int attributeType)
{
    OX3dEntity* entity = OX3dEntity::Cast(&object);
    // The frame test is waived during a load, so a loaded 3D entity keeps its attribute whatever
    // its flags say. An object that is no 3D entity loses the attribute even then.
    const bool loading = m_Context && m_Context->IsInLoad();
    if (!entity || (!IsFrame(*entity) && !loading)) {
        object.RemoveAttribute(attributeType);
        return;
    }
    OXMesh* mesh = RepresentationMesh(kind);
    entity->SetRenderCallback(DrawRepresentationMeshes, this);
    if (mesh)
        entity->SetCurrentMesh(mesh, 1);
}

// Takes the kind's mesh off the entity and destroys the mesh once the attribute's global list is
// empty. Other carriers share that mesh, so it must outlive this entity while the list still has
// members.
void ParticleManager::AttributeRemoved(RepresentationKind kind, OXBeObject& object, int attributeType)
{
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (!attributes)
        return;
    const int carriers = attributes->GetGlobalAttributeListPtr(attributeType).Size();
    OX3dEntity* entity = OX3dEntity::Cast(&object);
    if (!entity || !IsFrame(*entity))
        return;
    // The mesh leaves the entity before it may be destroyed below.
    RemoveRepresentation(*entity, OXMesh::Cast(m_Context->GetObjectA(m_RepresentationMeshes[kind])));
    if (carriers == 0 && m_RepresentationMeshes[kind]) {
        OXDestroyObject(m_RepresentationMeshes[kind], 0);
        m_RepresentationMeshes[kind] = 0;
    }
}

// The render callback stays while another kind's mesh still shows.
void ParticleManager::RemoveRepresentation(OX3dEntity& entity, OXMesh* mesh)
{
    if (mesh)
        entity.RemoveMesh(mesh);
    // Used without a null test because AttributeRemoved, the caller, has already found both the
    // context and its attribute manager.
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    // The list of the attribute just removed is searched too, so the entity must already be gone
    // from it for the callback to be dropped. A frame with magnet and vortex that loses its magnet
    // is still found under vortex and keeps the callback.
    for (ParticleAttributeKind attribute : RepresentedAttributes)
        if (attributes->GetAttributeListPtr(AttributeType(attribute)).IsHere(static_cast<OXObject*>(&entity)))
            return;
    entity.RemoveRenderCallback();
}
