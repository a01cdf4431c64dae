/*
 * Checks the default state of lights, how they survive saving, loading and copying, what they hand
 * to a rasterizer, and how a target light keeps track of the entity it aims at. The fixture
 * creates objects by class id in the inherited context, and saved state goes through RereadChunk
 * before another light loads it. The Setup tests read their results from a recording device: its
 * call log shows whether a light was sent, and its light slots show with which values. A chunk
 * that has already been read from has to be rewound with StartRead before it is loaded, and the
 * code that obtained a chunk deletes it afterwards.
 */
#include "NuMatrix.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "ROXChunkRoundTrip.h"
#include "ROXLight.h"
#include "ROXRenderManagerFixture.h"
#include "ROXTargetLight.h"
#include "RecordingRasterizer.h"

namespace {

// Compares channel by channel with gtest's float tolerance, so a failure names the channel that
// differs.
void ExpectColor(const NuColor& actual, const NuColor& expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

} // namespace

class ROXLightTest : public ROXRenderManagerFixture
{
protected:
    // The class id comes from the template argument, so the same helper makes plain lights by
    // default and target lights on request. The null check is an EXPECT because gtest's fatal
    // assertions compile only in functions returning void; a failed cast is reported and null is
    // still returned.
    template <class Light = ROXLight>
    Light* NewLight(const char* name = "light")
    {
        auto* light = dynamic_cast<Light*>(m_Context->CreateObject(Light::m_ClassID, name));
        EXPECT_NE(light, nullptr);
        return light;
    }

    ROX3dEntity* NewEntity(const char* name)
    {
        return dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, name));
    }

    // Saves the source and loads the result into another light. Passing an existing light as the
    // second argument lets a test preset values and see which of them the load leaves alone;
    // otherwise a new light takes the data. The chunk is deleted here, so callers own nothing
    // extra.
    ROXLight* SavedAndLoaded(ROXLight* source, ROXLight* into = nullptr)
    {
        OXStateChunk* chunk = RereadChunk(source->Save(nullptr, ROXLight::SaveFlags));
        ROXLight* loaded = into ? into : NewLight("loaded");
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        return loaded;
    }

    // Must stay declared before the device, which is constructed with its address and, by reverse
    // destruction order, goes away first.
    RecordingRasterizerDriver m_Driver;
    RecordingRasterizerContext m_Device{&m_Driver};
};

TEST_F(ROXLightTest, NewLightIsAnActiveWhitePointLight)
{
    ROXLight* light = NewLight();
    EXPECT_EQ(light->GetType(), OX_LIGHTPOINT);
    ExpectColor(light->GetColor(), {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(light->GetActivity(), 1);
    EXPECT_EQ(light->GetSpecularFlag(), 0);
    EXPECT_FLOAT_EQ(light->GetLightPower(), 1.0f);
    EXPECT_FLOAT_EQ(light->GetRange(), 5000.0f);
    EXPECT_FLOAT_EQ(light->GetConstantAttenuation(), 1.0f);
    EXPECT_FLOAT_EQ(light->GetLinearAttenuation(), 0.0f);
    EXPECT_FLOAT_EQ(light->GetQuadraticAttenuation(), 0.0f);
    // The cone angles are in radians: 0.6981317 is 40 degrees and 0.7853982 is 45 degrees, so the
    // hot spot starts out inside the fall-off.
    EXPECT_FLOAT_EQ(light->GetHotSpot(), 0.6981317f);
    EXPECT_FLOAT_EQ(light->GetFallOff(), 0.7853982f);
    EXPECT_FLOAT_EQ(light->GetFallOffShape(), 1.0f);
    EXPECT_EQ(light->GetTarget(), nullptr);
}

TEST_F(ROXLightTest, ColourIsSavedAsOpaqueBytes)
{
    ROXLight* source = NewLight("source");
    // Channels chosen to show the conversion: 0.5 * 255 = 127.5 is cut to 127 (0x7F), and the
    // alpha of 0.3 is dropped in favour of 0xFF.
    source->SetColor({1.0f, 0.5f, 0.0f, 0.3f});
    source->SetRange(12.0f);
    source->SetLinearAttenuation(0.25f);
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, ROXLight::SaveFlags));
    ASSERT_TRUE(chunk->SeekIdentifier(ROXLight::MainIdentifier));
    // The first value packs the type and the flags into one dword; the colour follows with alpha
    // in the top byte, then red, green and blue.
    EXPECT_EQ(chunk->ReadDword(), ROXLight::FlagActive | OX_LIGHTPOINT);
    EXPECT_EQ(chunk->ReadDword(), 0xFFFF7F00u);
    // Power 1 is not written.
    EXPECT_FALSE(chunk->SeekIdentifier(ROXLight::PowerIdentifier));

    ROXLight* loaded = NewLight("loaded");
    // A power other than 1 is set beforehand to prove that a chunk without a power section resets
    // it to 1 instead of leaving 3.
    loaded->SetLightPower(3.0f);
    // The checks above have moved the read position, so the chunk is rewound before the light
    // loads it.
    chunk->StartRead();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    ExpectColor(loaded->GetColor(), {1.0f, 127.0f / 255.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(loaded->GetRange(), 12.0f);
    EXPECT_FLOAT_EQ(loaded->GetLinearAttenuation(), 0.25f);
    EXPECT_FLOAT_EQ(loaded->GetLightPower(), 1.0f);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXLightTest, ConeValuesTravelOnlyWithSpotLights)
{
    ROXLight* point = NewLight("point");
    // These cone values differ from the receiver's, so if a point light wrote them, the receiver
    // would end up with 0.1 and 0.2 instead of its own 0.3 and 0.4.
    point->SetHotSpot(0.1f);
    point->SetFallOff(0.2f);
    ROXLight* receiver = NewLight("receiver");
    receiver->SetHotSpot(0.3f);
    receiver->SetFallOff(0.4f);
    receiver->SetFallOffShape(2.0f);
    SavedAndLoaded(point, receiver);
    EXPECT_FLOAT_EQ(receiver->GetHotSpot(), 0.3f);
    EXPECT_FLOAT_EQ(receiver->GetFallOff(), 0.4f);
    EXPECT_FLOAT_EQ(receiver->GetFallOffShape(), 2.0f);

    ROXLight* spot = NewLight("spot");
    spot->SetType(OX_LIGHTSPOT);
    spot->SetHotSpot(0.5f);
    spot->SetFallOff(0.6f);
    spot->SetFallOffShape(3.0f);
    spot->SetLightPower(2.0f);
    // Specular on and activity off are both the reverse of what the receiver holds by now, so each
    // flag has to come from the chunk.
    spot->SetSpecularFlag(1);
    spot->Activate(0);
    SavedAndLoaded(spot, receiver);
    EXPECT_EQ(receiver->GetType(), OX_LIGHTSPOT);
    EXPECT_FLOAT_EQ(receiver->GetHotSpot(), 0.5f);
    EXPECT_FLOAT_EQ(receiver->GetFallOff(), 0.6f);
    EXPECT_FLOAT_EQ(receiver->GetFallOffShape(), 3.0f);
    EXPECT_FLOAT_EQ(receiver->GetLightPower(), 2.0f);
    EXPECT_EQ(receiver->GetSpecularFlag(), 1);
    EXPECT_EQ(receiver->GetActivity(), 0);
}

// SetType stores whatever it is given; only loading sorts it out. 0 and 7 come back as a point
// light, while 0x102 comes back as a spot light because its higher bits are not taken as part of
// the type. The activity and specular checks make sure those surplus bits do not disturb the flags
// stored in the same dword.
TEST_F(ROXLightTest, UnknownTypeIsKeptUntilLoadedBack)
{
    ROXLight* light = NewLight();
    for (int type : {0, 7, 0x102}) {
        light->SetType(type);
        EXPECT_EQ(light->GetType(), type);
        ROXLight* loaded = SavedAndLoaded(light);
        EXPECT_EQ(loaded->GetType(), type == 0x102 ? OX_LIGHTSPOT : OX_LIGHTPOINT) << type;
        EXPECT_EQ(loaded->GetActivity(), 1) << type;
        EXPECT_EQ(loaded->GetSpecularFlag(), 0) << type;
        m_Context->DestroyObject(loaded);
    }
}

// The older layout keeps each value in a field of its own, in a fixed order, instead of packing
// type, flags and colour. The light is given an alpha and a power first, to show what the load
// does with values this layout does not supply: alpha stays at 0.5, power goes back to 1.
TEST_F(ROXLightTest, OlderChunkLayoutIsRead)
{
    ROXLight* light = NewLight();
    light->SetColor({0.0f, 0.0f, 0.0f, 0.5f});
    light->SetLightPower(4.0f);
    OXStateChunk* chunk = WrittenChunk(ROXLight::m_ClassID, 4, [](OXStateChunk& older) {
        older.WriteIdentifier(ROXLight::MainIdentifier);
        older.WriteInt(OX_LIGHTDIREC);
        older.WriteFloat(0.25f);
        older.WriteFloat(0.5f);
        older.WriteFloat(0.75f);
        // A fourth colour float is present and has to be read past. It must not reach the alpha,
        // which would otherwise become 99.
        older.WriteFloat(99.0f);
        // Activity comes before specular; the values 0 and 1 differ so that a swap would be
        // noticed.
        older.WriteInt(0);
        older.WriteInt(1);
        // The order is constant, linear and quadratic attenuation, range, fall-off, hot spot and
        // fall-off shape. Fall-off precedes hot spot, hence 0.9 for the first and 0.8 for the
        // second.
        for (float value : {2.0f, 3.0f, 4.0f, 100.0f, 0.9f, 0.8f, 1.5f})
            older.WriteFloat(value);
    });
    ASSERT_EQ(light->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(light->GetType(), OX_LIGHTDIREC);
    ExpectColor(light->GetColor(), {0.25f, 0.5f, 0.75f, 0.5f});
    EXPECT_EQ(light->GetActivity(), 0);
    EXPECT_EQ(light->GetSpecularFlag(), 1);
    EXPECT_FLOAT_EQ(light->GetConstantAttenuation(), 2.0f);
    EXPECT_FLOAT_EQ(light->GetLinearAttenuation(), 3.0f);
    EXPECT_FLOAT_EQ(light->GetQuadraticAttenuation(), 4.0f);
    EXPECT_FLOAT_EQ(light->GetRange(), 100.0f);
    EXPECT_FLOAT_EQ(light->GetFallOff(), 0.9f);
    EXPECT_FLOAT_EQ(light->GetHotSpot(), 0.8f);
    EXPECT_FLOAT_EQ(light->GetFallOffShape(), 1.5f);
    EXPECT_FLOAT_EQ(light->GetLightPower(), 1.0f);
}

TEST_F(ROXLightTest, SetupLoadsOnlyLightsThatShine)
{
    struct Case {
        const char* name;
        int type;
        float attenuation;
        int active;
        OX_OBJECT_SHOWOPTION show;
        // Serves both as the expected return value of Setup and as the expected number of SetLight
        // and EnableLight calls, so a skipped light must not touch the device at all.
        int loaded;
    };
    const Case cases[] = {
        {"point", OX_LIGHTPOINT, 1.0f, 1, OX_SHOW, 1},
        {"hidden", OX_LIGHTPOINT, 1.0f, 1, OX_HIDE, 0},
        {"inactive", OX_LIGHTPOINT, 1.0f, 0, OX_SHOW, 0},
        {"spot without attenuation", OX_LIGHTSPOT, 0.0f, 1, OX_SHOW, 0},
        {"directional without attenuation", OX_LIGHTDIREC, 0.0f, 1, OX_SHOW, 1},
    };
    for (const Case& test : cases) {
        ROXLight* light = NewLight(test.name);
        light->SetType(test.type);
        // Linear and quadratic attenuation are 0 on a new light, so a constant of 0 leaves no
        // attenuation whatsoever. That rules out the spot light but not the directional one.
        light->SetConstantAttenuation(test.attenuation);
        light->Activate(test.active);
        light->Show(test.show);
        // The log would otherwise still hold the calls of earlier cases and spoil the counts.
        m_Device.ResetLog();
        EXPECT_EQ(light->Setup(&m_Device, 3), test.loaded) << test.name;
        EXPECT_EQ(m_Device.CountCalls("SetLight"), test.loaded) << test.name;
        EXPECT_EQ(m_Device.CountCalls("EnableLight"), test.loaded) << test.name;
    }
    EXPECT_EQ(NewLight("no rasterizer")->Setup(nullptr, 0), 0);
}

TEST_F(ROXLightTest, SetupHandsOverPoweredColoursAndWorldPlacement)
{
    ROXLight* light = NewLight();
    light->SetColor({0.5f, 0.5f, 0.5f, 1.0f});
    light->SetLightPower(2.0f);
    light->SetSpecularFlag(1);
    light->SetPosition(1.0f, 2.0f, 3.0f);
    // A quarter turn about y moves the light's z axis onto the x axis line, so a direction that
    // ignored the rotation would not match.
    light->Rotate(0.0f, 1.0f, 0.0f, static_cast<float>(M_PI / 2));
    ASSERT_EQ(light->Setup(&m_Device, 2), 1);
    EXPECT_TRUE(m_Device.Calls("SetLight").back().Is("SetLight", {2, 1}));
    EXPECT_TRUE(m_Device.Calls("EnableLight").back().Is("EnableLight", {2, 1}));
    const OXLightData& handed = m_Device.m_CurrentLightData[2];
    // Power multiplies all four diffuse channels: 0.5 * 2 = 1 for the colours and 1 * 2 = 2 for
    // alpha. Specular gets the same scaled colours, but its alpha stays 1.
    ExpectColor(handed.Diffuse, {1.0f, 1.0f, 1.0f, 2.0f});
    ExpectColor(handed.Specular, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(handed.Position.x, 1.0f);
    EXPECT_FLOAT_EQ(handed.Position.z, 3.0f);
    // Direction is compared with the third row of the world matrix, which spares the test from
    // assuming a sense of rotation.
    const NuVector zAxis = light->GetWorldMatrix().GetRow(2);
    EXPECT_FLOAT_EQ(handed.Direction.x, zAxis.x);
    EXPECT_FLOAT_EQ(handed.Direction.z, zAxis.z);
    // Scaling happens on the data handed over; the light's own colour stays unscaled, so repeated
    // Setup calls do not build up.
    ExpectColor(light->GetColor(), {0.5f, 0.5f, 0.5f, 1.0f});

    light->SetSpecularFlag(0);
    ASSERT_EQ(light->Setup(&m_Device, 0), 1);
    // With the flag off, specular is sent as opaque black, not as the diffuse colour.
    ExpectColor(m_Device.m_CurrentLightData[0].Specular, {0.0f, 0.0f, 0.0f, 1.0f});
}

TEST_F(ROXLightTest, CopyTakesTheRecordButNotActivitySpecularOrPower)
{
    ROXLight* source = NewLight("source");
    // Activity, specular and power are all moved off their defaults, so the copy can only show 1,
    // 0 and 1 if these were not carried over.
    source->Activate(0);
    source->SetSpecularFlag(1);
    source->SetLightPower(5.0f);
    source->SetType(OX_LIGHTSPOT);
    source->SetRange(42.0f);
    auto* copy = dynamic_cast<ROXLight*>(m_Context->CopyObject(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), OX_LIGHTSPOT);
    EXPECT_FLOAT_EQ(copy->GetRange(), 42.0f);
    EXPECT_EQ(copy->GetActivity(), 1);
    EXPECT_EQ(copy->GetSpecularFlag(), 0);
    EXPECT_FLOAT_EQ(copy->GetLightPower(), 1.0f);
}

// Target lights

TEST_F(ROXLightTest, TargetLightMarksItsTargetAndForgetsADeletedOne)
{
    auto* light = NewLight<ROXTargetLight>();
    ROX3dEntity* first = NewEntity("first");
    ROX3dEntity* second = NewEntity("second");
    // Starts out as released so that SetTarget has to clear this flag as well as set the other
    // one; the checks compare the whole flag word.
    first->SetEntityFlags(OX_3DENTITY_TARGETRELEASED);
    light->SetTarget(first);
    // A light cannot be its own target: the call is ignored and the former target stays.
    light->SetTarget(light);
    EXPECT_EQ(light->GetTarget(), static_cast<OX3dEntity*>(first));
    EXPECT_EQ(first->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETOFLIGHT));
    // Changing targets marks the old one as released and the new one as in use.
    light->SetTarget(second);
    EXPECT_EQ(first->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETRELEASED));
    EXPECT_EQ(second->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETOFLIGHT));
    EXPECT_EQ(light->IsObjectUsed(second, ROX3dEntity::m_ClassID), 1);

    const OX_ID secondId = second->GetID();
    // Reusing the id gives the successor the identity of the deleted target. The light must have
    // dropped its reference on deletion, or it would now find the wrong entity under the same id.
    ASSERT_EQ(m_Context->DestroyObject(second, OX_DESTROY_REUSEID), OX_OK);
    ROX3dEntity* successor = NewEntity("successor");
    ASSERT_EQ(successor->GetID(), secondId);
    EXPECT_EQ(light->GetTarget(), nullptr);

    light->SetTarget(first);
    // Destroying the light has to release its target too, not just a call to SetTarget.
    ASSERT_EQ(m_Context->DestroyObject(light), OX_OK);
    EXPECT_EQ(first->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETRELEASED));
}

TEST_F(ROXLightTest, TargetLightRoundTripsItsTarget)
{
    auto* source = NewLight<ROXTargetLight>("source");
    ROX3dEntity* target = NewEntity("target");
    source->SetTarget(target);
    OXStateChunk* chunk =
        RereadChunk(source->Save(nullptr, ROXLight::SaveFlags | ROXTargetLight::SaveFlags));
    auto* loaded = NewLight<ROXTargetLight>("loaded");
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetTarget(), static_cast<OX3dEntity*>(target));

    auto* copy = dynamic_cast<ROXTargetLight*>(m_Context->CopyObject(source));
    ASSERT_NE(copy, nullptr);
    // Checked first, since a null target would also pass the inequality below. The copied light
    // must aim at an entity of its own, not share the source's.
    ASSERT_NE(copy->GetTarget(), nullptr);
    EXPECT_NE(copy->GetTarget(), static_cast<OX3dEntity*>(target));
}

TEST_F(ROXLightTest, TargetLightLeavesItsTargetOutOfScenes)
{
    auto* light = NewLight<ROXTargetLight>();
    ROX3dEntity* target = NewEntity("target");
    light->SetTarget(target);
    OXScene* scene = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "scene"));
    ASSERT_NE(scene, nullptr);
    light->AddToScene(scene, 1);
    EXPECT_EQ(light->IsInScene(scene), 1);
    // Adding the light must not pull its target into the scene along with it.
    EXPECT_EQ(target->IsInScene(scene), 0);
}
