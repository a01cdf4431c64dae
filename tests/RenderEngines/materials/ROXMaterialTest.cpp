/*
 * Exercises a material's render settings, the device states it sends, and its saving, loading and
 * copying. The fixture attaches a recording device to a render context; SetAsCurrent and TexGen
 * write to its log, from which the tests take last values, counts and order. Effects work through
 * a parameter object: SetEffect provides it, the test sets its value, and the next SetAsCurrent
 * acts on that value. Chunk tests either pass a saved material through its buffer form or write
 * the stored fields by hand in the order Load expects.
 */
#include <gtest/gtest.h>

#include "OXDependenciesContext.h"
#include "OXParameter.h"
#include "OXStateChunk.h"
#include "ROX3dEntity.h"
#include "ROXLight.h"
#include "RecordingRasterizer.h"
#include "ROXMaterial.h"
#include "ROXRenderContext.h"
#include "ROXRenderManagerFixture.h"
#include "ROXTexture.h"

#include <vector>

class ROXMaterialTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_Material = static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID, "Mat"));
        ASSERT_NE(m_Material, nullptr);
        m_RenderContext = new ROXRenderContext(m_Context);
        m_RenderContext->m_RasterizerContext = &m_Device;
    }

    void TearDown() override
    {
        // The device is a member of the fixture and only lent to the render context, so it is
        // detached before the base class tears things down.
        m_RenderContext->m_RasterizerContext = nullptr;
        ROXRenderManagerFixture::TearDown();
    }

    ROXTexture* NewTexture(const char* name)
    {
        return static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, name));
    }

    // The chunk as a file gives it back: through its buffer form.
    static OXStateChunk* Reread(OXStateChunk* saved)
    {
        // The first call, with null, only returns the size in bytes; the second one fills the
        // buffer.
        std::vector<uint8_t> bytes(static_cast<size_t>(saved->ConvertToBuffer(nullptr)));
        saved->ConvertToBuffer(bytes.data());
        // Takes over the chunk it is given: the caller must use the returned one and delete that.
        DeleteOXStateChunk(saved);
        OXStateChunk* read = CreateOXStateChunk(0);
        EXPECT_TRUE(read->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
        return read;
    }

    ROXMaterial* SavedAndLoaded(ROXMaterial* source)
    {
        OXStateChunk* chunk = Reread(source->Save(nullptr, 0xFF000));
        auto* loaded = static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID, "Loaded"));
        // Reading has to be started before Load, just as the tests with handwritten chunks do.
        chunk->StartRead();
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        return loaded;
    }

    int64_t LastStageState(int stage, int state) const
    {
        // Walks the whole log without stopping, so a later write replaces an earlier one. The
        // value is the third argument, after stage and state; -1 means the state was not set.
        int64_t value = -1;
        for (const RecordedCall& call : m_Device.m_Calls)
            if (call.Is("SetTextureStageState", {stage, state}))
                value = call.Arguments[2];
        return value;
    }

    RecordingRasterizerDriver m_Driver{0};
    // Declared after the driver because it takes the driver's address: members are constructed in
    // this order and destroyed in reverse.
    RecordingRasterizerContext m_Device{&m_Driver};
    ROXMaterial* m_Material = nullptr;
    ROXRenderContext* m_RenderContext = nullptr;
};

TEST_F(ROXMaterialTest, SpecularInUseFollowsPowerAndLightingNeedsMoreThanThreshold)
{
    const NuColor colour(0.2f, 0.4f, 0.6f, 1.0f);
    m_Material->SetSpecular(colour);
    m_Material->SetPower(0.04f);
    // At a power of 0.04 the data meant for the device holds black specular, yet GetSpecular still
    // returns the colour that was set.
    EXPECT_EQ(m_Material->GetMaterialData().Specular.r, 0.0f);
    EXPECT_EQ(m_Material->GetSpecular().g, 0.4f);

    // 0.05 is the boundary: the specular colour is in use again, but specular lighting stays off
    // until the power is above it, as 0.06 shows.
    m_Material->SetPower(0.05f);
    m_Material->SetSpecular(colour);
    EXPECT_EQ(m_Material->GetMaterialData().Specular.b, 0.6f);
    // The second argument decides whether SetMaterial is sent: 1 gives one call here, and the
    // tests that pass 0 get none.
    m_Material->SetAsCurrent(m_RenderContext, 1, 0);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_SPECULARENABLE), 0);
    EXPECT_EQ(m_Device.CountCalls("SetMaterial"), 1);

    m_Material->SetPower(0.06f);
    m_Material->SetAsCurrent(m_RenderContext, 1, 0);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_SPECULARENABLE), 1);
}

TEST_F(ROXMaterialTest, AlphaTransparencyNeedsBlendingWithoutTestAndDepthWrite)
{
    struct Case {
        int Blend, DestBlend, AlphaTest, ZWrite, Transparent;
    } cases[] = {
        {1, 6, 1, 1, 0}, {1, 6, 1, 0, 1}, {1, 6, 0, 1, 1}, {1, 1, 0, 0, 0}, {0, 6, 0, 0, 0},
    };
    // The first row has both alpha test and depth write on and is not transparent; switching off
    // either one, as in the next two rows, makes it so. A destination factor of 1 or disabled
    // blending gives 0 whatever the rest says.
    for (const Case& c : cases) {
        m_Material->EnableAlphaBlend(c.Blend);
        m_Material->SetDestBlend(c.DestBlend);
        m_Material->EnableAlphaTest(c.AlphaTest);
        m_Material->EnableZWrite(c.ZWrite);
        EXPECT_EQ(m_Material->IsAlphaTransparent(), c.Transparent)
            << c.Blend << c.DestBlend << c.AlphaTest << c.ZWrite;
    }
}

TEST_F(ROXMaterialTest, TransparencyMarkIsSetOnlyByChanges)
{
    // The mark is static and so shared by all materials; without clearing it, changes made earlier
    // could show up here.
    ROXMaterial::ClearTransparencyChanged();
    m_Material->SetDestBlend(m_Material->GetDestBlend());
    m_Material->EnableAlphaBlend(m_Material->AlphaBlendEnabled());
    m_Material->EnableAlphaTest(0);
    // A new source factor alone does not set the mark, unlike switching on the alpha test below.
    m_Material->SetSourceBlend(5);
    EXPECT_EQ(ROXMaterial::TransparencyChanged(), 0);
    m_Material->EnableAlphaTest(1);
    EXPECT_EQ(ROXMaterial::TransparencyChanged(), 1);
}

TEST_F(ROXMaterialTest, TextureSlotsOutsideZeroToThreeAreRefused)
{
    ROXTexture* texture = NewTexture("T");
    // Success returns the slot number, which may be 0, so failure has to be recognised by -1.
    EXPECT_EQ(m_Material->SetTexture(3, texture), 3);
    EXPECT_EQ(m_Material->SetTexture(4, texture), -1);
    EXPECT_EQ(m_Material->SetTexture(-1, texture), -1);
    EXPECT_EQ(m_Material->GetTexture(3), texture);
    EXPECT_EQ(m_Material->GetTexture(4), nullptr);
    EXPECT_EQ(m_Material->IsObjectUsed(texture, ROXTexture::m_ClassID), 1);

    m_Context->DestroyObject(texture);
    // Destroying a texture empties the slot that referred to it, so the material is not left with
    // a dangling pointer.
    EXPECT_EQ(m_Material->GetTexture(3), nullptr);
}

TEST_F(ROXMaterialTest, SetAsCurrentWithoutTextureUnbindsAndSetsStatesInOrder)
{
    m_Material->SetTwoSided(1);
    m_Material->EnableAlphaTest(1);
    m_Material->SetAlphaFunc(5);
    // Only the low eight bits reach the device: 0x180 & 0xFF is 0x80.
    m_Material->SetAlphaRef(0x180);
    m_Material->EnableAlphaBlend(1);
    m_Material->SetSourceBlend(5);
    m_Material->SetDestBlend(6);
    EXPECT_EQ(m_Material->SetAsCurrent(m_RenderContext, 0, 0), 1);

    // The vertex shader is reset before anything else is sent.
    EXPECT_EQ(m_Device.IndexOf("SetVertexShader", {0}), 0);
    EXPECT_EQ(m_Device.CountCalls("SetMaterial"), 0);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_CULLMODE), 1);
    EXPECT_GE(m_Device.IndexOf("SetTexture", {0, 0}), 0);
    const int shade = m_Device.IndexOf("SetRenderState", {NU_RS_SHADEMODE, 2});
    const int fill = m_Device.IndexOf("SetRenderState", {NU_RS_FILLMODE, 3});
    const int zwrite = m_Device.IndexOf("SetRenderState", {NU_RS_ZWRITEENABLE, 1});
    const int zfunc = m_Device.IndexOf("SetRenderState", {NU_RS_ZFUNC, 4});
    const int alphaTest = m_Device.IndexOf("SetRenderState", {NU_RS_ALPHATESTENABLE, 1});
    const int blend = m_Device.IndexOf("SetRenderState", {NU_RS_ALPHABLENDENABLE, 1});
    // Testing only the first index against 0 is enough: each later one must be larger than its
    // predecessor, so a missing call, with its negative index, breaks the chain.
    EXPECT_TRUE(shade >= 0 && shade < fill && fill < zwrite && zwrite < zfunc && zfunc < alphaTest &&
                alphaTest < blend)
        << m_Device.LogText();
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_ALPHAFUNC), 5);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_ALPHAREF), 0x80);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_SRCBLEND), 5);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_DESTBLEND), 6);

    // Only stage 0 sets the frame-buffer blend factors.
    m_Device.ResetLog();
    m_Material->SetAsCurrent(m_RenderContext, 0, 1);
    // Resetting the vertex shader belongs to stage 0 as well.
    EXPECT_EQ(m_Device.CountCalls("SetVertexShader"), 0);
    EXPECT_EQ(m_Device.CountCalls("SetRenderState", {NU_RS_SRCBLEND}), 0);
}

TEST_F(ROXMaterialTest, CallbackThatAnswersNonZeroDoesAllTheWork)
{
    int calls = 0;
    // The lambda both counts and answers: incrementing first returns 1 on the first call, which is
    // the non-zero answer that stops the material's own work.
    m_Material->SetCallback([](OXRenderContext*, OXMaterial*, void* argument) { return ++*static_cast<int*>(argument); },
                            &calls);
    m_Material->SetAsCurrent(m_RenderContext, 1, 0);
    EXPECT_EQ(calls, 1);
    // The one recorded call is the shader reset, which comes even when a callback takes over.
    // SetMaterial is missing although lighting was asked for.
    ASSERT_EQ(m_Device.m_Calls.size(), 1u) << m_Device.LogText();
    EXPECT_TRUE(m_Device.m_Calls[0].Is("SetVertexShader", {0}));
}

TEST_F(ROXMaterialTest, TexturedStageTakesModesAndTexGenEffectOwnsCoordinates)
{
    m_Material->SetTexture0(NewTexture("Base"));
    m_Material->SetTextureBlendMode(2);
    m_Material->SetTextureMagMode(1);
    m_Material->SetTextureAddressMode(3);
    m_Material->SetAsCurrent(m_RenderContext, 0, 0);
    EXPECT_EQ(LastStageState(0, NU_TSS_TEXTUREBLENDMODE), 2);
    EXPECT_EQ(LastStageState(0, NU_TSS_MAGFILTER), 1);
    // The single address mode set above also arrives at the V direction.
    EXPECT_EQ(LastStageState(0, NU_TSS_ADDRESSV), 3);
    EXPECT_EQ(LastStageState(0, NU_TSS_TEXCOORDINDEX), 0);
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_TEXTUREPERSPECTIVE), 1);

    m_Material->SetEffect(1);
    ASSERT_NE(m_Material->GetEffectParameter(), nullptr);
    int reflect = 2;
    m_Material->GetEffectParameter()->SetValue(&reflect, sizeof(reflect));
    m_Device.ResetLog();
    m_Material->SetAsCurrent(m_RenderContext, 0, 1);
    EXPECT_EQ(LastStageState(1, NU_TSS_TEXTURETRANSFORMFLAGS), 2);
    // The low bits hold the coordinate index, here stage 1, and the high bits the generated
    // source, together 0x30001.
    EXPECT_EQ(LastStageState(1, NU_TSS_TEXCOORDINDEX), 1 | 0x30000);
    // Exactly one write is allowed: a second one with the plain index would switch the generated
    // coordinates off again.
    EXPECT_EQ(m_Device.CountCalls("SetTextureStageState", {1, NU_TSS_TEXCOORDINDEX}), 1);
}

TEST_F(ROXMaterialTest, CombineEffectDisablesStagesWithoutTheirTexture)
{
    m_Material->SetTexture0(NewTexture("Base"));
    m_Material->SetTexture(1, NewTexture("Second"));
    m_Material->SetEffect(5);
    ASSERT_NE(m_Material->GetEffectParameter(), nullptr);
    // The operation named in the string is applied to stage 1, which has a texture. Slot 2 is
    // empty, so stage 2 gets colour operation 1, which disables it.
    m_Material->GetEffectParameter()->SetStringValue("Add;None;NULL");
    // Called for stage 0 only, yet this effect also programs the stages after it.
    m_Material->SetAsCurrent(m_RenderContext, 0, 0);
    EXPECT_EQ(LastStageState(1, NU_TSS_COLOROP), 7) << m_Device.LogText();
    EXPECT_EQ(LastStageState(1, NU_TSS_ALPHAOP), 7);
    EXPECT_EQ(LastStageState(1, NU_TSS_COLORARG1), 2);
    EXPECT_EQ(LastStageState(1, NU_TSS_ALPHAARG2), 1);
    EXPECT_EQ(LastStageState(2, NU_TSS_COLOROP), 1);
}

TEST_F(ROXMaterialTest, EffectParameterFollowsTheEffect)
{
    m_Material->SetEffect(2);
    OXParameter* parameter = m_Material->GetEffectParameter();
    ASSERT_NE(parameter, nullptr);
    EXPECT_STREQ(parameter->GetName(), "TexGen Params");
    // The ID is kept because the parameter object will be destroyed: its pointer may not be used
    // then, but a lookup by ID can still show that it is gone.
    const OX_ID id = parameter->GetID();

    m_Material->SetEffect(5);
    // Going from one effect with a parameter to another reuses the same object and changes its
    // name and type, so a held pointer stays good.
    EXPECT_EQ(m_Material->GetEffectParameter(), parameter);
    EXPECT_STREQ(parameter->GetName(), "Params");
    EXPECT_EQ(parameter->GetGUID(), OXGUID(0x154264EA, 0x1EB15971));

    m_Material->SetEffect(0);
    EXPECT_EQ(m_Material->GetEffectParameter(), nullptr);
    EXPECT_EQ(m_Context->GetObjectA(id), nullptr);

    m_Material->SetEffect(40);
    // An unknown effect number is stored as given and simply has no parameter.
    EXPECT_EQ(m_Material->GetEffect(), 40);
    EXPECT_EQ(m_Material->GetEffectParameter(), nullptr);
}

TEST_F(ROXMaterialTest, SaveAndLoadKeepWhatThePackedLayoutHolds)
{
    ROXTexture* base = NewTexture("Base");
    ROXTexture* extra = NewTexture("Extra");
    m_Material->SetTexture0(base);
    m_Material->SetTexture(2, extra);
    m_Material->SetDiffuse(NuColor(1.0f, 0.5f, 0.0f, 0.5f));
    m_Material->SetPower(3.0f);
    m_Material->SetTextureBorderColor(0x11223344);
    m_Material->SetTextureMinMode(6);
    m_Material->SetSourceBlend(13);
    m_Material->SetDestBlend(9);
    m_Material->SetShadeMode(3);
    m_Material->SetFillMode(2);
    m_Material->SetTextureAddressMode(4);
    m_Material->SetTwoSided(1);
    m_Material->SetZFunc(8);
    m_Material->SetAlphaFunc(7);
    m_Material->SetAlphaRef(200);
    m_Material->SetEffect(3);

    ROXMaterial* loaded = SavedAndLoaded(m_Material);
    EXPECT_EQ(loaded->GetTexture(0), base);
    EXPECT_EQ(loaded->GetTexture(2), extra);
    // Compared in packed form because the chunk keeps eight bits per channel: 0.5 does not fall on
    // a whole step of 255 and comes back slightly different as a float.
    EXPECT_EQ(loaded->GetDiffuse().ToARGB(), m_Material->GetDiffuse().ToARGB());
    EXPECT_EQ(loaded->GetPower(), 3.0f);
    EXPECT_EQ(loaded->GetTextureBorderColor(), 0x11223344u);
    EXPECT_EQ(loaded->GetTextureMinMode(), 6);
    EXPECT_EQ(loaded->GetSourceBlend(), 13);
    EXPECT_EQ(loaded->GetDestBlend(), 9);
    // Shade mode 3 was set above but comes back as 2.
    EXPECT_EQ(loaded->GetShadeMode(), 2);
    EXPECT_EQ(loaded->GetFillMode(), 2);
    EXPECT_EQ(loaded->GetTextureAddressMode(), 4);
    EXPECT_EQ(loaded->IsTwoSided(), 1);
    EXPECT_EQ(loaded->GetZFunc(), 8);
    EXPECT_EQ(loaded->GetAlphaFunc(), 7);
    EXPECT_EQ(loaded->GetAlphaRef(), 200);
    EXPECT_EQ(loaded->GetEffect(), 3);
    // The chunk refers to the parameter object, so the source and the loaded material share one
    // parameter and a value set through either is seen by both.
    EXPECT_EQ(loaded->GetEffectParameter(), m_Material->GetEffectParameter());

    // A comparison above 15 keeps only its low four bits.
    m_Material->SetZFunc(17);
    // 17 is 0x11, whose low four bits leave 1.
    EXPECT_EQ(SavedAndLoaded(m_Material)->GetZFunc(), 1);
}

TEST_F(ROXMaterialTest, LoadRefusesObjectsOfOtherClassesAsTextures)
{
    OXObject* notTexture = m_Context->CreateObject(ROX3dEntity::m_ClassID, "Entity");
    OXStateChunk* chunk = CreateOXStateChunk(ROXMaterial::m_ClassID);
    chunk->StartWrite();
    chunk->SetDataVersion(10);
    chunk->WriteIdentifier(0x1000);
    // Colours in this data version are one packed dword each, unlike the four floats of version 3
    // in the next test.
    for (int colour = 0; colour < 4; ++colour)
        chunk->WriteDword(0xFF808080);
    chunk->WriteFloat(0.0f);
    chunk->WriteObject(notTexture);
    chunk->WriteDword(0);
    chunk->WriteDword(0x13102224);
    chunk->WriteDword(0x00000406); // alpha comparison 0, depth comparison 4
    chunk->WriteIdentifier(0x2000);
    // Together with the object written above, this offers the wrong class to all four slots. Load
    // still succeeds and leaves them empty.
    for (int texture = 0; texture < 3; ++texture)
        chunk->WriteObject(notTexture);
    chunk->CloseChunk();
    chunk->StartRead();
    ASSERT_EQ(m_Material->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    for (int texture = 0; texture < 4; ++texture)
        EXPECT_EQ(m_Material->GetTexture(texture), nullptr);
    // The stored alpha comparison 0 is replaced by 8, while the depth comparison 4 is taken as it
    // is.
    EXPECT_EQ(m_Material->GetAlphaFunc(), 8);
    EXPECT_EQ(m_Material->GetZFunc(), 4);
}

TEST_F(ROXMaterialTest, VersionThreeChunkTurnsTranslucentDiffuseIntoAlphaBlending)
{
    OXStateChunk* chunk = CreateOXStateChunk(ROXMaterial::m_ClassID);
    chunk->StartWrite();
    chunk->SetDataVersion(3);
    chunk->WriteIdentifier(0x1000);
    // The first colour is the diffuse one; its alpha of 0.5 is what triggers the conversion to
    // blending.
    const float colours[4][4] = {{1, 1, 1, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    // Version 3 stores each colour as four raw floats, 16 bytes without a size in front.
    for (const auto& colour : colours)
        chunk->WriteBufferNoSize(16, colour);
    chunk->WriteFloat(0.0f);
    chunk->WriteObject(nullptr);
    chunk->WriteDword(1); // two-sided
    for (int mode : {4, 2, 2, 2, 1, 3, 3, 1, 0}) // blends One/Zero, shade mode 3
        chunk->WriteInt(mode);
    chunk->WriteInt(0);
    chunk->CloseChunk();
    chunk->StartRead();
    ASSERT_EQ(m_Material->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(m_Material->IsTwoSided(), 1);
    // The chunk asked for One and Zero. Because the diffuse alpha is below 1, the factors become 5
    // and 6, blending is switched on and depth writing off.
    EXPECT_EQ(m_Material->GetSourceBlend(), 5);
    EXPECT_EQ(m_Material->GetDestBlend(), 6);
    EXPECT_EQ(m_Material->AlphaBlendEnabled(), 1);
    EXPECT_EQ(m_Material->ZWriteEnabled(), 0);
    EXPECT_EQ(m_Material->GetShadeMode(), 2);
    EXPECT_EQ(m_Material->GetZFunc(), 4);
    EXPECT_EQ(m_Material->GetAlphaFunc(), 8);
    EXPECT_EQ(m_Material->GetDiffuse().a, 0.5f);
}

TEST_F(ROXMaterialTest, PlanarTexGenProjectsFromTheReferentialPlane)
{
    auto* referential = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "Plane"));
    NuMatrix world;
    world.SetPosition(NuVector(10.0f, 0.0f, 0.0f));
    referential->SetWorldMatrix(world);
    NuMatrix viewpoint;
    viewpoint.SetPosition(NuVector(0.0f, 2.0f, 0.0f));
    // With the camera at y = 2, the plane's world origin (10, 0, 0) lies at (10, -2, 0) in camera
    // space.
    m_RenderContext->GetViewpoint()->SetWorldMatrix(viewpoint);

    ROXMaterial::TexGen(m_RenderContext, 4, referential, 1);
    EXPECT_EQ(LastStageState(1, NU_TSS_TEXCOORDINDEX), 1 | 0x20000);
    EXPECT_EQ(LastStageState(1, NU_TSS_TEXTURETRANSFORMFLAGS), 2);
    // The camera-space point that is the referential's origin maps to the texture centre.
    const NuVector mapped = NuMultiplyVector(m_Device.m_LastMatrices[17], NuVector(10.0f, -2.0f, 0.0f));
    EXPECT_NEAR(mapped.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mapped.y, 0.5f, 1e-5f);
    EXPECT_NEAR(mapped.z, 0.0f, 1e-5f);
    // One unit along both x and y of the plane moves the result from (0.5, 0.5) to (1, 0): each
    // unit is half a texture, and v falls as y rises.
    const NuVector along = NuMultiplyVector(m_Device.m_LastMatrices[17], NuVector(11.0f, -1.0f, 0.0f));
    EXPECT_NEAR(along.x, 1.0f, 1e-5f);
    EXPECT_NEAR(along.y, 0.0f, 1e-5f);

    // Unknown types leave the stage states alone and load the identity.
    m_Device.ResetLog();
    ROXMaterial::TexGen(m_RenderContext, 17, referential, 1);
    EXPECT_EQ(m_Device.CountCalls("SetTextureStageState"), 0);
    EXPECT_EQ(m_Device.m_LastMatrices[17], NuMatrix::Identity());
}

TEST_F(ROXMaterialTest, DotProductEffectPacksTheLightDirectionIntoTheTextureFactor)
{
    auto* light = dynamic_cast<ROXLight*>(m_Context->CreateObject(ROXLight::m_ClassID, "Sun"));
    light->SetType(3);
    NuMatrix lightWorld;
    lightWorld.SetPosition(NuVector(5.0f, 5.0f, 5.0f)); // ignored for a directional light
    light->SetWorldMatrix(lightWorld);
    m_Material->SetTexture0(NewTexture("Base"));
    m_Material->SetTexture(1, NewTexture("Normals"));
    m_Material->SetEffect(4);
    ASSERT_NE(m_Material->GetEffectParameter(), nullptr);
    // The parameter holds the light's object ID, not a pointer to it.
    OX_ID id = light->GetID();
    m_Material->GetEffectParameter()->SetValue(&id, sizeof(id));

    m_Material->SetAsCurrent(m_RenderContext, 0, 0);
    // Direction (0, 0, 1) becomes (0, -1, 0): red and blue at the middle, green at 0.
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_TEXTUREFACTOR), 0xFF7F007F) << m_Device.LogText();
    EXPECT_EQ(LastStageState(0, NU_TSS_COLOROP), 24);
    EXPECT_EQ(LastStageState(0, NU_TSS_COLORARG2), 3);
    EXPECT_EQ(LastStageState(1, NU_TSS_COLOROP), 4);
    // Index 0 on stage 1 makes both textures use the first coordinate set.
    EXPECT_EQ(LastStageState(1, NU_TSS_TEXCOORDINDEX), 0);

    // A point light gives the vector from it to the drawn object.
    light->SetType(1);
    m_Device.ResetLog();
    m_Material->SetAsCurrent(m_RenderContext, 0, 0);
    // (-5, -5, -5) normalised, then (x, -z, -y): 0x35 for negative, 0xC9 for positive.
    EXPECT_EQ(m_Device.LastRenderState(NU_RS_TEXTUREFACTOR), 0xFF35C9C9u);
}

TEST_F(ROXMaterialTest, TemporaryBlendIsUndoneAndCopyLeavesTheCallback)
{
    m_Material->SetSourceBlend(5);
    m_Material->SetDestBlend(6);
    // Comparing the complete flags later catches any bit that RestoreBlend would fail to put back.
    const uint32_t flags = m_Material->GetFlags();
    int oldSource = 0;
    int oldDest = 0;
    uint32_t oldFlags = 0;
    // Writes the previous factors and flags through the pointers; RestoreBlend needs exactly these
    // three values.
    m_Material->SetTemporaryBlend(2, 2, &oldSource, &oldDest, &oldFlags);
    EXPECT_EQ(m_Material->ZWriteEnabled(), 0);
    EXPECT_EQ(m_Material->AlphaBlendEnabled(), 1);
    EXPECT_EQ(m_Material->GetDestBlend(), 2);
    m_Material->RestoreBlend(oldSource, oldDest, oldFlags);
    EXPECT_EQ(m_Material->GetSourceBlend(), 5);
    EXPECT_EQ(m_Material->GetDestBlend(), 6);
    EXPECT_EQ(m_Material->GetFlags(), flags);

    // Set on the source before copying, so that the null callback on the copy shows it was left
    // out.
    m_Material->SetCallback([](OXRenderContext*, OXMaterial*, void*) { return 1; }, nullptr);
    m_Material->SetTexture(1, NewTexture("Second"));
    m_Material->SetAlphaRef(9);
    auto* copy = static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID, "Copy"));
    OXDependenciesContext dependencies(m_Context);
    ASSERT_EQ(copy->Copy(*m_Material, dependencies), OX_OK);
    EXPECT_EQ(copy->GetCallback(), nullptr);
    // The texture object itself is shared between the two materials, not duplicated.
    EXPECT_EQ(copy->GetTexture(1), m_Material->GetTexture(1));
    EXPECT_EQ(copy->GetAlphaRef(), 9);
    EXPECT_EQ(copy->GetDestBlend(), 6);
}
