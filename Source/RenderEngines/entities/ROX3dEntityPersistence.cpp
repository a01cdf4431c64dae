// The 3D entity's state chunk, copy, dependencies, scene membership and
// deletion.
#include "ROX3dEntity.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMesh.h"
#include "OXPlace.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"

namespace {

// Sections of the entity's chunk.
constexpr uint32_t MeshesIdentifier = 0x4000;
// These values serve twice: as section marks inside the chunk and, when saving without a file, as
// request bits in the flags given to Save. A new section needs a bit inside EntitySaveFlags, or a
// request for it alone returns before its test is reached.
constexpr uint32_t AnimationsIdentifier = 0x2000;
constexpr uint32_t MainIdentifier = 0x100000;
constexpr uint32_t SkinIdentifier = 0x200000;
// Sections of older files.
constexpr uint32_t OldParentIdentifier = 0x8000;
constexpr uint32_t OldFlagsIdentifier = 0x10000;
constexpr uint32_t OldMatrixIdentifier = 0x20000;
// Without a file nothing of the entity is written unless one of these is asked for.
constexpr uint32_t EntitySaveFlags = 0x3FF000;

constexpr OX_CLASSID ObjectAnimationClassID = 15;
constexpr OX_CLASSID CurveClassID = 43;
constexpr OX_CLASSID CharacterClassID = 40;

// Dependency options of class 33.
constexpr uint32_t MeshesOption = 0x1;
constexpr uint32_t ChildrenOption = 0x2;
constexpr uint32_t AnimationOption = 0x4;

// The saved world matrix and the flags that only describe this object's run.
constexpr uint32_t StateFlagsNotLoaded =
    OX_3DENTITY_STATE_BOXESUPTODATE | OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX |
    OX_3DENTITY_STATE_MOVED | OX_3DENTITY_STATE_INVERSEWORLDVALID | OX_3DENTITY_STATE_INDEPENDENTOFPARENT |
    OX_3DENTITY_STATE_STENCILONLY | OX_3DENTITY_STATE_MOVEDMARK;
constexpr uint32_t OldStateFlagsNotLoaded = OX_3DENTITY_STATE_BOXESUPTODATE | OX_3DENTITY_STATE_USERBOX | 0xFF00 |
                                            OX_3DENTITY_STATE_INVERSEWORLDVALID |
                                            OX_3DENTITY_STATE_INDEPENDENTOFPARENT;
constexpr uint32_t StateFlagsNotCopied = OX_3DENTITY_STATE_BOXESUPTODATE | OX_3DENTITY_STATE_USERBOX |
                                         OX_3DENTITY_STATE_HASBOX | OX_3DENTITY_STATE_INVERSEWORLDVALID |
                                         OX_3DENTITY_STATE_INDEPENDENTOFPARENT;
constexpr uint32_t EntityFlagsNotLoaded = OX_3DENTITY_ONESHOTMARK | OX_3DENTITY_KEEPSLASTFRAMEMATRIX;
// Membership of the render manager's moved list belongs to the live entity,
// whatever the chunk says: clearing it would list the entity twice.
constexpr uint32_t MovedListFlags = OX_3DENTITY_STATE_MOVED | OX_3DENTITY_STATE_MOVEDMARK;

// Mirrored axes flip the winding of every face.
int IsMirrored(const NuMatrix& m)
{
    // The triple product of the three axes gives the sign of the determinant. The identity gives X
    // cross Y = Z, and Z dot Z = 1, so 0 is returned; with X negated the product is -1 and the
    // result is 1. Two negated axes cancel out, and a flattened axis gives 0, which counts as not
    // mirrored.
    return NuVector::Cross(m.GetRow(0), m.GetRow(1)).Dot(m.GetRow(2)) < 0.0f ? 1 : 0;
}

// The bit is cleared as well as set, so a stale winding bit read from a chunk does not outlive a
// matrix that has no mirroring.
uint32_t WithMirroring(uint32_t state, const NuMatrix& m)
{
    return IsMirrored(m) ? (state | OX_3DENTITY_STATE_INVERSEWINDING) : (state & ~OX_3DENTITY_STATE_INVERSEWINDING);
}

OX3dEntity* EntityOf(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_3DENTITY) ? dynamic_cast<OX3dEntity*>(object) : nullptr;
}

OXMesh* MeshOf(OXObject* object) { return OXIsChildClassOf(object, OXCID_MESH) ? dynamic_cast<OXMesh*>(object) : nullptr; }

void AddSceneObject(OXObject* object, OXScene* scene, int dependencies)
{
    // A null object, or one that is not a scene object, fails the cast and is skipped, so lists
    // can be passed through without checking their entries first.
    if (auto* sceneObject = dynamic_cast<OXSceneObject*>(object))
        sceneObject->AddToScene(scene, dependencies);
}

void RemoveSceneObject(OXObject* object, OXScene* scene, int dependencies)
{
    if (auto* sceneObject = dynamic_cast<OXSceneObject*>(object))
        sceneObject->RemoveFromScene(scene, dependencies);
}

} // namespace

OXPlace* ROX3dEntity::GetReferencePlace() const
{
    // The place is kept as an ID and looked up on each call, so the result may be null and should
    // not be assumed to exist just because the ID is set.
    OXObject* object = m_ReferencePlace && m_Context ? m_Context->GetObjectA(m_ReferencePlace) : nullptr;
    return OXIsChildClassOf(object, OXCID_PLACE) ? dynamic_cast<OXPlace*>(object) : nullptr;
}

// Saving.

void ROX3dEntity::PreSave(OXFile* file, uint32_t flags)
{
    OXBeObject::PreSave(file, flags);
    if (file) {
        // Save leaves out the mesh section for this same class, so the two tests have to stay in
        // step.
        if (GetClassID() != CurveClassID && m_Meshes.Size() > 0)
            file->SaveObjects(m_Meshes.Begin(), m_Meshes.Size(), flags);
        if (m_ObjectAnimations && m_ObjectAnimations->Size() > 0)
            file->SaveObjects(m_ObjectAnimations->Begin(), m_ObjectAnimations->Size(), flags);
    }
    // The skin recomputes the vertex positions, so the mesh need not store them.
    if (m_Skin && m_CurrentMesh)
        m_CurrentMesh->SetFlags(m_CurrentMesh->GetFlags() | OX_MESH_NO_POSITIONS_SAVED);
    // Bit 0x40000 asks for the children too. They are saved with every bit set, which includes
    // this one, so the request carries on down the hierarchy.
    if (file && (flags & 0x40000))
        for (ROX3dEntity* child : m_Children)
            if (child)
                file->SaveObject(child, 0xFFFFFFFF);
}

OXStateChunk* ROX3dEntity::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXBeObject::Save(file, flags);
    if (!file && !(flags & EntitySaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // With a file each section is considered; without one, its bit must be set. Flags of 0x102000
    // and no file, for example, write the animations and the main section but neither meshes nor
    // skin.
    const auto asked = [&](uint32_t identifier) { return file || (flags & identifier); };

    if (asked(MeshesIdentifier) && GetClassID() != CurveClassID && (m_CurrentMesh || m_Meshes.Size() > 0)) {
        chunk->WriteIdentifier(MeshesIdentifier);
        // The current mesh goes before the list, and Load reads them in that order. It may be null
        // here, since a filled list is enough to open the section.
        chunk->WriteObject(m_CurrentMesh);
        m_Meshes.Save(chunk);
    }
    if (asked(AnimationsIdentifier) && GetObjectAnimationCount() > 0) {
        chunk->WriteIdentifier(AnimationsIdentifier);
        m_ObjectAnimations->Save(chunk);
    }
    if (asked(MainIdentifier))
        SaveMainSection(chunk);
    if (asked(SkinIdentifier) && m_Skin) {
        chunk->WriteIdentifier(SkinIdentifier);
        SaveSkin(chunk);
    }

    // For a derived class the chunk stays open, so that its own Save can go on adding sections;
    // here just the size is brought up to date.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

void ROX3dEntity::SaveMainSection(OXStateChunk* chunk)
{
    OXObject* place = m_ReferencePlace && m_Context ? m_Context->GetObjectA(m_ReferencePlace) : nullptr;
    const int zOrder = GetZOrder();
    // The three SAVED bits are worked out afresh at each save, because they tell LoadMainSection
    // which optional fields follow the matrix. An entity with a parent, no place and a Z order of
    // 0 gets the parent bit alone, and one object reference is written. The result is also stored
    // in the member, so saving changes the live flags.
    uint32_t entityFlags = m_EntityFlags & ~(OX_3DENTITY_SAVEDPLACE | OX_3DENTITY_SAVEDPARENT | OX_3DENTITY_SAVEDZORDER);
    if (m_Parent)
        entityFlags |= OX_3DENTITY_SAVEDPARENT;
    if (place)
        entityFlags |= OX_3DENTITY_SAVEDPLACE;
    if (zOrder != 0)
        entityFlags |= OX_3DENTITY_SAVEDZORDER;
    m_EntityFlags = entityFlags;

    chunk->WriteIdentifier(MainIdentifier);
    chunk->WriteDword(entityFlags);
    chunk->WriteDword(m_StateFlags);
    for (int row = 0; row < 4; ++row)
        chunk->WriteVector(m_WorldMatrix.GetRow(row));
    // Place, parent, Z order: the fields carry no marks of their own, so this order must match the
    // reads in LoadMainSection.
    if (entityFlags & OX_3DENTITY_SAVEDPLACE)
        chunk->WriteObject(place);
    if (entityFlags & OX_3DENTITY_SAVEDPARENT)
        chunk->WriteObject(m_Parent);
    if (entityFlags & OX_3DENTITY_SAVEDZORDER)
        chunk->WriteInt(zOrder);
}

// Loading.

OXERROR ROX3dEntity::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = OXBeObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    const uint32_t neverMoved = m_StateFlags & OX_3DENTITY_STATE_NEVERMOVED;
    // These bits are taken before any section is read, because the calls below overwrite the state
    // flags. They are then merged back over whatever the chunk holds.
    const uint32_t kept = neverMoved | (m_StateFlags & MovedListFlags);
    NuMatrix matrix;

    // Loaded animations are merged into the existing list. AddIfNotHere keeps a second load of the
    // same chunk from listing one twice, and objects of another class are dropped.
    if (chunk->SeekIdentifier(AnimationsIdentifier)) {
        XObjectPointerArray animations;
        animations.Load(m_Context, chunk);
        if (!m_ObjectAnimations)
            m_ObjectAnimations = new (std::nothrow) XObjectPointerArray;
        if (m_ObjectAnimations)
            for (OXObject* animation : animations)
                if (OXIsChildClassOf(animation, ObjectAnimationClassID))
                    m_ObjectAnimations->AddIfNotHere(animation);
    }
    if (chunk->SeekIdentifier(MeshesIdentifier)) {
        // The current mesh is read first because it was written first, but it is made current
        // after the whole list has been added.
        OXMesh* current = MeshOf(chunk->ReadObject(m_Context));
        XObjectPointerArray meshes;
        meshes.Load(m_Context, chunk);
        for (OXObject* mesh : meshes)
            if (OXMesh* loaded = MeshOf(mesh))
                AddMesh(loaded);
        SetCurrentMesh(current, 1);
    }
    if (chunk->SeekIdentifier(MainIdentifier))
        LoadMainSection(chunk, kept, matrix);
    if (chunk->SeekIdentifier(OldParentIdentifier))
        if (OX3dEntity* parent = EntityOf(chunk->ReadObject(m_Context)))
            SetParent(parent, 1);
    if (chunk->SeekIdentifier(OldFlagsIdentifier)) {
        SetEntityFlags(chunk->ReadDword());
        SetStateFlags((chunk->ReadDword() & ~(OldStateFlagsNotLoaded | MovedListFlags)) | kept);
    }
    // This section is read after the main one, so its matrix wins if a chunk has both, and the
    // winding bit has to be worked out again from it.
    if (chunk->SeekIdentifier(OldMatrixIdentifier)) {
        chunk->Skip(1);
        chunk->ReadMatrix(matrix);
        m_StateFlags = WithMirroring(m_StateFlags, matrix);
    }

    // A chunk applied to a live entity that never moved leaves it where it
    // is, unless the scene restores its mesh too.
    int applyMatrix = file || !neverMoved;
    if (!applyMatrix && m_CurrentMesh && m_Context)
        if (OXScene* scene = m_Context->GetCurrentScene())
            applyMatrix = scene->GetObjectInitialValue(m_CurrentMesh) != nullptr;
    // The saved matrix is in world space, so it is applied after the parent has been attached; the
    // entity then ends up where it was saved, whatever the change of parent did to it.
    if (applyMatrix)
        SetWorldMatrix(matrix, 1);

    // An entity that already has a skin loads into it instead of creating another. The mesh
    // section has been handled by now, so the current mesh is in place.
    if (chunk->SeekIdentifier(SkinIdentifier)) {
        if (!m_Skin)
            CreateSkin();
        LoadSkin(chunk);
    }
    // Such a portal gets a fixed box from -1 to 1. The test has to come after the sections above,
    // since they load the entity flags it reads.
    if ((m_EntityFlags & OX_3DENTITY_PORTAL) && (GetObjectFlags() & OX_OBJECT_INTERFACEOBJ)) {
        const NuBbox unit(NuVector(-1.0f), NuVector(1.0f));
        SetBoundingBox(&unit, 1);
    }
    return OX_OK;
}

void ROX3dEntity::LoadMainSection(OXStateChunk* chunk, uint32_t kept, NuMatrix& matrix)
{
    SetEntityFlags(chunk->ReadDword() & ~EntityFlagsNotLoaded);
    // The moved-list bits come from the entity alone: a chunk saved while its entity was moving
    // does not mark this one as moved, and one that is already listed keeps its marks. The
    // never-moved bit survives if either side has it.
    uint32_t state = (chunk->ReadDword() & ~StateFlagsNotLoaded) | kept;
    if ((state & OX_3DENTITY_STATE_RENDERFIRST) && m_SceneGraphNode)
        m_SceneGraphNode->SetPriority(OXSceneCullNode::PriorityOffset, 0);
    // SaveMainSection stores three components per row. The fourth is filled in here: 0 for the
    // three axes and 1 for the position.
    for (int row = 0; row < 4; ++row) {
        NuVector value;
        chunk->ReadVector(value);
        matrix.SetRow(row, value, row == 3 ? 1.0f : 0.0f);
    }
    state = WithMirroring(state, matrix);
    // Both visibility bits follow what the object reports now, after the base class has loaded,
    // and replace the bits from the chunk.
    state = IsVisible() ? (state | OX_3DENTITY_STATE_VISIBLE) : (state & ~OX_3DENTITY_STATE_VISIBLE);
    state = (GetObjectFlags() & OX_OBJECT_HIERARCHICALHIDE) ? (state | OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN)
                                                          : (state & ~OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN);
    SetStateFlags(state);
    // The place follows from the parent.
    if (m_EntityFlags & OX_3DENTITY_SAVEDPLACE)
        chunk->ReadObjectID();
    // The place ID is read above although it goes unused; left unread, it would be taken for the
    // parent here. A parent that cannot be resolved to an entity becomes null, which has the same
    // effect as having none saved.
    if (m_EntityFlags & OX_3DENTITY_SAVEDPARENT)
        SetParent(EntityOf(chunk->ReadObject(m_Context)), 1);
    else
        SetParent(nullptr, 1);
    if (m_EntityFlags & OX_3DENTITY_SAVEDZORDER)
        SetZOrder(chunk->ReadInt());
}

void ROX3dEntity::PostLoad()
{
    if (m_Skin)
        UpdateSkin();
    PassScaleToObjectAnimations();
    OXObject::PostLoad();
}

// Copy and dependencies.

OXERROR ROX3dEntity::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    ROX3dEntity* source = Cast(&sourceObject);
    // Set ahead of the base copy, which therefore runs with the source's flags, and set again once
    // it has succeeded.
    if (source)
        SetEntityFlags(source->m_EntityFlags);
    const OXERROR error = OXBeObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    // Copying onto itself must stop here: the animation loop below would otherwise append to the
    // very array it is walking.
    if (!source || source == this)
        return OX_OK;
    const uint32_t dependencies = context.GetClassDependencies(m_ClassID);
    SetEntityFlags(source->m_EntityFlags);
    SetStateFlags(source->m_StateFlags & ~StateFlagsNotCopied);
    // Parent first, world matrix after it, so the copy ends up at the source's position in the
    // world.
    SetParent(source->m_Parent, 1);
    SetZOrder(source->GetZOrder());
    SetWorldMatrix(source->m_WorldMatrix, 1);
    // The list is copied as pointers, so the copy shares its meshes with the source until
    // RemapDependencies exchanges them.
    m_Meshes = source->m_Meshes;
    SetCurrentMesh(source->m_CurrentMesh, 1);
    if ((dependencies & AnimationOption) && source->m_ObjectAnimations) {
        if (!m_ObjectAnimations)
            m_ObjectAnimations = new (std::nothrow) XObjectPointerArray;
        if (m_ObjectAnimations)
            for (OXObject* animation : *source->m_ObjectAnimations)
                if (animation)
                    m_ObjectAnimations->PushBack(animation);
    }
    if (source->m_Skin)
        CopySkin(*source);
    return OX_OK;
}

OXERROR ROX3dEntity::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    const uint32_t dependencies = context.GetClassDependencies(m_ClassID);
    if (dependencies & MeshesOption)
        m_Meshes.Prepare(context);
    if (dependencies & ChildrenOption)
        for (ROX3dEntity* child : m_Children)
            if (child)
                context.PrepareObject(child);
    if ((dependencies & AnimationOption) && m_ObjectAnimations)
        m_ObjectAnimations->Prepare(context);
    // Outside replace mode a skinned entity brings its mesh and bones along whatever the options
    // say. In replace mode they follow the meshes option.
    if (m_Skin && (!context.IsInMode(OX_DEPENDENCIES_REPLACE) || (dependencies & MeshesOption))) {
        if (m_CurrentMesh)
            context.PrepareObject(m_CurrentMesh);
        PrepareSkinBones(context);
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROX3dEntity::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // For this class the parent link is remapped even when the children option is off.
    uint32_t dependencies = context.GetClassDependencies(m_ClassID);
    if (GetClassID() == CharacterClassID)
        dependencies |= ChildrenOption;
    context.RemapID(m_ReferencePlace);
    if (dependencies & MeshesOption) {
        m_Meshes.Remap(context);
        // The current mesh is a pointer separate from the list, so remapping the list does not
        // update it.
        SetCurrentMesh(m_CurrentMesh ? MeshOf(context.Remap(m_CurrentMesh)) : nullptr, 0);
    }
    // If the remapped object is not an entity, the present parent is kept.
    if ((dependencies & ChildrenOption) && m_Parent)
        if (OX3dEntity* parent = EntityOf(context.Remap(m_Parent)))
            SetParent(parent, 1);
    if ((dependencies & AnimationOption) && m_ObjectAnimations)
        m_ObjectAnimations->Remap(context);
    RemapSkinBones(context);
    return OX_OK;
}

// Scenes.

void ROX3dEntity::AddToScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    OXBeObject::AddToScene(scene, dependencies);
    // Without dependencies the entity goes in alone; its meshes, animations and children are left
    // to the caller.
    if (!dependencies)
        return;
    for (OXObject* mesh : m_Meshes)
        AddSceneObject(mesh, scene, dependencies);
    if (m_ObjectAnimations)
        for (OXObject* animation : *m_ObjectAnimations)
            AddSceneObject(animation, scene, dependencies);
    // A child already in the scene is passed over together with everything below it.
    for (ROX3dEntity* child : m_Children)
        if (child && !child->IsInScene(scene))
            child->AddToScene(scene, dependencies);
}

void ROX3dEntity::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    OXBeObject::RemoveFromScene(scene, dependencies);
    if (!dependencies)
        return;
    // Unlike AddToScene, this does not go on to the children; the caller has to remove them itself
    // if they should leave too.
    for (OXObject* mesh : m_Meshes)
        RemoveSceneObject(mesh, scene, dependencies);
    if (m_ObjectAnimations)
        for (OXObject* animation : *m_ObjectAnimations)
            RemoveSceneObject(animation, scene, dependencies);
}

// Deletion.

void ROX3dEntity::PreDelete()
{
    OXBeObject::PreDelete();
    // Children outside the deletion keep their place in the world.
    for (int index = m_Children.Size() - 1; index >= 0; --index) {
        // Going from the end keeps the remaining indexes valid when detaching shrinks the array:
        // with children A, B and C, taking out C leaves A and B at 0 and 1.
        ROX3dEntity* child = m_Children[index];
        if (child && !(child->GetObjectFlags() & OX_OBJECT_TOBEDELETED))
            child->SetParent(nullptr, 1);
    }
    // If the parent is being deleted too, the link is left as it is. Without a parent entity there
    // is no link to cut, so the node is taken out of the scene graph directly.
    if (m_Parent) {
        if (!(m_Parent->GetObjectFlags() & OX_OBJECT_TOBEDELETED))
            SetParent(nullptr, 1);
    } else if (m_SceneGraphNode && m_SceneGraphNode->GetParent()) {
        m_SceneGraphNode->GetParent()->RemoveNode(m_SceneGraphNode);
    }
}

void ROX3dEntity::CheckPreDeletion()
{
    OXObject::CheckPreDeletion();
    m_Meshes.Check();
    if (m_ObjectAnimations)
        m_ObjectAnimations->Check();
    // The current mesh is held outside the list, so it needs its own test; otherwise it would go
    // on pointing at a deleted mesh.
    if (m_CurrentMesh && (m_CurrentMesh->GetObjectFlags() & OX_OBJECT_TOBEDELETED))
        m_CurrentMesh = nullptr;
    ForgetDeletedSkinBones();
}

int ROX3dEntity::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // The class ID selects which list is searched. Other classes are left to the base class.
    if (classId == ObjectAnimationClassID)
        return m_ObjectAnimations && m_ObjectAnimations->IsHere(object) ? 1 : 0;
    if (classId == OXCID_MESH || classId == 53)
        return m_Meshes.IsHere(object) ? 1 : 0;
    return OXBeObject::IsObjectUsed(object, classId);
}

int ROX3dEntity::GetMemoryOccupation()
{
    // The base figure already covers the ROXRenderObject part, so just the difference in size is
    // added. If the two types took 300 and 200 bytes, 100 would be added.
    int size = ROXRenderObject::GetMemoryOccupation() + static_cast<int>(sizeof(ROX3dEntity) - sizeof(ROXRenderObject));
    // These are the pointer slots, not the meshes or children they refer to.
    size += static_cast<int>(sizeof(OXObject*)) * (m_Meshes.Capacity() + m_Children.Size());
    // Callback lists count by capacity, so reserved entries are included: capacities of 4 and 2
    // add six entries plus the list object.
    if (m_Callbacks)
        size += static_cast<int>(sizeof(OXRenderCallbackList)) +
                static_cast<int>(sizeof(OXRenderCallbackEntry)) *
                    (m_Callbacks->m_PreCallbacks.Capacity() + m_Callbacks->m_PostCallbacks.Capacity());
    return size;
}
