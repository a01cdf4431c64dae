/*
 * Saves meshes into state chunks, reads them back into fresh meshes, and checks both the stored
 * layout and the mesh that results. Well-formed data goes through the mesh's own Save, while old
 * or damaged data is written section by section on top of an empty mesh's base part and then
 * loaded the same way. Some tests also seek a section by its identifier and read its raw words,
 * which shows whether the writer chose the compact form. A chunk must be put into reading mode
 * before it is sought or loaded, and whoever ends up holding it deletes it.
 */
#include <gtest/gtest.h>

#include "OXDependenciesContext.h"
#include "ROXConsoleLines.h"
#include "ROXMeshFixture.h"
#include "ROXProgressiveMesh.h"

#include <functional>

class ROXMeshPersistenceTest : public ROXMeshFixture
{
protected:
    // A mesh chunk with the base part of an empty mesh and the sections the writer adds.
    OXStateChunk* HandMadeChunk(const std::function<void(OXStateChunk*)>& writeSections, int16_t version = 10)
    {
        // The qualified call bypasses the mesh's own Save, so the chunk holds just the base
        // object's part and the mesh sections come solely from the callback.
        ROXMesh* empty = NewMesh("Empty");
        OXStateChunk* chunk = StartDerivedStateChunk(ROXMesh::m_ClassID, nullptr, empty->OXBeObject::Save(nullptr, 0));
        // The version picks the layout the loader expects, so it has to match what the callback
        // writes: 10 for packed blocks, 8 for plain arrays.
        chunk->SetDataVersion(version);
        writeSections(chunk);
        chunk->CloseChunk();
        return Reread(chunk);
    }

    // Takes over the chunk and deletes it after loading, so callers must not touch it afterwards.
    // Load has to report OX_OK even for damaged sections, because mending them does not count as
    // failure.
    ROXMesh* LoadedFrom(OXStateChunk* chunk)
    {
        ROXMesh* mesh = NewMesh("Loaded");
        chunk->StartRead();
        EXPECT_EQ(mesh->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        return mesh;
    }

    // Reads the flags word that follows the vertex count in section 0x20000. A section that is
    // missing or shorter than those two words, 8 bytes, gives all bits set instead. The chunk is
    // restarted first, so it may already have been read.
    static uint32_t VertexSaveFlags(OXStateChunk* chunk)
    {
        chunk->StartRead();
        if (chunk->SeekIdentifierAndReturnSize(0x20000) < 8)
            return 0xFFFFFFFFu;
        chunk->ReadInt();
        return chunk->ReadDword();
    }
};

// When all vertices share a colour, a specular colour and a coordinate pair, the writer keeps one
// copy of each and the loader has to spread it over all nine vertices.
TEST_F(ROXMeshPersistenceTest, UniformVertexDataIsStoredOnce)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    for (int index = 0; index < 9; ++index) {
        mesh->SetVertexColor(index, 0xFF102030u);
        mesh->SetVertexSpecularColor(index, 0x00010203u);
        mesh->SetVertexTextureCoordinates(index, 0.5f, 0.25f);
    }
    OXStateChunk* chunk = nullptr;
    ROXMesh* loaded = SavedAndLoaded(mesh, &chunk);
    // Bits 0x1, 0x2 and 0x8 mark the single colour, specular colour and coordinate pair, and 0x4
    // marks normals left out. The exact match also requires 0x10 to be clear, since the grid's
    // positions differ and must be stored.
    EXPECT_EQ(VertexSaveFlags(chunk), 0x1u | 0x2u | 0x4u | 0x8u);
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(loaded->GetVertexCount(), 9);
    float u = 0.0f, v = 0.0f;
    loaded->GetVertexTextureCoordinates(8, &u, &v);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.25f);
    EXPECT_EQ(loaded->GetVertexColor(8), 0xFF102030u);
    EXPECT_EQ(loaded->GetVertexSpecularColor(8), 0x00010203u);
    // The normals were not in the chunk, so an upward normal at the middle vertex shows that
    // loading rebuilt them from the faces.
    NuVector normal;
    loaded->GetVertexNormal(4, &normal);
    EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
    EXPECT_EQ(loaded->GetFaceCount(), 8);
    // Bounds and material groups are derived data, so a loaded mesh must not claim that they are
    // already worked out.
    EXPECT_FALSE(loaded->GetFlags() & (OX_MESH_BOUNDS_VALID | OX_MESH_GROUPS_VALID | OX_MESH_SINGLE_GROUP));
}

// Normals that the faces would give anyway are left out. Bent ones are stored, unless the built
// flag declares them derived, in which case loading replaces them with rebuilt ones.
TEST_F(ROXMeshPersistenceTest, NormalsAreStoredOnlyWhenTheyDifferFromRebuiltOnes)
{
    struct Case {
        const char* Name;
        bool Bent;
        uint32_t ExtraFlags;
        bool NormalsStored;
    };
    const Case cases[] = {
        {"rebuildable", false, 0, false},
        {"bent", true, 0, true},
        {"built flag never stores", true, OX_MESH_NORMALS_BUILT, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        ROXMesh* mesh = NewMesh();
        MakeGrid(mesh, 2, 2);
        // Each case starts with the flag off, so ExtraFlags alone decides whether it is set when
        // the mesh is saved.
        mesh->SetFlags(mesh->GetFlags() & ~OX_MESH_NORMALS_BUILT);
        if (test.Bent) {
            const NuVector sideways(1.0f, 0.0f, 0.0f);
            for (int index = 0; index < 4; ++index)
                mesh->SetVertexNormal(index, &sideways);
        }
        mesh->SetFlags(mesh->GetFlags() | test.ExtraFlags);
        OXStateChunk* chunk = nullptr;
        ROXMesh* loaded = SavedAndLoaded(mesh, &chunk);
        // Bit 0x4 means the normals are absent, so a clear bit is what counts as stored.
        EXPECT_EQ((VertexSaveFlags(chunk) & 0x4) == 0, test.NormalsStored);
        DeleteOXStateChunk(chunk);
        NuVector normal;
        loaded->GetVertexNormal(0, &normal);
        // The bent normal has x = 1 and a rebuilt one on the flat grid has x = 0, so x tells which
        // of the two the loaded mesh holds.
        EXPECT_NEAR(normal.x, test.NormalsStored ? 1.0f : 0.0f, 1e-5f);
    }
}

// A group whose material cannot be found on load disappears, and the later groups move down to
// close the gap.
TEST_F(ROXMeshPersistenceTest, UnresolvedGroupMaterialsSendTheirFacesToTheDefaultGroup)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 2);
    ROXMaterial* a = NewMaterial("A");
    ROXMaterial* gone = NewMaterial("Gone");
    ROXMaterial* b = NewMaterial("B");
    mesh->SetFaceMaterial(1, a);
    mesh->SetFaceMaterial(2, gone);
    mesh->SetFaceMaterial(3, b);
    OXStateChunk* chunk = Reread(mesh->Save(nullptr, 0xFFF000));
    // The material must go after the save and before the load, so that the chunk still names it
    // but the loader can no longer find it.
    m_Context->DestroyObject(gone);
    ROXMesh* loaded = LoadedFrom(chunk);
    ASSERT_EQ(loaded->GetMaterialGroupCount(), 3);
    EXPECT_EQ(loaded->GetMaterialGroup(1)->Material, a);
    EXPECT_EQ(loaded->GetMaterialGroup(2)->Material, b);
    // The four faces were saved as default, A, Gone and B. Face 2 falls back to group 0, and B's
    // face moves from group 3 to group 2 along with its material.
    EXPECT_EQ(FaceGroups(loaded), (std::vector<int>{0, 1, 0, 2}));
}

TEST_F(ROXMeshPersistenceTest, EqualWeightsTakeOneFloat)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    mesh->SetVertexWeightsCount(4);
    for (int index = 0; index < 4; ++index)
        mesh->SetVertexWeight(index, 0.5f);
    OXStateChunk* chunk = nullptr;
    ROXMesh* loaded = SavedAndLoaded(mesh, &chunk);
    chunk->StartRead();
    // Eight bytes are the count and one float; four separate weights would need at least 20.
    EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(0x80000), 8);
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(loaded->GetVertexWeightsCount(), 4);
    EXPECT_EQ(loaded->GetVertexWeight(3), 0.5f);

    // One differing weight rules out the shared float, so each vertex must now come back with its
    // own value.
    mesh->SetVertexWeight(2, 0.75f);
    loaded = SavedAndLoaded(mesh);
    EXPECT_EQ(loaded->GetVertexWeight(2), 0.75f);
    EXPECT_EQ(loaded->GetVertexWeight(3), 0.5f);
}

TEST_F(ROXMeshPersistenceTest, ChannelsAndTheirMasksComeBack)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 2);
    // An odd number of faces leaves one mask without a partner, which exercises the tail of the
    // packed pairs.
    mesh->SetFaceCount(3);
    ROXMaterial* material = NewMaterial("Detail");
    ASSERT_EQ(mesh->AddChannel(material, 0), 0);
    mesh->SetVertexTextureCoordinates(5, 0.125f, 0.75f, 0);
    mesh->SetChannelSourceBlend(0, 9);
    mesh->SetChannelDestBlend(0, 1);
    for (int face = 0; face < 3; ++face)
        mesh->SetFaceChannelMask(face, static_cast<uint16_t>(face + 1));
    OXStateChunk* chunk = nullptr;
    ROXMesh* loaded = SavedAndLoaded(mesh, &chunk);
    chunk->StartRead();
    // Masks are packed two to a word: 4 bytes of count, 4 for faces 0 and 1, and 4 for the lone
    // third mask, which takes a whole word, making 12.
    ASSERT_EQ(chunk->SeekIdentifierAndReturnSize(0x8000), 12);
    EXPECT_EQ(chunk->ReadInt(), 3);
    // The lower half belongs to the earlier face: mask 1 for face 0, mask 2 for face 1.
    EXPECT_EQ(chunk->ReadDword(), 0x00020001u);
    EXPECT_EQ(chunk->ReadWord(), 3);
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(loaded->GetChannelCount(), 1);
    EXPECT_EQ(loaded->GetChannelMaterial(0), material);
    EXPECT_EQ(loaded->GetChannelSourceBlend(0), 9u);
    float u = 0.0f, v = 0.0f;
    // The last argument selects channel 0; without it the call reads the mesh's own coordinates.
    loaded->GetVertexTextureCoordinates(5, &u, &v, 0);
    EXPECT_EQ(u, 0.125f);
    EXPECT_EQ(v, 0.75f);
    for (int face = 0; face < 3; ++face)
        EXPECT_EQ(loaded->GetFaceChannelMask(face), face + 1);
}

// A progressive mesh must keep its collapse data and current settings through a round trip, and
// must lose them when a chunk without such data is loaded over it.
TEST_F(ROXMeshPersistenceTest, ProgressiveStateFollowsTheChunk)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    mesh->SetRenderedVertexCount(5);
    mesh->SetProgressiveMorphStep(2);
    ROXMesh* loaded = SavedAndLoaded(mesh);
    ASSERT_TRUE(loaded->IsProgressive());
    EXPECT_EQ(loaded->GetRenderedVertexCount(), 5);
    EXPECT_EQ(loaded->GetProgressiveMorphStep(), 2);
    // The collapse data has one entry for each of the grid's nine vertices.
    EXPECT_EQ(loaded->GetProgressiveData()->CollapseData.Size(), 9);

    ROXMesh* plain = NewMesh("Plain");
    MakeGrid(plain, 2, 2);
    OXStateChunk* chunk = Reread(plain->Save(nullptr, 0xFFF000));
    chunk->StartRead();
    // Loads into the mesh that is already progressive rather than through LoadedFrom, which would
    // start from a new mesh with nothing to clear.
    loaded->Load(chunk, nullptr);
    DeleteOXStateChunk(chunk);
    EXPECT_FALSE(loaded->IsProgressive());
}

// Copy brings over geometry, channels and materials but leaves the target's own flags alone, apart
// from visibility. Both meshes therefore get settings that differ from each other before the copy.
TEST_F(ROXMeshPersistenceTest, CopyTakesOnlyTheShownBitOfTheFlags)
{
    ROXMesh* source = NewMesh("Source");
    MakeGrid(source, 2, 2);
    source->SetWrapMode(3);
    source->SetLitMode(0);
    source->Show(OX_HIDE);
    source->AddChannel(NewMaterial("C"));
    source->SetFaceMaterial(0, NewMaterial("M"));
    ROXMesh* copy = NewMesh("Copy");
    copy->SetTransparent(1);
    OXDependenciesContext dependencies(m_Context);
    ASSERT_EQ(copy->Copy(*source, dependencies), OX_OK);
    // The source had wrap mode 3 and lit mode 0, so 0 and 1 here are the target's own values, as
    // is the transparency set on it beforehand.
    EXPECT_EQ(copy->GetWrapMode(), 0);
    EXPECT_EQ(copy->GetLitMode(), 1);
    EXPECT_EQ(copy->IsTransparent(), 1);
    EXPECT_FALSE(copy->GetFlags() & OX_MESH_SHOWN);
    EXPECT_EQ(copy->GetVertexCount(), 4);
    EXPECT_EQ(copy->GetFaceCount(), 2);
    EXPECT_EQ(copy->GetChannelCount(), 1);
    EXPECT_EQ(copy->GetFaceMaterial(0), source->GetFaceMaterial(0));
}

// The material is used by a face and by a channel at once, so destroying it has to clear both
// references, or the mesh would keep a dangling pointer.
TEST_F(ROXMeshPersistenceTest, DeletedMaterialsLeaveTheMesh)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    ROXMaterial* material = NewMaterial("Doomed");
    mesh->SetFaceMaterial(1, material);
    mesh->AddChannel(material);
    EXPECT_EQ(mesh->IsObjectUsed(material, ROXMaterial::m_ClassID), 1);
    m_Context->DestroyObject(material);
    EXPECT_EQ(mesh->GetFaceMaterial(1), nullptr);
    EXPECT_EQ(mesh->GetChannelMaterial(0), nullptr);
    EXPECT_EQ(mesh->GetMaterialCount(), 0);
}

// Chunk contents are untrusted: counts past what a section holds and indices
// past the vertices are refused or clamped, never read or written outside.
TEST_F(ROXMeshPersistenceTest, BrokenSectionsAreRefusedOrClamped)
{
    struct Case {
        const char* Name;
        std::function<void(OXStateChunk*)> Sections;
        int Vertices;
        int Faces;
    };
    // A vertex block that claims blockWords values and holds written of them.
    auto vertices = [](OXStateChunk* chunk, int count, int blockWords, int written = -1) {
        chunk->WriteIdentifier(0x20000);
        chunk->WriteInt(count);
        // With all five bits set, the block needs no per-vertex data: one colour, one specular
        // colour and one coordinate pair serve any count, and positions and normals are absent.
        chunk->WriteDword(0x1 | 0x2 | 0x4 | 0x8 | 0x10);
        chunk->WriteInt(blockWords);
        // Counting starts at 1 because the block size includes its own word: 1 for the size, 1
        // colour, 1 specular and 2 for the pair make 5.
        for (int word = 1; word < (written < 0 ? blockWords : written); ++word)
            chunk->WriteDword(0);
    };
    // In the first three cases the vertex block itself is bad, so no vertices load. In the later
    // cases that start with a good block of three vertices, those must survive the bad section
    // after it.
    const Case cases[] = {
        {"vertex count past the block", [&](OXStateChunk* c) { vertices(c, 3, 2); }, 0, 0},
        {"block size past the section", [&](OXStateChunk* c) { vertices(c, 3, 500, 5); }, 0, 0},
        {"huge vertex count", [&](OXStateChunk* c) { vertices(c, 0x7FFFFFFF, 5); }, 0, 0},
        {"face count past the section",
         [&](OXStateChunk* c) {
             vertices(c, 3, 5);
             c->WriteIdentifier(0x10000);
             c->WriteInt(1000);
             c->WriteDword(0);
         },
         3, 0},
        {"face corners past the vertices",
         [&](OXStateChunk* c) {
             vertices(c, 3, 5);
             c->WriteIdentifier(0x10000);
             c->WriteInt(1);
             // Each word holds two 16-bit halves, giving corners 1, 0xFFFF and 2 and material
             // index 0x7FFF. The face is kept, but its wild corner has to be brought below 3.
             c->WriteDword(0xFFFF0001u);
             c->WriteDword(0x7FFF0002u);
         },
         3, 1},
        {"channel pairs past the section",
         [&](OXStateChunk* c) {
             vertices(c, 3, 5);
             c->WriteIdentifier(0x4000);
             c->WriteInt(1);
             c->WriteObject(nullptr);
             c->WriteDword(1);
             c->WriteDword(1);
             c->WriteDword(3);
             // At 8 bytes a pair this count comes to 2^33 bytes, which wraps to 0 in 32-bit
             // arithmetic, so a size check done that way would let it through.
             c->WriteInt(0x40000000);
         },
         3, 0},
        {"masks for faces that do not exist",
         [&](OXStateChunk* c) {
             c->WriteIdentifier(0x8000);
             // Nine masks are claimed, one word holding two is present, and the mesh has no faces
             // to put them on.
             c->WriteInt(9);
             c->WriteDword(0x00010001u);
         },
         0, 0},
        {"weights count past the section",
         [&](OXStateChunk* c) {
             c->WriteIdentifier(0x80000);
             c->WriteInt(100000);
             c->WriteInt(16);
             c->WriteFloat(1.0f);
         },
         0, 0},
        {"one weight for more vertices than the mesh has",
         [&](OXStateChunk* c) {
             vertices(c, 3, 5);
             c->WriteIdentifier(0x80000);
             // At 4 bytes a weight this count wraps to 0 in 32 bits. The single float is a valid
             // short form, so the count has to be held against the mesh's three vertices.
             c->WriteInt(0x40000000);
             c->WriteFloat(1.0f);
         },
         3, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        ROXMesh* mesh = LoadedFrom(HandMadeChunk(test.Sections));
        EXPECT_EQ(mesh->GetVertexCount(), test.Vertices);
        EXPECT_EQ(mesh->GetFaceCount(), test.Faces);
        for (int index = 0; index < 3 * mesh->GetFaceCount(); ++index)
            EXPECT_LT(mesh->GetFaceIndices()[index], mesh->GetVertexCount());
        EXPECT_LE(mesh->GetVertexWeightsCount(), 0);
        // Rebuilding groups and normals works on the loaded faces, so bad indices that slipped
        // through the load would do their harm here.
        mesh->BuildMaterialGroups();
        mesh->BuildNormals();
    }
}

// Version 8 stores one full array after another, with no block size and no shared values, and
// faces as separate 16-bit corners.
TEST_F(ROXMeshPersistenceTest, OlderLayoutReadsPlainArrays)
{
    OXStateChunk* chunk = HandMadeChunk(
        [](OXStateChunk* c) {
            c->WriteIdentifier(0x20000);
            c->WriteInt(3);
            // Here the two bits accompany full arrays of normals and colours, whereas in the newer
            // layout 0x4 goes with normals that are left out.
            c->WriteDword(0x2 | 0x4);
            for (int index = 0; index < 3; ++index)
                c->WriteVector(NuVector(static_cast<float>(index), static_cast<float>(index == 2), 0.0f));
            for (int index = 0; index < 3; ++index)
                c->WriteVector(NuVector(0.0f, 0.0f, 1.0f));
            for (int index = 0; index < 3; ++index)
                c->WriteDword(0xFF000000u + static_cast<uint32_t>(index));
            c->WriteIdentifier(0x10000);
            c->WriteInt(1);
            c->WriteWord(0);
            c->WriteWord(1);
            c->WriteWord(9); // past the vertices
            c->WriteDword(0);
            c->WriteIdentifier(0x40000);
            // One line, stored as two 16-bit vertex indices running from vertex 2 to vertex 1.
            c->WriteInt(1);
            c->WriteWord(2);
            c->WriteWord(1);
        },
        8);
    ROXMesh* mesh = LoadedFrom(chunk);
    ASSERT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetVertexColor(2), 0xFF000002u);
    NuVector position;
    mesh->GetVertexPosition(2, &position);
    EXPECT_EQ(position.y, 1.0f);
    ASSERT_EQ(mesh->GetFaceCount(), 1);
    int a = -1, b = -1, c = -1;
    mesh->GetFaceVertexIndex(0, &a, &b, &c);
    EXPECT_EQ(b, 1);
    // The stored corner 9 is past the three vertices and becomes 0, while the valid corner before
    // it is kept.
    EXPECT_EQ(c, 0);
    int first = -1, second = -1;
    mesh->GetLine(0, &first, &second);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

// Several kinds of damage in one chunk must still give a usable mesh and a single console line
// naming it, not one line per fault.
TEST_F(ROXMeshPersistenceTest, DamagedGeometryIsMendedAndReportedOnce)
{
    ROXMaterial* detail = NewMaterial("Detail");
    ROXMesh* stranger = NewMesh("Stranger");
    // The collector has to exist before the load, as it must catch what is printed during it.
    ROXConsoleLines console(m_Context);
    ROXMesh* mesh = LoadedFrom(HandMadeChunk([&](OXStateChunk* c) {
        // Groups: the default one, then an object that is no material.
        c->WriteIdentifier(0x100000);
        c->WriteInt(2);
        c->WriteObject(nullptr);
        c->WriteDword(0);
        c->WriteObject(stranger);
        c->WriteDword(0);
        // Three vertices with one colour, specular and pair, no positions or normals.
        c->WriteIdentifier(0x20000);
        c->WriteInt(3);
        c->WriteDword(0x1 | 0x2 | 0x4 | 0x8 | 0x10);
        c->WriteInt(5);
        for (int word = 1; word < 5; ++word)
            c->WriteDword(0);
        // One face whose material index lies past the stored groups.
        c->WriteIdentifier(0x10000);
        c->WriteInt(1);
        c->WriteDword(0x00010000u);
        // The lower half is the third corner, 2, and the upper half is material index 5, while the
        // chunk lists just two groups.
        c->WriteDword(0x00050002u);
        // A channel with five coordinate pairs for three vertices.
        c->WriteIdentifier(0x4000);
        c->WriteInt(1);
        c->WriteObject(detail);
        c->WriteDword(OX_CHANNEL_ACTIVE);
        c->WriteDword(1);
        c->WriteDword(3);
        c->WriteInt(5);
        for (int pair = 0; pair < 5; ++pair) {
            c->WriteFloat(7.0f);
            c->WriteFloat(7.0f);
        }
    }));
    // The group naming a mesh instead of a material is dropped, which leaves the default group,
    // and the face with index 5 falls back to it.
    EXPECT_EQ(mesh->GetMaterialGroupCount(), 1);
    EXPECT_EQ(FaceGroups(mesh), (std::vector<int>{0}));
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    float u = -1.0f, v = -1.0f;
    mesh->GetVertexTextureCoordinates(2, &u, &v, 0);
    EXPECT_EQ(u, 0.0f) << "the surplus pairs are dropped, not read into the channel";
    ASSERT_EQ(console.Lines.size(), 1u);
    // NewMesh("Loaded") in LoadedFrom gives the mesh the name that the message must contain.
    EXPECT_NE(console.Lines[0].find("Loaded"), std::string::npos) << console.Lines[0];

    // One weight for more vertices than the mesh has: no weights, one line.
    console.Lines.clear();
    mesh = LoadedFrom(HandMadeChunk([&](OXStateChunk* c) {
        c->WriteIdentifier(0x20000);
        c->WriteInt(3);
        c->WriteDword(0x1 | 0x2 | 0x4 | 0x8 | 0x10);
        c->WriteInt(5);
        for (int word = 1; word < 5; ++word)
            c->WriteDword(0);
        c->WriteIdentifier(0x80000);
        c->WriteInt(0x40000000);
        c->WriteFloat(1.0f);
    }));
    EXPECT_LE(mesh->GetVertexWeightsCount(), 0);
    EXPECT_EQ(console.Lines.size(), 1u);

    // A sound mesh says nothing.
    console.Lines.clear();
    // This mesh also has a channel and a face material, so the silence covers the group and
    // channel sections as well as plain geometry.
    ROXMesh* sound = NewMesh("Sound");
    MakeGrid(sound, 3, 3);
    sound->AddChannel(detail, 1);
    sound->SetFaceMaterial(0, detail);
    SavedAndLoaded(sound);
    EXPECT_TRUE(console.Lines.empty());
}

TEST_F(ROXMeshPersistenceTest, NormalsTurnedInsideOutAreSavedAndComeBack)
{
    // A closed cube: its outward normals add up to nothing, so turning them
    // all round gives differences that cancel out as vectors.
    ROXMesh* cube = NewMesh("Cube");
    cube->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of the corner number choose the signs of x, y and z. Corner 5, binary 101, sits
        // at (1, -1, 1).
        const NuVector position((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                (corner & 4) ? 1.0f : -1.0f);
        cube->SetVertexPosition(corner, &position);
    }
    static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    cube->SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        cube->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
    cube->BuildNormals();
    // The flag has to be off when saving, because with it set the writer leaves normals out even
    // if they were changed.
    cube->SetFlags(cube->GetFlags() & ~OX_MESH_NORMALS_BUILT);
    for (int vertex = 0; vertex < 8; ++vertex) {
        NuVector normal;
        cube->GetVertexNormal(vertex, &normal);
        const NuVector inward = -normal;
        cube->SetVertexNormal(vertex, &inward);
    }
    OXStateChunk* chunk = nullptr;
    ROXMesh* loaded = SavedAndLoaded(cube, &chunk);
    // Opposite corners differ by opposite vectors, so a writer that summed the differences would
    // get zero and wrongly skip the normals. Each vertex has to count by itself.
    EXPECT_EQ(VertexSaveFlags(chunk) & 0x4, 0u) << "the normals are stored";
    DeleteOXStateChunk(chunk);
    for (int vertex = 0; vertex < 8; ++vertex) {
        NuVector expected, normal;
        cube->GetVertexNormal(vertex, &expected);
        loaded->GetVertexNormal(vertex, &normal);
        // The cube still holds its inward normals, and stored floats return unchanged, so exact
        // equality is expected rather than a tolerance.
        EXPECT_EQ(normal, expected) << vertex;
    }
}
