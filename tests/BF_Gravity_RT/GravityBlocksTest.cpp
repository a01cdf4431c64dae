// The gravity library's declarations and its sound, speed and texture blocks.
#include <cmath>

#include "BlockHarness.h"
#include "Blocks/ProximityVolumeControl.h"
#include "OXMesh.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXPluginManager.h"
#include "OXWaveSound.h"

namespace gravitytest {
namespace {

// Drives blocks of the gravity library one at a time: a block is made from its GUID, its pins and
// locals are fed, and then its result code, active outputs and values are compared with worked
// numbers. The proximity curve is checked first as a plain function and then through the block
// that applies it to a sound. Blocks take the frame time from the shared behavior context, so a
// test sets it before an execution whose numbers depend on it. The closing test looks up the
// library's expected declarations by GUID.
constexpr OXGUID ProximityVolumeGuid(0x38571B61, 0x64CD2174);
constexpr OXGUID SpeedOMeterGuid(0x51BD5521, 0x672C67BF);
constexpr OXGUID TextureSineGuid(0x009C1208, 0x3A8D779E);
constexpr OXGUID SoundPropertiesGuid(0x30FA6A70, 0x3B3F728A);

class GravityTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { GRAVITY_PATH, SOUND_MANAGER_PATH }; }

    // Calls the block's function directly and returns its raw result code. Inputs must already be
    // activated by the caller, and the frame time, in milliseconds, stays in the context after the
    // call.
    int Execute(OXBehavior* block, float deltaTime)
    {
        context->GetBehaviorContext().DeltaTime = deltaTime;
        return block->ExecuteFunction();
    }
};

TEST(ProximityVolume, GainOverSquaredDistances)
{
    // The curve works on squared distances. At 5 of 0..10 the squares are 25 of 100, so a quarter
    // of the range is used up, and the expected gain equals 0.02 to the power 0.25, or 0.37606.
    // Past the far distance the gain stays at 0.02. With near equal to far the range is empty and
    // the curve becomes a step: 1 at 3.0, 0.02 at 3.1.
    const struct
    {
        float Distance, Near, Far, Gain;
    } cases[] = {
        { 10.0f, 0.0f, 10.0f, 0.02f }, { 20.0f, 0.0f, 10.0f, 0.02f }, { 0.0f, 0.0f, 10.0f, 1.0f },
        { 5.0f, 0.0f, 10.0f, 0.37606f }, { 3.0f, 3.0f, 3.0f, 1.0f },  { 3.1f, 3.0f, 3.0f, 0.02f },
    };
    for (const auto& entry : cases) {
        const float closeness = ProximityCloseness(entry.Distance * entry.Distance, entry.Near * entry.Near,
                                                   entry.Far * entry.Far);
        EXPECT_NEAR(ProximityGain(closeness), entry.Gain, 1e-4f) << entry.Distance;
    }
    // The gain is also bounded outside 0..1: above one it is full, and below zero it is silent
    // instead of resting at the 0.02 that the far distance gives.
    EXPECT_EQ(ProximityGain(1.5f), 1.0f);
    EXPECT_EQ(ProximityGain(-0.5f), 0.0f);
}

TEST_F(GravityTest, ProximityVolumeRunsFromOnToOneExecutionAfterOff)
{
    OXBehavior* block = Block(ProximityVolumeGuid);
    FeedDefaults(block);
    OX3dEntity* listener = Entity("Listener");
    OX3dEntity* source = Entity("Source", NuVector(5, 0, 0));
    auto* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "Sound"));
    ASSERT_NE(sound, nullptr);
    FeedObject(block, 0, listener);
    FeedObject(block, 1, source);
    // Both entities are set here, so the missing sound on pin 4 alone must cause the error.
    EXPECT_EQ(Execute(block, 10.0f), OXBR_PARAMETERERROR) << "no sound";
    FeedObject(block, 4, sound);

    block->ActivateInput(0, 1);
    EXPECT_EQ(Execute(block, 10.0f), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(block->IsOutputActive(0));
    // The default distances behave as near 0 and far 10, so a source 5 units away gives the same
    // gain as the table in the test above.
    EXPECT_NEAR(sound->GetGain(), 0.37606f, 1e-3f);
    // Moving the source onto the listener before Off makes the last update visible: the gain can
    // only reach 1 if the Off execution still computes the volume once before it stops asking for
    // the next frame.
    source->SetPosition(0.0f, 0.0f, 0.0f);
    block->ActivateInput(1, 1);
    EXPECT_EQ(Execute(block, 10.0f), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_NEAR(sound->GetGain(), 1.0f, 1e-3f);

    FeedObject(block, 1, nullptr);
    EXPECT_EQ(Execute(block, 10.0f), OXBR_PARAMETERERROR);
}

TEST_F(GravityTest, SpeedOMeterMeasuresOverTheFrameDelay)
{
    OXBehavior* block = Block(SpeedOMeterGuid);
    // Local 0 is the position the move is measured from, local 1 the switch for the relative speed
    // and local 2 the number of frames the move is spread over.
    SetLocal(block, 0, NuVector(0, 0, 0));
    SetLocal(block, 2, 3);
    owner->SetPosition(3.0f, 0.0f, 0.0f);
    block->ActivateInput(0, 1);
    EXPECT_EQ(Execute(block, 10.0f), OXBR_OK);
    // 3 units over 3 frames of 10 ms.
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 100.0f);
    EXPECT_TRUE(block->IsOutputActive(0));

    // The relative speed's pins come and go with the setting.
    SetLocal(block, 1, 1);
    // The pins are rebuilt in this callback, not when the local changes. The new inputs then need
    // their defaults fed before the block runs.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(block->GetInputParameterCount(), 2);
    ASSERT_EQ(block->GetOutputParameterCount(), 2);
    FeedDefaults(block);
    // The speed is 100 in each row. 0..200 puts it halfway; equal bounds give 0 without a division
    // by their zero difference; 200..300 lies above the speed and is held at 0; 0..10 lies below
    // it and is held at 1.
    const struct
    {
        float Minimum, Maximum, Relative;
    } cases[] = { { 0.0f, 200.0f, 0.5f }, { 50.0f, 50.0f, 0.0f }, { 200.0f, 300.0f, 0.0f }, { 0.0f, 10.0f, 1.0f } };
    for (const auto& entry : cases) {
        // Puts the saved position back to the origin so that each pass measures the same 3 unit
        // move.
        SetLocal(block, 0, NuVector(0, 0, 0));
        Feed(block, 0, entry.Minimum);
        Feed(block, 1, entry.Maximum);
        Execute(block, 10.0f);
        EXPECT_FLOAT_EQ(Output<float>(block, 1), entry.Relative) << entry.Minimum << ".." << entry.Maximum;
    }
    SetLocal(block, 1, 0);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputParameterCount(), 0);
    EXPECT_EQ(block->GetOutputParameterCount(), 1);
}

TEST_F(GravityTest, SoundPropertiesNeedAWaveSound)
{
    auto* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "Sound"));
    sound->SetGain(0.5f);
    OXBehavior* block = Block(SoundPropertiesGuid, ScriptOf(sound));
    // The owner is no wave sound, so the block must refuse it; aiming the same block at the sound
    // then makes it succeed.
    Aim(block, owner);
    EXPECT_EQ(Run(block).Result, OXBR_PARAMETERERROR);
    Aim(block, sound);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_FLOAT_EQ(Output<float>(block, 0), sound->GetGain());
}

TEST_F(GravityTest, TextureSineWavesAroundTheSavedCoordinatesAndPutsThemBack)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(32, "Mesh"));
    ASSERT_NE(mesh, nullptr);
    // The coordinates are written before the block exists, so the ones it saves are u = 0, 0.25,
    // 0.5, 0.75 with v = 1.
    mesh->SetVertexCount(4);
    for (int index = 0; index < 4; ++index)
        mesh->SetVertexTextureCoordinates(index, 0.25f * static_cast<float>(index), 1.0f);
    OXBehavior* block = Block(TextureSineGuid, ScriptOf(mesh));
    FeedDefaults(block);
    // The two channels just outside the valid range, which starts at -1 for the mesh's own
    // coordinates. The output still fires on the error, so a graph behind the block goes on.
    for (int channel : { -2, mesh->GetChannelCount() }) {
        Feed(block, 3, channel);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR) << channel;
        EXPECT_TRUE(run.OutActive) << channel;
    }
    Feed(block, 3, -1);
    // A mesh grown after the block saved its coordinates: only the saved ones move.
    mesh->SetVertexCount(6);
    mesh->SetVertexTextureCoordinates(5, 0.75f, 0.75f);
    // Half a second passes in this frame, yet the angle expected below has phase 0: the first wave
    // is drawn before the time moves the phase.
    context->GetBehaviorContext().DeltaTime = 500.0f;
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    uint32_t stride = 0;
    // Coordinate pairs lie stride bytes apart, so the address is computed in bytes. The lambda
    // reads the mesh's memory on each call and therefore also sees the values put back after the
    // detach.
    auto* uvs = static_cast<unsigned char*>(mesh->GetEditableUVs(&stride));
    auto pair = [&](int index) { return reinterpret_cast<float*>(uvs + index * stride); };
    // i = 1 of 6: a = (1/6 - 0.5) * 4 at phase 0, around (0.25, 1).
    const float angle = (1.0f / 6.0f - 0.5f) * 4.0f;
    // The index is divided by the grown count of 6, not by the 4 saved vertices. The angle is
    // -1.3333, which gives u = 0.25 + 0.0059 and v = 1 + 0.0486.
    EXPECT_NEAR(pair(1)[0], std::cos(angle) * (0.25f * 0.1f) + 0.25f, 1e-5f);
    EXPECT_NEAR(pair(1)[1], std::sin(angle) * (-0.5f * 0.1f) + 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(pair(5)[0], 0.75f);
    EXPECT_FLOAT_EQ(pair(5)[1], 0.75f);

    // Detaching writes the saved pairs back, which undoes the wave on the first four vertices.
    block->CallCallbackFunction(OXCB_DETACH);
    for (int index = 0; index < 4; ++index) {
        EXPECT_FLOAT_EQ(pair(index)[0], 0.25f * static_cast<float>(index)) << index;
        EXPECT_FLOAT_EQ(pair(index)[1], 1.0f) << index;
    }
}

} // namespace
} // namespace gravitytest

namespace gravitytest {
namespace {

TEST_F(GravityTest, EightDeclarationsEachWithItsPrototype)
{
    const OXGUID expected[] = { OXGUID(0x36106BD9, 0x51813906), OXGUID(0x38571B61, 0x64CD2174),
                                OXGUID(0x51BD5521, 0x672C67BF), OXGUID(0x7F0517C2, 0x52CC76BB),
                                OXGUID(0x452816AF, 0x681A3A81), OXGUID(0x36691920, 0x3B261630),
                                OXGUID(0x009C1208, 0x3A8D779E), OXGUID(0x30FA6A70, 0x3B3F728A) };
    int found = 0;
    for (const OXGUID& guid : expected)
        found += OXGetObjectDeclarationFromGuid(guid) ? 1 : 0;
    EXPECT_EQ(found, 8);
    // Entry 5 is the GUID that SkyTest.cpp uses for its block.
    OXObjectDeclaration* sky = OXGetObjectDeclarationFromGuid(expected[5]);
    ASSERT_NE(sky, nullptr);
    EXPECT_STREQ(sky->GetCategory(), "BF Gravity");
    for (const OXGUID& guid : expected)
        EXPECT_NE(OXGetPrototypeFromGuid(guid), nullptr);
}

} // namespace
} // namespace gravitytest
