// A seeded particle system run for 100 frames through its block: a point
// emitter shooting up with every variance on, gravity and atmosphere, a
// plane deflector below, and colour, size and texture evolutions. The
// emitter's fields, the carriers' values and every live particle of every
// frame, head first, are written as exact hex floats for the NumPy model
// (GoldenTraceModel.py), which follows the same rules and the generator's
// arithmetic and must find the same particles in the same order.
#include <cstdio>
#include <filesystem>

#include "NuMatrix.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

// Written to the trace as well, so the model starts its generator from the same value.
constexpr unsigned Seed = 6767;
constexpr int Frames = 100;
constexpr float Gravity = -0.0002f;
constexpr float Drag = 0.001f;

// Writes the trace as lines of a name followed by its values. The Put overloads pick the format by
// type, so an int field goes out as a decimal and a float in hex.
class GoldenTrace : public ParticleTest
{
protected:
    // The %a format prints a float's bits without decimal rounding, and widening to double for the
    // call changes nothing, so the reader recovers the same number.
    void Put(const char* name, float value) { std::fprintf(file, "%s %a\n", name, static_cast<double>(value)); }
    void Put(const char* name, int value) { std::fprintf(file, "%s %d\n", name, value); }
    void Put(const char* name, const NuVector& v)
    {
        std::fprintf(file, "%s %a %a %a\n", name, static_cast<double>(v.x), static_cast<double>(v.y),
                     static_cast<double>(v.z));
    }
    void Put(const char* name, const NuColor& c)
    {
        std::fprintf(file, "%s %a %a %a %a\n", name, static_cast<double>(c.r), static_cast<double>(c.g),
                     static_cast<double>(c.b), static_cast<double>(c.a));
    }

    // Null until the test opens it. Put does not check, so the file must be open before the first
    // call.
    FILE* file = nullptr;
};

} // namespace

TEST_F(GoldenTrace, WritesTheRunForTheModel)
{
    OX3dEntity* world = Entity("World");
    Carry(world, GravityAttribute, Gravity);
    Carry(world, AtmosphereAttribute, Drag);
    OX3dEntity* floor = Frame("Floor");
    const NuVector wide(20, 1, 20);
    floor->SetScale(&wide);
    // These three values are typed again in the header below as response, friction and density. A
    // change here has to be made there too.
    CarryMembers(floor, PlaneDeflectorAttribute, { 1.0f, 0.9f, 1.0f });

    const NuVector at(0, 2, 0), up(0, 1, 0), back(0, 0, -1);
    owner->SetPosition(&at);
    // The owner's forward direction is set to the world's up, so particles climb from y = 2 before
    // gravity brings them back to the floor.
    owner->SetOrientation(&up, &back);
    OXBehavior* block = System(PointParticleSystemGuid);
    ASSERT_NE(block, nullptr);
    Setting(block, DeflectorsSetting, static_cast<int>(DeflectPlane));
    Setting(block, InteractorsSetting, static_cast<int>(InteractGravity | InteractAtmosphere));
    // The delay is written to the header as a literal, not read from the emitter, so the two must
    // be changed together.
    Feed(block, EmissionDelayPin, 100.0f);
    Feed(block, SpeedPin, 0.01f);
    Feed(block, SpeedVariancePin, 0.002f);
    Feed(block, LifespanPin, 1500.0f);
    Feed(block, EmissionPin, 8);
    Feed(block, EmissionVariancePin, 3);
    Feed(block, InitialSizeVariancePin, 0.2f);
    Feed(block, EndingSizePin, 0.2f);
    Feed(block, EndingSizeVariancePin, 0.05f);
    Feed(block, BounceVariancePin, 0.1f);
    Feed(block, WeightVariancePin, 0.2f);
    Feed(block, SurfaceVariancePin, 0.2f);
    Feed(block, InitialColorVariancePin, NuColor(0.1f, 0.1f, 0.1f, 0));
    Feed(block, EndingColorPin, NuColor(1, 0.5f, 0, 0));
    Feed(block, EndingColorVariancePin, NuColor(0, 0.1f, 0.1f, 0));
    Feed(block, InitialTextureFrameVariancePin, 2);
    Feed(block, TextureFrameCountPin, 4);
    Feed(block, TextureLoopPin, static_cast<int>(Loop));

    const std::filesystem::path folder = std::filesystem::current_path() / "ParticleOracles";
    // The folder is made under the directory the test runs in, and opening with "w" replaces the
    // trace of an earlier run.
    std::filesystem::create_directories(folder);
    file = std::fopen((folder / "golden_trace.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);

    // Seeded after the setup and just before the first frame, so numbers drawn while building the
    // scene cannot shift the run. A draw added between here and the frames would put the model out
    // of step.
    NuSrand(Seed);
    int most = 0, bounced = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        // The first frame switches the block on. Later ones run it without an input, as an already
        // active block.
        if (frame == 0)
            RunWith(block, { OnInput });
        else
            RunWith(block, {});
        ParticleEmitter& e = *EmitterOf(block);
        // The header is written after the first run, so it holds the emitter's fields as that run
        // left them, pins included, and comes before the first frame's particles.
        if (frame == 0) {
            Put("seed", static_cast<int>(Seed));
            Put("dt", FrameMilliseconds);
            Put("delay", 100.0f);
            Put("delayvariance", 0.0f);
            Put("position", at);
            const NuMatrix& m = owner->GetWorldMatrix();
            // Three lines share the name "row", so their order tells them apart. They carry the
            // upper three by three part of the world matrix, and the position has its own line
            // above.
            for (int row = 0; row < 3; ++row)
                Put("row", NuVector(m[row][0], m[row][1], m[row][2]));
            Put("gravity", Gravity);
            Put("drag", Drag);
            Put("floorscale", wide);
            Put("response", 1.0f);
            Put("friction", 0.9f);
            Put("density", 1.0f);
            Put("yawvariance", e.YawVariance);
            Put("pitchvariance", e.PitchVariance);
            Put("speed", e.Speed);
            Put("speedvariance", e.SpeedVariance);
            Put("angularspeed", e.AngularSpeed);
            Put("angularspeedvariance", e.AngularSpeedVariance);
            Put("initialsize", e.InitialSize);
            Put("initialsizevariance", e.InitialSizeVariance);
            Put("endingsize", e.EndingSize);
            Put("endingsizevariance", e.EndingSizeVariance);
            Put("weight", e.Weight);
            Put("weightvariance", e.WeightVariance);
            Put("surface", e.Surface);
            Put("surfacevariance", e.SurfaceVariance);
            Put("bounce", e.Bounce);
            Put("bouncevariance", e.BounceVariance);
            Put("maximum", e.MaximumNumber);
            Put("pool", e.PoolSize);
            Put("emission", e.Emission);
            Put("emissionvariance", e.EmissionVariance);
            Put("lifespan", e.LifeSpan);
            Put("lifespanvariance", e.LifeSpanVariance);
            Put("initialcolor", e.InitialColor);
            Put("initialcolorvariance", e.InitialColorVariance);
            Put("endingcolor", e.EndingColor);
            Put("endingcolorvariance", e.EndingColorVariance);
            Put("initialframe", e.InitialTextureFrame);
            Put("initialframevariance", e.InitialTextureFrameVariance);
            Put("texturespeed", e.TextureSpeed);
            Put("texturespeedvariance", e.TextureSpeedVariance);
            Put("framecount", e.TextureFrameCount);
            Put("loop", e.TextureLoop);
            Put("evolutions", e.Evolutions);
            Put("variances", e.Variances);
            Put("interactors", e.Interactors);
            Put("deflectors", e.Deflectors);
            Put("rendering", e.Rendering);
        }
        // The count comes ahead of the frame's particles, so a reader knows how many "p" lines to
        // expect, even when there are none.
        std::fprintf(file, "frame %d %d\n", frame, e.ParticleCount);
        for (Particle* p : LiveParticles(e)) {
            // Thirteen values in a fixed order: position, velocity, the four colour channels,
            // size, texture frame and remaining life. The texture frame is the one integer. The
            // model reads by place, so a new value changes the format for both sides.
            std::fprintf(file, "p %a %a %a %a %a %a %a %a %a %a %a %d %a\n", static_cast<double>(p->Position.x),
                         static_cast<double>(p->Position.y), static_cast<double>(p->Position.z),
                         static_cast<double>(p->Velocity.x), static_cast<double>(p->Velocity.y),
                         static_cast<double>(p->Velocity.z), static_cast<double>(p->Color.r),
                         static_cast<double>(p->Color.g), static_cast<double>(p->Color.b),
                         static_cast<double>(p->Color.a), static_cast<double>(p->Size), p->TextureFrame,
                         static_cast<double>(p->LifeSpan));
            // Particles start at y = 2, so one that is rising below 1.5 has been turned back by
            // the floor. It is counted again in each frame in which this holds, so the total is of
            // particles times frames, not of separate bounces.
            bounced += p->Velocity.y > 0 && p->Position.y < 1.5f && p->OldPosition.y < p->Position.y;
        }
        // Bursts of about 8 every 100 ms with lives near 1500 ms suggest some 15 * 8 = 120
        // particles at once, well above the 50 asked for below.
        most = std::max(most, e.ParticleCount);
    }
    // Closed before the checks, so the trace is complete on disk even if one of them fails.
    std::fclose(file);
    // The run shows what the model is to follow: many particles, bounces.
    EXPECT_GT(most, 50);
    EXPECT_GT(bounced, 10);
}
