// The frame's advance: a particle whose life ends within a frame moves by
// what it had left and dies at the next update; colours are held to 0..1;
// the texture strip steps in three loop modes; a list of the dead sets no
// box; wave particles never move.
#include "NuBbox.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

class ParticleUpdateTest : public ParticleTest
{
protected:
    BareEmitter<> Bare() { return BareEmitter<>(context, owner->GetID()); }
};

} // namespace

TEST_F(ParticleUpdateTest, AParticleEndingWithinAFrameMovesByItsLastLifeAndDiesNext)
{
    auto emitter = Bare();
    Particle& particle = emitter.Add(NuVector(), NuVector(1, 0, 0));
    particle.LifeSpan = 5;
    emitter.Update(20);
    EXPECT_EQ(particle.Position, NuVector(5, 0, 0));
    EXPECT_EQ(particle.OldPosition, NuVector(0, 0, 0));
    EXPECT_EQ(particle.LifeSpan, 0.0f);
    EXPECT_EQ(particle.DeltaTime, 5.0f);
    EXPECT_EQ(emitter.ParticleCount, 1);
    emitter.Update(20);
    EXPECT_EQ(emitter.ParticleCount, 0);
    EXPECT_EQ(emitter.FreeParticles, &particle);
}

TEST_F(ParticleUpdateTest, ColourEvolutionIsHeldWithinZeroAndOne)
{
    auto emitter = Bare();
    emitter.Evolutions = EvolveColor;
    emitter.InitialColor = NuColor(1, 1, 1, 1);
    emitter.EndingColor = NuColor(2, 0, 0, 0);
    emitter.EmitBurst();
    Particle& particle = *emitter.Particles;
    emitter.Update(500);
    EXPECT_EQ(particle.Color.r, 1.0f);
    EXPECT_FLOAT_EQ(particle.Color.g, 0.5f);
    EXPECT_FLOAT_EQ(particle.Color.a, 0.5f);
    emitter.Update(600);
    EXPECT_EQ(particle.Color.g, 0.0f);
}

TEST_F(ParticleUpdateTest, TheTextureStepsThroughItsFramesInEachLoopMode)
{
    struct Case {
        const char* Name;
        TextureLoopMode Mode;
        std::vector<int> Frames;
    } const cases[] = {
        { "to and fro", ToAndFro, { 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2 } },
        { "loop", Loop, { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2 } },
        { "no loop", NoLoop, { 0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3 } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        auto emitter = Bare();
        emitter.Evolutions = EvolveTexture;
        emitter.TextureSpeed = 100;
        emitter.TextureFrameCount = 4;
        emitter.TextureLoop = row.Mode;
        emitter.LifeSpan = 100000;
        emitter.EmitBurst();
        Particle& particle = *emitter.Particles;
        // The frame changes when more than 100 ms gathered: after six 20 ms
        // steps, then after every five.
        std::vector<int> frames = { particle.TextureFrame };
        for (int change = 1; change < 11; ++change) {
            for (int step = 0; step < (change == 1 ? 6 : 5); ++step)
                emitter.Update(20);
            frames.push_back(particle.TextureFrame);
        }
        EXPECT_EQ(frames, row.Frames);
    }
}

// A speed of a sliver of a millisecond per frame once meant millions of
// steps; the frames only repeat past a round of the strip.
TEST_F(ParticleUpdateTest, ATinyTextureSpeedStepsOnlyWhatMatters)
{
    struct Case {
        TextureLoopMode Mode;
        float Speed;
    } const cases[] = { { Loop, 1e-5f }, { ToAndFro, 3e-6f }, { NoLoop, -2e-6f } };
    for (const Case& row : cases) {
        auto slow = Bare();
        slow.Evolutions = EvolveTexture;
        slow.TextureFrameCount = 5;
        slow.TextureLoop = row.Mode;
        slow.EmitBurst();
        slow.Particles->TextureSpeed = row.Speed;
        slow.Update(20);
        EXPECT_GE(slow.Particles->TextureFrame, 0);
        EXPECT_LT(slow.Particles->TextureFrame, 5);
        EXPECT_LE(slow.Particles->TextureTime, std::fabs(row.Speed));
    }
}

TEST_F(ParticleUpdateTest, AnEmitterWhoseParticlesDiedSetsNoBoxUntilNewOnesLive)
{
    auto emitter = Bare();
    emitter.Add(NuVector(0, 1, 0)).LifeSpan = 0;
    emitter.Update(20);
    EXPECT_EQ(emitter.ParticleCount, 0);
    // The last update with a particle listed sets the empty box.
    EXPECT_EQ(owner->GetBoundingBox(0).Min.x, 100000.0f);
    const NuBbox kept(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    owner->SetBoundingBox(&kept, 0);
    emitter.Update(20);
    EXPECT_EQ(owner->GetBoundingBox(0).Max, NuVector(1, 1, 1));
}

TEST_F(ParticleUpdateTest, TheEntitysBoxFollowsItsParticles)
{
    auto emitter = Bare();
    emitter.Add(NuVector(1, 2, 3), NuVector(0.1f, 0, 0));
    emitter.Add(NuVector(-4, 0, 0));
    emitter.Update(20);
    const NuBbox box = owner->GetBoundingBox(0);
    EXPECT_EQ(box.Min, NuVector(-4, 0, 0));
    EXPECT_EQ(box.Max, NuVector(3, 2, 3));
}

TEST_F(ParticleUpdateTest, WaveParticlesEvolveButNeverMove)
{
    OX3dEntity* mover = Frame("Wave");
    WaveEmitter emitter(context, mover->GetID());
    emitter.MaximumNumber = 10;
    emitter.Emission = 2;
    emitter.LifeSpan = 1000;
    emitter.InitialSize = 1;
    emitter.EndingSize = 3;
    emitter.Evolutions = EvolveSize;
    emitter.Interactors = InteractGravity;
    emitter.Weight = 1;
    Carry(owner, GravityAttribute, -0.01f);
    emitter.Emit();
    ASSERT_EQ(emitter.ParticleCount, 2);
    for (int frame = 0; frame < 10; ++frame)
        emitter.UpdateWave(20);
    for (Particle* particle : LiveParticles(emitter)) {
        EXPECT_EQ(particle->Position, NuVector());
        EXPECT_LT(particle->Velocity.y, 0.0f) << "the interactors still run";
        EXPECT_FLOAT_EQ(particle->Size, 1.4f);
    }
}
