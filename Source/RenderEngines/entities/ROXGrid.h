/*
 * Declares a scene entity that lays width by length cells over an area and carries a set of
 * layers, reachable by type, name or index. The dimensions live here, while each layer keeps its
 * own array of squares and looks up its grid to learn how many it needs. ROXGridCellCount is the
 * shared rule for that number. A mesh, materials and a texture for display are tracked beside the
 * layers.
 */
#pragma once
// A grid of cells with value layers.
#include "OXGrid.h"
#include "ROX3dEntity.h"
#include "XObjectArray.h"

#include <cstdint>

class OXGridManager;
class OXMaterial;
class OXMesh;
class OXTexture;

// The number of cells of a grid, 0 for no cells. Dimensions come from files,
// so a product beyond what a layer may hold counts as none.
constexpr int ROXGridMaxCellCount = 1 << 24;
// Widening to 64 bits before multiplying keeps the product exact: 65536 by 65536 would overflow an
// int, but here gives 4294967296, which exceeds the limit and returns 0. A grid of 4096 by 4096 is
// exactly 16777216 cells and is still accepted.
constexpr int ROXGridCellCount(int width, int length)
{
    // Each side is tested before the product, since two negative sides would multiply to a
    // positive count: -2 by -3 would give 6.
    if (width <= 0 || length <= 0)
        return 0;
    const int64_t cells = static_cast<int64_t>(width) * length;
    return cells > ROXGridMaxCellCount ? 0 : static_cast<int>(cells);
}

class ROXGrid : public ROX3dEntity, public virtual OXGrid
{
public:
    explicit ROXGrid(OXContext* context, const char* name = nullptr);
    ~ROXGrid() override;

    void Show(OX_OBJECT_SHOWOPTION show = OX_SHOW) override;
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    // The box of the cells, one unit high.
    void UpdateBox(int world = 1) override;

    void ConstructMeshTexture() override;
    OXERROR DestroyMeshTexture() override;
    int IsActive() override;
    void SetHeight(float height) override;
    float GetHeight() override;
    // Layers use this as their row stride: the square of cell (x, z) sits at x + z * width. A
    // changed width therefore moves the squares of each row after the first.
    int GetWidth() override { return m_Width; }
    int GetLength() override { return m_Length; }
    // ROXLayer::ResizeSquares takes the old dimensions as arguments but reads the new ones from
    // the grid, so the new width and length must be stored before a layer is resized.
    void SetDimensions(int width, int length, float sizeX, float sizeZ) override;
    float Get2dCoordsFromPos(NuVector* position, int* x, int* z) override;
    void Get3dPosFromCoords(NuVector* position, int x, int z) override;
    OXERROR AddClassificationByName(const char* name) override;
    OXERROR AddClassification(int classification) override;
    OXERROR RemoveClassificationByName(const char* name) override;
    OXERROR RemoveClassification(int classification) override;
    int HasCompatibleClass(OXBeObject* object) override;
    void SetGridPriority(int priority) override { m_GridPriority = priority; }
    int GetGridPriority() override { return m_GridPriority; }
    void SetUserValue(int value) override { m_UserValue = value; }
    int GetUserValue() override { return m_UserValue; }
    OXLayer* AddLayerByName(const char* name, int format = 0) override;
    OXLayer* AddLayer(int type, int format = 0) override;
    OXLayer* GetLayerByName(const char* name) override;
    OXLayer* GetLayer(int type) override;
    int GetLayerCount() override { return m_Layers.Size(); }
    OXLayer* GetLayerByIndex(int index) override;
    OXERROR RemoveLayerByName(const char* name) override;
    OXERROR RemoveLayer(int type) override;
    OXERROR RemoveAllLayers() override;

    // The display mesh, or null.
    OXMesh* GetDisplayMesh();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Grid"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXGrid* Cast(OXObject* object);

    // ROXLayer::Register passes this number as a literal 50, so the two must change together.
    static inline OX_CLASSID m_ClassID = 50;

    static constexpr uint32_t SaveFlags = 0x0FC00000;
    static constexpr uint32_t MainIdentifier = 0x400000;

private:
    OXGridManager* GetGridManager();
    int ClassificationOf(const char* name);
    void BuildDisplayObjects(const char* gridName);
    void PaintLayers(uint32_t* pixels, int textureWidth, int textureHeight, OXGridManager* manager);
    void AttachDisplayObjects(OXMesh* mesh, OXMaterial* top, OXTexture* texture);
    void SaveLayers(OXStateChunk* chunk, OXFile* file, uint32_t flags);
    void LoadLayers(OXStateChunk* chunk, OXFile* file);
    void ForgetDisplayObjects();

    XObjectArray m_Layers;
    // Zero in either dimension means no cells. A layer loaded before its grid relies on that zero
    // count to recognise that its stored squares must be kept as they are.
    int32_t m_Width = 0;
    int32_t m_Length = 0;
    int32_t m_GridPriority = 0;
    int32_t m_UserValue = 0;
    // The display objects are held by id: they may be destroyed by others.
    OX_ID m_DisplayMesh = 0;
    OX_ID m_DisplayTopMaterial = 0;
    OX_ID m_DisplayEdgeMaterial = 0;
    OX_ID m_DisplayTexture = 0;
};
