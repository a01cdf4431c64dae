/*
 * Exercises the render manager through the objects it owns or serves: options, drivers, render
 * contexts, textures, effects, default objects, vertex buffers and last-frame entities. Options
 * travel from ini text on disk through ROXRenderEngineIni into the manager, and a changed option
 * goes on into the rasterizer contexts or the textures. Render contexts are made through the
 * manager, so that they enter its list and receive a mask bit and a rasterizer context. Several
 * tests depend on the order of their steps, because they plant a marker value first and then look
 * at which calls overwrite it.
 */
#include "ROXRenderManagerFixture.h"

#include "OXEnumStruct.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXRasterizerContext.h"
#include "OXVertexBuffer.h"
#include "ROX3dEntity.h"
#include "ROX2dEntity.h"
#include "ROXMaterial.h"
#include "ROXRenderContext.h"
#include "ROXRenderEngineIni.h"
#include "ROXTexture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Adds to the shared fixture an ini file written on demand and a short way to make render
// contexts.
class ROXRenderManagerTest : public ROXRenderManagerFixture
{
protected:
    void TearDown() override
    {
        // The path stays empty in tests that wrote no ini file, and then there is nothing to
        // remove.
        if (!m_IniPath.empty())
            fs::remove(m_IniPath);
        ROXRenderManagerFixture::TearDown();
    }

    // Reads the options from an "OX2_3D" section holding these lines.
    void ReadOptionsFrom(const std::string& lines)
    {
        // The process id keeps test processes running side by side from overwriting each other's
        // file. Within one process each call reuses the path and replaces the earlier contents.
        m_IniPath = fs::temp_directory_path() /
                    ("ROXRenderManagerTest-" + std::to_string(getpid()) + "-OX2_3D.ini");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is read back below.
        std::ofstream(m_IniPath) << "<OX2_3D>\n" << lines << "</OX2_3D>\n";
        ROXRenderEngineIni ini;
        // A failed ASSERT leaves only this helper, not the test that called it; the options are
        // then not read.
        ASSERT_TRUE(ini.BuildFromFile(m_IniPath.c_str()));
        m_Manager->ReadRenderOptions(ini);
    }

    // Makes a context on driver 0 without a window. A null result passes through the cast
    // unchanged, so callers check for it.
    ROXRenderContext* CreateContext(int width, int height)
    {
        OXRECT rect = {0, 0, width, height};
        return static_cast<ROXRenderContext*>(m_Manager->CreateRenderContext(nullptr, 0, &rect));
    }

    std::string m_IniPath;
};

TEST_F(ROXRenderManagerTest, RegistersItselfWithTheContext)
{
    EXPECT_EQ(m_Context->GetRenderManager(), m_Manager);
    EXPECT_STREQ(m_Manager->GetName(), "Render Manager");
    EXPECT_EQ(m_Manager->GetValidFunctionsMask(), 0xC029Fu);
}

TEST_F(ROXRenderManagerTest, OptionsStartAtTheirDefaults)
{
    const struct {
        ROX_RENDER_OPTION Option;
        int Value;
    } defaults[] = {{ROX_OPTION_TEXTUREVIDEOFORMAT, 6}, {ROX_OPTION_SPRITEVIDEOFORMAT, 6},
                    {ROX_OPTION_VERTEXCACHE, 16},       {ROX_OPTION_SORTTRANSPARENTOBJECTS, 1},
                    {ROX_OPTION_TEXTURECACHEMANAGEMENT, 1}, {ROX_OPTION_ANTIALIAS, 0},
                    {ROX_OPTION_DISABLEPERSPECTIVECORRECTION, 0}};
    for (const auto& option : defaults)
        EXPECT_EQ(m_Manager->GetRenderOption(option.Option), option.Value) << option.Option;
}

TEST_F(ROXRenderManagerTest, ReadsOptionsFromTheIniFile)
{
    // Numbers are read up to the first character that does not fit: "32abc" gives 32, while "abc"
    // has no number and leaves 16. Video formats may be given as an enumerator's name, a number or
    // a descriptive text; an unknown name leaves 6.
    const struct {
        const char* Line;
        ROX_RENDER_OPTION Option;
        int Expected;
    } cases[] = {
        {"VertexCache = abc\n", ROX_OPTION_VERTEXCACHE, 16},
        {"VertexCache = -1\n", ROX_OPTION_VERTEXCACHE, -1},
        {"VertexCache = 32abc\n", ROX_OPTION_VERTEXCACHE, 32},
        {"TextureVideoFormat = _32_ARGB8888\n", ROX_OPTION_TEXTUREVIDEOFORMAT, 1},
        {"TextureVideoFormat = 3\n", ROX_OPTION_TEXTUREVIDEOFORMAT, 3},
        {"SpriteVideoFormat = 16 bits RGB  565\n", ROX_OPTION_SPRITEVIDEOFORMAT, _16_RGB565},
        {"TextureVideoFormat = NoSuchFormat\n", ROX_OPTION_TEXTUREVIDEOFORMAT, 6},
        {"Antialias = 4\n", ROX_OPTION_ANTIALIAS, 4},
    };
    for (const auto& entry : cases) {
        // Puts the default back before each case, so that a value left by the one before cannot
        // pass for this one's. Without it "NoSuchFormat" would find the 3 of an earlier line
        // instead of 6. RenderOptionDefaults is indexed by the option, so its rows must follow the
        // order of the enumeration.
        m_Manager->SetRenderOptions(RenderOptionDefaults[entry.Option].Name, RenderOptionDefaults[entry.Option].Value);
        ReadOptionsFrom(entry.Line);
        EXPECT_EQ(m_Manager->GetRenderOption(entry.Option), entry.Expected) << entry.Line;
    }
}

TEST_F(ROXRenderManagerTest, MissingOrMalformedIniKeepsDefaults)
{
    ROXRenderEngineIni missing;
    EXPECT_FALSE(missing.BuildFromFile("/nonexistent/OX2_3D.ini"));
    // An ini whose file could not be read is still accepted here and changes no option.
    m_Manager->ReadRenderOptions(missing);
    EXPECT_EQ(m_Manager->GetRenderOption(ROX_OPTION_VERTEXCACHE), 16);

    // Here the section exists but lacks the key, which is a different path from the missing file
    // above.
    ReadOptionsFrom("Other = 1\n");
    EXPECT_EQ(m_Manager->GetRenderOption(ROX_OPTION_VERTEXCACHE), 16);
    // Filled with a marker, so that the empty string expected below must have been written by the
    // failing read.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    ROXRenderEngineIni ini;
    ASSERT_TRUE(ini.BuildFromFile(m_IniPath.c_str()));
    EXPECT_FALSE(ini.ReadIniString("VertexCache", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
    // The reader looks up whatever key the section holds; the name need not be a render option.
    EXPECT_TRUE(ini.ReadIniString("Other", buffer, sizeof(buffer)));
    EXPECT_STREQ(ini.GetPath(), m_IniPath.c_str());
}

TEST_F(ROXRenderManagerTest, IniValuesAreCutToTheBuffer)
{
    ReadOptionsFrom("Antialias = 123456789\n");
    ROXRenderEngineIni ini;
    ASSERT_TRUE(ini.BuildFromFile(m_IniPath.c_str()));
    // Four bytes hold three characters and the terminator, so "123456789" becomes "123", and the
    // cut still counts as a successful read.
    char buffer[4];
    EXPECT_TRUE(ini.ReadIniString("Antialias", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "123");
}

TEST_F(ROXRenderManagerTest, SetRenderOptionsFindsNamesWithoutCaseAndCopiesIntoContexts)
{
    ROXRenderContext* renderContext = CreateContext(320, 200);
    ASSERT_NE(renderContext, nullptr);
    OXRasterizerContext* rasterizerContext = renderContext->GetRasterizerContext();
    ASSERT_NE(rasterizerContext, nullptr);

    m_Manager->SetRenderOptions("sorttransparentobjects", 0);
    EXPECT_EQ(m_Manager->GetRenderOption(ROX_OPTION_SORTTRANSPARENTOBJECTS), 0);

    // The same value again does nothing: the contexts keep what they hold.
    rasterizerContext->m_Antialias = 9;
    // Antialias is already 0 in the manager, so the 9 planted in the context must survive.
    m_Manager->SetRenderOptions("Antialias", 0);
    EXPECT_EQ(rasterizerContext->m_Antialias, 9);

    m_Manager->SetRenderOptions("EnableScreenDump", 1);
    m_Manager->SetRenderOptions("TextureVideoFormat", 1);
    // One marker in three fields shows which of them the next calls overwrite.
    rasterizerContext->m_Antialias = rasterizerContext->m_EnableScreenDump = rasterizerContext->m_EnsureVertexShader = 7;
    // Going from 1 to 2 is a real change, yet the markers stay: a texture format concerns the
    // textures, not these rasterizer fields.
    m_Manager->SetRenderOptions("TextureVideoFormat", 2);
    EXPECT_EQ(rasterizerContext->m_Antialias, 7);

    // Changing one option copies the others along with it: the marker 7 gives way to 1 for the
    // screen dump and to 0 for the vertex shader, the values the manager holds.
    m_Manager->SetRenderOptions("ANTIALIAS", 2);
    EXPECT_EQ(rasterizerContext->m_Antialias, 2);
    EXPECT_EQ(rasterizerContext->m_EnableScreenDump, 1);
    EXPECT_EQ(rasterizerContext->m_EnsureVertexShader, 0);

    // A null name and an unknown one are both ignored, so the last value set, 2, remains.
    m_Manager->SetRenderOptions(nullptr, 5);
    m_Manager->SetRenderOptions("NoSuchOption", 5);
    EXPECT_EQ(m_Manager->GetRenderOption(ROX_OPTION_ANTIALIAS), 2);
}

TEST_F(ROXRenderManagerTest, TextureFormatChangeReachesEveryTexture)
{
    // The texture exists before the format changes, so the new format has to be pushed into it
    // rather than picked up at its creation.
    ROXTexture* texture = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "Texture"));
    ASSERT_NE(texture, nullptr);
    m_Manager->SetRenderOptions("TextureVideoFormat", _32_ARGB8888);
    EXPECT_EQ(texture->GetDesiredVideoFormat(), _32_ARGB8888);

    NuImageDescEx format;
    NuPixelFormat2ImageDesc(_16_RGB565, format);
    // The same push by way of an image description; converting it back to a pixel format below
    // shows that nothing was lost on the way.
    m_Manager->SetDesiredTexturesVideoFormat(format);
    EXPECT_EQ(texture->GetDesiredVideoFormat(), _16_RGB565);
    NuImageDescEx read;
    m_Manager->GetDesiredTexturesVideoFormat(read);
    EXPECT_EQ(NuImageDesc2PixelFormat(read), _16_RGB565);
}

TEST_F(ROXRenderManagerTest, NullRasterizerGivesOneDriver)
{
    // Discovery runs once per process; an earlier test may have found a plug-in.
    if (GetRasterizerDiscovery().GetRasterizerInfo(0)->LibraryHandle)
        GTEST_SKIP() << "the process already lists a rasterizer plug-in";
    // These counts hold only for the built-in rasterizer, whose entry has no library handle.
    ASSERT_EQ(m_Manager->GetRasterizerCount(), 1);
    ASSERT_EQ(m_Manager->GetRenderDriverCount(), 1);
    OXRenderDriverDesc* description = m_Manager->GetRenderDriverDescription(0);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->DriverDesc, "NULL Rasterizer");
    EXPECT_STREQ(description->DriverName, "NULL Rasterizer");
    EXPECT_EQ(description->IsHardware, 0);
    ASSERT_EQ(description->DisplayModeCount, 1);
    EXPECT_EQ(description->DisplayModes[0].Width, 640);
    EXPECT_EQ(description->DisplayModes[0].Height, 480);
    EXPECT_EQ(description->DisplayModes[0].Bpp, 32);
    EXPECT_EQ(description->TextureFormats.Size(), 1);
    EXPECT_EQ(description->Caps2D.Caps, 7u);
    // One past the last driver and a negative index both give null.
    EXPECT_EQ(m_Manager->GetRenderDriverDescription(1), nullptr);
    EXPECT_EQ(m_Manager->GetRenderDriverDescription(-1), nullptr);
    // The only driver is not a hardware one, so the preferred software driver is index 0.
    EXPECT_EQ(m_Manager->GetPreferredSoftwareDriver(), 0);
    EXPECT_EQ(m_Manager->CreateObjectIndex(OX_RASTERIZER_OBJ_VERTEXBUFFER), 256);
    // Gives back the index just handed out; the 1 reports that it was in use.
    EXPECT_EQ(m_Manager->ReleaseObjectIndex(256, OX_RASTERIZER_OBJ_VERTEXBUFFER), 1);
}

TEST_F(ROXRenderManagerTest, RenderContextTakesItsSizeAndMaskBit)
{
    ROXRenderContext* first = CreateContext(320, 200);
    ROXRenderContext* second = CreateContext(64, 48);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_Manager->GetRenderContextCount(), 2);
    EXPECT_EQ(m_Manager->GetRenderContext(0), first);
    // Two contexts have the indices 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(m_Manager->GetRenderContext(2), nullptr);
    EXPECT_EQ(m_Context->GetPlayerRenderContext(), first);

    OXRasterizerContext* rasterizerContext = first->GetRasterizerContext();
    ASSERT_NE(rasterizerContext, nullptr);
    EXPECT_EQ(rasterizerContext->m_Width, 320);
    EXPECT_EQ(rasterizerContext->m_Height, 200);
    EXPECT_EQ(first->GetViewport().ViewWidth, 320);
    EXPECT_EQ(first->GetViewport().ViewHeight, 200);
    EXPECT_EQ(second->GetRasterizerContext()->m_Width, 64);
    // Each context takes one bit of its own, so that masks of several contexts can be combined.
    EXPECT_EQ(first->GetRenderContextMask(), 0x1u);
    EXPECT_EQ(second->GetRenderContextMask(), 0x2u);

    EXPECT_EQ(m_Manager->DestroyRenderContext(first), OX_OK);
    EXPECT_EQ(m_Manager->GetRenderContextCount(), 1);
    // No successor is chosen: the second context is still listed, but the player's context becomes
    // null.
    EXPECT_EQ(m_Context->GetPlayerRenderContext(), nullptr);
    // The freed bit is the next one taken.
    ROXRenderContext* third = CreateContext(8, 8);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetRenderContextMask(), 0x1u);

    // Removing only takes the context off the list and does not destroy it. The manager then
    // refuses to destroy a context it no longer lists, which is why this one is destroyed as an
    // object below.
    m_Manager->RemoveRenderContext(second);
    EXPECT_EQ(m_Manager->DestroyRenderContext(second), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->DestroyRenderContext(nullptr), OXERR_INVALIDPARAMETER);
    m_Context->DestroyObject(second);

    // Destroyed as an object, the context leaves the manager's list.
    m_Context->DestroyObject(third);
    EXPECT_EQ(m_Manager->GetRenderContextCount(), 0);
}

TEST_F(ROXRenderManagerTest, RenderObjectsFollowTheCurrentSceneIntoTheLevelsContexts)
{
    ROXRenderContext* renderContext = CreateContext(32, 32);
    OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
    ASSERT_NE(renderContext, nullptr);
    ASSERT_NE(level, nullptr);
    // The level must be current, hold the render context and have launched a scene before any
    // scene counts as the current one.
    m_Context->SetCurrentLevel(level);
    level->AddRenderContext(renderContext, 1);
    ASSERT_EQ(level->LaunchScene(level->GetLevelScene()), OX_OK);
    OXScene* current = level->GetCurrentScene();
    ASSERT_NE(current, nullptr);
    OXScene* other = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "Other"));
    auto* entity = ROX3dEntity::Cast(m_Context->CreateObject(ROX3dEntity::m_ClassID, "Entity"));
    OXObject* plain = m_Context->CreateObject(OXCID_BEOBJECT, "Plain");
    ASSERT_NE(entity, nullptr);
    // Three kinds of id: an entity that can be drawn, an object that cannot, and a number meant to
    // match no object. The last two must be passed over without disturbing the first.
    OX_ID ids[] = {entity->GetID(), plain->GetID(), 9999};

    // A scene that is not the current one attaches nothing.
    m_Manager->SequenceAddedToScene(other, ids, 3);
    EXPECT_FALSE(renderContext->IsObjectAttached(entity));
    m_Manager->SequenceAddedToScene(current, ids, 3);
    EXPECT_TRUE(renderContext->IsObjectAttached(entity));
    m_Manager->SequenceRemovedFromScene(current, ids, 3);
    EXPECT_FALSE(renderContext->IsObjectAttached(entity));
}

TEST_F(ROXRenderManagerTest, PostProcessForgetsTheViewsAFrameRendered)
{
    ROXRenderContext* renderContext = CreateContext(32, 32);
    ASSERT_NE(renderContext, nullptr);
    // An entry is put in by hand in place of a rendered view, so the list is known not to be empty
    // before PostProcess.
    renderContext->m_SubViews.PushBack(ROXSubViewEntry{});
    m_Manager->PostProcess();
    EXPECT_EQ(renderContext->m_SubViews.Size(), 0);
}

TEST_F(ROXRenderManagerTest, TexturesForgetADestroyedRasterizerContext)
{
    ROXRenderContext* renderContext = CreateContext(16, 16);
    ASSERT_NE(renderContext, nullptr);
    ROXTexture* texture = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "Texture"));
    ROXTexture* other = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "Other"));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(other, nullptr);
    // Belongs to no render context. It shows that the clearing compares pointers and does not
    // simply reset every texture.
    OXRasterizerContext unrelated;
    texture->SetRasterizerContext(renderContext->GetRasterizerContext());
    other->SetRasterizerContext(&unrelated);
    EXPECT_EQ(m_Manager->DestroyRenderContext(renderContext), OX_OK);
    EXPECT_EQ(texture->GetRasterizerContext(), nullptr);
    EXPECT_EQ(other->GetRasterizerContext(), &unrelated);
}

TEST_F(ROXRenderManagerTest, RenderContextOnMissingDriverIsNotKept)
{
    OXRECT rect = {0, 0, 16, 16};
    // Driver 3 is meant to lie past the listed ones. The render context object made for the
    // attempt must be gone again, both from the manager's list and from the engine's objects.
    EXPECT_EQ(m_Manager->CreateRenderContext(nullptr, 3, &rect), nullptr);
    EXPECT_EQ(m_Manager->GetRenderContextCount(), 0);
    EXPECT_EQ(m_Context->GetObjectsCountByClassID(ROXRenderContext::m_ClassID), 0);
}

TEST_F(ROXRenderManagerTest, OffersTheSevenEffectsAndTheirTypes)
{
    ASSERT_EQ(m_Manager->GetEffectCount(), 7);
    // The order matters, as an effect's position in the list is also its EffectIndex.
    const char* names[] = {"None",
                           "TexGen",
                           "TexGen with referential",
                           "Environment Bump Map",
                           "Floor DotProduct3 Lighting",
                           "Combine 2 Textures",
                           "Combine 3 Textures"};
    for (int index = 0; index < 7; ++index) {
        const OXEffectDescription* effect = m_Manager->GetEffectDescription(index);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->EffectIndex, index);
        EXPECT_STREQ(effect->Name.CStr(), names[index]);
        EXPECT_EQ(effect->SetCallback, nullptr);
    }
    EXPECT_STREQ(m_Manager->GetEffectDescription(3)->Tex2Description.CStr(), "Env. Texture");
    EXPECT_STREQ(m_Manager->GetEffectDescription(6)->ParameterDefaultValue.CStr(),
                 "Modulate,None,NULL,Modulate,None,NULL");
    EXPECT_EQ(m_Manager->GetEffectDescription(7), nullptr);

    OXEffectDescription added;
    // The caller's 42 is replaced by the position the effect receives, here 7 after the indices 0
    // to 6.
    added.EffectIndex = 42;
    added.Name = "Added";
    EXPECT_EQ(m_Manager->AddEffect(added), 7);
    EXPECT_EQ(m_Manager->GetEffectDescription(7)->EffectIndex, 7);

    OXParameterManager* parameters = m_Context->GetParameterManager();
    // The type is found by its GUID, since its number is given out at registration; a negative
    // result means it was never registered.
    const int type = parameters->ParameterGuidToType(OXGUID(0x62C563E3, 0x7323470D));
    ASSERT_GE(type, 0);
    EXPECT_TRUE(parameters->GetParameterTypeDescription(type)->TypeFlags & OX_PTYPE_HIDDEN);
    OXEnumStruct* effects = parameters->GetEnumDescByType(type);
    ASSERT_NE(effects, nullptr);
    // Effects added later are not in the enumeration.
    ASSERT_EQ(effects->Count, 7);
    EXPECT_STREQ(effects->Names[0], "None");
    EXPECT_STREQ(effects->Names[6], "Combine 3 Textures");
    EXPECT_EQ(effects->Values[6], 6);
    EXPECT_NE(parameters->GetStructDescByType(parameters->ParameterGuidToType(OXGUID(0x36DA22D9, 0x4AC44B4C))),
              nullptr);
}

TEST_F(ROXRenderManagerTest, MakesTheDefaultMaterialAndHidden2dRoots)
{
    ROXMaterial* material = m_Manager->GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Default Mat");
    // Comparing the masked value with the mask itself demands all of these bits, not just one of
    // them.
    EXPECT_EQ(material->GetObjectFlags() & 0x23u, 0x23u);
    for (const char* name : {"2DRootFore", "2DRootBack"}) {
        ROX2dEntity* root = dynamic_cast<ROX2dEntity*>(m_Context->GetObjectByName(name));
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(root->GetClassID(), ROX2dEntity::m_ClassID);
        EXPECT_FALSE(root->IsVisible());
        // Here the test is the reverse: none of these bits may be set.
        EXPECT_EQ(root->GetFlags() & 0x500u, 0u);
        EXPECT_EQ(root->GetObjectFlags() & 0x23u, 0x23u);
    }
    EXPECT_EQ(m_Manager->Get2dRootFore(), m_Context->GetObjectByName("2DRootFore"));

    // A destroyed default material is made again on the next request.
    m_Context->DestroyObject(material);
    // The first request after the loss makes a new material. The second, below, must return that
    // one instead of making another.
    ROXMaterial* again = m_Manager->GetDefaultMaterial();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_Context->GetObjectByName("Default Mat"), again);
    EXPECT_EQ(m_Manager->GetDefaultMaterial(), again);

    // Called by hand: the two roots are destroyed and the manager's own pointers to them become
    // null as well, so no accessor returns a freed entity.
    m_Manager->OnOXEnd();
    EXPECT_EQ(m_Context->GetObjectByName("2DRootFore"), nullptr);
    EXPECT_EQ(m_Manager->Get2dRootBack(), nullptr);
}

TEST_F(ROXRenderManagerTest, VertexBuffersFallBackToSystemMemory)
{
    ROXRenderContext* renderContext = CreateContext(32, 32);
    ASSERT_NE(renderContext, nullptr);
    OXVertexBuffer* vertexBuffer = m_Manager->CreateVertexBuffer();
    ASSERT_NE(vertexBuffer, nullptr);
    const uint32_t flags = OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_TEXTURE0;
    // Check answers 1 when the buffer had to be made and 0 when the present one suffices. Asking
    // for 12 vertices after 6 therefore gives 1 again.
    EXPECT_EQ(vertexBuffer->Check(renderContext, 6, flags, 0), 1);
    EXPECT_EQ(vertexBuffer->Check(renderContext, 6, flags, 0), 0);
    EXPECT_EQ(vertexBuffer->Check(renderContext, 12, flags, 0), 1);

    // Locks vertices 2 to 5 of the 12 checked for. The stride of 32 bytes is made of 12 for the
    // position, 12 for the normal and 8 for one pair of texture coordinates, so the normal starts
    // 12 bytes in.
    OXDrawPrimitiveData* data = vertexBuffer->Lock(renderContext, 2, 4, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->VertexCount, 4);
    EXPECT_EQ(data->PositionStride, 32);
    EXPECT_EQ(static_cast<uint8_t*>(data->NormalPtr) - static_cast<uint8_t*>(data->PositionPtr), 12);
    vertexBuffer->Unlock(renderContext);
    // Past the vertices the buffer was checked for.
    EXPECT_EQ(vertexBuffer->Lock(renderContext, 10, 4, 0), nullptr);

    // With no indices and no vertices there is nothing to draw: the result is 0 and the statistics
    // below do not count the call.
    EXPECT_EQ(vertexBuffer->Draw(renderContext, NU_TRIANGLELIST, nullptr, 0, 0, 0), 0);
    vertexBuffer->Draw(renderContext, NU_TRIANGLELIST, nullptr, 0, 0, 6);
    vertexBuffer->Draw(renderContext, NU_LINESTRIP, nullptr, 0, 0, 4);
    // Six vertices of a list make 6 / 3 = 2 triangles, four of a strip make 4 - 1 = 3 lines, and
    // together they are the 10 vertices processed.
    EXPECT_EQ(renderContext->GetStats().NbTrianglesDrawn, 2);
    EXPECT_EQ(renderContext->GetStats().NbLinesDrawn, 3);
    EXPECT_EQ(renderContext->GetStats().NbVerticesProcessed, 10);
    // Starts at 0, so the 1 expected below must come from the rasterizer's state after drawing
    // with OX_DP_LIGHT.
    uint32_t lighting = 0;
    renderContext->GetRasterizerContext()->GetRenderState(NU_RS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 1u);

    vertexBuffer->Destroy();
    // Destroying a null buffer must do nothing.
    m_Manager->DestroyVertexBuffer(nullptr);
}

TEST_F(ROXRenderManagerTest, LastFrameEntitiesKeepTheirPreviousMatrix)
{
    ROX3dEntity* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "Entity"));
    ASSERT_NE(entity, nullptr);
    m_Manager->AddLastFrameEntity(entity);
    // Added a second time on purpose: a duplicate must not change the result.
    m_Manager->AddLastFrameEntity(entity);
    NuMatrix moved;
    // Row 3 of the matrix holds the translation, so this moves the entity by 5 along x.
    moved.Data[3][0] = 5.0f;
    entity->SetWorldMatrix(moved);
    // PreProcess stores the present world matrix as last frame's. The entity is moved back
    // afterwards, so the 5 can only come from the stored copy.
    m_Manager->PreProcess();
    entity->SetWorldMatrix(NuMatrix());
    EXPECT_EQ(entity->GetLastFrameMatrix().Data[3][0], 5.0f);
    // Taken off the list before the entity is destroyed, so that the manager keeps no pointer to
    // it.
    m_Manager->RemoveLastFrameEntity(entity);
    m_Context->DestroyObject(entity);
}

} // namespace
