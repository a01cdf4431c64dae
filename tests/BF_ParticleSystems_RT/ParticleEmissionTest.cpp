// The three schedules: bursts separated by a delay, a rate spread along
// the entity's path, and a burst a frame carrying the angle of travel;
// with the pool's and the input's limits, a life of 0 and the tiny delay
// that used to stall a frame.
#include <chrono>
#include <cmath>
#include <ctime>

#include "ParticleFixture.h"
#include "ParticleMath.h"

namespace {

using namespace particletest;

class ParticleEmissionTest : public ParticleTest
{
protected:
    BareEmitter<> Bare(int pool = 100) { return BareEmitter<>(context, owner->GetID(), pool); }
};

struct ScheduleCase
{
    const char* Name;
    float Delay;
    float Frame;
    float TimeBefore;
    int Bursts;
    float TimeAfter;
};

} // namespace

TEST_F(ParticleEmissionTest, BurstsFollowTheDelayAndCarryWhatIsLeft)
{
    const ScheduleCase cases[] = {
        { "one burst when the delay is reached", 200, 20, 180, 1, 0 },
        { "none before it", 200, 20, 160, 0, 180 },
        { "five bursts in a 50 ms frame, 5 ms carried", 10, 50, 5, 5, 5 },
        { "a delay of 0 bursts once a frame", 0, 20, 0, 1, 20 },
        { "a negative delay too", -5, 20, 7, 1, 27 },
    };
    for (const ScheduleCase& row : cases) {
        SCOPED_TRACE(row.Name);
        BareEmitter<> emitter(context, owner->GetID(), 1000);
        emitter.Emission = 10;
        float time = row.TimeBefore + row.Frame;
        emitter.EmitFrame(time, row.Delay, 0);
        EXPECT_EQ(emitter.ParticleCount, 10 * row.Bursts);
        EXPECT_FLOAT_EQ(time, row.TimeAfter);
    }
}

TEST_F(ParticleEmissionTest, TheBlockEmitsTenEveryTenthFrameAtTheDefaultDelay)
{
    OXBehavior* block = System(PointParticleSystemGuid);
    ASSERT_NE(block, nullptr);
    Setting(block, VariancesSetting, 0);
    Feed(block, LifespanPin, 100000.0f);
    std::vector<int> counts;
    RunWith(block, { OnInput });
    counts.push_back(EmitterOf(block)->ParticleCount);
    for (int frame = 1; frame < 21; ++frame) {
        RunWith(block, {});
        counts.push_back(EmitterOf(block)->ParticleCount);
    }
    EXPECT_EQ(counts, (std::vector<int>{ 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                                         30, 30 }));
}

TEST_F(ParticleEmissionTest, ThePoolAndTheInputBothLimitTheLiving)
{
    struct Case {
        int Pool;
        int Maximum;
        int Living;
    } const cases[] = { { 50, 100, 50 }, { 100, 20, 20 } };
    for (const Case& row : cases) {
        auto emitter = Bare(row.Pool);
        emitter.MaximumNumber = row.Maximum;
        emitter.Emission = 30;
        for (int burst = 0; burst < 5; ++burst)
            emitter.EmitBurst();
        EXPECT_EQ(emitter.ParticleCount, row.Living) << row.Pool << " / " << row.Maximum;
    }
}

// A delay that the variance brings down to a millionth of a millisecond
// once looped over bursts for as long as the frame lasted; now the bursts
// end with the first that finds no record, and the time goes on.
TEST_F(ParticleEmissionTest, ATinyDelayEndsWithTheFirstBurstWithoutRecord)
{
    auto emitter = Bare(100);
    emitter.Emission = 10;
    float time = 20;
    // The thread's own processor time, which other work of a busy machine
    // does not add to.
    const auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto start = threadTime();
    emitter.EmitFrame(time, 1e-6f, 0);
    const auto took = threadTime() - start;
    EXPECT_EQ(emitter.ParticleCount, 100);
    EXPECT_LT(time, 1e-6f);
    EXPECT_GE(time, 0.0f);
    EXPECT_LT(took, std::chrono::milliseconds(100));

    // Bursts that can emit nothing end at once, and a delay too small to
    // shorten the time runs no more bursts than the pool takes.
    emitter.Emission = 0;
    time = 20;
    emitter.EmitFrame(time, 1e-6f, 0);
    EXPECT_LT(time, 1e-6f);
    emitter.Emission = 5;
    while (emitter.Particles)
        emitter.Kill(emitter.Particles);
    time = 1e9f;
    emitter.EmitFrame(time, 1e-3f, 0);
    EXPECT_EQ(emitter.ParticleCount, 100);
}

TEST_F(ParticleEmissionTest, ALifeOfZeroLastsAThousandthAndDiesAtTheNextUpdate)
{
    auto emitter = Bare();
    emitter.LifeSpan = 0;
    emitter.Evolutions = EvolveSize | EvolveColor;
    emitter.InitialSize = 1;
    emitter.EndingSize = 0;
    emitter.InitialColor = NuColor(1, 1, 1, 1);
    ASSERT_TRUE(emitter.EmitBurst());
    const Particle& particle = *emitter.Particles;
    EXPECT_FLOAT_EQ(particle.LifeSpan, 0.001f);
    EXPECT_FLOAT_EQ(particle.DeltaSize, -1 / 0.001f);
    EXPECT_FLOAT_EQ(particle.DeltaColor.r, -1 / 0.001f);
    emitter.Update(FrameMilliseconds);
    EXPECT_EQ(emitter.ParticleCount, 1) << "moved by its last thousandth, drawn once more";
    emitter.Update(FrameMilliseconds);
    EXPECT_EQ(emitter.ParticleCount, 0);
}

TEST_F(ParticleEmissionTest, SpritesSpinOnlyWithTheAngularSpeedVariance)
{
    auto emitter = Bare();
    emitter.Rendering = RenderSprite;
    emitter.AngularSpeed = 0.5f;
    emitter.AngularSpeedVariance = 0;
    ASSERT_TRUE(emitter.EmitBurst());
    EXPECT_EQ(emitter.Particles->AngularSpeed, 0.0f);
    emitter.Variances = VaryAngularSpeed;
    ASSERT_TRUE(emitter.EmitBurst());
    EXPECT_EQ(emitter.Particles->AngularSpeed, 0.5f);
    emitter.Rendering = RenderComet;
    ASSERT_TRUE(emitter.EmitBurst());
    EXPECT_EQ(emitter.Particles->Angle, 0.5f) << "for comets the pin is a spreading";
}

TEST_F(ParticleEmissionTest, TheTimeDependentSystemWaitsAFrameThenSpreadsItsRateAlongThePath)
{
    OX3dEntity* mover = Frame("Mover");
    OXBehavior* block = System(TimeDependentParticleSystemGuid, mover);
    ASSERT_NE(block, nullptr);
    Setting(block, VariancesSetting, 0);
    Feed(block, EmissionDelayPin, 200.0f);
    Feed(block, LifespanPin, 100000.0f);
    Feed(block, SpeedPin, 0.0f);
    RunWith(block, { OnInput });
    EXPECT_EQ(EmitterOf(block)->ParticleCount, 0) << "the first frame only records the position";
    const NuVector moved(4, 0, 0);
    mover->SetPosition(&moved);
    RunWith(block, {});
    ParticleEmitter* emitter = EmitterOf(block);
    // The first frame's time counts too: 40 ms at 200 a second. Newest
    // first, the last made lies farthest back along the path.
    std::vector<float> xs;
    for (Particle* particle : LiveParticles(*emitter))
        xs.push_back(particle->Position.x);
    EXPECT_EQ(xs, (std::vector<float>{ 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4 }));
    RunWith(block, {});
    EXPECT_EQ(emitter->ParticleCount, 12) << "four a frame from then on";

    // 0.95 expected particles give one.
    Feed(block, EmissionDelayPin, 47.5f);
    RunWith(block, {});
    EXPECT_EQ(emitter->ParticleCount, 13);
}

TEST_F(ParticleEmissionTest, AWaveEmitterAtRestKeepsItsLastAngle)
{
    OX3dEntity* mover = Frame("Wave");
    OXBehavior* block = System(WaveParticleSystemGuid, mover);
    ASSERT_NE(block, nullptr);
    Setting(block, VariancesSetting, 0);
    Feed(block, EmissionPin, 1);
    Feed(block, LifespanPin, 100000.0f);
    RunWith(block, { OnInput });
    auto* wave = static_cast<WaveEmitter*>(EmitterOf(block));
    ASSERT_EQ(wave->ParticleCount, 1);
    EXPECT_EQ(wave->Particles->Angle, 0.0f) << "0 before it ever moved";
    // Moving along -x, the entity looking along +z: a quarter turn, negated.
    const NuVector moved(-3, 0, 0);
    mover->SetPosition(&moved);
    RunWith(block, {});
    EXPECT_NEAR(wave->Particles->Angle, -1.5707964f, 1e-6f);
    RunWith(block, {});
    EXPECT_NEAR(wave->Particles->Angle, -1.5707964f, 1e-6f);
    EXPECT_EQ(wave->Particles->Position, NuVector(-3, 0, 0));
}

// Moving exactly along the entity's direction the dot product of two unit
// vectors may round past 1, whose arccosine is no angle.
TEST_F(ParticleEmissionTest, AWaveAngleAlongTheDirectionIsZeroNotNaN)
{
    OX3dEntity* mover = Frame("Wave");
    const NuVector up(0, 1, 0);
    // A direction and a move along it whose unit vectors' dot product rounds past 1.
    NuVector direction, move;
    bool found = false;
    for (int axis = 1; axis < 200 && !found; ++axis) {
        const NuVector wanted(1, 0.01f * static_cast<float>(axis), 0.37f);
        mover->SetOrientation(&wanted, &up);
        mover->GetOrientation(&direction, nullptr);
        for (int length = 1; length < 200 && !found; ++length) {
            move = direction * (0.173f * static_cast<float>(length));
            found = UnitOrSame(move).Dot(direction) > 1.0f;
        }
    }
    ASSERT_TRUE(found);
    WaveEmitter emitter(context, mover->GetID());
    emitter.MaximumNumber = 10;
    emitter.Emission = 1;
    emitter.LifeSpan = 100;
    mover->SetPosition(&move);
    emitter.Emit();
    ASSERT_EQ(emitter.ParticleCount, 1);
    EXPECT_FALSE(std::isnan(emitter.Particles->Angle));
    EXPECT_EQ(emitter.Particles->Angle, 0.0f);
}
