// The deflectors: the whole move of the frame bounced off the hit point by
// the surface's response and friction; density deciding which particles a
// carrier sees; one message per carrier however many hit it; impacts, and
// death on impact.
#include "NuBbox.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMessageManager.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

// Places particles by hand on a bare emitter, runs deflector passes of the manager over them and
// compares the outcome with figures worked out beforehand. A test first gives a frame a deflector
// attribute, then adds particles with Moved, calls Deflect once and reads positions, velocities,
// impacts or the message queue. Moved and the passes share one step length, so a velocity times
// the step is the move. Reset empties the emitter between cases, but the frames and their
// attributes stay.
constexpr float Step = 20;

class ParticleDeflectorsTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        emitter = std::make_unique<BareEmitter<>>(context, owner->GetID());
    }
    // A particle that moved in the last frame from one point to the other.
    Particle& Moved(const NuVector& from, const NuVector& to)
    {
        // From y 1 to y -1 is a move of -2, which over 20 ms gives a velocity of -0.1 per
        // millisecond.
        Particle& particle = emitter->Add(to, (to - from) / Step);
        // Add has set both positions to the end point, so the start must be written afterwards or
        // there would be no move to deflect.
        particle.OldPosition = from;
        return particle;
    }
    void Deflect(int kinds)
    {
        // The mask may also hold OutputImpacts and DieOnImpact, which choose no pass below and
        // reach the manager only through this field.
        emitter->Deflectors = kinds;
        NuBbox box;
        for (Particle* particle = emitter->Particles; particle; particle = particle->Next) {
            // Both ends of each move go in, so the owner's bounds span the crossing and not just
            // where the particles ended.
            box.Min = Minimize(Minimize(box.Min, particle->Position), particle->OldPosition);
            box.Max = Maximize(Maximize(box.Max, particle->Position), particle->OldPosition);
        }
        owner->SetBoundingBox(&box, 0);
        if (kinds & DeflectPlane)
            manager->DeflectPlane(*emitter, Step);
        if (kinds & DeflectInfinitePlane)
            manager->DeflectInfinitePlane(*emitter, Step);
        if (kinds & DeflectSphere)
            manager->DeflectSphere(*emitter, Step);
        if (kinds & DeflectCylinder)
            manager->DeflectCylinder(*emitter, Step);
        if (kinds & DeflectBox)
            manager->DeflectBox(*emitter, Step);
    }
    void Reset()
    {
        // Takes the head anew each time, because a killed record's Next can no longer be followed
        // through the live list.
        while (emitter->Particles)
            emitter->Kill(emitter->Particles);
        emitter->Impacts.Clear();
    }

    std::unique_ptr<BareEmitter<>> emitter;
};

} // namespace

TEST_F(ParticleDeflectorsTest, APlaneBouncesTheWholeMoveByItsResponseAndFriction)
{
    OX3dEntity* plane = Frame("Plane");
    // Each row crosses y 0 halfway. The elastic move (0, -2, 0) turns into (0, 2, 0) and is added
    // whole to the hit point, giving y 2, not the y 1 that the remaining half would give. Half the
    // response returns 1 of the 2. With friction 0 the sideways 0.8 is lost, so the particle stays
    // at x 0, where it hit.
    struct Case {
        const char* Name;
        float Response, Friction;
        NuVector From, To;
        NuVector Position, Velocity;
    } const cases[] = {
        { "elastic", 1, 1, NuVector(0, 1, 0), NuVector(0, -1, 0), NuVector(0, 2, 0), NuVector(0, 0.1f, 0) },
        { "half the response", 0.5f, 1, NuVector(0, 1, 0), NuVector(0, -1, 0), NuVector(0, 1, 0),
          NuVector(0, 0.05f, 0) },
        { "no friction keeps the reversed normal part", 1, 0, NuVector(-0.4f, 1, 0), NuVector(0.4f, -1, 0),
          NuVector(0, 2, 0), NuVector(0, 0.1f, 0) },
        { "outside the square", 1, 1, NuVector(1.5f, 1, 0), NuVector(1.5f, -1, 0), NuVector(1.5f, -1, 0),
          NuVector(0, -0.1f, 0) },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        // Written again for every row onto the same plane: response, friction, then a density of 1
        // that lets no particle through.
        CarryMembers(plane, PlaneDeflectorAttribute, { row.Response, row.Friction, 1.0f });
        Reset();
        Particle& particle = Moved(row.From, row.To);
        Deflect(DeflectPlane);
        EXPECT_NEAR((particle.Position - row.Position).Magnitude(), 0.0f, 1e-6f);
        EXPECT_NEAR((particle.Velocity - row.Velocity).Magnitude(), 0.0f, 1e-7f);
        EXPECT_EQ(particle.OldPosition, row.From);
    }
}

TEST_F(ParticleDeflectorsTest, TheInfinitePlaneHasNoEdge)
{
    OX3dEntity* plane = Frame("Infinite");
    Carry(plane, InfinitePlaneDeflectorAttribute);
    // Far outside the square that limits the finite plane; the attribute keeps its defaults, which
    // must return the whole move for y to reach 2.
    Particle& particle = Moved(NuVector(50, 1, -70), NuVector(50, -1, -70));
    Deflect(DeflectInfinitePlane);
    EXPECT_NEAR(particle.Position.y, 2.0f, 1e-5f);
}

TEST_F(ParticleDeflectorsTest, APlaneAtHalfDensityAlwaysDeflectsTheSameParticles)
{
    OX3dEntity* plane = Frame("Plane");
    // Widens the square so that x from 0 to 39 lies within it and density alone decides who
    // passes.
    const NuVector wide(100, 1, 100);
    plane->SetScale(&wide);
    CarryMembers(plane, PlaneDeflectorAttribute, { 1, 1, 0.5f });
    std::vector<bool> first, second;
    for (int pass = 0; pass < 2; ++pass) {
        Reset();
        for (int index = 0; index < 40; ++index) {
            Particle& particle = Moved(NuVector(static_cast<float>(index), 1, 0), NuVector(static_cast<float>(index), -1, 0));
            // The values run from 0 to 0.975 in steps of 0.025. Indices 0 to 19 lie below the
            // density of 0.5 and bounce; index 20 is exactly 0.5 and passes through.
            particle.RandomValue = static_cast<float>(index) / 40;
        }
        Deflect(DeflectPlane);
        auto& decided = pass == 0 ? first : second;
        // A bounced particle ends at y 2 and one let through stays at -1, so the sign of y tells
        // them apart.
        for (Particle* particle : LiveParticles(*emitter))
            decided.push_back(particle->Position.y > 0);
    }
    EXPECT_EQ(first, second);
    int deflected = 0;
    for (Particle* particle : LiveParticles(*emitter)) {
        EXPECT_EQ(particle->Position.y > 0, particle->RandomValue < 0.5f);
        deflected += particle->Position.y > 0;
    }
    EXPECT_EQ(deflected, 20);
}

TEST_F(ParticleDeflectorsTest, EachCarrierHearsOneMessageWhateverHitsIt)
{
    OX3dEntity* plane = Frame("Plane");
    const NuVector wide(100, 1, 100);
    plane->SetScale(&wide);
    Carry(plane, PlaneDeflectorAttribute);
    OXMessageManager* messages = context->GetMessageManager();
    const int hit = messages->AddMessageType("Hit");
    for (int index = 0; index < 20; ++index)
        Moved(NuVector(static_cast<float>(index), 1, 0), NuVector(static_cast<float>(index), -1, 0));
    emitter->DeflectorMessage = -1;
    const int before = messages->GetQueuedMessageCount();
    Deflect(DeflectPlane);
    EXPECT_EQ(messages->GetQueuedMessageCount(), before) << "-1 sends nothing";
    Reset();
    // Fresh particles are needed, since those of the first run have already been bounced above the
    // plane.
    for (int index = 0; index < 20; ++index)
        Moved(NuVector(static_cast<float>(index), 1, 0), NuVector(static_cast<float>(index), -1, 0));
    emitter->DeflectorMessage = hit;
    Deflect(DeflectPlane);
    EXPECT_EQ(messages->GetQueuedMessageCount(), before + 1);
}

TEST_F(ParticleDeflectorsTest, ImpactsAreRecordedThenTheParticleDies)
{
    OX3dEntity* plane = Frame("Plane");
    Carry(plane, PlaneDeflectorAttribute);
    Moved(NuVector(0.5f, 1, -0.5f), NuVector(0.5f, -1, -0.5f));
    // Stops at y 2, short of the plane, so it must neither leave an impact nor die.
    Particle& missing = Moved(NuVector(0, 3, 0), NuVector(0, 2, 0));
    Deflect(DeflectPlane | OutputImpacts | DieOnImpact);
    // An assertion that ends the test, because the next line indexes the array.
    ASSERT_EQ(emitter->Impacts.Size(), 1);
    const ParticleImpact& impact = emitter->Impacts[0];
    EXPECT_NEAR((impact.Position - NuVector(0.5f, 0, -0.5f)).Magnitude(), 0.0f, 1e-6f);
    EXPECT_EQ(impact.Direction, NuVector(0, 1, 0));
    // Across a square from -1 to 1, x 0.5 gives (0.5 + 1) / 2 = 0.75. The second coordinate runs
    // against z: (1 + 0.5) / 2 = 0.75.
    EXPECT_FLOAT_EQ(impact.TextureCoordinates.x, 0.75f);
    EXPECT_FLOAT_EQ(impact.TextureCoordinates.y, 0.75f);
    EXPECT_EQ(impact.Object, plane);
    EXPECT_EQ(emitter->ParticleCount, 1);
    EXPECT_EQ(emitter->Particles, &missing);
}

TEST_F(ParticleDeflectorsTest, ABoxPutsBackWhatEntersItAndCatchesWhatLeavesIt)
{
    OX3dEntity* box = Frame("Box");
    Carry(box, BoxDeflectorAttribute);
    Particle& entering = Moved(NuVector(-2, 0, 0), NuVector(-0.5f, 0, 0));
    Deflect(DeflectBox);
    // Unlike the plane, the box returns the particle to its old position and only reverses the
    // velocity: a move of 1.5 in 20 ms becomes -0.075.
    EXPECT_EQ(entering.Position, NuVector(-2, 0, 0));
    EXPECT_NEAR(entering.Velocity.x, -1.5f / Step, 1e-7f);
    Reset();
    Particle& leaving = Moved(NuVector(0.5f, 0, 0), NuVector(1.5f, 0, 0));
    Deflect(DeflectBox);
    EXPECT_EQ(leaving.Position, NuVector(0.5f, 0, 0));
    EXPECT_LT(leaving.Velocity.x, 0.0f);
}

TEST_F(ParticleDeflectorsTest, SpheresAndCylindersBounceOffTheirSurfaces)
{
    OX3dEntity* sphere = Frame("Sphere");
    Carry(sphere, SphereDeflectorAttribute);
    // Meets the unit sphere at x -1 with a move of 2.5, which reversed from there ends at -3.5.
    Particle& onSphere = Moved(NuVector(-3, 0, 0), NuVector(-0.5f, 0, 0));
    Deflect(DeflectSphere);
    EXPECT_NEAR((onSphere.Position - NuVector(-3.5f, 0, 0)).Magnitude(), 0.0f, 1e-5f);
    sphere->RemoveAttribute(manager->AttributeType(SphereDeflectorAttribute));
    Reset();
    OX3dEntity* cylinder = Frame("Cylinder");
    Carry(cylinder, CylinderDeflectorAttribute);
    // The same figures along y: the cylinder's axis is z, so the hit is at y -1 and z keeps its
    // 0.5.
    Particle& onCylinder = Moved(NuVector(0, -3, 0.5f), NuVector(0, -0.5f, 0.5f));
    Deflect(DeflectCylinder);
    EXPECT_NEAR((onCylinder.Position - NuVector(0, -3.5f, 0.5f)).Magnitude(), 0.0f, 1e-5f);
}
