// The pool: every record in exactly one of the free and live lists, the
// count the live list's length, emission held to both limits; a rebuilt
// pool loses its particles; the impacts of a frame double their room.
#include <random>
#include <set>

#include "ParticleFixture.h"

namespace {

using namespace particletest;

class ParticlePoolTest : public ParticleTest
{
protected:
    // Walks both lists and checks the invariants the pool keeps.
    void ExpectConsistent(const ParticleEmitter& emitter)
    {
        // Filled by both walks. A record reached twice fails its insert, and the size at the end
        // tells whether one was lost.
        std::set<const Particle*> seen;
        const Particle* previous = nullptr;
        int live = 0;
        for (const Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            EXPECT_EQ(particle->Prev, previous);
            EXPECT_TRUE(seen.insert(particle).second) << "a live record twice";
            previous = particle;
            ++live;
        }
        for (const Particle* particle = emitter.FreeParticles; particle; particle = particle->Next)
            EXPECT_TRUE(seen.insert(particle).second) << "a record in both lists";
        EXPECT_EQ(live, emitter.ParticleCount);
        // Together with the inserts above this shows that no record has leaked: in a pool of 64
        // with 48 alive, 16 must be free.
        EXPECT_EQ(static_cast<int>(seen.size()), emitter.PoolSize);
        for (const Particle* particle : seen) {
            EXPECT_GE(particle, emitter.PoolBegin());
            EXPECT_LT(particle, emitter.PoolBegin() + emitter.PoolSize);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(emitter.PoolMemory) % 16, 0u);
    }
};

} // namespace

TEST_F(ParticlePoolTest, RandomBirthsAndDeathsKeepEveryRecordInOneList)
{
    // The pool is larger than the limit set next: at 48 alive there are 16 free records, and a
    // birth must still be refused.
    BareEmitter<> emitter(context, owner->GetID(), 64);
    emitter.MaximumNumber = 48;
    std::mt19937 random(67);
    std::vector<Particle*> live;
    for (int step = 0; step < 2000; ++step) {
        // Two steps in three try a birth, so the number alive climbs to the limit and then stays
        // near it, where births are refused.
        if (random() % 3 != 0) {
            Particle* born = emitter.NewParticle();
            EXPECT_EQ(born != nullptr, static_cast<int>(live.size()) < 48);
            if (born) {
                EXPECT_EQ(emitter.Particles, born);
                live.push_back(born);
            }
        } else if (!live.empty()) {
            const size_t index = random() % live.size();
            emitter.Kill(live[index]);
            // The dead record becomes the head of the free list. Its pointer may still be
            // compared, since the record stays part of the pool.
            EXPECT_EQ(emitter.FreeParticles, live[index]);
            live.erase(live.begin() + static_cast<long>(index));
        }
        ASSERT_EQ(emitter.ParticleCount, static_cast<int>(live.size()));
        if (step % 97 == 0)
            ExpectConsistent(emitter);
    }
    ExpectConsistent(emitter);
}

TEST_F(ParticlePoolTest, APoolOfOneRecordEmitsOneUntilItDies)
{
    BareEmitter<> emitter(context, owner->GetID(), 1);
    EXPECT_EQ(emitter.FreeParticles, emitter.PoolBegin());
    EXPECT_EQ(emitter.FreeParticles->Next, nullptr);
    // Three are asked for and one record is free: the burst makes one particle and returns false
    // because it fell short.
    emitter.Emission = 3;
    EXPECT_FALSE(emitter.EmitBurst());
    EXPECT_EQ(emitter.ParticleCount, 1);
    EXPECT_EQ(emitter.FreeParticles, nullptr);
    // A life span of 0 makes the next update kill the particle, and its record is then free again
    // for the burst below.
    emitter.Particles->LifeSpan = 0;
    emitter.Update(FrameMilliseconds);
    EXPECT_EQ(emitter.ParticleCount, 0);
    EXPECT_TRUE(emitter.EmitBurst() == false && emitter.ParticleCount == 1);
}

TEST_F(ParticlePoolTest, TheSettingRebuildsThePoolAndTheInputOnlyLimitsEmission)
{
    OXBehavior* block = System(PointParticleSystemGuid);
    ASSERT_NE(block, nullptr);
    Feed(block, EmissionPin, 30);
    RunWith(block, { OnInput });
    ParticleEmitter* emitter = EmitterOf(block);
    ASSERT_NE(emitter, nullptr);
    ASSERT_GT(emitter->ParticleCount, 0);
    const int living = emitter->ParticleCount;
    Feed(block, MaximumNumberPin, 5);
    RunWith(block, {});
    EXPECT_EQ(emitter->ParticleCount, living) << "a lowered input keeps those alive";
    // Unlike the input, the setting replaces the pool, and the particles go with it. The test
    // relies on the emitter object staying the same, as it reads on through the pointer taken
    // earlier.
    Setting(block, MaximumNumberSetting, 50);
    EXPECT_EQ(emitter->PoolSize, 50);
    EXPECT_EQ(emitter->ParticleCount, 0);
    ExpectConsistent(*emitter);
}

TEST_F(ParticlePoolTest, AnUnboundedSettingIsHeldToTheLargestPool)
{
    OXBehavior* block = System(PointParticleSystemGuid);
    ASSERT_NE(block, nullptr);
    Setting(block, MaximumNumberSetting, 0x7FFFFFFF);
    EXPECT_EQ(EmitterOf(block)->PoolSize, ParticleEmitter::LargestPool);
    // The previous setting left the pool at its largest, so an unchanged size shows that -5 was
    // ignored and not raised to some small number.
    Setting(block, MaximumNumberSetting, -5);
    EXPECT_EQ(EmitterOf(block)->PoolSize, ParticleEmitter::LargestPool) << "0 or less changes nothing";
}

TEST_F(ParticlePoolTest, ImpactsDoubleTheirRoomFromTwo)
{
    ParticleImpacts impacts;
    std::vector<int> capacities;
    for (int index = 0; index < 9; ++index) {
        ParticleImpact impact;
        impact.Position = NuVector(static_cast<float>(index), 0, 0);
        ASSERT_TRUE(impacts.Append(impact));
        capacities.push_back(impacts.Capacity());
    }
    // Room grows on the 1st, 3rd, 5th and 9th append, to 2, 4, 8 and 16. The entries must survive
    // each move to larger room.
    EXPECT_EQ(capacities, (std::vector<int>{ 2, 2, 4, 4, 8, 8, 8, 8, 16 }));
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ(impacts[index].Position.x, static_cast<float>(index));
    // Clearing drops the entries and keeps the room, so later appends can reuse it without growing
    // again.
    impacts.Clear();
    EXPECT_EQ(impacts.Size(), 0);
    EXPECT_EQ(impacts.Capacity(), 16);
}
