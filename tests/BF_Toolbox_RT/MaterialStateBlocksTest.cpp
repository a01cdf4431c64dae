// The material, texture and render-state blocks: every material value
// copied, mipmaps switched with the filter default the enumeration knows,
// texture memory counted, antialiasing set, and the view-frustum clipping
// over a real render context, which at the script's end shows only what
// it hid.
#include <gtest/gtest.h>

#include "BlockAccess.h"
#include "Blocks/MaterialStateBlocks.h"
#include "HeadlessScreen.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXObjectDeclaration.h"
#include "OXRenderDriverDesc.h"
#include "OXTexture.h"
#include "TestMeshes.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID SetMaterialValuesGuid(0x62963FA9, 0x7258745C);
constexpr OXGUID SetMipMappingGuid(0x38C34DAB, 0x5DD03BDF);
constexpr OXGUID TextureInfoGuid(0x7C663B40, 0x2F4B347E);
constexpr OXGUID SetFSAAGuid(0x30BD6156, 0x14772834);
constexpr OXGUID ViewFrustumClippingGuid(0x412E4CD0, 0x6F860DE3);
// The value that the filter pin's default text must resolve to when the block is created.
constexpr int Anisotropic = 7;
using blockharness::BlockRun;

// Adds a current level and a headless screen to the toolbox fixture. The level is there for all
// tests, while the screen stays closed until a test opens it, so helpers that use the screen need
// that done first.
class MaterialStateTest : public ToolboxTest
{
protected:
    // Gives the fixture a window of the screen helper, 96 by 64, in place of the base class's own
    // choice.
    void* MainWindow() override { return screen.MainWindow(96, 64); }

    void SetUp() override
    {
        ToolboxTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this check the
        // code would go on to use a context that may not exist.
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        // Made current so that the engine and the blocks have a level to work with.
        context->SetCurrentLevel(level);
    }

    // The order matters: the screen is closed while the context it was opened on still exists,
    // then the base class tears down, and the windows go last.
    void TearDown() override
    {
        screen.Close();
        ToolboxTest::TearDown();
        screen.DestroyWindows();
    }

    // The static cast relies on the class ID passed to CreateObject, so the two have to be changed
    // together.
    OXMaterial* Material(const char* name)
    {
        return static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
    }

    // Square and 32 bits deep, so a texture takes side * side * 4 bytes; the memory test counts on
    // this.
    OXTexture* Texture(const char* name, int side)
    {
        auto* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        EXPECT_TRUE(texture->Create(side, side, 32, 0));
        return texture;
    }

    // With a holder the block goes into that object's script and so acts on it, as the material
    // blocks need. Without one, Block picks the script. The defaults are fed either way, so a test
    // sets just the pins it cares about.
    OXBehavior* BlockOf(OXGUID guid, OXBeObject* holder = nullptr)
    {
        OXBehavior* block = Block(guid, holder ? ScriptOf(holder) : nullptr);
        FeedDefaults(block);
        return block;
    }

    // The entity is added to both the level and the screen's own context. The screen must be open
    // by then, because its pointer is used without a check.
    OX3dEntity* Placed(const char* name, const NuVector& position)
    {
        OX3dEntity* entity = Entity(name, position, OXCID_3DOBJECT);
        entity->SetCurrentMesh(testmeshes::Box(context, NuVector(0.5f, 0.5f, 0.5f)), 1);
        level->AddObject(entity);
        screen.Screen->AddObject(entity);
        return entity;
    }

    headlessscreen::HeadlessScreen screen;
    OXLevel* level = nullptr;
};

// The sheets of the font, material and render-state blocks: compositions
// find them by GUID and their pins by position.
TEST_F(MaterialStateTest, TheBlocksDeclareTheirSheets)
{
    // The declaration's name and the prototype's name have columns of their own because they can
    // differ: BF_CreateFontEx is declared with an underscore, while its prototype has a space
    // there.
    const struct
    {
        OXGUID Guid;
        const char* Name;
        const char* Category;
        OX_CLASSID Compatible;
        const char* Prototype;
        uint32_t BehaviorFlags;
        int Inputs;
        int Outputs;
        int InParameters;
        int OutParameters;
        int Locals;
    } sheets[] = {
        { OXGUID(0x173E60FF, 0x4DB14BCC), "BF_BitmapFont", "BF Toolbox/FX", 19, "BF_BitmapFont", 0, 2, 2, 8, 0, 1 },
        { SetFSAAGuid, "BF_SetFSAA", "BF Toolbox/FX", 19, "BF_SetFSAA", 0, 1, 1, 1, 0, 0 },
        { ViewFrustumClippingGuid, "BF_ViewFrustumClipping", "BF Toolbox/Logic", 19, "BF_ViewFrustumClipping",
          0x4040000, 1, 1, 1, 0, 2 },
        { SetMaterialValuesGuid, "BF_Set Material Values", "BF Toolbox/Material", 30, "BF_Set Material Values",
          0x40000, 1, 1, 1, 0, 0 },
        { SetMipMappingGuid, "BF_SetMipMapping", "BF Toolbox/Material", 30, "BF_SetMipMapping", 0x4040000, 1, 1, 3, 0,
          0 },
        { TextureInfoGuid, "BF_TextureInfo", "BF Toolbox/Material", 19, "BF_TextureInfo", 0, 1, 1, 0, 5, 0 },
        { OXGUID(0x73E256E5, 0x6552118E), "BF_FontCoordinatesToDataArray", "BF Toolbox/Font", 19,
          "BF_FontCoordinatesToDataArray", 0, 1, 1, 2, 1, 0 },
        { OXGUID(0x260E4EB0, 0x0E256B90), "BF_CreateFontEx", "BF Toolbox/Font", 19, "BF CreateFontEx", 0x4000000, 1,
          1, 7, 1, 0 },
    };
    for (const auto& sheet : sheets) {
        // Adds the sheet's name to failures in this pass; the checks themselves would show just
        // the two values.
        SCOPED_TRACE(sheet.Name);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(sheet.Guid);
        // A missing declaration ends the whole test, since the lines below read through the
        // pointer.
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), sheet.Name);
        EXPECT_STREQ(declaration->GetCategory(), sheet.Category);
        EXPECT_EQ(declaration->GetCompatibleClassId(), sheet.Compatible);
        EXPECT_STREQ(declaration->GetAuthorName(), "Brightfold");
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(sheet.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), sheet.Prototype);
        EXPECT_EQ(prototype->GetFlags(), 1u);
        EXPECT_EQ(prototype->GetBehaviorFlags(), sheet.BehaviorFlags);
        EXPECT_EQ(prototype->GetInputCount(), sheet.Inputs);
        EXPECT_EQ(prototype->GetOutputCount(), sheet.Outputs);
        EXPECT_EQ(prototype->GetInParameterCount(), sheet.InParameters);
        EXPECT_EQ(prototype->GetOutParameterCount(), sheet.OutParameters);
        EXPECT_EQ(prototype->GetLocalParameterCount(), sheet.Locals);
    }
}

// The source gets a value for each setting, and the target is then compared one by one. A setting
// added to the block needs a line in both halves.
TEST_F(MaterialStateTest, SetMaterialValuesCopiesEverySetting)
{
    OXMaterial* target = Material("Target");
    OXMaterial* source = Material("Source");
    OXTexture* texture = Texture("Grain", 4);
    source->SetAmbient(NuColor(0.1f, 0.2f, 0.3f, 1.0f));
    source->SetDiffuse(NuColor(0.4f, 0.5f, 0.6f, 0.7f));
    source->SetEmissive(NuColor(0.7f, 0.1f, 0.2f, 1.0f));
    source->SetSpecular(NuColor(0.9f, 0.8f, 0.7f, 1.0f));
    source->SetPower(12.5f);
    source->SetTexture0(texture);
    source->SetTextureBlendMode(8);
    source->SetTextureMinMode(5);
    source->SetTextureMagMode(1);
    source->SetTextureAddressMode(3);
    source->SetTextureBorderColor(0xFF123456);
    source->EnablePerspectiveCorrection(0);
    source->SetSourceBlend(5);
    source->SetDestBlend(6);
    source->EnableAlphaBlend(1);
    source->SetTwoSided(1);
    source->EnableZWrite(0);
    source->SetZFunc(8);
    source->SetFillMode(2);
    source->SetShadeMode(1);
    source->EnableAlphaTest(1);
    source->SetAlphaFunc(5);
    // Wider than a byte on purpose: 8 bits are kept, so 0x1A7 reads back as 0xA7 at the end.
    source->SetAlphaRef(0x1A7);
    OXBehavior* block = BlockOf(SetMaterialValuesGuid, target);
    // Without a source nothing moves, the pins included.
    BlockRun run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::ParameterError);
    EXPECT_TRUE(run.InActive);
    EXPECT_FALSE(run.OutActive);
    FeedObject(block, 0, source);
    run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(target->GetAmbient(), source->GetAmbient());
    EXPECT_EQ(target->GetDiffuse(), source->GetDiffuse());
    EXPECT_EQ(target->GetEmissive(), source->GetEmissive());
    EXPECT_EQ(target->GetSpecular(), source->GetSpecular());
    EXPECT_EQ(target->GetPower(), 12.5f);
    EXPECT_EQ(target->GetTexture(0), texture);
    EXPECT_EQ(target->GetTextureBlendMode(), 8);
    EXPECT_EQ(target->GetTextureMinMode(), 5);
    EXPECT_EQ(target->GetTextureMagMode(), 1);
    EXPECT_EQ(target->GetTextureAddressMode(), 3);
    EXPECT_EQ(target->GetTextureBorderColor(), 0xFF123456u);
    EXPECT_EQ(target->PerspectiveCorrectionEnabled(), 0);
    EXPECT_EQ(target->GetSourceBlend(), 5);
    EXPECT_EQ(target->GetDestBlend(), 6);
    // On/off settings are checked for zero or non-zero, not for 1, as the getters need not return
    // exactly 1.
    EXPECT_NE(target->AlphaBlendEnabled(), 0);
    EXPECT_NE(target->IsTwoSided(), 0);
    EXPECT_EQ(target->ZWriteEnabled(), 0);
    EXPECT_EQ(target->GetZFunc(), 8);
    EXPECT_EQ(target->GetFillMode(), 2);
    EXPECT_EQ(target->GetShadeMode(), 1);
    EXPECT_NE(target->AlphaTestEnabled(), 0);
    EXPECT_EQ(target->GetAlphaFunc(), 5);
    EXPECT_EQ(target->GetAlphaRef(), 0xA7);
}

TEST_F(MaterialStateTest, SetMipMappingDefaultsToAnisotropicFilters)
{
    OXMaterial* plain = Material("Plain");
    // This material has no texture. The marker value 2 shows that the block then leaves the filter
    // alone, although it still fires its output.
    plain->SetTextureMinMode(2);
    OXBehavior* block = BlockOf(SetMipMappingGuid, plain);
    int filter = 0;
    // Reads the value on the pin itself, before any run, to check how the default text was
    // converted.
    ASSERT_EQ(Source(block, 0)->GetValue(&filter), OX_OK);
    EXPECT_EQ(filter, Anisotropic);
    BlockRun run = Run(block);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(plain->GetTextureMinMode(), 2);
    OXMaterial* textured = Material("Textured");
    textured->SetTexture0(Texture("Mipped", 8));
    block = BlockOf(SetMipMappingGuid, textured);
    // Just the second pin is changed. The first keeps its default, so the two filters must end up
    // different: 7 for Min and 2 for Mag.
    Feed(block, 1, 2);
    run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_EQ(textured->GetTextureMinMode(), Anisotropic);
    EXPECT_EQ(textured->GetTextureMagMode(), 2);
}

// Video memory is converted from bytes to whole megabytes, 67108864 / 1048576 = 64, and a null
// driver gives 0 instead of a crash.
TEST_F(MaterialStateTest, TextureInfoCountsTexturesAndVideoMemory)
{
    OXBehavior* block = BlockOf(TextureInfoGuid);
    OXRenderDriverDesc driver;
    driver.Caps2D.VideoMemorySize = 67108864;
    EXPECT_EQ(VideoMemoryMegabytes(&driver), 64);
    EXPECT_EQ(VideoMemoryMegabytes(nullptr), 0);
    BlockRun run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    // Run before any texture exists, so the later count of 2 comes from this test's textures
    // alone.
    EXPECT_EQ(Output<int>(block, 1), 0);
    EXPECT_EQ(Output<float>(block, 2), 0.0f);
    Texture("One", 4);
    Texture("Two", 16);
    Run(block);
    EXPECT_EQ(Output<int>(block, 1), 2);
    // The 4 by 4 texture takes 4 * 4 * 4 = 64 bytes and the 16 by 16 one 16 * 16 * 4 = 1024,
    // together 1.0625 kilobytes.
    EXPECT_FLOAT_EQ(Output<float>(block, 2), (64.0f + 1024.0f) / 1024.0f);
    EXPECT_EQ(Output<int>(block, 3), 0);
}

TEST_F(MaterialStateTest, SetFSAAAndViewFrustumClippingOnAScreen)
{
    // Has to come first: the viewpoint and the Placed helper below both go through the opened
    // screen.
    ASSERT_NE(screen.Open(context, level), nullptr);
    OXBehavior* fsaa = BlockOf(SetFSAAGuid);
    Feed(fsaa, 0, 1);
    const BlockRun run = Run(fsaa);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    // The setting is read back from the screen's state, not from the block.
    EXPECT_EQ(screen.Screen->GetState(2), 1u);

    // The eye at the origin looks along +z.
    OX3dEntity* eye = screen.Screen->GetViewpoint();
    eye->SetPosition(0.0f, 0.0f, 0.0f);
    const NuVector ahead(0.0f, 0.0f, 1.0f);
    eye->LookAt(&ahead);
    // One box in view at z 10 and two behind the eye, of which one is already hidden. That last
    // one tells what the block hid from what was hidden before.
    OX3dEntity* front = Placed("Front", NuVector(0, 0, 10));
    OX3dEntity* behind = Placed("Behind", NuVector(0, 0, -10));
    OX3dEntity* hiddenBehind = Placed("HiddenBehind", NuVector(1, 0, -12));
    hiddenBehind->Show(OX_HIDE);
    OXBehavior* clipping = BlockOf(ViewFrustumClippingGuid);
    // The block keeps itself running, as visibility has to be worked out anew each frame.
    EXPECT_EQ(Run(clipping).Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(front->IsVisible());
    EXPECT_FALSE(behind->IsVisible());
    EXPECT_FALSE(hiddenBehind->IsVisible());
    // Through a camera looking back, the other way round; the screen's own
    // camera comes back.
    OXCamera* attached = screen.Screen->GetAttachedCamera();
    auto* back = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Back"));
    // At z 5 and looking towards -z, this camera has the box at z 10 behind it and the one at z
    // -10 ahead, the reverse of the first view.
    back->SetPosition(0.0f, 0.0f, 5.0f);
    const NuVector behindPoint(0.0f, 0.0f, -1.0f);
    back->LookAt(&behindPoint);
    FeedObject(clipping, 0, back);
    Run(clipping);
    EXPECT_FALSE(front->IsVisible());
    EXPECT_TRUE(behind->IsVisible());
    EXPECT_EQ(screen.Screen->GetAttachedCamera(), attached);
    NuVector place;
    // The viewpoint must be back at the origin too, not left at the other camera's place.
    eye->GetPosition(&place);
    EXPECT_EQ(place, NuVector(0.0f, 0.0f, 0.0f));
    // The script ends: what the block hid shows again, what was hidden
    // before stays hidden.
    hiddenBehind->Show(OX_HIDE);
    FeedObject(clipping, 0, nullptr);
    // With no camera given the block uses the screen's own view again and hides the box at z -10.
    // The callback then has something to show.
    Run(clipping);
    clipping->CallCallbackFunction(OXCB_DEACTIVATESCRIPT);
    EXPECT_TRUE(front->IsVisible());
    EXPECT_TRUE(behind->IsVisible());
    EXPECT_FALSE(hiddenBehind->IsVisible());
}

} // namespace
} // namespace toolboxtest
