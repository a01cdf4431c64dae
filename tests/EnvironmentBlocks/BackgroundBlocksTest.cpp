// The background, fog and ambient light blocks on a render context of the
// render engine: what reaches its background material, fog and ambient
// colour, the first version's fog, and what they do without one.
#include "EnvironmentFixture.h"
#include "OXParameterLocal.h"

namespace {

using namespace environmenttest;

// Input positions of the fog block, in the order in which Feed addresses them.
enum FogParameters { FogMode = 0, FogStart, FogEnd, FogDensity, FogColor };
constexpr int Exponential = 1;
constexpr int Linear = 3;

using BackgroundBlocksTest = EnvironmentTest;

// Without a render context every block fires "Out" and does nothing else.
TEST_F(BackgroundBlocksTest, WithoutARenderContextOnlyOutFires)
{
    // View() is not called here, unlike in the other tests, which use it to get their render
    // context.
    for (OXGUID guid : { SetBackgroundColorGuid, SetBackgroundImageGuid, SetBackgroundMaterialGuid, SetFogGuid,
                         SetAmbientLightColorGuid }) {
        OXBehavior* block = Made(guid);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        // The input has to be switched off by the run, or the block would count as triggered
        // again.
        EXPECT_FALSE(run.InActive);
    }
}

TEST_F(BackgroundBlocksTest, ColourAndImageReachTheBackgroundMaterial)
{
    OXMaterial* background = View()->GetBackgroundMaterial();
    ASSERT_NE(background, nullptr);
    OXBehavior* color = Made(SetBackgroundColorGuid);
    Feed(color, 0, NuColor(1, 0, 0, 1));
    EXPECT_TRUE(Run(color).OutActive);
    EXPECT_EQ(background->GetDiffuse(), NuColor(1, 0, 0, 1));

    OXTexture* picture = Texture("Picture");
    OXBehavior* image = Made(SetBackgroundImageGuid);
    FeedObject(image, 0, picture);
    Run(image);
    EXPECT_EQ(background->GetTexture(0), picture);
    // A null picture is a valid input and clears the texture set by the run before.
    FeedObject(image, 0, nullptr);
    EXPECT_TRUE(Run(image).OutActive);
    EXPECT_EQ(background->GetTexture(0), nullptr);
}

// The look is copied; depth, alpha blending and the effect stay the
// background's. Without a source nothing changes.
TEST_F(BackgroundBlocksTest, SetBackgroundMaterialCopiesTheLookOnly)
{
    OXMaterial* background = View()->GetBackgroundMaterial();
    // These three states are set opposite to or different from the source's below, so a wrongly
    // copied one shows up in the checks at the end.
    background->EnableZWrite(1);
    background->EnableAlphaBlend(0);
    background->SetZFunc(4);
    OXMaterial* source = Material("Source");
    OXTexture* picture = Texture("Picture");
    // Each colour differs from the others, so a copy into the wrong slot fails its check.
    source->SetPower(12.0f);
    source->SetAmbient(NuColor(0.1f, 0.2f, 0.3f, 1));
    source->SetDiffuse(NuColor(0.4f, 0.5f, 0.6f, 1));
    source->SetSpecular(NuColor(0.7f, 0.8f, 0.9f, 1));
    source->SetEmissive(NuColor(0.2f, 0.1f, 0.0f, 1));
    source->SetTexture0(picture);
    source->SetTextureAddressMode(3);
    source->SetTextureBorderColor(0xFF112233);
    source->SetSourceBlend(5);
    source->SetDestBlend(6);
    source->SetTwoSided(1);
    source->SetFillMode(2);
    source->SetShadeMode(1);
    source->EnableZWrite(0);
    source->EnableAlphaBlend(1);
    source->SetZFunc(8);
    source->SetEffect(1);

    OXBehavior* copy = Made(SetBackgroundMaterialGuid);
    // Runs before a source is fed: "Out" still fires, and the background's diffuse colour must not
    // yet match the source's.
    EXPECT_TRUE(Run(copy).OutActive);
    EXPECT_NE(background->GetDiffuse(), source->GetDiffuse());
    FeedObject(copy, 0, source);
    Run(copy);
    EXPECT_FLOAT_EQ(background->GetPower(), 12.0f);
    EXPECT_EQ(background->GetAmbient(), source->GetAmbient());
    EXPECT_EQ(background->GetDiffuse(), source->GetDiffuse());
    EXPECT_EQ(background->GetSpecular(), source->GetSpecular());
    EXPECT_EQ(background->GetEmissive(), source->GetEmissive());
    EXPECT_EQ(background->GetTexture(0), picture);
    EXPECT_EQ(background->GetTextureAddressMode(), 3);
    EXPECT_EQ(background->GetTextureBorderColor(), 0xFF112233u);
    EXPECT_EQ(background->GetSourceBlend(), 5);
    EXPECT_EQ(background->GetDestBlend(), 6);
    EXPECT_EQ(background->IsTwoSided(), 1);
    EXPECT_EQ(background->GetFillMode(), 2);
    EXPECT_EQ(background->GetShadeMode(), 1);
    // From here on the expected values are the background's own: depth writing stays on although
    // the source has it off, and the depth function stays 4, not 8.
    EXPECT_EQ(background->ZWriteEnabled(), 1);
    EXPECT_EQ(background->AlphaBlendEnabled(), 0);
    EXPECT_EQ(background->GetZFunc(), 4);
    // The source has effect 1, so 0 shows that the effect was not carried over.
    EXPECT_EQ(background->GetEffect(), 0);
}

TEST_F(BackgroundBlocksTest, SetFogPassesTheFogWithAnOpaqueColour)
{
    OXRenderContext* renderContext = View();
    OXBehavior* fog = Made(SetFogGuid);
    Feed(fog, FogMode, Exponential);
    Feed(fog, FogDensity, 0.25f);
    // The alpha of 0 is replaced by FF in the result, and 0.5 * 255 = 127.5 is cut to 7F, not
    // rounded to 80.
    Feed(fog, FogColor, NuColor(1.0f, 0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(Run(fog).OutActive);
    EXPECT_EQ(renderContext->GetFogMode(), Exponential);
    // Start and end are not fed, so 30 and 100 are the block's own defaults.
    EXPECT_FLOAT_EQ(renderContext->GetFogStart(), 30.0f);
    EXPECT_FLOAT_EQ(renderContext->GetFogEnd(), 100.0f);
    EXPECT_FLOAT_EQ(renderContext->GetFogDensity(), 0.25f);
    EXPECT_EQ(renderContext->GetFogColor(), 0xFFFF7F00u);
}

// Loaded at the first version, every mode but None is linear; a behaviour
// saved before "NewVersion" existed has its distances scaled by 2.8.
TEST_F(BackgroundBlocksTest, FirstVersionFogIsLinearAndScaledWithoutItsLocal)
{
    OXRenderContext* renderContext = View();
    // The defaults of 30 and 100 times 2.8 give 84 and 280, expected only in the row without the
    // local parameter. Mode 0 has to stay 0 and must not turn linear.
    const struct {
        bool HasLocal;
        int Mode;
        float Start;
        float End;
        int AppliedMode;
    } cases[] = { { false, Exponential, 84.0f, 280.0f, Linear },
                  { true, Exponential, 30.0f, 100.0f, Linear },
                  { true, 0, 30.0f, 100.0f, 0 } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.HasLocal);
        OXBehavior* fog = Made(SetFogGuid);
        // The version is set before the load callback runs, since the callback is where the block
        // adapts to an old save.
        fog->SetVersion(0x00010000);
        // Stands in for a behaviour saved before the local existed. Removing the parameter only
        // detaches it, so the test destroys it as well.
        if (!row.HasLocal)
            context->DestroyObject(fog->RemoveLocalParameter(0));
        fog->CallCallbackFunction(OXCB_LOAD);
        // Fed after the load callback, so the linear result cannot come from the callback
        // rewriting this input.
        Feed(fog, FogMode, row.Mode);
        Feed(fog, FogColor, NuColor(0.0f, 0.0f, 1.0f, 0.0f));
        EXPECT_TRUE(Run(fog).OutActive);
        EXPECT_EQ(renderContext->GetFogMode(), row.AppliedMode);
        EXPECT_FLOAT_EQ(renderContext->GetFogStart(), row.Start);
        EXPECT_FLOAT_EQ(renderContext->GetFogEnd(), row.End);
        EXPECT_EQ(renderContext->GetFogColor(), 0xFF0000FFu);
    }
    // Loaded at the second version it keeps its mode.
    OXBehavior* fog = Made(SetFogGuid);
    // The version is left as the block was made, so the same callback must not force the fog to
    // linear.
    fog->CallCallbackFunction(OXCB_LOAD);
    Feed(fog, FogMode, Exponential);
    Run(fog);
    EXPECT_EQ(renderContext->GetFogMode(), Exponential);
}

TEST_F(BackgroundBlocksTest, AmbientLightIsStoredOpaqueAndClamped)
{
    OXRenderContext* renderContext = View();
    OXBehavior* ambient = Made(SetAmbientLightColorGuid);
    // Out-of-range channels are clamped before packing: 1.5 becomes FF, -1 becomes 00 and 0.5 is
    // cut to 7F. The alpha of 0 is stored as FF.
    Feed(ambient, 0, NuColor(1.5f, 0.5f, -1.0f, 0.0f));
    EXPECT_TRUE(Run(ambient).OutActive);
    EXPECT_EQ(renderContext->GetAmbientLight(), 0xFFFF7F00u);
}

} // namespace
