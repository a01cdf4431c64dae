// "Sky Around(CubeMap)": its eight-corner box, the material its faces take,
// the distance it scales by, and the "TexGen" effect its material carries
// only while the box is drawn, the former effect and its parameter's value
// given back after.
#include <cstring>
#include <vector>

#include "EnvironmentFixture.h"
#include "OXParameterLocal.h"

namespace {

using namespace environmenttest;

enum BoxPins { OnPin = 0, OffPin = 1 };
enum BoxParameters { MaterialParameter = 0, DistanceParameter };
constexpr int TexGen = 1;
constexpr int CombineTwoTextures = 5;
constexpr int CubeMapSkyMap = 32;
constexpr int Reflect = 2;

class CubeMapSkyBoxTest : public EnvironmentTest
{
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        if (HasFatalFailure())
            return;
        sky = Made(SkyAroundCubeMapGuid);
        box = Named("SkyAroundCubeMap");
        ASSERT_NE(box, nullptr);
    }

    int EffectValue(OXMaterial* material)
    {
        int value = -1;
        if (OXParameter* parameter = material->GetEffectParameter())
            parameter->GetValue(&value);
        return value;
    }

    OXBehavior* sky = nullptr;
    OX3dEntity* box = nullptr;
};

TEST_F(CubeMapSkyBoxTest, CreateBuildsAnEightCornerBoxWithoutMaterial)
{
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(box->GetStateFlags() & 0x380000u, 0x380000u);
    OXMesh* mesh = box->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "SkyAroundCubeMap-cube");
    EXPECT_EQ(mesh->GetVertexCount(), 8);
    EXPECT_EQ(mesh->GetFaceCount(), 12);
    for (int face = 0; face < 12; ++face)
        EXPECT_EQ(mesh->GetFaceMaterial(face), nullptr);
    NuVector corner;
    mesh->GetVertexPosition(6, &corner);
    EXPECT_EQ(corner.x + corner.y + corner.z, 30.0f);
}

// Only faces without a material take the one of "On"; "Distance" 5 makes
// the box's half-size 50; "Off" hides it and clears again.
TEST_F(CubeMapSkyBoxTest, OnGivesTheFacesItsMaterialAndDistanceScalesTheBox)
{
    OXRenderContext* renderContext = View();
    OXMaterial* first = Material("First Sky");
    OXMaterial* second = Material("Second Sky");
    FeedObject(sky, MaterialParameter, first);
    Feed(sky, DistanceParameter, 5.0f);
    const blockharness::BlockRun on = RunWith(sky, { OnPin });
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(on.Outputs, (std::vector<bool>{ true, false }));
    OXMesh* mesh = box->GetCurrentMesh();
    for (int face = 0; face < 12; ++face)
        EXPECT_EQ(mesh->GetFaceMaterial(face), first);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(renderContext->GetClearBackground());
    NuVector scale;
    box->GetScale(&scale);
    EXPECT_FLOAT_EQ(scale.x, 5.0f);
    NuVector farCorner(10, 10, 10);
    box->Transform(&farCorner, &farCorner);
    NuVector centre;
    box->GetPosition(&centre);
    EXPECT_NEAR(farCorner.x - centre.x, 50.0f, 1e-4f);

    FeedObject(sky, MaterialParameter, second);
    RunWith(sky, { OnPin });
    EXPECT_EQ(mesh->GetFaceMaterial(7), first);

    const blockharness::BlockRun off = RunWith(sky, { OffPin });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_EQ(off.Outputs, (std::vector<bool>{ false, true }));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(renderContext->GetClearBackground());
}

// While the box is drawn its material carries "TexGen" with "CubeMap
// SkyMap"; after, the effect it had and that effect's parameter value are
// back, whatever the effect was.
TEST_F(CubeMapSkyBoxTest, TheMaterialCarriesTexGenOnlyWhileTheBoxIsDrawn)
{
    View();
    OXMaterial* material = Material("Cube Sky");
    FeedObject(sky, MaterialParameter, material);
    RunWith(sky, { OnPin });

    // No effect before: none after.
    DrawnWith plain;
    Draw(box, plain);
    ASSERT_EQ(plain.Draws, 1);
    EXPECT_EQ(plain.Effect, TexGen);
    EXPECT_EQ(plain.EffectValue, CubeMapSkyMap);
    EXPECT_EQ(material->GetEffect(), 0);
    EXPECT_EQ(material->GetEffectParameter(), nullptr);

    // The same effect with another generator: the generator is given back.
    material->SetEffect(TexGen);
    ASSERT_NE(material->GetEffectParameter(), nullptr);
    material->GetEffectParameter()->SetValue(&Reflect, static_cast<int>(sizeof(Reflect)));
    DrawnWith reflecting;
    RunWith(sky, {});
    Draw(box, reflecting);
    EXPECT_EQ(reflecting.EffectValue, CubeMapSkyMap);
    EXPECT_EQ(material->GetEffect(), TexGen);
    EXPECT_EQ(EffectValue(material), Reflect);

    // Another effect: its parameter's value is given back too.
    material->SetEffect(CombineTwoTextures);
    OXParameter* combine = material->GetEffectParameter();
    ASSERT_NE(combine, nullptr);
    combine->SetStringValue("Add,Planar,NULL");
    char before[128] = {};
    combine->GetStringValue(before);
    DrawnWith combined;
    RunWith(sky, {});
    Draw(box, combined);
    EXPECT_EQ(combined.Effect, TexGen);
    EXPECT_EQ(material->GetEffect(), CombineTwoTextures);
    char after[128] = {};
    ASSERT_NE(material->GetEffectParameter(), nullptr);
    material->GetEffectParameter()->GetStringValue(after);
    EXPECT_STREQ(after, before);
    EXPECT_STRNE(after, "Modulate,None,NULL");
}

TEST_F(CubeMapSkyBoxTest, LoadTakesTheBoxBackAndARecordTooShortIsRefused)
{
    const OX_ID first = box->GetID();
    sky->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Named("SkyAroundCubeMap")->GetID(), first);
    EXPECT_EQ(CountNamed("SkyAroundCubeMap"), 1);
    EXPECT_EQ(CountNamed("SkyAroundCubeMap-cube"), 1);
    const std::vector<uint8_t> shortRecord(20, 0xFF);
    sky->SetLocalParameterValue(0, shortRecord.data(), static_cast<int>(shortRecord.size()));
    EXPECT_EQ(RunWith(sky, { OnPin }).Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(sky->CallCallbackFunction(OXCB_ACTIVATESCRIPT), OXBR_PARAMETERERROR);
}

} // namespace
