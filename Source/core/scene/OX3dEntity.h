#pragma once
// An object of the 3D scene: its place in the hierarchy, its matrices, its
// meshes and boxes. The render engine implements it.
//
// Matrices: rows 0 to 2 are the X, Y and Z axes, row 3 the position; points
// are row vectors. The world matrix is parent world applied after local.
// Spatial operations take an optional referential entity (null: world space)
// and a keepChildren flag (non-zero: the children keep their place in the
// world; 0: they follow).
#include "OXClassRegistry.h"
#include "OXErrors.h"
#include "OXRenderObject.h"
#include "OXSceneCast.h"

#include <cstdint>

class OXMesh;
class OXObjectAnimation;
class OXPlace;
class OXSkin;
class XObjectPointerArray;
struct NuBbox;
struct NuMatrix;
struct NuQuaternion;
struct NuRect;
struct NuVector;
struct OXRayIntersectionDesc;

// The entity flag word. Bits not listed are free for building blocks.
enum OX_3DENTITY_FLAGS : uint32_t {
    // Set when the entity stops being the target of a target camera or light.
    OX_3DENTITY_TARGETRELEASED = 0x2,
    // One-shot mark that building blocks set and clear; never loaded back.
    OX_3DENTITY_ONESHOTMARK = 0x20,
    OX_3DENTITY_TARGETOFLIGHT = 0x100,
    OX_3DENTITY_TARGETOFCAMERA = 0x200,
    OX_3DENTITY_EXCLUDEDFROMANIMATION = 0x400,
    // Collision code uses the hierarchical box instead of the entity's own.
    OX_3DENTITY_HIERARCHICALOBSTACLE = 0x800,
    // The render manager saves the world matrix at the start of every frame.
    OX_3DENTITY_KEEPSLASTFRAMEMATRIX = 0x1000,
    // On a camera: the render context does not fit its view to the aspect.
    OX_3DENTITY_KEEPVIEWRECT = 0x2000,
    // The skin is driven by its own stored matrix, not the inverse world.
    OX_3DENTITY_SKINOWNMATRIX = 0x8000,
    // Written by Save: which optional values follow in the chunk.
    OX_3DENTITY_SAVEDPLACE = 0x10000,
    OX_3DENTITY_SAVEDPARENT = 0x20000,
    OX_3DENTITY_SAVEDZORDER = 0x100000,
    // On a body part: it has a rotation joint.
    OX_3DENTITY_ROTATIONJOINT = 0x40000,
    // Only portals can link places.
    OX_3DENTITY_PORTAL = 0x80000,
    // On a character: processed automatically every frame.
    OX_3DENTITY_AUTOPROCESS = 0x80000000u,
};

// The state flag word.
enum OX_3DENTITY_STATEFLAGS : uint32_t {
    OX_3DENTITY_STATE_PICKABLE = 0x1,
    // Mirrors the object's visible flag.
    OX_3DENTITY_STATE_VISIBLE = 0x2,
    // Local and world boxes are up to date.
    OX_3DENTITY_STATE_BOXESUPTODATE = 0x4,
    OX_3DENTITY_STATE_RENDERCHANNELS = 0x8,
    // The box was given by the user and is not recomputed from the mesh.
    OX_3DENTITY_STATE_USERBOX = 0x10,
    // The frustum test of the current drawing decision was done.
    OX_3DENTITY_STATE_FRUSTUMTESTED = 0x20,
    // Object animations leave the entity unposed.
    OX_3DENTITY_STATE_ANIMATIONLOCKED = 0x400,
    OX_3DENTITY_STATE_HASBOX = 0x4000,
    // Drawn in the transparent pass.
    OX_3DENTITY_STATE_RENDERLAST = 0x10000,
    // In the render manager's moved list.
    OX_3DENTITY_STATE_MOVED = 0x20000,
    // No matrix update since creation.
    OX_3DENTITY_STATE_NEVERMOVED = 0x40000,
    OX_3DENTITY_STATE_NODEPTHWRITE = 0x80000,
    // Never drawn in the transparent pass; raises the node priority.
    OX_3DENTITY_STATE_RENDERFIRST = 0x100000,
    OX_3DENTITY_STATE_DEPTHTESTALWAYS = 0x200000,
    OX_3DENTITY_STATE_INVERSEWORLDVALID = 0x400000,
    // The parent's update walk neither moves this child nor patches its local matrix.
    OX_3DENTITY_STATE_INDEPENDENTOFPARENT = 0x800000,
    // The world matrix is mirrored; drawing flips the winding.
    OX_3DENTITY_STATE_INVERSEWINDING = 0x1000000,
    OX_3DENTITY_STATE_DEPTHONLY = 0x2000000,
    OX_3DENTITY_STATE_STENCILONLY = 0x4000000,
    // Mirrors the object's hierarchical-hide flag.
    OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN = 0x10000000,
    // Set by the scene-graph walk on a character it drew.
    OX_3DENTITY_STATE_DRAWN = 0x20000000,
    // Set by the render manager's post-process on every moved entity.
    OX_3DENTITY_STATE_MOVEDMARK = 0x40000000,

    OX_3DENTITY_STATE_INITIAL = 0x4000B,
};

class OX3dEntity : public virtual OXRenderObject
{
public:
    // Hierarchy.
    virtual int GetChildrenCount() const = 0;
    // The index is not checked.
    virtual OX3dEntity* GetChild(int index) const = 0;
    virtual int SetParent(OX3dEntity* parent, int keepWorld = 1) = 0;
    virtual OX3dEntity* GetParent() const = 0;
    virtual int AddChild(OX3dEntity* child, int keepWorld = 1) = 0;
    virtual int AddChildren(const XObjectPointerArray& objects, int keepWorld = 1) = 0;
    virtual int RemoveChild(OX3dEntity* child) = 0;
    virtual int HasSameHierarchy(OX3dEntity* other, int sameOrder = 0) = 0;
    // Depth-first pre-order walk of the descendants, one step per call,
    // starting from null; null at the end.
    virtual OX3dEntity* HierarchyParser(OX3dEntity* current) = 0;

    // Flags.
    virtual uint32_t GetEntityFlags() const = 0;
    virtual void SetEntityFlags(uint32_t flags) = 0;
    virtual void SetPickable(int on = 1) = 0;
    virtual int IsPickable() const = 0;
    virtual void SetRenderChannels(int on = 1) = 0;
    virtual int AreRenderChannelsOn() const = 0;
    virtual int IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags = 0) = 0;
    virtual int IsInViewFrustumHierarchic(OXRenderContext* renderContext) = 0;
    virtual void ExcludeFromAnimation(int exclude = 1) = 0;
    virtual int IsExcludedFromAnimation() const = 0;
    virtual int IsAllInsideFrustum() const = 0;
    virtual int IsAllOutsideFrustum() const = 0;
    virtual void SetRenderLast(int on = 1) = 0;
    virtual uint32_t GetStateFlags() const = 0;
    virtual void SetStateFlags(uint32_t flags) = 0;
    // flags = add | (flags & ~remove); answers the new word.
    virtual uint32_t ModifyStateFlags(uint32_t add, uint32_t remove) = 0;

    // Meshes.
    virtual OXMesh* GetCurrentMesh() const = 0;
    // Answers the previous current mesh.
    virtual OXMesh* SetCurrentMesh(OXMesh* mesh, int addToMeshes = 1) = 0;
    virtual int GetMeshCount() const = 0;
    virtual OXMesh* GetMesh(int index) const = 0;
    virtual OXERROR AddMesh(OXMesh* mesh) = 0;
    virtual OXERROR RemoveMesh(OXMesh* mesh) = 0;

    // Position, orientation and scale.
    virtual void LookAt(const NuVector* point, OX3dEntity* referential = nullptr, int keepChildren = 0) = 0;
    virtual void Rotate(float x, float y, float z, float angle, OX3dEntity* referential = nullptr,
                        int keepChildren = 0) = 0;
    virtual void Rotate(const NuVector* axis, float angle, OX3dEntity* referential = nullptr,
                        int keepChildren = 0) = 0;
    virtual void Translate(float x, float y, float z, OX3dEntity* referential = nullptr, int keepChildren = 0) = 0;
    virtual void Translate(const NuVector* vector, OX3dEntity* referential = nullptr, int keepChildren = 0) = 0;
    virtual void AddScale(float x, float y, float z, int keepChildren = 0, int local = 1) = 0;
    virtual void AddScale(const NuVector* scale, int keepChildren = 0, int local = 1) = 0;
    virtual void SetPosition(float x, float y, float z, OX3dEntity* referential = nullptr, int keepChildren = 0) = 0;
    virtual void SetPosition(const NuVector* position, OX3dEntity* referential = nullptr, int keepChildren = 0) = 0;
    virtual void GetPosition(NuVector* position, OX3dEntity* referential = nullptr) = 0;
    // A null right is computed as up × direction.
    virtual void SetOrientation(const NuVector* direction, const NuVector* up, const NuVector* right = nullptr,
                                OX3dEntity* referential = nullptr, int keepChildren = 0) = 0;
    virtual void GetOrientation(NuVector* direction, NuVector* up, NuVector* right = nullptr,
                                OX3dEntity* referential = nullptr) = 0;
    virtual void SetQuaternion(const NuQuaternion* quaternion, OX3dEntity* referential = nullptr,
                               int keepChildren = 0, int keepScale = 0) = 0;
    virtual void GetQuaternion(NuQuaternion* quaternion, OX3dEntity* referential = nullptr) = 0;
    virtual void SetScale(float x, float y, float z, int keepChildren = 0, int local = 1) = 0;
    virtual void SetScale(const NuVector* scale, int keepChildren = 0, int local = 1) = 0;
    virtual void GetScale(NuVector* scale, int local = 1) = 0;
    virtual int ConstructWorldMatrix(const NuVector* position, const NuVector* scale,
                                     const NuQuaternion* quaternion) = 0;
    // The scale is applied along the axes of scaleAxes.
    virtual int ConstructWorldMatrixEx(const NuVector* position, const NuVector* scale,
                                       const NuQuaternion* quaternion, const NuQuaternion* scaleAxes) = 0;
    virtual int ConstructLocalMatrix(const NuVector* position, const NuVector* scale,
                                     const NuQuaternion* quaternion) = 0;
    virtual int ConstructLocalMatrixEx(const NuVector* position, const NuVector* scale,
                                       const NuQuaternion* quaternion, const NuQuaternion* scaleAxes) = 0;

    // Drawing and picking. A non-zero low byte of the render flags records
    // the screen extents; 0x100 means the world matrix was already sent.
    virtual int Render(OXRenderContext* renderContext, uint32_t flags = 0xFF) = 0;
    // options non-zero tests the segment from start to end, 0 the ray from
    // start through end. Answers the number of faces hit.
    virtual int RayIntersection(const NuVector* start, const NuVector* end, OXRayIntersectionDesc* description,
                                OX3dEntity* referential, int options = 0) = 0;
    virtual void GetRenderExtents(NuRect& extents) const = 0;

    // Matrices and transformations.
    // The world matrix at the start of the frame, or the current one for an
    // entity that does not keep it.
    virtual const NuMatrix& GetLastFrameMatrix() const = 0;
    virtual void SetLocalMatrix(const NuMatrix& matrix, int keepChildren = 0) = 0;
    virtual const NuMatrix& GetLocalMatrix() const = 0;
    virtual void SetWorldMatrix(const NuMatrix& matrix, int keepChildren = 0) = 0;
    virtual const NuMatrix& GetWorldMatrix() const = 0;
    virtual const NuMatrix& GetInverseWorldMatrix() = 0;
    virtual void Transform(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) = 0;
    virtual void InverseTransform(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) = 0;
    virtual void TransformVector(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) = 0;
    virtual void InverseTransformVector(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) = 0;
    // out and in may be the same array of tightly packed vectors.
    virtual void TransformMany(NuVector* out, const NuVector* in, int count, OX3dEntity* referential = nullptr) = 0;
    virtual void InverseTransformMany(NuVector* out, const NuVector* in, int count,
                                      OX3dEntity* referential = nullptr) = 0;
    // Re-parents under the referential keeping the place in the world.
    virtual void SetReferential(OX3dEntity* referential = nullptr) = 0;
    virtual OXPlace* GetReferencePlace() const = 0;

    // Object animations.
    virtual void AddObjectAnimation(OXObjectAnimation* animation) = 0;
    virtual void RemoveObjectAnimation(OXObjectAnimation* animation) = 0;
    virtual OXObjectAnimation* GetObjectAnimation(int index) const = 0;
    virtual int GetObjectAnimationCount() const = 0;

    // Skin.
    virtual OXSkin* CreateSkin() = 0;
    virtual int DestroySkin() = 0;
    virtual int UpdateSkin() = 0;
    virtual OXSkin* GetSkin() const = 0;

    // Boxes.
    virtual void UpdateBox(int world = 1) = 0;
    virtual const NuBbox& GetBoundingBox(int local = 0) = 0;
    // A null box returns the entity to the box of its mesh.
    virtual int SetBoundingBox(const NuBbox* box, int local = 0) = 0;
    virtual const NuBbox& GetHierarchicalBox(int local = 0) = 0;
    virtual int GetBaryCenter(NuVector* position) = 0;
    virtual float GetRadius() = 0;

    static OX3dEntity* Cast(OXObject* object);
};

// Inline: blocks cast their targets on every run.
inline OX3dEntity* OX3dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_3DENTITY) ? OXSceneCast<OX3dEntity>(object) : nullptr;
}
