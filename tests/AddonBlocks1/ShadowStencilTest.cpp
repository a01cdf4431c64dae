// "ShadowStencil": the caster attribute putting silhouette data on every
// mesh and taking it away, the render callbacks drawing each caster's
// volume twice (counting up, then down) and the shadow over the view, the
// count of surfaces between the light and the eye, the shown volumes, and
// the render context left as the callbacks found it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "OXRenderManager.h"
#include "EffectRenderContext.h"
#include "OXAttributeManager.h"
#include "OXParameterOut.h"
#include "OXRasterizerEnums.h"
#include "ShadowStencil.h"
#include "SilhouetteData.h"
#include "TestMeshes.h"

namespace {

// These are the block's input positions, handed to Feed and FeedObject, so their order has to
// follow the block's own inputs. The range is fed nowhere by name and keeps the value FeedDefaults
// gives it.
enum Parameters { RangeParameter, MaterialParameter, ShowParameter, PenetrateParameter };

// Each test starts from one light at height 10, an eye in front and above the ground, and a block
// made with the light's script. A test adds its casters, calls Render, and then reads what the
// recording context noted in Draws and Clears.
class ShadowStencilTest : public addontest::AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so without this
        // check the lines below would go on to use a context that may not exist.
        if (HasFatalFailure())
            return;
        OXAttributeManager* attributes = context->GetAttributeManager();
        casterType = attributes->GetAttributeTypeByName("Shadow Stencil Caster");
        meshType = attributes->GetAttributeTypeByName("SSCMesh");
        // Setting or looking for an attribute needs a valid type index, so a negative one ends the
        // set-up before any caster is made.
        ASSERT_GE(casterType, 0);
        ASSERT_GE(meshType, 0);
        light = Light("Lamp", 1, NuVector(0, 10, 0));
        eye = Entity("Eye", NuVector(0, 2, -10));
        frame = std::make_unique<addontest::EffectRenderContext>(context);
        frame->Viewpoint = eye;
        material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Shadow"));
        ASSERT_NE(material, nullptr);
        // Black at half alpha is the colour the draws are compared with: 0.5 × 255 = 127.5, cut to
        // 127 = 0x7F, with alpha in the top byte gives 0x7F000000.
        material->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 0.5f));
        block = Block(ShadowStencilBlockGuid, ScriptOf(light));
        ASSERT_NE(block, nullptr);
        // The defaults go in before the material, so the material fed afterwards is the one that
        // stands.
        FeedDefaults(block);
        FeedObject(block, MaterialParameter, material);
    }

    void TearDown() override
    {
        // The recording context was built on the fixture's context, so it is released before the
        // base class takes its own part down.
        frame.reset();
        AddonTest::TearDown();
    }

    // The attribute is set last, when the object already carries its mesh, because it is the
    // meshes present at that moment that receive silhouette data.
    OX3dEntity* Caster(const char* name, const NuVector& position)
    {
        OX3dEntity* caster = Object(name, position, testmeshes::Box(context, NuVector(1, 1, 1)));
        caster->SetAttribute(casterType);
        return caster;
    }

    // The mesh's parameter holds a pointer to the record and not the record itself, so the
    // pointer's bytes are copied out of the raw buffer. The result is null for a mesh without the
    // parameter, and the caller does not own it.
    SilhouetteData* RecordOf(OXMesh* mesh)
    {
        OXParameterOut* parameter = mesh->GetAttributeParameter(meshType);
        SilhouetteData* record = nullptr;
        if (parameter)
            std::memcpy(&record, parameter->GetReadDataPtr(0), sizeof(record));
        return record;
    }

    // The callback's argument carries the block's ID as a number and not an address; the cast
    // through uintptr_t widens it to pointer size first.
    void Render() { ShadowStencilRender(frame.get(), reinterpret_cast<void*>(static_cast<uintptr_t>(block->GetID()))); }

    // Render states a scene leaves behind, none of them those the callback wants.
    void SceneStates()
    {
        // Values the volumes are later checked for differ from these: z writes go from 1 to 0, the
        // stencil from 0 to 1, the blends from 5 and 6 to 1 and 2. A state that was merely left
        // alone therefore fails the test.
        const std::pair<int, uint32_t> states[] = { { NU_RS_ZENABLE, 1 },        { NU_RS_ZWRITEENABLE, 1 },
                                                    { NU_RS_CULLMODE, 3 },       { NU_RS_LIGHTING, 1 },
                                                    { NU_RS_ALPHABLENDENABLE, 0 }, { NU_RS_STENCILENABLE, 0 },
                                                    { NU_RS_FILLMODE, 2 },       { NU_RS_SRCBLEND, 5 },
                                                    { NU_RS_DESTBLEND, 6 } };
        for (const auto& [state, value] : states)
            frame->SetState(state, value);
        frame->SetTextureStageState(NU_TSS_MAGFILTER, 2, 0);
        frame->SetTextureHandle(3, 0);
        NuMatrix projection;
        projection.SetIdentity();
        // One element away from identity is enough to tell a matrix that was put back from one
        // that was merely reset.
        projection.Data[3][2] = -2.0f;
        frame->SetProjectionTransformationMatrix(projection);
        frame->SetWorldTransformationMatrix(projection);
        frame->Forget();
    }

    int casterType = -1;
    int meshType = -1;
    OXLight* light = nullptr;
    OX3dEntity* eye = nullptr;
    OXMaterial* material = nullptr;
    OXBehavior* block = nullptr;
    std::unique_ptr<addontest::EffectRenderContext> frame;
};

TEST_F(ShadowStencilTest, TheCasterAttributePutsSilhouetteDataOnEveryMeshAndTakesItAway)
{
    OX3dEntity* caster = Object("Caster", NuVector(), testmeshes::Box(context, NuVector(1, 1, 1)));
    // The second mesh is added by hand and is not the object's first, so the test shows that the
    // attribute reaches past mesh 0.
    OXMesh* second = testmeshes::BoxBetween(context, "second", NuVector(0, 0, 0), NuVector(2, 1, 1));
    caster->AddMesh(second);
    caster->SetAttribute(casterType);
    for (OXMesh* mesh : { caster->GetMesh(0), second }) {
        ASSERT_TRUE(mesh->HasAttribute(meshType));
        SilhouetteData* record = RecordOf(mesh);
        ASSERT_NE(record, nullptr);
        // Six sides of two triangles make 12 faces, and the sides share their 8 corners.
        EXPECT_EQ(record->FaceCount, 12);
        EXPECT_EQ(record->VertexCount, 8);
    }
    caster->RemoveAttribute(casterType);
    EXPECT_FALSE(caster->GetMesh(0)->HasAttribute(meshType));
    EXPECT_FALSE(second->HasAttribute(meshType));
}

TEST_F(ShadowStencilTest, EachVolumeCountsUpThenDownAndTheShadowCoversTheViewWhereTheCountIsLeft)
{
    // The caster hangs at height 3 under the light at 10, while the eye at (0, 2, -10) stands
    // outside its shadow, so the count has to start at zero.
    Caster("Caster", NuVector(0, 3, 0));
    SceneStates();
    const RenderStateSnapshot before = frame->Snapshot();
    Render();
    // One caster gives two volume passes, and a single view-wide shadow follows them. The order
    // matters, since the shadow reads the counts the passes leave behind.
    ASSERT_EQ(frame->Draws.size(), 3u);
    const auto& up = frame->Draws[0];
    const auto& down = frame->Draws[1];
    EXPECT_EQ(up.Type, NU_TRIANGLELIST);
    // The two passes cull opposite sides of the same volume, which is why one may count up and the
    // other down: where both sides are drawn the changes cancel, and where only one is, a count
    // remains.
    EXPECT_EQ(up.States.at(NU_RS_CULLMODE), 3u);
    EXPECT_EQ(up.States.at(NU_RS_STENCILPASS), 7u);
    EXPECT_EQ(down.States.at(NU_RS_CULLMODE), 2u);
    EXPECT_EQ(down.States.at(NU_RS_STENCILPASS), 8u);
    // Each of the four silhouette edges becomes a quad of two triangles, so a pass draws 4 × 6 =
    // 24 indices.
    for (const auto& volume : { up, down }) {
        EXPECT_EQ(volume.States.at(NU_RS_STENCILENABLE), 1u);
        EXPECT_EQ(volume.States.at(NU_RS_ZWRITEENABLE), 0u);
        EXPECT_EQ(volume.States.at(NU_RS_SRCBLEND), 1u);
        EXPECT_EQ(volume.States.at(NU_RS_DESTBLEND), 2u);
        // A box lit from straight above: its top's four edges.
        EXPECT_EQ(volume.IndexCount, 24);
        // Row 3 of the matrix holds the translation and 3 is the caster's height, so the volume is
        // drawn in the caster's own space and not with the world matrix the scene left.
        EXPECT_EQ(volume.World.Data[3][1], 3.0f);
    }
    const auto& shadow = frame->Draws[2];
    EXPECT_EQ(shadow.Type, NU_TRIANGLEFAN);
    EXPECT_FALSE(shadow.Indexed);
    EXPECT_EQ(shadow.Flags, 0x10u);
    // Four corners in a fan make two triangles without an index list. Corner 2 lies opposite
    // corner 0, so its position gives the full extent of the view.
    ASSERT_EQ(shadow.Positions.size(), 4u);
    EXPECT_EQ(shadow.Positions[2].x, 640.0f);
    EXPECT_EQ(shadow.Positions[2].y, 480.0f);
    EXPECT_EQ(shadow.Positions[0].z, 0.5f);
    EXPECT_EQ(shadow.Colors[0], 0x7F000000u);
    EXPECT_EQ(shadow.States.at(NU_RS_STENCILFUNC), 6u);
    EXPECT_EQ(shadow.States.at(NU_RS_STENCILREF), 0u);
    // The depth test is off for the shadow; otherwise scene surfaces nearer than its depth of 0.5
    // would hide parts of it.
    EXPECT_EQ(shadow.States.at(NU_RS_ZENABLE), 0u);
    ASSERT_EQ(frame->Clears.size(), 1u);
    // The second number is the value the stencil is cleared to, and the block's first output
    // reports the same count.
    EXPECT_EQ(frame->Clears[0], std::make_pair(0x40u, 0u));
    EXPECT_EQ(Output<int>(block, 0), 0);
    // The volumes drew slightly nearer; everything is as it was afterwards.
    EXPECT_EQ(frame->Snapshot(), before);
}

TEST_F(ShadowStencilTest, AnEyeInsideTheShadowStartsTheCountAtTheSurfacesCrossed)
{
    Caster("Caster", NuVector(0, 5, 0));
    // This box stands eight units to the side of the line from the light to the eye, so it must
    // add nothing to the count.
    Caster("Beside", NuVector(8, 5, 0));
    // With the eye at the origin and the light straight above, the line between them enters the
    // first box by its top and leaves by its bottom, which makes the two surfaces expected below.
    const NuVector below(0, 0, 0);
    eye->SetPosition(&below);
    Feed(block, PenetrateParameter, 1);
    Render();
    ASSERT_EQ(frame->Clears.size(), 1u);
    EXPECT_EQ(frame->Clears[0], std::make_pair(0x40u, 2u));
    EXPECT_EQ(Output<int>(block, 0), 2);
}

TEST_F(ShadowStencilTest, ShownVolumesAreDrawnInTheMaterialsColourWithoutTheShadow)
{
    Caster("Caster", NuVector(0, 3, 0));
    Feed(block, ShowParameter, 1);
    SceneStates();
    const RenderStateSnapshot before = frame->Snapshot();
    Render();
    // Both passes are still drawn, but the view-wide fan that would be the third draw is absent.
    ASSERT_EQ(frame->Draws.size(), 2u);
    for (const auto& volume : frame->Draws) {
        EXPECT_EQ(volume.Type, NU_TRIANGLELIST);
        for (uint32_t colour : volume.Colors)
            EXPECT_EQ(colour, 0x7F000000u);
    }
    EXPECT_EQ(frame->Snapshot(), before);
}

TEST_F(ShadowStencilTest, NothingIsDrawnWithoutMaterialLightOrBehaviour)
{
    Caster("Caster", NuVector(0, 3, 0));
    SceneStates();
    const RenderStateSnapshot before = frame->Snapshot();
    // The three cases run one after another on the same recording, and the checks at the end cover
    // them together. The material is fed again before the third render argument is tried, so each
    // case lacks one thing only.
    FeedObject(block, MaterialParameter, nullptr);
    Render();
    Aim(block, nullptr);
    FeedObject(block, MaterialParameter, material);
    Render();
    // No behaviour has this ID, so the callback has to give up at the lookup, before it touches
    // the context.
    ShadowStencilRender(frame.get(), reinterpret_cast<void*>(uintptr_t{ 0xFFFFFF }));
    EXPECT_TRUE(frame->Draws.empty());
    EXPECT_TRUE(frame->Clears.empty());
    EXPECT_EQ(frame->Snapshot(), before);
}

TEST_F(ShadowStencilTest, AMeshWhoseCountsChangedIsRebuiltAndAMovingOneLookedAtAgain)
{
    OX3dEntity* caster = Caster("Caster", NuVector(0, 3, 0));
    OXMesh* mesh = caster->GetCurrentMesh();
    SilhouetteData* record = RecordOf(mesh);
    ASSERT_NE(record, nullptr);
    Render();
    // The record was built for 8 vertices, so 9 no longer matches and the next render has to
    // rebuild it. The same record is filled again in place, which is why the pointer fetched
    // earlier can still be read.
    mesh->SetVertexCount(9);
    frame->Forget();
    Render();
    EXPECT_EQ(record->VertexCount, 9);
    // Positions changed: the pre-render marks the facings to be computed again.
    record->Flags = 0;
    mesh->SetFlags(mesh->GetFlags() | 0x4 | 0x20000);
    ShadowStencilPreRender(frame.get(), reinterpret_cast<void*>(static_cast<uintptr_t>(block->GetID())));
    // The flags were set to zero just before, so the bit can only have come from the pre-render
    // callback.
    EXPECT_EQ(record->Flags & SilhouetteData::DirtyFlag, SilhouetteData::DirtyFlag);
}

} // namespace

namespace {

// The callbacks go on the current render context for the next render only,
// and only when the first render context has stencil bits.
TEST_F(ShadowStencilTest, TheBlockRegistersItsCallbacksEachFrameOnlyWithStencilBits)
{
    OXRECT area{ 0, 0, 64, 64 };
    // Two contexts are in play: this real one is the first in the render manager and supplies the
    // stencil depth, while the recording one, made current below, receives the callbacks.
    OXRenderContext* first = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &area);
    ASSERT_NE(first, nullptr);
    int stencilBits = 0;
    first->GetPixelFormat(nullptr, nullptr, &stencilBits);
    context->GetBehaviorContext().CurrentRenderContext = frame.get();
    const blockharness::NamedRun on = RunNamed(block, { "On" });
    EXPECT_EQ(on.Fired, blockharness::Names{ "Exit On" });
    // The callbacks are temporary and serve one render, so the block has to stay active and
    // register them again on the next frame.
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    ASSERT_NE(stencilBits, 0) << "the render engine's contexts have (or may have) a stencil buffer";
    const size_t expected = 1;
    ASSERT_EQ(frame->PostRender.size(), expected);
    ASSERT_EQ(frame->PreRender.size(), expected);
    EXPECT_EQ(frame->PostRender[0].Function, ShadowStencilRender);
    EXPECT_EQ(frame->PostRender[0].Temporary, 1);
    EXPECT_EQ(frame->PreRender[0].Function, ShadowStencilPreRender);
    const blockharness::NamedRun off = RunNamed(block, { "Off" });
    EXPECT_EQ(off.Fired, blockharness::Names{ "Exit Off" });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_EQ(frame->PostRender.size(), expected) << "nothing registered after Off";
    // The current context is a plain pointer to the fixture's recording one, which TearDown frees,
    // so it must not stay behind in the behaviour context.
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    context->GetRenderManager()->DestroyRenderContext(first);
}

} // namespace
