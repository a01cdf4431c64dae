#pragma once
// The grid manager: the registry of grid layer types (with their colours,
// parameter types and attributes) and of grid classifications, the queries
// about the grids of the current scene, and the fills of layers from
// objects. Layer-type values are numbered per context, so saving and
// loading translate the values a composition stores. It owns the grid path
// manager and steps it every frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "LayerTypeTable.h"
#include "OXGridManager.h"

class GridPathManager;
class OXAttributeManager;
class OXParameterManager;
struct NuBbox;
struct OXFileObject;

constexpr const char* GridManagerName = "Grid Manager";

class GridManager : public OXGridManager
{
public:
    explicit GridManager(OXContext* context);
    ~GridManager() override;
    GridManager(const GridManager&) = delete;
    GridManager& operator=(const GridManager&) = delete;

    OXStateChunk* SaveData(OXFile* file) override;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override;
    OXERROR PostClearAll() override;
    OXERROR PreProcess() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXReset() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    OXERROR PostLoad() override { return OX_OK; }
    OXERROR PreSave() override;
    uint32_t GetValidFunctionsMask() override
    {
        return OXGridManager::GetValidFunctionsMask() | OXMANAGER_FUNC_OnSequenceToBeDeleted;
    }

    int GetTypeFromName(const char* name) override;
    const char* GetTypeName(int type) override;
    int SetTypeName(int type, const char* name) override;
    int RegisterType(const char* name) override;
    int UnRegisterType(const char* name) override;
    int SetAssociatedParam(int type, OXGUID parameterType) override;
    OXGUID GetAssociatedParam(int type) override;
    int SetAssociatedColor(int type, NuColor* color) override;
    int GetAssociatedColor(int type, NuColor* color) override;
    int GetLayerTypeCount() override { return m_Types.Count(); }

    int GetClassificationFromName(const char* name) override;
    const char* GetClassificationName(int classification) override;
    int RegisterClassification(const char* name) override;
    int GetGridClassificationCategory() override { return m_ClassificationCategory; }

    const XObjectPointerArray& GetGridArray(int flag) override;
    OXGrid* GetNearestGrid(NuVector* position, OX3dEntity* reference) override;
    OXGrid* GetPreferredGrid(NuVector* position, OX3dEntity* reference) override;
    int IsInGrid(OXGrid* grid, NuVector* position, OX3dEntity* reference) override;
    int GetGridObjectCount(int flag) override;
    OXGrid* GetGridObject(int index, int flag) override;
    void FillGridWithObjectShape(OX3dEntity* entity, int solidLayerType, int shapeLayerType, void* value) override;
    void FillGridWithObjectShape(OX3dEntity* entity, int layerType, void* value) override;
    void ClearLayerTypes(int withAttributes) override;
    void InitLayerTypes() override;

    // Every square under the world box, on every active grid it overlaps.
    void FillGridWithBox(NuBbox* box, int layerType, void* value);
    GridPathManager* GetGridPathManager() const { return m_PathManager.get(); }

private:
    // A range of squares, bounds included.
    struct SquareRange
    {
        int MinX = 0;
        int MinZ = 0;
        int MaxX = 0;
        int MaxZ = 0;
        int Width() const { return MaxX - MinX + 1; }
        int Length() const { return MaxZ - MinZ + 1; }
    };

    OXAttributeManager* Attributes() const;
    OXParameterManager* Parameters() const;
    void RenewPathManager();

    // Layer types.
    NuColor DrawTypeColor();
    void RegisterTypeAttribute(int type);
    void DeclareLayerTypeEnum();

    // Fills.
    // The active grids of the current scene whose world box overlaps the box.
    std::vector<OXGrid*> GridsOverlapping(const NuBbox& box);
    // The squares of the box's eight corners, widened by the margins and
    // clamped to the grid; start is where each bound begins.
    static SquareRange RangeUnderBox(OXGrid* grid, const NuBbox& box, const SquareRange& start, int lowMargin,
                                     int highMargin);
    // Whether the entity crosses the vertical segment through the square's centre.
    static bool CoversSquare(OX3dEntity* entity, OXGrid* grid, int x, int z, bool withinHeight);
    void RasterizeShape(OX3dEntity* entity, OXGrid* grid, const SquareRange& range);
    bool IsCovered(const SquareRange& range, int x, int z) const;

    // Saving and loading.
    void AssignSaveIndexes(OXFile* file);
    void RemapSavedValues(OXFile* file, int* table, int size);
    std::vector<int> LoadRemapOf(OXFile* file);
    void RemapLoadedValues(OXFile* file, std::vector<int>& remap);

    LayerTypeTable m_Types;
    int m_SaveTableSize = 0;
    std::vector<int> m_SaveTable;
    std::unique_ptr<GridPathManager> m_PathManager;
    int m_GridAttribute = -1;
    int m_ClassificationCategory = -1;
    // The covered flags of the last shape fill, one row of the range after
    // another; sized for each fill and kept for the next.
    std::vector<uint8_t> m_CoveredSquares;
    // The loader calls LoadData a second time, without chunk, for the same
    // file: its values are converted once.
    bool m_LoadConverted = false;
};
