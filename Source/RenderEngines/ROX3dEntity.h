#pragma once
// An object placed in 3D: its state flags, entity flags and world matrix,
// and the previous frame's matrix for entities that keep it.
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "ROXRenderObject.h"

#include <cstdint>

class OXSceneCullNode;

struct NuRect;
struct NuVector;
struct ROXIntersectionDesc;

class ROX3dEntity : public ROXRenderObject, public virtual OX3dEntity
{
public:
    // State flags the render manager and the scene graph read and write.
    static constexpr uint32_t StateVisible = 0x2;
    static constexpr uint32_t StateBoxValid = 0x4;
    static constexpr uint32_t StateViewTested = 0x20;
    static constexpr uint32_t StateWorldBoxValid = 0x4000;
    static constexpr uint32_t StateTransparent = 0x10000;
    static constexpr uint32_t StateInMovedList = 0x20000;
    static constexpr uint32_t StateRenderLast = 0x100000;
    static constexpr uint32_t StateHierarchicallyHidden = 0x10000000;
    static constexpr uint32_t StateNearView = 0x20000000;
    static constexpr uint32_t StateNotMoved = 0x40000000;
    // Entity flag: the entity keeps its previous frame's world matrix.
    static constexpr uint32_t EntityKeepsLastFrameMatrix = 0x1000;

    explicit ROX3dEntity(OXContext* context, const char* name = nullptr);
    ~ROX3dEntity() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }

    uint32_t GetStateFlags() const { return m_StateFlags; }
    uint32_t ModifyStateFlags(uint32_t add, uint32_t remove);
    uint32_t GetEntityFlags() const { return m_EntityFlags; }
    void SetEntityFlags(uint32_t flags) { m_EntityFlags = flags; }

    const NuMatrix& GetWorldMatrix() const { return m_WorldMatrix; }
    // Moving the entity outdates its world box and its node's hierarchical box.
    void SetWorldMatrix(const NuMatrix& matrix);
    // Null until the first StoreLastFrameMatrix.
    const NuMatrix* GetLastFrameMatrix() const { return m_LastFrameMatrix; }
    void StoreLastFrameMatrix();

    // The node exists while the entity is attached to a render context.
    OXSceneCullNode* GetSceneGraphNode() const { return m_SceneGraphNode; }
    void SetSceneGraphNode(OXSceneCullNode* node) { m_SceneGraphNode = node; }
    void AddToRenderContext(ROXRenderContext* renderContext) override;
    void RemoveFromRenderContext(ROXRenderContext* renderContext) override;

    virtual void UpdateBox(int world = 1);
    // The world box for 0, the local box for 1.
    const NuBbox& GetBoundingBox(int local = 0) const { return local ? m_LocalBoundingBox : m_WorldBoundingBox; }
    int IsToBeRenderedLast() override;
    virtual int IsInViewFrustum(ROXRenderContext* renderContext, uint32_t flags);
    virtual int IsInViewFrustumHierarchic(ROXRenderContext* renderContext);
    virtual int Render(ROXRenderContext* renderContext, uint32_t flags);

    // Picking. Without meshes there is nothing to hit and no screen extents.
    virtual int RayIntersection(const NuVector* start, const NuVector* end, ROXIntersectionDesc* description,
                                ROX3dEntity* referential, int options);
    virtual void GetRenderExtents(NuRect& extents);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Entity"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROX3dEntity* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 33;

protected:
    NuBbox m_LocalBoundingBox;
    NuBbox m_WorldBoundingBox;

private:
    void UpdateSceneGraphNode(ROXRenderContext* renderContext, int create);

    uint32_t m_StateFlags = 0;
    uint32_t m_EntityFlags = 0;
    NuMatrix m_WorldMatrix;
    NuMatrix* m_LastFrameMatrix = nullptr;
    OXSceneCullNode* m_SceneGraphNode = nullptr;
};
