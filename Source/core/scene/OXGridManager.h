#pragma once
// The grid manager's interface: the layer types with their names, colours and
// parameter types, the grid classifications, and the grid queries. The grid
// plug-in implements it; other deliverables reach it by its GUID.
#include "OXBaseManager.h"

class OX3dEntity;
class OXGrid;
class XObjectPointerArray;
struct NuColor;
struct NuVector;

constexpr OXGUID GRID_MANAGER_GUID(0x7F004791, 0);

class OXGridManager : public OXBaseManager
{
public:
    OXGridManager(OXContext* context, OXGUID guid, const char* name) : OXBaseManager(context, guid, name) {}
    ~OXGridManager() override = default;

    OXStateChunk* SaveData(OXFile* file) override = 0;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override = 0;
    OXERROR PostClearAll() override = 0;
    OXERROR PreProcess() override = 0;
    OXERROR OnOXInit() override = 0;
    OXERROR OnOXReset() override = 0;
    OXERROR PostLoad() override = 0;
    OXERROR PreSave() override = 0;
    uint32_t GetValidFunctionsMask() override
    {
        return OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_PostClearAll | OXMANAGER_FUNC_OnOXInit |
               OXMANAGER_FUNC_PreSave | OXMANAGER_FUNC_OnOXReset | OXMANAGER_FUNC_PostLoad;
    }

    // Layer types. Type 0 is the invalid type and is never found by name.
    virtual int GetTypeFromName(const char* name) = 0;
    virtual const char* GetTypeName(int type) = 0;
    virtual int SetTypeName(int type, const char* name) = 0;
    virtual int RegisterType(const char* name) = 0;
    virtual int UnRegisterType(const char* name) = 0;
    virtual int SetAssociatedParam(int type, OXGUID parameterType) = 0;
    virtual OXGUID GetAssociatedParam(int type) = 0;
    virtual int SetAssociatedColor(int type, NuColor* color) = 0;
    virtual int GetAssociatedColor(int type, NuColor* color) = 0;
    virtual int GetLayerTypeCount() = 0;

    // Classifications are attribute types of one attribute category.
    virtual int GetClassificationFromName(const char* name) = 0;
    virtual const char* GetClassificationName(int classification) = 0;
    virtual int RegisterClassification(const char* name) = 0;
    virtual int GetGridClassificationCategory() = 0;

    // Grids: flag 0 those of the current scene, 1 all of them.
    virtual const XObjectPointerArray& GetGridArray(int flag) = 0;
    virtual OXGrid* GetNearestGrid(NuVector* position, OX3dEntity* reference) = 0;
    virtual OXGrid* GetPreferredGrid(NuVector* position, OX3dEntity* reference) = 0;
    virtual int IsInGrid(OXGrid* grid, NuVector* position, OX3dEntity* reference) = 0;
    virtual int GetGridObjectCount(int flag) = 0;
    virtual OXGrid* GetGridObject(int index, int flag) = 0;
    virtual void FillGridWithObjectShape(OX3dEntity* entity, int solidLayerType, int shapeLayerType, void* value) = 0;
    virtual void FillGridWithObjectShape(OX3dEntity* entity, int layerType, void* value) = 0;
    virtual void Reserved() {}
    virtual void ClearLayerTypes(int withAttributes) = 0;
    virtual void InitLayerTypes() = 0;

protected:
    OXGridManager(const OXGridManager& other) = default;
    OXGridManager& operator=(const OXGridManager& other) = default;

    // Kept for the implementing plug-in.
    void* m_Reserved0 = nullptr;
    void* m_Reserved1 = nullptr;
};
