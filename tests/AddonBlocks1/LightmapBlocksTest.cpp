// "Lightmap" and "Static Lightmap" as a script runs them: pins and results,
// the drawing pass with its opacity and flat colours, the render states it
// leaves, the saving callbacks, vanished receivers, the lightmapped copies,
// and the computation time on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "LightmapBlocks.h"
#include "LightmapGenerator.h"
#include "NuRandom.h"
#include "OXBehaviorContext.h"
#include "OXObjectArray.h"
#include "OXParameterLocal.h"
#include "OXRasterizerEnums.h"
#include "OXStateChunk.h"
#include "TestCompositionFile.h"

namespace {

constexpr int PointLight = 1;
// Indices of the block's local parameters, so the order here has to follow the order in which the
// block declares them.
enum Locals { GeneratorLocal, ResultsLocal, SaveLocal, ShowPolygonsLocal, TimeLocal };

// One small floor lies under a point light and is the only receiver, so a successful "Generate"
// leaves exactly one result. Blocks come from Made, which also enters them for TearDown.
class LightmapBlocksTest : public addontest::AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        // The base's failure ends only its own function; without this check the scene would be
        // built on a context that may not exist.
        if (HasFatalFailure())
            return;
        Render();
        Light("Lamp", PointLight, NuVector(0, 3, 0), 20.0f);
        wall = Object("Wall", NuVector(), Floor("Wall Shape", 2.0f, 2.0f));
        receivers = Group("Receivers", { wall });
    }

    // The blocks get their deletion callback before the base's TearDown, while the context can
    // still be asked for their objects.
    void TearDown() override
    {
        for (OXBehavior* block : blocks)
            if (OX_ID id = block->GetID(); context->GetObjectA(id))
                block->CallCallbackFunction(BehaviorDeletedMessage);
        AddonTest::TearDown();
    }

    // The creation callback comes first because it puts the generator into the block's local. The
    // receivers are fed as input parameter 0, and a test may feed another group over them.
    OXBehavior* Made(OXGUID guid)
    {
        OXBehavior* block = Block(guid);
        block->CallCallbackFunction(BehaviorCreatedMessage);
        FeedObject(block, 0, receivers);
        blocks.push_back(block);
        return block;
    }

    // Reads the pointer from the local at each call. A load puts another generator there, so a
    // pointer kept from before OXCB_LOAD must not be used afterwards.
    LightmapGenerator* GeneratorOf(OXBehavior* block) { return Local<LightmapGenerator*>(block, GeneratorLocal); }

    bool ConsoleHas(const std::string& start) const
    {
        // rfind from position 0 can match only at the start of the line, so this is a prefix test:
        // "Time : 12" matches "Time : ", but the same text further along a line does not.
        return std::any_of(console.begin(), console.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    // One draw of the wall's lightmap by the generator.
    void DrawWall(LightmapGenerator& generator)
    {
        // The generator is passed as the callback's argument, as it would be for a render
        // callback. The states and vertex colours it changes are judged by the tests after this
        // returns.
        LightmapGenerator::DrawLightmaps(render.get(), wall, &generator);
    }

    OXStateChunk* SavedChunk(OXBehavior* block)
    {
        OXParameterLocal* local = block->GetLocalParameter(ResultsLocal);
        OXStateChunk* chunk = nullptr;
        // The local's data holds the chunk's address, not the chunk, so the pointer's bytes are
        // copied out. Without a local or data the result stays null.
        if (const void* data = local ? local->GetReadDataPtr(0) : nullptr)
            std::memcpy(&chunk, data, sizeof(chunk));
        return chunk;
    }

    OX3dEntity* wall = nullptr;
    OXGroup* receivers = nullptr;
    // TearDown calls GetID on every pointer here, so a test that closes the context has to empty
    // the list first.
    std::vector<OXBehavior*> blocks;
};

TEST_F(LightmapBlocksTest, GenerateStartsDrawingAndOffInTheSameFrameStopsIt)
{
    OXBehavior* block = Made(LightmapBlockGuid);
    ASSERT_NE(GeneratorOf(block), nullptr);
    const blockharness::NamedRun generate = RunNamed(block, { "Generate" });
    EXPECT_EQ(generate.Fired, (blockharness::Names{ "Exit Generate" }));
    // The result asks for another activation in the next frame, which is how the block goes on
    // drawing after "Generate".
    EXPECT_EQ(generate.Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(GeneratorOf(block)->Results().size(), 1u);
    // Both outputs fire, "Exit Off" first, but Off decides the result: the block does not ask to
    // be activated again.
    const blockharness::NamedRun both = RunNamed(block, { "Generate", "Off" });
    EXPECT_EQ(both.Fired, (blockharness::Names{ "Exit Off", "Exit Generate" }));
    EXPECT_EQ(both.Result, BlockAccess::Done);
    // "On" takes up the drawing again without a new "Generate".
    const blockharness::NamedRun on = RunNamed(block, { "On" });
    EXPECT_EQ(on.Fired, (blockharness::Names{ "Exit On" }));
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
}

TEST_F(LightmapBlocksTest, AGreyOpacityDarkensTheMultipliedLightmapAndTheStatesComeBack)
{
    OXBehavior* block = Made(LightmapBlockGuid);
    FeedObject(block, 0, receivers);
    Feed(block, 7, NuColor(0.5f, 0.5f, 0.5f, 1.0f));
    RunNamed(block, { "Generate" });
    LightmapGenerator* generator = GeneratorOf(block);
    ASSERT_NE(generator, nullptr);
    // 0.5 * 255 is 127.5, cut to 127 or 0x7F in each colour byte, while the alpha of 1 gives 0xFF.
    EXPECT_EQ(generator->Opacity(), 0xFF7F7F7Fu);
    // Writing depth, blending and both blend factors start at values other than those the drawing
    // sets, so a state left behind cannot pass for a restored one.
    render->SetState(NU_RS_ZWRITEENABLE, 1);
    render->SetState(NU_RS_ALPHABLENDENABLE, 0);
    render->SetState(NU_RS_SRCBLEND, 5);
    render->SetState(NU_RS_DESTBLEND, 6);
    render->SetState(NU_RS_CULLMODE, 1);
    // A copy of the whole map, since DrawWall changes the one in the render context. Only states
    // that had a value before the draw are compared at the end.
    const auto before = render->States;
    DrawWall(*generator);
    ASSERT_EQ(render->Draws.size(), 1u);
    const RecordedDraw& draw = render->Draws[0];
    EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
    EXPECT_EQ(draw.States.at(NU_RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(draw.States.at(NU_RS_SRCBLEND), 1u);
    EXPECT_EQ(draw.States.at(NU_RS_DESTBLEND), 3u);
    EXPECT_EQ(draw.States.at(NU_RS_ZWRITEENABLE), 0u);
    ASSERT_NE(draw.Texture, nullptr);
    EXPECT_STREQ(draw.Texture->GetName(), "Wall - face 0");
    // The opacity reaches the picture through the vertex colours, so every vertex of the draw has
    // to carry the same grey.
    for (const RecordedVertex& vertex : draw.Vertices)
        EXPECT_EQ(vertex.Color, 0xFF7F7F7Fu);
    for (const auto& [state, value] : before)
        EXPECT_EQ(render->States.at(state), value) << "state " << state << " comes back";
}

TEST_F(LightmapBlocksTest, ShowPolygonsRepeatsItsColoursAndLeavesTheProcessSequenceAlone)
{
    OXBehavior* block = Made(LightmapBlockGuid);
    // Set before the run, because the run is what hands the value on to the generator.
    SetLocal(block, ShowPolygonsLocal, 1);
    RunNamed(block, { "Generate" });
    LightmapGenerator* generator = GeneratorOf(block);
    ASSERT_EQ(generator->ShowPolygons(), 1);
    // The first number after seed 77 is noted and the seed set again. If drawing took even one
    // number from the process-wide sequence, the next NuRand would differ from the noted one.
    NuSrand(77);
    const int expectedNext = NuRand();
    NuSrand(77);
    DrawWall(*generator);
    DrawWall(*generator);
    EXPECT_EQ(NuRand(), expectedNext);
    ASSERT_EQ(render->Draws.size(), 2u);
    // A separate sequence with seed 1 gives the expected colour. The order of the three calls
    // matters: blue comes first, then green, then red, each scaled to 0..255.
    NuRandomSequence colours(1);
    const int blue = colours.Next() * 255 / NU_RAND_MAX;
    const int green = colours.Next() * 255 / NU_RAND_MAX;
    const int red = colours.Next() * 255 / NU_RAND_MAX;
    const uint32_t flat = render->Draws[0].Vertices.at(0).Color;
    // One step of difference is allowed for rounding when the colour is packed into bytes.
    EXPECT_NEAR(static_cast<int>((flat >> 16) & 0xFF), red, 1);
    EXPECT_NEAR(static_cast<int>((flat >> 8) & 0xFF), green, 1);
    EXPECT_NEAR(static_cast<int>(flat & 0xFF), blue, 1);
    // Both draws must show one colour, so the sequence has to start again at each draw; running on
    // would make the polygons flicker from frame to frame.
    for (const RecordedDraw& draw : render->Draws)
        for (const RecordedVertex& vertex : draw.Vertices)
            EXPECT_EQ(vertex.Color, flat);
    EXPECT_EQ(generator->Results()[0].Patches[0].Vertices[0].Diffuse, 0xFFFFFFFFu) << "white again after drawing";
}

TEST_F(LightmapBlocksTest, AVanishedReceiverStopsBeingDrawnAndItsTexturesGoAtTheNextExecution)
{
    OXBehavior* block = Made(LightmapBlockGuid);
    RunNamed(block, { "Generate" });
    LightmapGenerator* generator = GeneratorOf(block);
    // The ID is kept and not the pointer, since it can still be looked up after the texture has
    // been destroyed.
    const OX_ID texture = generator->Results()[0].Patches[0].Texture;
    context->DestroyObject(wall);
    // No entity is passed because the wall is gone. The generator finds that the record's object
    // no longer exists and drops the record, but the texture has to wait.
    LightmapGenerator::DrawLightmaps(render.get(), nullptr, generator);
    EXPECT_TRUE(generator->Results().empty());
    EXPECT_NE(context->GetObjectA(texture), nullptr) << "nothing is destroyed during the render";
    // A run without any input is enough to destroy the textures set aside during the render.
    RunNamed(block);
    EXPECT_EQ(context->GetObjectA(texture), nullptr);
}

TEST_F(LightmapBlocksTest, SavingWritesTheResultsOrKeepsTheTexturesOut)
{
    OXBehavior* block = Made(LightmapBlockGuid);
    RunNamed(block, { "Generate" });
    LightmapGenerator* generator = GeneratorOf(block);
    // A copy, because the load further down replaces the generator and the records it holds.
    const LightmapObjectRecord saved = generator->Results()[0];
    OXObject* texture = context->GetObjectA(saved.Patches[0].Texture);
    ASSERT_NE(texture, nullptr);

    // Without saving, the textures are marked just for the time of the save: the callback before
    // it sets the mark and the one after it clears it again.
    SetLocal(block, SaveLocal, 0);
    block->CallCallbackFunction(OXCB_PRESAVE);
    EXPECT_TRUE(texture->IsNotToBeSaved());
    block->CallCallbackFunction(OXCB_POSTSAVE);
    EXPECT_FALSE(texture->IsNotToBeSaved());

    SetLocal(block, SaveLocal, 1);
    // With saving on, the same callback leaves the textures unmarked and writes the results into
    // the chunk held by the block's local.
    block->CallCallbackFunction(OXCB_PRESAVE);
    EXPECT_FALSE(texture->IsNotToBeSaved());
    OXStateChunk* chunk = SavedChunk(block);
    ASSERT_NE(chunk, nullptr);
    LightmapGenerator reader(context);
    // Reading through a second generator leaves the chunk readable: OXCB_LOAD below reads the same
    // chunk again and still gets the record.
    reader.LoadResults(*chunk);
    ASSERT_EQ(reader.Results().size(), 1u);
    EXPECT_EQ(reader.Results()[0].Object, saved.Object);
    ASSERT_EQ(reader.Results()[0].Patches.size(), saved.Patches.size());
    EXPECT_EQ(reader.Results()[0].Patches[0].Texture, saved.Patches[0].Texture);
    EXPECT_EQ(reader.Results()[0].Patches[0].Indices, saved.Patches[0].Indices);
    // These records name the same textures as the block's generator, so the reader is emptied
    // before the block's own load is tried.
    reader.ClearResults(false);

    // A load replaces the generator held: the old one goes with its
    // textures, so the loaded results keep no patch naming them.
    block->CallCallbackFunction(OXCB_LOAD);
    LightmapGenerator* loaded = GeneratorOf(block);
    ASSERT_NE(loaded, nullptr);
    // Only the addresses are compared. The old generator is gone by now and must not be followed.
    EXPECT_NE(loaded, generator);
    EXPECT_EQ(context->GetObjectA(saved.Patches[0].Texture), nullptr);
    // The record stays because the wall still exists, while its patches are dropped because their
    // textures do not.
    ASSERT_EQ(loaded->Results().size(), 1u);
    EXPECT_TRUE(loaded->Results()[0].Patches.empty());
    EXPECT_EQ(SavedChunk(block)->GetDataSize(), 0) << "the chunk is emptied after reading";
}

// A composition saved with the block and loaded by a player that starts
// afresh: with "Save" the results come back on their textures, without it
// neither the textures nor the results are in the file.
class CompositionTest : public LightmapBlocksTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CompositionTest, SavedAndLoadedKeepsItsLightmapsWhenAskedTo)
{
    // The loop runs once, for the parameter's value; it is there so that the unsaved case can
    // leave early with continue.
    for (const int save : { GetParam() }) {
        OXBehavior* block = Made(LightmapBlockGuid);
        SetLocal(block, SaveLocal, save);
        RunNamed(block, { "Generate" });
        // The record and the texels below are copied out because the context that owns the
        // originals is closed before the comparison.
        const LightmapObjectRecord baked = GeneratorOf(block)->Results().at(0);
        auto* texture = dynamic_cast<OXTexture*>(context->GetObjectA(baked.Patches.at(0).Texture));
        ASSERT_NE(texture, nullptr);
        std::vector<uint32_t> texels;
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                texels.push_back(texture->GetPixel(x, y));
        const std::string path = ::testing::TempDir() + "/Lightmap" + std::to_string(save) + ".olc";
        OXObjectArray saved;
        // The texture is in the list in both cases, so without "Save" only the mark set before
        // saving can keep it out of the file. The casts give the list one element type.
        for (OXObject* object : { static_cast<OXObject*>(level), static_cast<OXObject*>(owner),
                                  static_cast<OXObject*>(wall), static_cast<OXObject*>(wall->GetCurrentMesh()),
                                  static_cast<OXObject*>(texture) })
            saved.InsertRear(object);
        ASSERT_EQ(SaveTestComposition(context, path.c_str(), saved), OX_OK);
        EXPECT_FALSE(texture->IsNotToBeSaved()) << "the flag is cleared after the save";

        // The order matters: the block releases its data while its context lives, the list is
        // emptied so that TearDown meets no stale pointer, and the render context is detached and
        // freed before the context closes.
        block->CallCallbackFunction(BehaviorDeletedMessage);
        blocks.clear();
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        OXCloseContext(context);
        // From here on context is a new one. wall, owner, receivers and the old block point into
        // the closed one, so objects are found again by name, class or prototype.
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        OXObjectArray loaded;
        ASSERT_EQ(context->Load(path.c_str(), &loaded, 0x03), OX_OK);
        OXBehavior* again = nullptr;
        for (OXObject* object : context->GetObjectListByType(OXCID_BEHAVIOR, 0))
            if (OXBehavior* behavior = OXBehavior::Cast(object); behavior && behavior->GetPrototypeGuid() == LightmapBlockGuid)
                again = behavior;
        ASSERT_NE(again, nullptr);
        // Entered again so that TearDown sends the loaded block its deletion callback.
        blocks.push_back(again);
        LightmapGenerator* generator = GeneratorOf(again);
        ASSERT_NE(generator, nullptr);
        auto* loadedTexture = dynamic_cast<OXTexture*>(context->GetObjectByNameAndClass("Wall - face 0", OXCID_TEXTURE));
        if (!save) {
            EXPECT_EQ(loadedTexture, nullptr);
            EXPECT_TRUE(generator->Results().empty());
            continue;
        }
        ASSERT_NE(loadedTexture, nullptr);
        ASSERT_EQ(generator->Results().size(), 1u);
        const LightmapObjectRecord& back = generator->Results()[0];
        OXObject* loadedWall = context->GetObjectA(back.Object);
        ASSERT_NE(loadedWall, nullptr);
        EXPECT_STREQ(loadedWall->GetName(), "Wall");
        ASSERT_EQ(back.Patches.size(), baked.Patches.size());
        // The patch has to name the texture as it is known in the new context, so the ID is
        // compared with the loaded texture and not with the one baked.
        EXPECT_EQ(back.Patches[0].Texture, loadedTexture->GetID());
        EXPECT_EQ(back.Patches[0].Indices, baked.Patches[0].Indices);
        ASSERT_EQ(back.Patches[0].Vertices.size(), baked.Patches[0].Vertices.size());
        // Vertices must come back bit for bit, unlike the texels, which are allowed a small
        // difference.
        EXPECT_EQ(std::memcmp(back.Patches[0].Vertices.data(), baked.Patches[0].Vertices.data(),
                              baked.Patches[0].Vertices.size() * sizeof(LightmapVertex)),
                  0);
        EXPECT_TRUE(back.Patches[0].SourceFaces.empty());
        std::vector<uint32_t> loadedTexels;
        for (int y = 0; y < loadedTexture->GetHeight(); ++y)
            for (int x = 0; x < loadedTexture->GetWidth(); ++x)
                loadedTexels.push_back(loadedTexture->GetPixel(x, y));
        // The texture comes back through the composition's picture format.
        ASSERT_EQ(loadedTexels.size(), texels.size());
        int largest = 0;
        // Shifts of 0, 8 and 16 compare the three colour bytes and leave out the top one. A byte
        // of 0x80 that comes back as 0x86 differs by 6 and passes; the largest difference anywhere
        // decides.
        for (size_t index = 0; index < texels.size(); ++index)
            for (int shift = 0; shift <= 16; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((loadedTexels[index] >> shift) & 0xFF) -
                                                     static_cast<int>((texels[index] >> shift) & 0xFF)));
        EXPECT_LE(largest, 8);
    }
}

// Each value gets its own SetUp, which the test needs: it ends with the context replaced and the
// fixture's scene pointers no longer usable.
INSTANTIATE_TEST_SUITE_P(Saving, CompositionTest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Saved" : "NotSaved"; });

TEST_F(LightmapBlocksTest, StaticLightmapMakesALightmappedCopyAndLetsTheResultsGo)
{
    // Taken before the run, to show that the copy is made beside the wall and the wall's own mesh
    // is not altered.
    const int wallVertices = wall->GetCurrentMesh()->GetVertexCount();
    OXBehavior* block = Made(StaticLightmapBlockGuid);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    EXPECT_FALSE(run.InActive);
    OX3dEntity* copy = OX3dEntity::Cast(context->GetObjectByNameAndClass("LM Wall", OXCID_3DOBJECT));
    ASSERT_NE(copy, nullptr);
    OXMesh* mesh = copy->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "LM Wall Mesh");
    auto* material = dynamic_cast<OXMaterial*>(context->GetObjectByNameAndClass("LM Wall Material", OXCID_MATERIAL));
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(mesh->GetChannelCount(), 1);
    EXPECT_EQ(mesh->GetChannelMaterial(0), material);
    // The same pair of blend factors, 1 and 3, that the drawing pass of the other block sets, here
    // stored in the mesh's channel.
    EXPECT_EQ(mesh->GetChannelSourceBlend(0), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(0), 3u);
    ASSERT_NE(material->GetTexture(0), nullptr);
    EXPECT_STREQ(material->GetTexture(0)->GetName(), "Wall - face 0");
    // The flat wall becomes a single patch: four corners and two triangles.
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(mesh->GetFaceCount(), 2);
    EXPECT_EQ(wall->GetCurrentMesh()->GetVertexCount(), wallVertices);
    // The generator holds nothing any more, but the texture lives on, since the copy's material
    // uses it.
    EXPECT_TRUE(GeneratorOf(block)->Results().empty());
}

TEST_F(LightmapBlocksTest, TheComputationTimeIsWrittenOnlyWhenAsked)
{
    for (const int asked : { 1, 0 }) {
        SCOPED_TRACE(asked);
        // Emptied for each round, or the line written in the first would be found in the second,
        // where none is wanted.
        console.clear();
        OXBehavior* block = Made(LightmapBlockGuid);
        SetLocal(block, TimeLocal, asked);
        RunNamed(block, { "Generate" });
        EXPECT_EQ(ConsoleHas("Time : "), asked == 1);
    }
}

TEST_F(LightmapBlocksTest, AReceiverWithTooManyVerticesIsReportedAndSkipped)
{
    // 70000 vertices are more than the 65536 that a 16-bit index can tell apart. One triangle uses
    // three of them, so it is the vertex count and not the number of faces that gets the object
    // refused.
    std::vector<NuVector> vertices(70000, NuVector(0, 0, 0));
    vertices[1] = NuVector(1, 0, 0);
    vertices[2] = NuVector(0, 0, 1);
    OX3dEntity* large = Object("Large", NuVector(), Mesh("Large", vertices, { 0, 2, 1 }));
    OXBehavior* block = Made(LightmapBlockGuid);
    // Replaces the group fed by Made. The large object comes first, so the wall gets its lightmap
    // only if the refusal skips one object and does not end the whole run.
    FeedObject(block, 0, Group("Both", { large, wall }));
    RunNamed(block, { "Generate" });
    EXPECT_TRUE(ConsoleHas("Lightmap does not support object : Large"));
    ASSERT_EQ(GeneratorOf(block)->Results().size(), 1u);
    EXPECT_EQ(GeneratorOf(block)->Results()[0].Object, wall->GetID());
}

} // namespace
