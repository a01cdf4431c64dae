#pragma once
// A rectangle of width x length square cells laid over the scene. In the
// grid's local frame a cell is a unit square and the grid one unit high; the
// entity's scale gives the world sizes. Layers hold per-cell values, one
// layer per layer type of the grid manager; classifications are attributes.
#include "OX3dEntity.h"
#include "OXErrors.h"

class OXLayer;
struct NuVector;

constexpr OX_CLASSID OXCID_GRID = 50;

class OXGrid : public virtual OX3dEntity
{
public:
    // The display mesh that shows the cells and the layers' colours.
    virtual void ConstructMeshTexture() = 0;
    virtual OXERROR DestroyMeshTexture() = 0;
    // 1 when the current scene holds the grid as an active object.
    virtual int IsActive() = 0;
    virtual void SetHeight(float height) = 0;
    virtual float GetHeight() = 0;
    virtual int GetWidth() = 0;
    virtual int GetLength() = 0;
    virtual void SetDimensions(int width, int length, float sizeX, float sizeZ) = 0;
    // Writes the cell under a world position and answers its height in the
    // grid (0..1 lies within the grid).
    virtual float Get2dCoordsFromPos(NuVector* position, int* x, int* z) = 0;
    // The world position of a cell's centre on the grid's base.
    virtual void Get3dPosFromCoords(NuVector* position, int x, int z) = 0;
    virtual OXERROR AddClassificationByName(const char* name) = 0;
    virtual OXERROR AddClassification(int classification) = 0;
    virtual OXERROR RemoveClassificationByName(const char* name) = 0;
    virtual OXERROR RemoveClassification(int classification) = 0;
    virtual int HasCompatibleClass(OXBeObject* object) = 0;
    virtual void SetGridPriority(int priority) = 0;
    virtual int GetGridPriority() = 0;
    virtual void SetUserValue(int value) = 0;
    virtual int GetUserValue() = 0;
    virtual OXLayer* AddLayerByName(const char* name, int format = 0) = 0;
    virtual OXLayer* AddLayer(int type, int format = 0) = 0;
    virtual OXLayer* GetLayerByName(const char* name) = 0;
    virtual OXLayer* GetLayer(int type) = 0;
    virtual int GetLayerCount() = 0;
    virtual OXLayer* GetLayerByIndex(int index) = 0;
    virtual OXERROR RemoveLayerByName(const char* name) = 0;
    virtual OXERROR RemoveLayer(int type) = 0;
    virtual OXERROR RemoveAllLayers() = 0;

    static OXGrid* Cast(OXObject* object);
};
