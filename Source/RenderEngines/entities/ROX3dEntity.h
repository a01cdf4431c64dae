#pragma once
// The render engine's 3D entity: a node of the 3D hierarchy with its local,
// world and cached inverse world matrices, its meshes and boxes, its object
// animations and skin, and its node in the render manager's scene graph.
// Every move goes through one of the three update routines, which keep the
// matrices consistent, invalidate the node's box and register the entity
// with the render manager's moved list.
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "NuTimeProfiler.h"
#include "OX3dEntity.h"
#include "OXMesh.h"
#include "ROXCullPlanes.h"
#include "ROXRenderObject.h"
#include "XObjectPointerArray.h"
#include "XSArray.h"

#include <cstdint>

class OXRasterizerContext;
class OXSceneCullNode;
struct OXViewportData;
class ROXRenderManager;
struct NuVector;
struct ROXIntersectionDesc;

class ROX3dEntity : public ROXRenderObject, public virtual OX3dEntity
{
public:
    explicit ROX3dEntity(OXContext* context, const char* name = nullptr);
    ~ROX3dEntity() override;

    // OXObject and OXBeObject.
    void Show(OX_OBJECT_SHOWOPTION show = OX_SHOW) override;
    int IsHiddenByParent() override;
    int IsVisible() override;
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void PreDelete() override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;

    // OXRenderObject.
    int IsToBeRendered() override
    {
        if (!(m_StateFlags & OX_3DENTITY_STATE_VISIBLE))
            return 0;
        if (m_CurrentMesh && (m_CurrentMesh->GetFlags() & OX_MESH_SHOWN))
            return 1;
        return m_Callbacks ? 1 : 0;
    }
    void SetZOrder(int z) override;
    int GetZOrder() override;
    int IsToBeRenderedLast() override;

    // OX3dEntity: hierarchy.
    int GetChildrenCount() const override { return m_Children.Size(); }
    OX3dEntity* GetChild(int index) const override;
    int SetParent(OX3dEntity* parent, int keepWorld = 1) override;
    OX3dEntity* GetParent() const override;
    int AddChild(OX3dEntity* child, int keepWorld = 1) override;
    int AddChildren(const XObjectPointerArray& objects, int keepWorld = 1) override;
    int RemoveChild(OX3dEntity* child) override;
    int HasSameHierarchy(OX3dEntity* other, int sameOrder = 0) override;
    OX3dEntity* HierarchyParser(OX3dEntity* current) override;

    // Flags.
    uint32_t GetEntityFlags() const override { return m_EntityFlags; }
    void SetEntityFlags(uint32_t flags) override;
    void SetPickable(int on = 1) override;
    int IsPickable() const override { return (m_StateFlags & OX_3DENTITY_STATE_PICKABLE) ? 1 : 0; }
    void SetRenderChannels(int on = 1) override;
    int AreRenderChannelsOn() const override { return (m_StateFlags & OX_3DENTITY_STATE_RENDERCHANNELS) ? 1 : 0; }
    int IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags = 0) override;
    int IsInViewFrustumHierarchic(OXRenderContext* renderContext) override;
    // The box the frustum test projects, or null where it takes another path.
    const NuBbox* GetFrustumTestBox();
    // For the culling walk: 1 when planes show the box surely outside, after
    // leaving on the entity what IsInViewFrustum would for it, bar sending
    // the world matrix and marking its node outside, which the caller owes. Extents, when requested, start
    // from what the rasterizer leaves for a box outside and in front, and
    // widen over the viewport as its test does.
    // What the rasterizer leaves as extents of a box outside and in front.
    static NuRect ExtentsOutsideInFront();
    // Render flags of the frustum test: extents wanted, world matrix sent.
    static constexpr uint32_t ExtentsRequested = 0xFF;
    static constexpr uint32_t WorldMatrixAlreadySent = 0x100;
    // What a rejection tells the walk's slot: whether it may be repeated
    // from the box alone (the box, matrix, visibility and drawing of a 3D
    // entity, and of its mesh where that decides), the world box, and the
    // extents left, if any.
    struct PlaneRejection {
        int Repeatable = 0;
        OXCullPlanes::WorldBox Box;
        int ExtentsWritten = 0;
        // The sides (left, right, top, bottom) the extents were widened on.
        unsigned Widened = 0;
        // The mesh it was drawn by (without render callbacks) or whose box
        // was tested, with that box.
        OXMesh* Mesh = nullptr;
        NuBbox MeshBox;
        int NeedsShown = 0;
        int BoxFromMesh = 0;
        // Not rejected: Box was tested and lies beyond no plane.
        int InView = 0;
    };
    // The extents a rejection leaves on sides so found, or 0 where only
    // the rasterizer's test can tell them.
    static int ExtentsOfRejection(const OXCullPlanes::Sides& sides, const NuRect& outsideExtents,
                                  const OXViewportData& viewport, NuRect& extents);
    int RejectOutsideFrustum(const OXCullPlanes& planes, uint32_t flags, const NuRect& outsideExtents,
                             const OXViewportData& viewport, PlaneRejection* rejection = nullptr);
    // The culling walk's own route for entities whose class is exactly
    // ROX3dEntity or ROX3dObject (which override none of the functions it
    // stands for), without their calls through the class: IsInViewFrustum
    // followed, in view, by IsToBeRenderedLast, answering 0 outside, 1 in
    // view, 2 in view and drawn last; staleNode is the entity's node where
    // the walk has just made its slot stale, else null. RenderForWalk is
    // Render.
    int TestInViewForWalk(ROXRenderContext* renderContext, uint32_t flags, const OXSceneCullNode* staleNode);
    int RenderForWalk(ROXRenderContext* renderContext, uint32_t flags);
    // What the walk carries for the two: its contexts and flags, and the
    // stopwatch of its own time, outside the entities' drawing.
    struct WalkDraw {
        ROXRenderContext* RenderContext = nullptr;
        OXRasterizerContext* RasterizerContext = nullptr;
        uint32_t RenderFlags = 0;
        float OwnTime = 0.0f;
        NuTimeProfiler Stopwatch;
        // RasterizerContext where the render context's and the rasterizer
        // context's classes are the engine's own, which send a world matrix
        // and test a box as SendWorldAndComputeBoxVisibility does; else null.
        OXRasterizerContext* DirectRasterizer = nullptr;
    };
    // Both in one call, as the walk runs them: where TestInViewForWalk
    // answers 1, the walk's own time so far is added to OwnTime, the entity
    // drawn (its world matrix not sent again where the rasterizer still
    // holds it) and the stopwatch restarted. Answers as TestInViewForWalk.
    int TestAndDrawForWalk(WalkDraw& walk, const OXSceneCullNode* staleNode);
    void RemoveAllCallbacks() override;
    void ExcludeFromAnimation(int exclude = 1) override;
    int IsExcludedFromAnimation() const override
    {
        return (m_EntityFlags & OX_3DENTITY_EXCLUDEDFROMANIMATION) ? 1 : 0;
    }
    int IsAllInsideFrustum() const override;
    int IsAllOutsideFrustum() const override;
    void SetRenderLast(int on = 1) override;
    uint32_t GetStateFlags() const override { return m_StateFlags; }
    void SetStateFlags(uint32_t flags) override;
    uint32_t ModifyStateFlags(uint32_t add, uint32_t remove) override;

    // Meshes.
    OXMesh* GetCurrentMesh() const override { return m_CurrentMesh; }
    OXMesh* SetCurrentMesh(OXMesh* mesh, int addToMeshes = 1) override;
    int GetMeshCount() const override { return m_Meshes.Size(); }
    OXMesh* GetMesh(int index) const override;
    OXERROR AddMesh(OXMesh* mesh) override;
    OXERROR RemoveMesh(OXMesh* mesh) override;

    // Position, orientation and scale.
    void LookAt(const NuVector* point, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void Rotate(float x, float y, float z, float angle, OX3dEntity* referential = nullptr,
                int keepChildren = 0) override;
    void Rotate(const NuVector* axis, float angle, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void Translate(float x, float y, float z, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void Translate(const NuVector* vector, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void AddScale(float x, float y, float z, int keepChildren = 0, int local = 1) override;
    void AddScale(const NuVector* scale, int keepChildren = 0, int local = 1) override;
    void SetPosition(float x, float y, float z, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void SetPosition(const NuVector* position, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void GetPosition(NuVector* position, OX3dEntity* referential = nullptr) override;
    void SetOrientation(const NuVector* direction, const NuVector* up, const NuVector* right = nullptr,
                        OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void GetOrientation(NuVector* direction, NuVector* up, NuVector* right = nullptr,
                        OX3dEntity* referential = nullptr) override;
    void SetQuaternion(const NuQuaternion* quaternion, OX3dEntity* referential = nullptr, int keepChildren = 0,
                       int keepScale = 0) override;
    void GetQuaternion(NuQuaternion* quaternion, OX3dEntity* referential = nullptr) override;
    void SetScale(float x, float y, float z, int keepChildren = 0, int local = 1) override;
    void SetScale(const NuVector* scale, int keepChildren = 0, int local = 1) override;
    void GetScale(NuVector* scale, int local = 1) override;
    int ConstructWorldMatrix(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion) override;
    int ConstructWorldMatrixEx(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion,
                               const NuQuaternion* scaleAxes) override;
    int ConstructLocalMatrix(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion) override;
    int ConstructLocalMatrixEx(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion,
                               const NuQuaternion* scaleAxes) override;

    // Drawing and picking.
    int Render(OXRenderContext* renderContext, uint32_t flags = 0xFF) override;
    int RayIntersection(const NuVector* start, const NuVector* end, OXRayIntersectionDesc* description,
                        OX3dEntity* referential, int options = 0) override;
    // The render context's pick record.
    int RayIntersection(const NuVector* start, const NuVector* end, ROXIntersectionDesc* description,
                        ROX3dEntity* referential, int options = 0);
    void GetRenderExtents(NuRect& extents) const override { extents = m_RenderExtents; }

    // Matrices and transformations.
    const NuMatrix& GetLastFrameMatrix() const override;
    void SetLocalMatrix(const NuMatrix& matrix, int keepChildren = 0) override;
    const NuMatrix& GetLocalMatrix() const override { return FreshLocalMatrix(); }
    void SetWorldMatrix(const NuMatrix& matrix, int keepChildren = 0) override;
    const NuMatrix& GetWorldMatrix() const override { return m_WorldMatrix; }
    const NuMatrix& GetInverseWorldMatrix() override;
    void Transform(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) override;
    void InverseTransform(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) override;
    void TransformVector(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) override;
    void InverseTransformVector(NuVector* out, const NuVector* in, OX3dEntity* referential = nullptr) override;
    void TransformMany(NuVector* out, const NuVector* in, int count, OX3dEntity* referential = nullptr) override;
    void InverseTransformMany(NuVector* out, const NuVector* in, int count,
                              OX3dEntity* referential = nullptr) override;
    void SetReferential(OX3dEntity* referential = nullptr) override;
    OXPlace* GetReferencePlace() const override;

    // Object animations.
    void AddObjectAnimation(OXObjectAnimation* animation) override;
    void RemoveObjectAnimation(OXObjectAnimation* animation) override;
    OXObjectAnimation* GetObjectAnimation(int index) const override;
    int GetObjectAnimationCount() const override { return m_ObjectAnimations ? m_ObjectAnimations->Size() : 0; }

    // Skin.
    OXSkin* CreateSkin() override;
    int DestroySkin() override;
    int UpdateSkin() override;
    OXSkin* GetSkin() const override { return m_Skin; }

    // Boxes.
    void UpdateBox(int world = 1) override;
    const NuBbox& GetBoundingBox(int local = 0) override;
    int SetBoundingBox(const NuBbox* box, int local = 0) override;
    const NuBbox& GetHierarchicalBox(int local = 0) override;
    int GetBaryCenter(NuVector* position) override;
    float GetRadius() override;

    // The update routines, for code that writes a matrix directly.
    void UpdateWorldMatrix(int keepChildren, int invalidateAncestors);
    void UpdateLocalMatrix(int keepChildren, int invalidateAncestors);
    // For a change of the world position row only: keeps the cached inverse.
    void UpdateLocalMatrixAfterMove(int keepChildren, int invalidateAncestors);
    // The render manager's start of frame, for entities that keep the matrix.
    void SaveLastFrameMatrix();

    // Created with the entity when a render manager exists, else on the
    // first attachment to a render context.
    OXSceneCullNode* GetSceneGraphNode() const { return m_SceneGraphNode; }
    // Starts loading what the culling walk reads of an entity.
    // (The object's first words through m_RenderExtents, 160 bytes: each of
    // the three or four lines they span.)
    void PrefetchForCulling() const
    {
        const char* start = reinterpret_cast<const char*>(this);
        __builtin_prefetch(start);
        __builtin_prefetch(start + 64);
        __builtin_prefetch(start + 128);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_RenderExtents + 1) - 1);
    }
    // Starts loading what a moved leaf's slot reads of it.
    void PrefetchForSlot() const
    {
        __builtin_prefetch(&m_WorldMatrix);
        __builtin_prefetch(&m_WorldMatrix.Data[3][3]);
        __builtin_prefetch(&m_StateFlags);
        __builtin_prefetch(&m_LocalBoundingBox);
    }
    void SetSceneGraphNode(OXSceneCullNode* node) { m_SceneGraphNode = node; }
    ROX3dEntity* GetParentEntity() const { return m_Parent; }
    // The entity's own world box as UpdateBox left it, whatever a derived
    // class answers from GetBoundingBox.
    const NuBbox& GetOwnWorldBox() const { return m_WorldBoundingBox; }
    OX_ID GetReferencePlaceID() const { return m_ReferencePlace; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Entity"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROX3dEntity* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 33;

protected:
    ROXRenderManager* GetRenderEngineManager() const;
    // The matrix taking points of this entity into the referential's space.
    NuMatrix MatrixToReferential(OX3dEntity* referential);
    // The matrix taking points of the referential's space into this entity's.
    NuMatrix MatrixFromReferential(OX3dEntity* referential);
    void InvalidateNodeBox();
    // The steps the three update routines share.
    void UpdateMatrices(int keepInverse, int invalidateAncestors);
    // The local matrix, first copied from the world matrix where the moves
    // of an entity without parent or children left it behind.
    NuMatrix& FreshLocalMatrix() const
    {
        if (m_LocalFollowsWorld) [[unlikely]] {
            m_LocalMatrix = m_WorldMatrix;
            m_LocalFollowsWorld = false;
        }
        return m_LocalMatrix;
    }
    void PatchChildren(int keepChildren);
    void MarkMoved();
    void PushSlotBox();
    void SetReferencePlaceRecursively(OX_ID place);
    // Grows the local box by the skin's bones.
    void MergeSkinBox();
    // The bodies of IsInViewFrustum and Render on the engine's render
    // context, shared with the culling walk's route.
    // directRasterizer: as WalkDraw's, or null; worldSent, where not null,
    // is set when the world matrix was sent to it and nothing else since.
    int FrustumTest(ROXRenderContext* renderContext, uint32_t flags, const OXSceneCullNode* staleNode,
                    const OXRasterizerContext* directRasterizer = nullptr, int* worldSent = nullptr);
    int Draw(ROXRenderContext* renderContext, uint32_t flags);
    // IsToBeRenderedLast's body.
    int RendersLast();
    void ApplySkinTimed(ROXRenderContext* renderContext);
    void RunRenderCallbacks(ROXRenderContext* renderContext, int post);
    void DrawCurrentMesh(ROXRenderContext* renderContext);
    void AppendDebugLine(ROXRenderContext* renderContext, int drawn, float milliseconds);
    void SaveMainSection(OXStateChunk* chunk);
    void LoadMainSection(OXStateChunk* chunk, uint32_t kept, NuMatrix& matrix);
    void PassScaleToObjectAnimations();
    void SaveSkin(OXStateChunk* chunk);
    void LoadSkin(OXStateChunk* chunk);
    void CopySkin(const ROX3dEntity& source);
    void PrepareSkinBones(OXDependenciesContext& context);
    void RemapSkinBones(OXDependenciesContext& context);
    void ForgetDeletedSkinBones();

    // What the culling walk reads and writes of each leaf it tests and
    // draws comes first, next to the render object's callbacks: with the
    // object's first words, three cache lines an entity (four where the
    // allocation starts late in a line).
    NuMatrix m_WorldMatrix;
    uint32_t m_StateFlags = OX_3DENTITY_STATE_INITIAL;
    // Set by the updates of an entity without parent or children, whose
    // local matrix is its world matrix: m_LocalMatrix is then left behind
    // and copied when read, so that such a move takes neither its lines nor
    // those of the links beside it. Kept in the padding after the flags.
    mutable bool m_LocalFollowsWorld = false;
    OXMesh* m_CurrentMesh = nullptr;
    OXSkin* m_Skin = nullptr;
    OXSceneCullNode* m_SceneGraphNode = nullptr;
    NuBbox m_LocalBoundingBox;
    NuRect m_RenderExtents;
    XObjectPointerArray m_Meshes;
    OX_ID m_ReferencePlace = 0;
    XObjectPointerArray* m_ObjectAnimations = nullptr;
    uint32_t m_EntityFlags = 0;
    NuMatrix* m_LastFrameMatrix = nullptr;
    // A move reads the parent and the children's count and writes the local
    // matrix: side by side, on the lines that write takes anyway.
    ROX3dEntity* m_Parent = nullptr;
    XSArray<ROX3dEntity*> m_Children;
    mutable NuMatrix m_LocalMatrix;
    NuMatrix m_InverseWorldMatrix;
    NuBbox m_WorldBoundingBox;
    NuBbox m_HierarchicalBox;
};
