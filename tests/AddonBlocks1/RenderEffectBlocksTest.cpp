// "Volumetric Fog" (the fog coordinate's cases, the channel it adds and
// fills), "Replace Rendering" (materials swapped only for the draw) and
// "Set Material Effect" (textures only from textures, the effect's
// parameter made, retyped and removed after the chosen effect).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "EffectRenderContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "RenderEffectBlocks.h"

namespace {

// Eye and EyeHeight both carry the height above the plane and must agree. Depth points against the
// direction of sight, yet vertices ahead of the eye are expected to give positive coordinates.
FogFrame Frame(float eyeHeight, float density = 0.5f)
{
    FogFrame frame;
    // The plane y = 0, the eye at the height given, looking along +z.
    frame.Eye = NuVector(0, eyeHeight, 0);
    frame.Normal = NuVector(0, 1, 0);
    frame.Depth = NuVector(0, 0, -1);
    frame.EyeHeight = eyeHeight;
    frame.Density = density;
    return frame;
}

TEST(FogCoordinate, IsTheDensityTimesTheDepthOfThePartOfTheSightLineInTheFog)
{
    // Expected is written as the vertex's distance along z, times the density 0.5, times the share
    // of the sight line counted as fogged where that is not whole.
    struct Case
    {
        const char* Name;
        float EyeHeight;
        NuVector Vertex;
        float Expected;
    };
    // In the first case the line falls 20 in height, 10 of it below the plane, so the result is
    // 0.5 * 8 * 0.5 = 2. With eye and vertex both below, the share is 1 and the vertex's own depth
    // does not matter: z = 6 gives 3 and z = 2 gives 1.
    const Case cases[] = {
        // K = 20, G = 10: half of the segment lies below the plane.
        { "eye 10 above, vertex 10 below", 10.0f, NuVector(0, -10, 8), 0.5f * 8 * 0.5f },
        { "eye above, vertex above", 10.0f, NuVector(0, 4, 8), 0.0f },
        { "eye above, vertex on the plane", 10.0f, NuVector(0, 0, 8), 0.0f },
        { "eye below, vertex below", -3.0f, NuVector(0, -1, 6), 6 * 0.5f },
        { "eye below, vertex deeper", -3.0f, NuVector(0, -9, 2), 2 * 0.5f },
        { "eye below, vertex above", -3.0f, NuVector(0, 1, 6), 0.0f },
        // The eye on the plane and a vertex at its own height: no segment in the fog.
        { "eye on the plane, vertex at its height", 0.0f, NuVector(0, 0, 5), 0.0f },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const float v = FogCoordinate(Frame(test.EyeHeight), test.Vertex);
        // Eye and vertex at the same height leave no height difference to divide by, which could
        // turn a share of heights into 0/0.
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(v, test.Expected, 1e-5f);
    }
}

// Supplies a render context so that tests can call the render callbacks by hand, without drawing a
// frame. Blocks are run first to register their callbacks, and the tests then call those functions
// with the same argument the block used.
class RenderEffectBlocksTest : public addontest::AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        if (HasFatalFailure())
            return;
        frame = std::make_unique<addontest::EffectRenderContext>(context);
        // The behaviour context holds a plain pointer while the fixture owns the object, so
        // TearDown has to clear the pointer before it frees the context.
        context->GetBehaviorContext().CurrentRenderContext = frame.get();
    }
    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        frame.reset();
        AddonTest::TearDown();
    }
    OXMaterial* Material(const char* name)
    {
        return dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
    }
    // Callbacks carry the block's id packed into the pointer argument, not an address, so it must
    // not be dereferenced. Removal needs the same value to find the registration.
    static void* IdOf(OXBehavior* block) { return reinterpret_cast<void*>(static_cast<uintptr_t>(block->GetID())); }

    std::unique_ptr<addontest::EffectRenderContext> frame;
};

TEST_F(RenderEffectBlocksTest, FogFillsAChannelOfItsOwnWithTheThicknessBelowThePlane)
{
    OX3dEntity* plane = Entity("Fog Plane", NuVector(0, 0, 0));
    OX3dEntity* eye = Entity("Eye", NuVector(0, 10, 0));
    frame->Viewpoint = eye;
    // A floor 10 below the plane, 4 to 8 ahead of the eye.
    OX3dEntity* basin = Object("Basin", NuVector(0, -10, 0), Floor("Basin Floor", 2, 2));
    // The vertices are moved and not the entity, so the entity stays at z = 0 like the eye. A
    // vertex's local z is then its distance ahead, which the check in the loop below relies on.
    const NuVector ahead(0, 0, 6);
    basin->GetCurrentMesh()->TranslateVertices(&ahead);
    OXMaterial* fog = Material("Fog");
    OXBehavior* block = Block(VolumetricFogBlockGuid, ScriptOf(plane));
    ASSERT_NE(block, nullptr);
    FeedDefaults(block);
    FeedObject(block, 0, fog);
    const float density = 0.5f;
    Feed(block, 1, density);
    // Without a group there is nothing to fog, and the block finishes instead of asking for the
    // next frame.
    EXPECT_EQ(RunNamed(block, { "On" }).Result, BlockAccess::Done) << "no group";
    FeedObject(block, 2, Group("Fogged", { basin }));
    EXPECT_EQ(RunNamed(block, {}).Result, BlockAccess::ActivateNextFrame);
    // Removing doubles as the check: the result 1 shows that the block registered this function on
    // the member with its own id. The callback is called directly below.
    EXPECT_EQ(basin->RemovePreRenderCallback(VolumetricFogPreRender, IdOf(block)), 1) << "registered on the member";

    OXMesh* mesh = basin->GetCurrentMesh();
    VolumetricFogPreRender(frame.get(), basin, IdOf(block));
    // The channel is looked up by the fog material, which is how it is told from other channels on
    // the mesh.
    const int channel = mesh->FindChannel(fog);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(mesh->GetChannelSourceBlend(channel), 2u);
    EXPECT_EQ(mesh->GetChannelDestBlend(channel), 4u);
    for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
        NuVector position;
        mesh->GetVertexPosition(vertex, &position);
        float u = -1, v = -1;
        mesh->GetVertexTextureCoordinates(vertex, &u, &v, channel);
        // The eye is 10 above the plane and the floor 10 below, so half of each sight line is in
        // the fog. At density 0.5 that gives v = 1 at z = 4 and v = 2 at z = 8.
        EXPECT_NEAR(v, density * 0.5f * position.z, 1e-4f) << vertex;
        EXPECT_EQ(u, 0.0f);
    }
    // Once the behaviour is gone the callback does nothing.
    mesh->SetVertexTextureCoordinates(0, 0, 7, channel);
    // The id stands for a block that does not exist. The 7 written just before lies outside the 1
    // to 2 that the fog gives on this floor, so a callback that still filled the channel would be
    // noticed.
    VolumetricFogPreRender(frame.get(), basin, reinterpret_cast<void*>(uintptr_t{ 0xFFFFFF }));
    float u = 0, v = 0;
    mesh->GetVertexTextureCoordinates(0, &u, &v, channel);
    EXPECT_EQ(v, 7.0f);
}

TEST_F(RenderEffectBlocksTest, ReplaceRenderingSwapsTheMaterialOnlyForTheDraw)
{
    OXMaterial* in = Material("In");
    OXMaterial* out = Material("Out");
    OX3dEntity* object = Object("Object", NuVector(), Box("Shape", NuVector(1, 1, 1)));
    OXMesh* mesh = object->GetCurrentMesh();
    mesh->SetAllFacesMaterial(in);
    OXBehavior* block = Block(ReplaceRenderingBlockGuid, ScriptOf(object));
    ASSERT_NE(block, nullptr);
    FeedDefaults(block);
    FeedObject(block, 0, in);
    FeedObject(block, 1, out);
    EXPECT_EQ(RunNamed(block, { "On" }).Result, BlockAccess::ActivateNextFrame);
    // Both halves must be registered together, since a swap without the later restore would leave
    // the mesh with the wrong material.
    EXPECT_EQ(mesh->RemovePreRenderCallback(ReplaceRenderingMeshPreRender, IdOf(block)), 1);
    EXPECT_EQ(mesh->RemovePostRenderCallback(ReplaceRenderingMeshPostRender, IdOf(block)), 1);

    ReplaceRenderingMeshPreRender(frame.get(), object, mesh, IdOf(block));
    EXPECT_EQ(mesh->GetFaceMaterial(0), out);
    ReplaceRenderingMeshPostRender(frame.get(), object, mesh, IdOf(block));
    EXPECT_EQ(mesh->GetFaceMaterial(0), in);

    // Per object: the callbacks go on the object, around its whole draw.
    SetLocal(block, 0, 1);
    // The changed setting takes effect when the block runs again, and the callbacks are then found
    // on the object and no longer looked for on the mesh.
    RunNamed(block, {});
    EXPECT_EQ(object->RemovePreRenderCallback(ReplaceRenderingObjectPreRender, IdOf(block)), 1);
    ReplaceRenderingObjectPreRender(frame.get(), object, IdOf(block));
    // Face 11 is the last of the box's twelve, so the swap has to reach the end of the mesh.
    EXPECT_EQ(mesh->GetFaceMaterial(11), out);
    ReplaceRenderingObjectPostRender(frame.get(), object, IdOf(block));
    EXPECT_EQ(mesh->GetFaceMaterial(11), in);

    // Faces already drawn with "Out Material" keep it after the draw.
    const int outFaces[] = { 6, 7, 8, 9, 10, 11 };
    mesh->SetAllFacesMaterial(nullptr);
    mesh->SetFacesMaterial(outFaces, 6, out);
    // Half the faces use each material. Putting "In" back wherever "Out" is found would also
    // change faces 6 to 11, so the swap has to remember which faces it changed.
    const int inFaces[] = { 0, 1, 2, 3, 4, 5 };
    mesh->SetFacesMaterial(inFaces, 6, in);
    ReplaceRenderingMeshPreRender(frame.get(), object, mesh, IdOf(block));
    for (int face = 0; face < 12; ++face)
        EXPECT_EQ(mesh->GetFaceMaterial(face), out) << face;
    ReplaceRenderingMeshPostRender(frame.get(), object, mesh, IdOf(block));
    for (int face = 0; face < 12; ++face)
        EXPECT_EQ(mesh->GetFaceMaterial(face), face < 6 ? in : out) << face;

    // With the same material on both sides a swap has nothing to do, and face 0 must still show it
    // after the call.
    FeedObject(block, 1, in);
    ReplaceRenderingMeshPreRender(frame.get(), object, mesh, IdOf(block));
    EXPECT_EQ(mesh->GetFaceMaterial(0), in) << "the same material in and out changes nothing";
    // Without a target there is no object to work on, and the run has to say so rather than go on.
    Aim(block, nullptr);
    EXPECT_EQ(RunNamed(block, {}).Result, BlockAccess::TargetError);
}

TEST_F(RenderEffectBlocksTest, SetMaterialEffectTakesTexturesOnlyAndTypesItsParameterAfterTheEffect)
{
    OXMaterial* material = Material("Shiny");
    OXBehavior* block = Block(SetMaterialEffectBlockGuid, ScriptOf(material));
    ASSERT_NE(block, nullptr);
    auto* first = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "First"));
    auto* kept = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Kept"));
    // Stages 2 and 3 start out filled so that a stage the block clears can be told from one it
    // leaves alone.
    material->SetTexture(2, first);
    material->SetTexture(3, kept);

    // TexGen: a parameter "TexGen Type".
    Feed(block, 0, 1);
    // The callback adds the parameter as a fifth input after the four fixed ones, at index 4. It
    // must run after the effect is fed, because the effect decides the type.
    ASSERT_EQ(block->CallCallbackFunction(OXCB_EDITED), 0);
    ASSERT_EQ(block->GetInputParameterCount(), 5);
    EXPECT_STREQ(block->GetInputParameter(4)->GetName(), "TexGen Type");
    const OXGUID texGenType = block->GetInputParameter(4)->GetGUID();
    // TexGen with referential: the same input, retyped and renamed.
    Feed(block, 0, 2);
    // Changing between effects with a parameter reuses index 4, so the count stays at 5 instead of
    // growing.
    block->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(block->GetInputParameterCount(), 5);
    EXPECT_STREQ(block->GetInputParameter(4)->GetName(), "TexGen Params");
    EXPECT_NE(block->GetInputParameter(4)->GetGUID(), texGenType);
    Feed(block, 0, 1);
    block->CallCallbackFunction(OXCB_EDITED);

    // Inputs 1 to 3 feed the texture stages of the same number. Input 1 gets a real texture, input
    // 2 a mesh, and input 3 nothing.
    FeedObject(block, 1, first);
    // A mesh's id names no texture.
    FeedObject(block, 2, Box("Not A Texture", NuVector(1, 1, 1)));
    const int reflect = 2;
    Feed(block, 4, reflect);
    EXPECT_EQ(Run(block).Result, BlockAccess::Done);
    EXPECT_EQ(material->GetEffect(), 1);
    EXPECT_EQ(material->GetTexture(1), first);
    // The mesh is refused and the stage emptied, so the texture set there earlier is gone. That
    // differs from stage 3, whose input has no source and which keeps its texture.
    EXPECT_EQ(material->GetTexture(2), nullptr);
    EXPECT_EQ(material->GetTexture(3), kept) << "an input without source leaves its stage";
    ASSERT_NE(material->GetEffectParameter(), nullptr);
    // Starts at -1 so that a read which writes nothing cannot pass for the value 2 fed above.
    int value = -1;
    material->GetEffectParameter()->GetValue(&value);
    EXPECT_EQ(value, reflect);

    // No effect: switched off, the textures left, the parameter removed.
    Feed(block, 0, 0);
    // Running with effect 0 changes the material but is not what takes the input away. That
    // happens in the edit callback below, which brings the count back to 4.
    Run(block);
    EXPECT_EQ(material->GetEffect(), 0);
    EXPECT_EQ(material->GetTexture(1), first);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(block->GetInputParameterCount(), 4);
}

} // namespace
