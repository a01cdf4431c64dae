#pragma once
// A textured rectangle placed in 3D. Its rectangle is its local box (Z 0);
// it is drawn by appending its four world-space corners to its material's
// batch, which the render context draws with one call per material.
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXSprite3D.h"
#include "ROX3dEntity.h"

class ROXMaterial;
class ROXRenderContext;
struct ROXSprite3DBatch;

class ROXSprite3D : public ROX3dEntity, public virtual OXSprite3D
{
public:
    explicit ROXSprite3D(OXContext* context, const char* name = nullptr);

    // OXObject
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // OXRenderObject
    int IsToBeRendered() override;
    int IsToBeRenderedLast() override;

    // OX3dEntity
    using ROX3dEntity::RayIntersection;
    int IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags = 0) override;
    int Render(OXRenderContext* renderContext, uint32_t flags = 0xFF) override;
    int RayIntersection(const NuVector* start, const NuVector* end, OXRayIntersectionDesc* description,
                        OX3dEntity* referential, int options = 0) override;
    void UpdateBox(int world = 1) override;
    // The rectangle is the box: a box of the user's is not taken.
    int SetBoundingBox(const NuBbox*, int = 0) override { return 1; }

    // OXSprite3D
    void SetMaterial(OXMaterial* material) override { m_Material = material; }
    OXMaterial* GetMaterial() override { return m_Material; }
    void SetSize(const Nu2DVector& size) override;
    void GetSize(Nu2DVector* size) override;
    void SetOffset(const Nu2DVector& offset) override;
    void GetOffset(Nu2DVector* offset) override;
    void SetUVMapping(const NuRect& mapping) override { m_UVMapping = mapping; }
    void GetUVMapping(NuRect* mapping) override;
    void SetMode(int mode) override { m_Mode = mode; }
    int GetMode() override { return m_Mode; }

    // Turns the sprite towards the viewpoint by its mode.
    void Orient(OX3dEntity* viewpoint);
    // Appends the four corners, in world space, to a material's batch.
    void AddQuadToBatch(ROXSprite3DBatch* batch);
    // Queues the sprite in its material's batch; 1 when the material was not
    // queued yet this frame, so that the render context lists it.
    int QueueInMaterialBatch();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Sprite"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXSprite3D* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 37;

private:
    void SetRectangle(float width, float height);
    void RunCallbacks(ROXRenderContext* renderContext, int post);
    void AppendDebugLine(ROXRenderContext* renderContext, int drawn, float milliseconds);

    OXMaterial* m_Material = nullptr;
    int32_t m_Mode = OX_SPRITE3D_BILLBOARD;
    Nu2DVector m_Offset;
    NuRect m_UVMapping = NuRect(0.0f, 0.0f, 1.0f, 1.0f);
};
