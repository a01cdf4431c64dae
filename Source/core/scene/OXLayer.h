#pragma once
// One value per cell of a grid, for one layer type of the grid manager. A
// layer belongs to one grid, its owner, whose width and length size it.
#include "OXObject.h"

#include <cstdint>

constexpr OX_CLASSID OXCID_LAYER = 51;

// One cell. The layer reads and writes only the value; the second word is
// free for the users of the square array.
struct OXLayerSquare {
    int32_t Value = 0;
    uint32_t Data = 0;
};
static_assert(sizeof(OXLayerSquare) == 8);

class OXLayer : public OXObject
{
public:
    explicit OXLayer(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}

    virtual void SetType(int type) = 0;
    virtual int GetType() = 0;
    virtual void SetFormat(int format) = 0;
    virtual int GetFormat() = 0;
    // Unchecked: callers keep 0 <= x < width and 0 <= z < length.
    virtual void SetValue(int x, int z, int* value) = 0;
    virtual void GetValue(int x, int z, int* value) = 0;
    // 0 outside the owner's cells (GetValueChecked then writes 0).
    virtual int SetValueChecked(int x, int z, int* value) = 0;
    virtual int GetValueChecked(int x, int z, int* value) = 0;
    virtual OXLayerSquare* GetSquareArray() = 0;
    // The layer takes the array as its own.
    virtual void SetSquareArray(OXLayerSquare* squares) = 0;
    virtual void SetVisible(int visible) = 0;
    // Sets the owner and gives the layer a zeroed array for its cells.
    virtual void InitOwner(OX_ID owner) = 0;
    // Sets the owner and leaves the squares as they are.
    virtual OXObject* SetOwner(OX_ID owner) = 0;
    virtual OX_ID GetOwner() = 0;

    static OXLayer* Cast(OXObject* object);
};
