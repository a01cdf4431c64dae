/*
 * Tests grids, their layers, the display mesh built from them and the chunks that store both,
 * against a small in-memory grid manager. The fixture registers that manager with two layer types,
 * and each test then creates grids, adds layers by type or name, and reads results back through
 * the public calls. The manager's type table is the shared state: layer creation, naming,
 * colouring and loading look types up there, so a test that removes it sees those operations
 * refuse. Chunk tests save first, disturb the live objects next and load last, so that restored
 * values can only come from the chunk.
 */
#include "NuColor.h"
#include "NuMatrix.h"
#include "OXAttributeManager.h"
#include "OXCurvePoint.h"
#include "OXFile.h"
#include "OXGridManager.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXStateChunk.h"
#include "OXTexture.h"
#include "ROXChunkRoundTrip.h"
#include "ROXGrid.h"
#include "ROXLayer.h"
#include "ROXRenderManagerFixture.h"
#include "XObjectPointerArray.h"

#include <string>
#include <vector>

namespace {

// A grid manager with a plain table of layer types; type 0 is the invalid one.
class TableGridManager : public OXGridManager
{
public:
    // The virtual call resolves to this class's own InitLayerTypes, because the object is already
    // a TableGridManager when the constructor body runs and its members are built.
    explicit TableGridManager(OXContext* context) : OXGridManager(context, GRID_MANAGER_GUID, "Grid Manager")
    {
        InitLayerTypes();
    }

    // The type table is not written anywhere, so a chunk can only find types that are registered
    // at the time it is loaded.
    OXStateChunk* SaveData(OXFile*) override { return nullptr; }
    OXERROR LoadData(OXStateChunk*, OXFile*) override { return OX_OK; }
    OXERROR PostClearAll() override { return OX_OK; }
    OXERROR PreProcess() override { return OX_OK; }
    OXERROR OnOXInit() override { return OX_OK; }
    OXERROR OnOXReset() override { return OX_OK; }
    OXERROR PostLoad() override { return OX_OK; }
    OXERROR PreSave() override { return OX_OK; }

    // Searches from the last entry down to 1. Entry 0 is left out, so 0 can stand for both an
    // unknown name and a null one, even if the caller passes the text of the invalid entry.
    int GetTypeFromName(const char* name) override
    {
        for (int type = static_cast<int>(m_Types.size()) - 1; name && type >= 1; --type)
            if (m_Types[static_cast<size_t>(type)].Name == name)
                return type;
        return 0;
    }
    // The pointer borrows the string held in the table, so it is good only until the table
    // changes.
    const char* GetTypeName(int type) override { return Valid(type) ? m_Types[Index(type)].Name.c_str() : nullptr; }
    int SetTypeName(int, const char*) override { return 0; }
    // Registering a known name returns its existing type instead of a second entry, so names stay
    // unique. A new type's number is its index: with the two built-in entries at 0 and 1, the
    // first name registered gets 2 and the next gets 3.
    int RegisterType(const char* name) override
    {
        if (!name)
            return 0;
        if (const int type = GetTypeFromName(name))
            return type;
        m_Types.push_back({name, {}, OXGUID(0, 0)});
        return static_cast<int>(m_Types.size()) - 1;
    }
    int UnRegisterType(const char*) override { return 0; }
    int SetAssociatedParam(int type, OXGUID parameterType) override
    {
        if (!Valid(type))
            return -1;
        m_Types[Index(type)].Parameter = parameterType;
        return 0;
    }
    OXGUID GetAssociatedParam(int type) override { return Valid(type) ? m_Types[Index(type)].Parameter : OXGUID(0, 0); }
    int SetAssociatedColor(int type, NuColor* color) override
    {
        if (!Valid(type) || !color)
            return -1;
        m_Types[Index(type)].Color = *color;
        return 0;
    }
    // On an invalid type the caller's colour is left untouched, so the return value has to be
    // checked to tell a real colour from an old one.
    int GetAssociatedColor(int type, NuColor* color) override
    {
        if (!Valid(type) || !color)
            return -1;
        *color = m_Types[Index(type)].Color;
        return 0;
    }
    // Counts the invalid type 0 as well, so valid type numbers run up to this value minus one.
    int GetLayerTypeCount() override { return static_cast<int>(m_Types.size()); }
    int GetClassificationFromName(const char*) override { return -1; }
    const char* GetClassificationName(int) override { return nullptr; }
    int RegisterClassification(const char*) override { return -1; }
    int GetGridClassificationCategory() override { return m_ClassificationCategory; }
    // The same empty array answers every request: grids made by the tests are not tracked here.
    const XObjectPointerArray& GetGridArray(int) override { return m_Grids; }
    OXGrid* GetNearestGrid(NuVector*, OX3dEntity*) override { return nullptr; }
    OXGrid* GetPreferredGrid(NuVector*, OX3dEntity*) override { return nullptr; }
    int IsInGrid(OXGrid*, NuVector*, OX3dEntity*) override { return 0; }
    int GetGridObjectCount(int) override { return 0; }
    OXGrid* GetGridObject(int, int) override { return nullptr; }
    void FillGridWithObjectShape(OX3dEntity*, int, int, void*) override {}
    void FillGridWithObjectShape(OX3dEntity*, int, void*) override {}
    void ClearLayerTypes(int) override { m_Types.clear(); }
    // Replaces the whole table, dropping registered types, and puts back the two entries that the
    // numbering of later types depends on.
    void InitLayerTypes() override
    {
        m_Types = {{"invalid layer type", {}, OXGUID(0, 0)}, {"- default -", {}, OXGUID(0, 0)}};
    }

    // Stays at -1, meaning no category, until a test stores the number of a category it has added.
    int m_ClassificationCategory = -1;

private:
    struct Type {
        std::string Name;
        NuColor Color;
        OXGUID Parameter;
    };
    // Accepts type 0, so the invalid entry still has a name and can take a colour; only the lookup
    // by name leaves it out.
    bool Valid(int type) const { return type >= 0 && type < static_cast<int>(m_Types.size()); }
    static size_t Index(int type) { return static_cast<size_t>(type); }

    // A type's number is its index here, so removing a single entry would renumber the types after
    // it.
    std::vector<Type> m_Types;
    XObjectPointerArray m_Grids;
};

} // namespace

// Gives each test a context with a grid manager and the types "water" and "rock", plus helpers to
// make grids, count objects and build old layer chunks. m_Grids is valid from SetUp until
// RemoveGridManager, which sets it to null.
class ROXGridTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use m_Context and m_Manager.
        ROXRenderManagerFixture::SetUp();
        m_Grids = new TableGridManager(m_Context);
        ASSERT_EQ(m_Context->RegisterNewManager(m_Grids), OX_OK);
        // With the table's two built-in entries, water becomes type 2 and rock type 3.
        m_Water = m_Grids->RegisterType("water");
        m_Rock = m_Grids->RegisterType("rock");
        // Meshes fall back on the default material; it exists before any grid.
        m_Manager->GetDefaultMaterial();
    }

    // Later tests run as if the grid plug-in were not loaded.
    void RemoveGridManager()
    {
        // Unregistering comes before the delete so that the context does not hold a pointer to a
        // destroyed manager.
        m_Context->UnRegisterManager(m_Grids);
        delete m_Grids;
        m_Grids = nullptr;
    }

    // The world size equals the number of cells, so every cell is one unit wide and long. Tests
    // can then read world positions directly as cell coordinates.
    ROXGrid* NewGrid(const char* name = "grid", int width = 4, int length = 3)
    {
        auto* grid = dynamic_cast<ROXGrid*>(m_Context->CreateObject(ROXGrid::m_ClassID, name));
        EXPECT_NE(grid, nullptr);
        grid->SetDimensions(width, length, static_cast<float>(width), static_cast<float>(length));
        return grid;
    }

    // Objects of a class, the default material left out.
    int CountOf(OX_CLASSID classId)
    {
        // The default material made in SetUp is always there, so one is taken off for that class.
        // A result of 0 materials therefore means that the grid left none of its own behind.
        return m_Context->GetObjectsCountByClassID(classId) - (classId == OXCID_MATERIAL ? 1 : 0);
    }

    // Follows mesh, material of face 0, then that material's first texture, and gives null as soon
    // as one of the first two is missing.
    OXTexture* DisplayTexture(ROXGrid* grid)
    {
        OXMesh* mesh = grid->GetDisplayMesh();
        OXMaterial* top = mesh ? mesh->GetFaceMaterial(0) : nullptr;
        return top ? top->GetTexture(0) : nullptr;
    }

    // A layer chunk of an older file: the colour as its one type field, no
    // flags, then the stored squares.
    OXERROR LoadOlderFileLayer(ROXLayer* layer, ROXGrid* grid, const OXLayerSquare* stored, int bytes)
    {
        // The order of the writes is the layout the loader reads back, so a field moved or added
        // here shifts all those after it.
        OXStateChunk* chunk = WrittenChunk(ROXLayer::m_ClassID, 10, [&](OXStateChunk& written) {
            written.WriteIdentifier(ROXLayer::MainIdentifier);
            written.WriteObject(grid);
            written.WriteInt(0);
            written.WriteInt(1);
            // Opaque green with alpha in the top byte: red 00, green FF, blue 00. The test that
            // loads it expects green 1 and red 0.
            written.WriteDword(0xFF00FF00u);
            written.WriteBuffer_LEndian(bytes, stored);
        });
        // The file object has to outlive the Load call. Passing it, rather than null, is what sets
        // this load apart from the round trips without a file.
        OXFile file(m_Context);
        const OXERROR result = layer->Load(chunk, &file);
        DeleteOXStateChunk(chunk);
        return result;
    }

    TableGridManager* m_Grids = nullptr;
    int m_Water = 0;
    int m_Rock = 0;
};

TEST_F(ROXGridTest, DimensionsSetTheCellSize)
{
    // Created directly, not through NewGrid, so that the width and height of an untouched grid can
    // be seen.
    ROXGrid* grid = dynamic_cast<ROXGrid*>(m_Context->CreateObject(ROXGrid::m_ClassID, "grid"));
    EXPECT_EQ(grid->GetWidth(), 0);
    EXPECT_FLOAT_EQ(grid->GetHeight(), 10.0f);
    grid->SetDimensions(4, 2, 8.0f, 3.0f);
    EXPECT_EQ(grid->GetWidth(), 4);
    EXPECT_EQ(grid->GetLength(), 2);
    NuVector scale;
    // Scale is world size over cell count: 8 / 4 = 2 along x and 3 / 2 = 1.5 along z. The y scale
    // is the grid's height, still at its initial 10.
    grid->GetScale(&scale, 1);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.y, 10.0f);
    EXPECT_FLOAT_EQ(scale.z, 1.5f);
    // No cells along an axis leaves its scale alone.
    grid->SetDimensions(0, 0, 5.0f, 5.0f);
    grid->GetScale(&scale, 1);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    grid->SetHeight(4.0f);
    EXPECT_FLOAT_EQ(grid->GetHeight(), 4.0f);
}

TEST_F(ROXGridTest, CellsMapToWorldPositionsAndBack)
{
    ROXGrid* grid = NewGrid();
    grid->SetHeight(1.0f);
    int x = -1;
    int z = -1;
    NuVector world(2.7f, 0.4f, -0.2f);
    // The return value is the height in grid units, 0.4 / 1. Cell numbers drop the fraction
    // towards zero: 2.7 gives 2, and -0.2 gives 0 where rounding down would give -1.
    EXPECT_FLOAT_EQ(grid->Get2dCoordsFromPos(&world, &x, &z), 0.4f);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 0);
    NuVector far(1e30f, 0.0f, -1e30f);
    grid->Get2dCoordsFromPos(&far, &x, &z);
    // Positions too far out for an int are clamped to its largest and smallest values. The
    // smallest is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(x, 2147483647);
    EXPECT_EQ(z, -2147483647 - 1);
    // A missing argument gives 0 at once; the second call shows it, since the same position
    // returned 0.4 above.
    EXPECT_EQ(grid->Get2dCoordsFromPos(nullptr, &x, &z), 0.0f);
    EXPECT_EQ(grid->Get2dCoordsFromPos(&world, nullptr, &z), 0.0f);

    NuVector centre;
    grid->Get3dPosFromCoords(&centre, 1, 1);
    // The position is the middle of the cell: 1 + 0.5 = 1.5 on both axes, at the grid's base.
    EXPECT_FLOAT_EQ(centre.x, 1.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);
    EXPECT_FLOAT_EQ(centre.z, 1.5f);
    grid->Get3dPosFromCoords(nullptr, 1, 1);

    grid->UpdateBox(1);
    const NuBbox& box = grid->GetBoundingBox(1);
    // The box spans the cells, not any mesh: 4 cells and 3 cells of size 1, with the height of 1
    // set above.
    EXPECT_FLOAT_EQ(box.Max.x, 4.0f);
    EXPECT_FLOAT_EQ(box.Max.y, 1.0f);
    EXPECT_FLOAT_EQ(box.Max.z, 3.0f);
    EXPECT_NE(grid->GetStateFlags() & OX_3DENTITY_STATE_BOXESUPTODATE, 0u);
}

TEST_F(ROXGridTest, LayersAreOnePerTypeAndSizedToTheGrid)
{
    ROXGrid* grid = NewGrid("grid", 4, 3);
    OXLayer* water = grid->AddLayer(m_Water);
    ASSERT_NE(water, nullptr);
    EXPECT_STREQ(water->GetName(), "water");
    EXPECT_EQ(water->GetOwner(), grid->GetID());
    EXPECT_EQ(water->IsVisible(), 1);
    // A second layer of a type already present is refused. The next calls fail for other reasons:
    // a nonzero second argument, a type number outside the table, and a name that was not
    // registered.
    EXPECT_EQ(grid->AddLayer(m_Water), nullptr);
    EXPECT_EQ(grid->AddLayer(m_Rock, 1), nullptr);
    EXPECT_EQ(grid->AddLayer(99), nullptr);
    EXPECT_EQ(grid->AddLayerByName("unknown"), nullptr);
    OXLayer* rock = grid->AddLayerByName("rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(grid->GetLayerCount(), 2);
    EXPECT_EQ(grid->GetLayerByIndex(1), rock);
    EXPECT_EQ(grid->GetLayerByIndex(2), nullptr);
    EXPECT_EQ(grid->GetLayerByName("water"), water);
    EXPECT_EQ(grid->GetLayer(m_Rock), rock);
    EXPECT_EQ(grid->IsObjectUsed(rock, ROXLayer::m_ClassID), 1);

    int value = 7;
    EXPECT_EQ(water->SetValueChecked(3, 2, &value), 1);
    int read = -1;
    EXPECT_EQ(water->GetValueChecked(3, 2, &read), 1);
    EXPECT_EQ(read, 7);
    // Squares are stored row by row, at x + z * width: cell (3, 2) of a grid 4 wide is square 11,
    // the last of 12.
    EXPECT_EQ(water->GetSquareArray()[3 + 2 * 4].Value, 7);
    // Each pair lies one step outside a different edge. A refused read still writes 0, which is
    // why the variable is set to -1 before each try.
    for (auto [x, z] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        read = -1;
        EXPECT_EQ(water->GetValueChecked(x, z, &read), 0);
        EXPECT_EQ(read, 0);
        EXPECT_EQ(water->SetValueChecked(x, z, &value), 0);
    }

    EXPECT_EQ(grid->RemoveLayer(m_Water), OX_OK);
    EXPECT_EQ(grid->GetLayerCount(), 1);
    EXPECT_EQ(grid->RemoveLayer(m_Water), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(grid->RemoveLayerByName("unknown"), OXERR_INVALIDPARAMETER);
    // Removing a layer also destroys its object, so only rock is left in the context.
    EXPECT_EQ(CountOf(ROXLayer::m_ClassID), 1);
    EXPECT_EQ(grid->RemoveAllLayers(), OX_OK);
    EXPECT_EQ(grid->GetLayerCount(), 0);
    EXPECT_EQ(CountOf(ROXLayer::m_ClassID), 0);
}

TEST_F(ROXGridTest, LayerStaysInsideItsSquares)
{
    ROXGrid* grid = NewGrid("grid", 2, 2);
    OXLayer* layer = grid->AddLayer(m_Water);
    int value = 5;
    // In a 2 by 2 grid x = 2 is one past the end of the row, yet 2 + 0 * 2 would be a valid
    // square, the first of the next row. The coordinates must be checked singly, not just the
    // index.
    EXPECT_EQ(layer->SetValueChecked(2, 0, &value), 0);
    layer->SetValue(2, 0, &value);
    int read = -1;
    layer->GetValue(2, 0, &read);
    // The unchecked read leaves the variable alone outside the grid, unlike the checked one, which
    // sets it to 0.
    EXPECT_EQ(read, -1);
    // Dimensions beyond what a layer may hold give it no squares.
    ROXGrid* huge = NewGrid("huge", 100000, 100000);
    // 100000 * 100000 is ten thousand million squares, more than a 32-bit int can count. The layer
    // is still created, but without an array, and its checked calls refuse.
    OXLayer* unheld = huge->AddLayer(m_Water);
    ASSERT_NE(unheld, nullptr);
    EXPECT_EQ(unheld->GetSquareArray(), nullptr);
    EXPECT_EQ(unheld->SetValueChecked(0, 0, &value), 0);
    EXPECT_GT(huge->GetMemoryOccupation(), 0);
    // An owner that is not a grid gives the layer no cells.
    EXPECT_EQ(layer->SetOwner(layer->GetID()), nullptr);
    EXPECT_EQ(layer->GetValueChecked(0, 0, &read), 0);
    // Nothing is expected of the value; the call only has to return without touching any square.
    layer->SetValue(0, 0, &value);
}

TEST_F(ROXGridTest, WithoutGridManagerLayerOperationsRefuse)
{
    ROXGrid* grid = NewGrid();
    OXLayer* layer = grid->AddLayer(m_Water);
    ASSERT_NE(layer, nullptr);
    // Saved while the manager is still registered, so that the Load below fails for want of a
    // manager and not for want of a good chunk.
    OXStateChunk* chunk = RereadChunk(layer->Save(nullptr, ROXLayer::SaveFlags));
    RemoveGridManager();
    EXPECT_EQ(grid->AddLayer(m_Rock), nullptr);
    EXPECT_EQ(grid->AddLayerByName("rock"), nullptr);
    EXPECT_EQ(grid->GetLayerByName("water"), nullptr);
    EXPECT_EQ(grid->RemoveLayer(m_Water), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(grid->RemoveLayerByName("water"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(grid->HasCompatibleClass(grid), 0);
    EXPECT_EQ(layer->Load(chunk, nullptr), OXERR_NODATA);
    DeleteOXStateChunk(chunk);
    // The display objects are made but neither painted nor attached.
    grid->ConstructMeshTexture();
    EXPECT_NE(grid->GetDisplayMesh(), nullptr);
    EXPECT_EQ(grid->GetCurrentMesh(), nullptr);
    EXPECT_EQ(grid->DestroyMeshTexture(), OX_OK);
    EXPECT_EQ(CountOf(OXCID_MESH), 0);
    // Zero here means the default material is the only one left.
    EXPECT_EQ(CountOf(OXCID_MATERIAL), 0);
    EXPECT_EQ(CountOf(OXCID_TEXTURE), 0);
}

TEST_F(ROXGridTest, TextureHoldsTwoTexelsPerCell)
{
    struct Case {
        int width;
        int length;
        int textureWidth;
        int textureHeight;
    };
    // The size per axis is twice the cell count, rounded up to a power of two and held between 16
    // and 256. 9 cells need 18 texels and get 32, 3 need 6 and get 16, 65 need 130 and get 256,
    // and 300 would need 600 but stop at 256.
    for (const Case& test : {Case{9, 3, 32, 16}, Case{8, 16, 16, 32}, Case{65, 65, 256, 256}, Case{300, 1, 256, 16}}) {
        ROXGrid* grid = NewGrid("grid", test.width, test.length);
        grid->ConstructMeshTexture();
        OXTexture* texture = DisplayTexture(grid);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), test.textureWidth) << test.width;
        EXPECT_EQ(texture->GetHeight(), test.textureHeight) << test.length;
        m_Context->DestroyObject(grid);
    }
}

TEST_F(ROXGridTest, DisplayMeshShowsTheLayersColours)
{
    ROXGrid* grid = NewGrid("grid", 2, 2);
    NuColor red(1.0f, 0.0f, 0.0f, 1.0f);
    NuColor blue(0.0f, 0.0f, 0.5f, 1.0f);
    m_Grids->SetAssociatedColor(m_Water, &blue);
    m_Grids->SetAssociatedColor(m_Rock, &red);
    int full = 255;
    int half = 128;
    // Cell (1, 0) gets both layers, cell (0, 1) only rock and cell (0, 0) neither, so the texels
    // below cover mixed, single and empty cells.
    grid->AddLayer(m_Water)->SetValueChecked(1, 0, &full);
    OXLayer* rock = grid->AddLayer(m_Rock);
    rock->SetValueChecked(1, 0, &half);
    rock->SetValueChecked(0, 1, &full);
    grid->ConstructMeshTexture();

    OXMesh* mesh = grid->GetDisplayMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(grid->GetCurrentMesh(), mesh);
    EXPECT_EQ(mesh->GetFaceCount(), 10);
    EXPECT_EQ(mesh->GetVertexCount(), 12);
    // The mesh is derived from the layers and can be built again, so it is flagged to stay out of
    // saved files.
    EXPECT_NE(mesh->GetObjectFlags() & OX_OBJECT_NOTTOBESAVED, 0u);
    OXMaterial* top = mesh->GetFaceMaterial(0);
    OXMaterial* edges = mesh->GetFaceMaterial(2);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(edges, nullptr);
    EXPECT_NE(top, edges);
    EXPECT_EQ(edges->GetFillMode(), 2);
    EXPECT_EQ(top->AlphaBlendEnabled(), 1);
    OXTexture* texture = DisplayTexture(grid);
    ASSERT_NE(texture, nullptr);
    // Treats the surface as 32-bit texels in rows exactly one texture width long, with alpha in
    // the top byte.
    const auto texel = [&](int x, int y) {
        return reinterpret_cast<uint32_t*>(texture->LockSurfacePtr(0))[y * texture->GetWidth() + x];
    };
    // A cell without any layer value is opaque black.
    EXPECT_EQ(texel(0, 0), 0xFF000000u);
    // Each layer adds its colour times its value: red 1.0 * 128 gives 80 in hex, and blue 0.5 *
    // 255 = 127.5 is cut to 7F. Blue is not dimmed by the red layer. Texels (2, 0) and (3, 1)
    // agree because both belong to cell (1, 0).
    EXPECT_EQ(texel(2, 0), 0xFF80007Fu);
    EXPECT_EQ(texel(3, 1), 0xFF80007Fu);
    EXPECT_EQ(texel(0, 2), 0xFFFF0000u);
    float u = 0.0f;
    float v = 0.0f;
    mesh->GetVertexTextureCoordinates(2, &u, &v);
    // Two cells use 4 texels of a texture 16 wide, so the mesh maps only the first quarter of it
    // on each axis.
    EXPECT_FLOAT_EQ(u, 4.0f / 16.0f);
    EXPECT_FLOAT_EQ(v, 4.0f / 16.0f);
}

TEST_F(ROXGridTest, HidingDestroysTheDisplayAndShowingRebuildsIt)
{
    ROXGrid* grid = NewGrid();
    // Hiding first makes the Show that follows a real change of state, whatever state the grid
    // started in.
    grid->Show(OX_HIDE);
    grid->Show(OX_SHOW);
    ASSERT_NE(grid->GetDisplayMesh(), nullptr);
    EXPECT_EQ(CountOf(OXCID_MESH), 1);
    // One material for the top and one for the edges.
    EXPECT_EQ(CountOf(OXCID_MATERIAL), 2);
    EXPECT_EQ(CountOf(OXCID_TEXTURE), 1);
    // Showing a visible grid again builds nothing more.
    grid->Show(OX_SHOW);
    EXPECT_EQ(CountOf(OXCID_MESH), 1);
    grid->Show(OX_HIDE);
    EXPECT_EQ(grid->GetDisplayMesh(), nullptr);
    EXPECT_EQ(grid->GetCurrentMesh(), nullptr);
    EXPECT_EQ(CountOf(OXCID_MESH), 0);
    EXPECT_EQ(CountOf(OXCID_MATERIAL), 0);
    EXPECT_EQ(CountOf(OXCID_TEXTURE), 0);
    grid->Show(OX_SHOW);
    EXPECT_NE(grid->GetDisplayMesh(), nullptr);
    EXPECT_EQ(CountOf(OXCID_TEXTURE), 1);
    // A display mesh destroyed by others is rebuilt without leftovers.
    m_Context->DestroyObject(grid->GetDisplayMesh());
    grid->ConstructMeshTexture();
    EXPECT_NE(grid->GetDisplayMesh(), nullptr);
    EXPECT_EQ(CountOf(OXCID_MESH), 1);
    EXPECT_EQ(CountOf(OXCID_MATERIAL), 2);
    EXPECT_EQ(CountOf(OXCID_TEXTURE), 1);
}

TEST_F(ROXGridTest, LayerChunkRoundTripsWithoutFile)
{
    ROXGrid* grid = NewGrid("grid", 3, 2);
    OXLayer* source = grid->AddLayer(m_Water);
    int value = 9;
    // Square 2 + 1 * 3 = 5 is the last of six, so a chunk cut short would lose it.
    source->SetValueChecked(2, 1, &value);
    source->SetVisible(0);
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, ROXLayer::SaveFlags));
    auto* loaded = dynamic_cast<ROXLayer*>(m_Context->CreateObject(ROXLayer::m_ClassID, "water"));
    // Starts from the wrong type, so that water can only come from the chunk.
    loaded->SetType(m_Rock);
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetType(), m_Water);
    EXPECT_EQ(loaded->GetOwner(), grid->GetID());
    EXPECT_EQ(loaded->IsVisible(), 0);
    int read = 0;
    EXPECT_EQ(loaded->GetValueChecked(2, 1, &read), 1);
    EXPECT_EQ(read, 9);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXGridTest, LayerChunkOfAnOlderFileRestoresColourAndVisibility)
{
    ROXGrid* grid = NewGrid("grid", 2, 2);
    // No type called "lava" exists yet. Loading has to register it under the layer's own name,
    // which is why the lookup below finds a nonzero type.
    auto* layer = dynamic_cast<ROXLayer*>(m_Context->CreateObject(ROXLayer::m_ClassID, "lava"));
    // Hidden beforehand to show that a chunk without flags makes the layer visible again.
    layer->SetVisible(0);
    const OXLayerSquare stored[2] = {{4, 0}, {5, 0}};
    ASSERT_EQ(LoadOlderFileLayer(layer, grid, stored, sizeof(stored)), OX_OK);
    const int lava = m_Grids->GetTypeFromName("lava");
    ASSERT_NE(lava, 0);
    EXPECT_EQ(layer->GetType(), lava);
    NuColor color;
    m_Grids->GetAssociatedColor(lava, &color);
    EXPECT_FLOAT_EQ(color.g, 1.0f);
    EXPECT_FLOAT_EQ(color.r, 0.0f);
    EXPECT_EQ(layer->IsVisible(), 1);
    // A stored array shorter than the grid leaves the other squares at 0.
    int read = -1;
    // Two squares are stored for a grid of four: cell (1, 0) is square 1 and reads 5, while cell
    // (1, 1) is square 3 and was not stored.
    layer->GetValueChecked(1, 0, &read);
    EXPECT_EQ(read, 5);
    layer->GetValueChecked(1, 1, &read);
    EXPECT_EQ(read, 0);
}

TEST_F(ROXGridTest, LayerLoadedBeforeItsGridKeepsItsSquares)
{
    // In a file the layers come first: their grid has no cells yet.
    ROXGrid* grid = NewGrid("grid", 0, 0);
    auto* layer = dynamic_cast<ROXLayer*>(m_Context->CreateObject(ROXLayer::m_ClassID, "water"));
    const OXLayerSquare stored[3] = {{4, 0}, {5, 0}, {6, 0}};
    ASSERT_EQ(LoadOlderFileLayer(layer, grid, stored, sizeof(stored)), OX_OK);
    grid->SetDimensions(2, 2, 2.0f, 2.0f);
    int read = -1;
    // Once the grid is 2 wide, cell (0, 1) is square 0 + 1 * 2 = 2, the last one stored. Cell (1,
    // 1) would be square 3, inside the grid but past the layer's three squares, so the checked
    // read goes by the array's length too.
    EXPECT_EQ(layer->GetValueChecked(0, 1, &read), 1);
    EXPECT_EQ(read, 6);
    // Squares beyond those stored stay out of reach.
    EXPECT_EQ(layer->GetValueChecked(1, 1, &read), 0);
}

TEST_F(ROXGridTest, GridChunkCarriesItsLayersWithoutFile)
{
    ROXGrid* source = NewGrid("source", 3, 3);
    source->SetGridPriority(4);
    source->SetUserValue(-2);
    OXLayer* layer = source->AddLayer(m_Water);
    int value = 6;
    layer->SetValueChecked(1, 1, &value);
    // The layer flags are joined to the grid's so that the chunk also holds the layers' own data,
    // not just references to them.
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, ROXGrid::SaveFlags | ROXLayer::SaveFlags));
    // The square and the dimensions are spoilt after saving, since the chunk is loaded back into
    // the same grid and unchanged values would prove nothing.
    value = 0;
    layer->SetValueChecked(1, 1, &value);
    source->SetDimensions(1, 1, 1.0f, 1.0f);
    ASSERT_EQ(source->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(source->GetWidth(), 3);
    EXPECT_EQ(source->GetLength(), 3);
    EXPECT_EQ(source->GetGridPriority(), 4);
    EXPECT_EQ(source->GetUserValue(), -2);
    ASSERT_EQ(source->GetLayerCount(), 1);
    int read = 0;
    EXPECT_EQ(source->GetLayer(m_Water)->GetValueChecked(1, 1, &read), 1);
    EXPECT_EQ(read, 6);
    EXPECT_EQ(source->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXGridTest, ClassificationsAreAttributesOfTheGridCategory)
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    // The manager must know the category before any matching, because only attributes of that
    // category count as classifications.
    m_Grids->m_ClassificationCategory = attributes->AddCategory("Grid Classification", 0);
    const int forest = attributes->RegisterNewAttributeType("Forest", OXGUID(0, 0), 33, 0);
    const int desert = attributes->RegisterNewAttributeType("Desert", OXGUID(0, 0), 33, 0);
    const int other = attributes->RegisterNewAttributeType("Other", OXGUID(0, 0), 33, 0);
    attributes->SetAttributeCategory(forest, "Grid Classification");
    attributes->SetAttributeCategory(desert, "Grid Classification");
    ROXGrid* grid = NewGrid();
    ROX3dEntity* walker = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "walker"));
    EXPECT_EQ(grid->AddClassificationByName("Forest"), OX_OK);
    EXPECT_EQ(grid->AddClassificationByName("Unknown"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(grid->AddClassificationByName(nullptr), OXERR_INVALIDPARAMETER);
    grid->AddClassification(other);
    walker->SetAttribute(other);
    // Both the grid and the walker have "Other", but it lies outside the category, so the shared
    // attribute is no match.
    EXPECT_EQ(grid->HasCompatibleClass(walker), 0);
    walker->SetAttribute(desert);
    // Desert is in the category, but the grid lacks it. Only Forest, below, meets both conditions.
    EXPECT_EQ(grid->HasCompatibleClass(walker), 0);
    walker->SetAttribute(forest);
    EXPECT_EQ(grid->HasCompatibleClass(walker), 1);
    EXPECT_EQ(grid->HasCompatibleClass(nullptr), 0);
    EXPECT_EQ(grid->RemoveClassificationByName("Forest"), OX_OK);
    EXPECT_EQ(grid->RemoveClassification(forest), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(grid->HasCompatibleClass(walker), 0);
}

TEST_F(ROXGridTest, NewGridCarriesTheGridAttributeWhenRegistered)
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    // Registered before the grid is made, because the grid picks up the attribute when it is
    // created.
    const int gridAttribute = attributes->RegisterNewAttributeType("Grid", OXGUID(0, 0), 50, 0);
    ASSERT_GE(gridAttribute, 0);
    EXPECT_EQ(NewGrid()->HasAttribute(gridAttribute), 1);
}

TEST_F(ROXGridTest, NewDimensionsResizeEveryLayerKeepingTheOverlap)
{
    ROXGrid* grid = NewGrid("grid", 3, 2);
    OXLayer* water = grid->AddLayer(m_Water);
    OXLayer* rock = grid->AddLayer(m_Rock);
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 3; ++x) {
            // Values are distinct and start at 1, so 0 can only mean a cleared cell. Rock gets the
            // negatives, which would expose squares mixed up between the two layers.
            int value = 10 * z + x + 1;
            water->SetValueChecked(x, z, &value);
            value = -value;
            rock->SetValueChecked(x, z, &value);
        }
    struct Case {
        int width;
        int length;
        int keptLength;
    };
    // Narrower and longer, then wider and shorter: the shared cells (the
    // first two columns of the rows both sizes have) keep their values.
    for (const Case c : {Case{2, 3, 2}, Case{4, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
        // Cells have to move within the array, not just stay in place: the value 11 of cell (0, 1)
        // sits at square 3 when the grid is 3 wide and at square 2 when it is 2 wide.
        grid->SetDimensions(c.width, c.length, 1.0f, 1.0f);
        EXPECT_EQ(dynamic_cast<ROXLayer*>(water)->GetSquareCount(), c.width * c.length);
        for (int z = 0; z < c.length; ++z)
            for (int x = 0; x < c.width; ++x) {
                // Column 2 held values at first but was cut off by the first resize, so it reads 0
                // when the second one widens the grid again.
                const int kept = x < 2 && z < c.keptLength ? 10 * z + x + 1 : 0;
                int read = -1;
                ASSERT_EQ(water->GetValueChecked(x, z, &read), 1);
                EXPECT_EQ(read, kept) << x << ", " << z;
                ASSERT_EQ(rock->GetValueChecked(x, z, &read), 1);
                EXPECT_EQ(read, -kept) << x << ", " << z;
            }
        int read = -1;
        EXPECT_EQ(water->GetValueChecked(c.width, 0, &read), 0);
        // What the layer saves is what a layer of the new size reads back.
        OXStateChunk* chunk = RereadChunk(water->Save(nullptr, ROXLayer::SaveFlags));
        auto* loaded = dynamic_cast<ROXLayer*>(m_Context->CreateObject(ROXLayer::m_ClassID, "water"));
        ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        for (int z = 0; z < c.length; ++z)
            for (int x = 0; x < c.width; ++x) {
                int expected = 0;
                water->GetValueChecked(x, z, &expected);
                loaded->GetValueChecked(x, z, &read);
                EXPECT_EQ(read, expected) << x << ", " << z;
            }
        // Destroyed at the end of each round so that the next size starts with only the grid's own
        // two layers.
        m_Context->DestroyObject(loaded);
    }
}

TEST_F(ROXGridTest, ChunkReferencesOfAnotherClassAreIgnored)
{
    ROXGrid* grid = NewGrid("grid", 2, 2);
    OXLayer* layer = grid->AddLayer(m_Water);
    // Both chunks are taken while the ids still name the real layer and grid; the ids change hands
    // only afterwards.
    OXStateChunk* gridChunk = RereadChunk(grid->Save(nullptr, ROXGrid::SaveFlags | ROXLayer::SaveFlags));
    OXStateChunk* layerChunk = RereadChunk(layer->Save(nullptr, ROXLayer::SaveFlags));
    // The layer's id now names a curve point, the owner's a plain entity.
    auto* impostor = OX3dEntity::Cast(
        TakeOverId(m_Context, layer, [&] { return m_Context->CreateObject(OXCID_CURVEPOINT, "impostor"); }));
    ASSERT_NE(impostor, nullptr);
    impostor->SetPosition(3.0f, 0.0f, 0.0f);
    ROXGrid* restored = NewGrid("restored", 1, 1);
    ASSERT_EQ(restored->Load(gridChunk, nullptr), OX_OK);
    EXPECT_EQ(restored->GetLayerCount(), 1) << "the id stays: an object has it";
    // The id is still in the list, but looking it up checks the object's class, so the curve point
    // is not handed out as a layer.
    EXPECT_EQ(restored->GetLayerByIndex(0), nullptr);
    NuVector position;
    impostor->GetPosition(&position);
    // An unchanged position shows that loading did not write to the curve point as if it were the
    // layer.
    EXPECT_EQ(position, NuVector(3.0f, 0.0f, 0.0f));
    TakeOverId(m_Context, grid, [&] { return m_Context->CreateObject(OXCID_3DENTITY); });
    auto* loaded = dynamic_cast<ROXLayer*>(m_Context->CreateObject(ROXLayer::m_ClassID, "water"));
    ASSERT_EQ(loaded->Load(layerChunk, nullptr), OX_OK);
    // An owner of the wrong class is dropped altogether: the id becomes 0, and without a grid to
    // size it the layer has no squares.
    EXPECT_EQ(loaded->GetOwner(), 0u);
    EXPECT_EQ(loaded->GetSquareArray(), nullptr);
    DeleteOXStateChunk(gridChunk);
    DeleteOXStateChunk(layerChunk);
}
