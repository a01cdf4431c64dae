// The light setters on lights of the render engine: the values they pass,
// the attenuations kept where a parameter has no value, and targets.
#include "LightsFixture.h"
#include "OXMaterial.h"

namespace {

using namespace lightstest;

using LightSetterBlocksTest = LightsTest;

// The lambda makes a fresh block for each setter, so no input value carries over from one setter
// to the next. The light is shared, and after each run its own getter is read back.
TEST_F(LightSetterBlocksTest, EachSetterPassesItsValuesToTheLight)
{
    OXLight* light = Light("Lamp");
    // The value is a generic parameter, so each call feeds input 0 with that setter's own C++
    // type: a NuColor, a float or an int. A run must succeed, leave "Out" active and switch "In"
    // off again.
    const auto fed = [&](OXGUID guid, auto value) {
        OXBehavior* block = On(light, guid);
        Feed(block, 0, value);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        EXPECT_FALSE(run.InActive);
    };
    fed(SetLightColorGuid, NuColor(0.25f, 0.5f, 0.75f, 1.0f));
    ExpectColor(light->GetColor(), NuColor(0.25f, 0.5f, 0.75f, 1.0f));
    fed(SetLightRangeGuid, 123.0f);
    EXPECT_FLOAT_EQ(light->GetRange(), 123.0f);
    fed(SetLightTypeGuid, 3);
    EXPECT_EQ(light->GetType(), 3);
    fed(SetSpecularFlagGuid, 0);
    EXPECT_EQ(light->GetSpecularFlag(), 0);
    fed(SetLinearAttenuationGuid, 0.5f);
    EXPECT_FLOAT_EQ(light->GetLinearAttenuation(), 0.5f);
    fed(SetQuadraticAttenuationGuid, 0.25f);
    EXPECT_FLOAT_EQ(light->GetQuadraticAttenuation(), 0.25f);

    // Nothing is fed here by hand, so the values come from the declared defaults that On feeds.
    OXBehavior* spot = On(light, SpotLightPropertiesGuid);
    EXPECT_TRUE(Run(spot).OutActive);
    // The default "0:50" is 50 degrees and reaches the light in radians: 50 * pi / 180 = 0.87266.
    // The hot spot's "0:40" gives 0.69813 in the same way.
    EXPECT_NEAR(light->GetFallOff(), 0.87266463f, 1e-6f);
    EXPECT_FLOAT_EQ(light->GetFallOffShape(), 1.0f);
    EXPECT_NEAR(light->GetHotSpot(), 0.69813170f, 1e-6f);

    // "Directional" by name.
    OXBehavior* type = On(light, SetLightTypeGuid);
    // On has already fed the default "Spot", which would set type 2, so a 3 after this run comes
    // from the text.
    FeedText(type, 0, "Directional");
    Run(type);
    EXPECT_EQ(light->GetType(), 3);
}

// An attenuation whose parameter has no value keeps the light's own; a
// type without value falls back to a spot.
TEST_F(LightSetterBlocksTest, ValuesWithoutSourceKeepTheirFallbacks)
{
    OXLight* light = Light("Lamp");
    light->SetConstantAttenuation(2.0f);
    light->SetLinearAttenuation(3.0f);
    light->SetQuadraticAttenuation(4.0f);
    // Passing false leaves all three inputs without a source. Feeding input 0 alone then changes
    // the constant term to 1.5, while the 3 and 4 set above stay.
    OXBehavior* attenuation = On(light, SetLightAttenuationGuid, false);
    Feed(attenuation, 0, 1.5f);
    EXPECT_TRUE(Run(attenuation).OutActive);
    EXPECT_FLOAT_EQ(light->GetConstantAttenuation(), 1.5f);
    EXPECT_FLOAT_EQ(light->GetLinearAttenuation(), 3.0f);
    EXPECT_FLOAT_EQ(light->GetQuadraticAttenuation(), 4.0f);
    Feed(attenuation, 0, 1.0f);
    // A fed zero counts as a value: the linear term drops from 3 to 0 instead of being kept.
    Feed(attenuation, 1, 0.0f);
    Feed(attenuation, 2, 0.125f);
    Run(attenuation);
    EXPECT_FLOAT_EQ(light->GetConstantAttenuation(), 1.0f);
    EXPECT_FLOAT_EQ(light->GetLinearAttenuation(), 0.0f);
    EXPECT_FLOAT_EQ(light->GetQuadraticAttenuation(), 0.125f);

    // Type 1 is set first so that the 2 read back must come from the block's fallback.
    light->SetType(1);
    Run(On(light, SetLightTypeGuid, false));
    EXPECT_EQ(light->GetType(), 2);
    Run(On(light, SetLightRangeGuid, false));
    EXPECT_FLOAT_EQ(light->GetRange(), 50.0f);
}

// Only a 3D entity becomes the target; anything else, or nothing, removes it.
TEST_F(LightSetterBlocksTest, SetLightTargetSetsEntitiesAndRemovesTheRest)
{
    // This test asks for the target light class, since the default class of Light is the plain
    // light.
    OXLight* light = Light("Spot", NuVector(), OXCID_TARGETLIGHT);
    OX3dEntity* aim = Entity("Aim", NuVector(0, -5, 0));
    OXObject* material = context->CreateObject(OXCID_MATERIAL, "Not An Entity");
    OXBehavior* target = On(light, SetLightTargetGuid);
    FeedObject(target, 0, aim);
    EXPECT_TRUE(Run(target).OutActive);
    EXPECT_EQ(light->GetTarget(), aim);
    FeedObject(target, 0, material);
    Run(target);
    EXPECT_EQ(light->GetTarget(), nullptr);
    // The run with the material has cleared the target, so it is set again directly. Otherwise the
    // null case would pass without the block removing anything.
    light->SetTarget(aim);
    FeedObject(target, 0, nullptr);
    Run(target);
    EXPECT_EQ(light->GetTarget(), nullptr);
}

TEST_F(LightSetterBlocksTest, SettersRefuseATargetThatIsNoLight)
{
    OXLight* light = Light("Lamp");
    OX3dEntity* plain = Entity("Plain");
    for (OXGUID guid : { SetLightAttenuationGuid, SpotLightPropertiesGuid, SetLightColorGuid, SetLightRangeGuid,
                         SetLightTargetGuid, SetLightTypeGuid, SetLinearAttenuationGuid, SetQuadraticAttenuationGuid,
                         SetSpecularFlagGuid }) {
        OXBehavior* block = On(light, guid);
        // The block sits in a light's script, so its owner would be accepted. Aiming it at a plain
        // entity is what has to produce the target error, with "Out" left inactive.
        Aim(block, plain);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_FALSE(run.OutActive);
    }
}

} // namespace
