#pragma once
// One layer of values of a grid.
#include "OXLayer.h"

#include <cstdint>

class OXGrid;
class OXGridManager;

class ROXLayer : public OXLayer
{
public:
    static constexpr int32_t FlagVisible = 1;

    explicit ROXLayer(OXContext* context, const char* name = nullptr) : OXLayer(context, name) {}
    ~ROXLayer() override;

    int IsVisible() override { return (m_Flags & FlagVisible) ? 1 : 0; }
    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    void SetType(int type) override { m_Type = type; }
    int GetType() override { return m_Type; }
    void SetFormat(int format) override { m_Format = format; }
    int GetFormat() override { return m_Format; }
    void SetValue(int x, int z, int* value) override;
    void GetValue(int x, int z, int* value) override;
    int SetValueChecked(int x, int z, int* value) override;
    int GetValueChecked(int x, int z, int* value) override;
    OXLayerSquare* GetSquareArray() override { return m_Squares; }
    // The array must come from new[] and hold one square per cell of the owner.
    void SetSquareArray(OXLayerSquare* squares) override;
    void SetVisible(int visible) override;
    void InitOwner(OX_ID owner) override;
    OXObject* SetOwner(OX_ID owner) override;
    OX_ID GetOwner() override { return m_Owner; }

    int GetSquareCount() const { return m_SquareCount; }
    // After the owner's cells changed from oldWidth × oldLength: the array
    // takes the new size, and the cells both sizes share keep their squares.
    void ResizeSquares(int oldWidth, int oldLength);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Layer"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXLayer* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 51;

    static constexpr uint32_t SaveFlags = 0x10;
    static constexpr uint32_t MainIdentifier = 0x10;

private:
    OXGrid* GetOwnerGrid();
    OXGridManager* GetGridManager();
    // The square of a cell of the owner, or null outside its cells or the array.
    OXLayerSquare* FindSquare(int x, int z);
    void FreeSquares();
    // A zeroed array for every cell of the owner; none without owner or cells.
    void AllocateSquares();
    void SaveTypeFields(OXStateChunk* chunk);
    void LoadTypeFields(OXStateChunk* chunk);
    void LoadSquares(OXStateChunk* chunk);

    // The owner is held by id: a destroyed grid leaves the layer ownerless.
    OX_ID m_Owner = 0;
    int32_t m_Type = 1;
    int32_t m_Format = 0;
    int32_t m_Flags = FlagVisible;
    OXLayerSquare* m_Squares = nullptr;
    int m_SquareCount = 0;
};
