// The interactors against their numbers: forces weighted by weight and
// surface, winds along their carrier's axis, the magnet's pull and brake,
// the vortex's turn falling off with distance, the two boxes, the tunnel's
// body and funnel and the projector's slide.
#include <cmath>
#include <functional>

#include "OXMaterial.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "NuBbox.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

// Runs single interactor passes of the manager over a few particles and compares velocity,
// position, size or colour with values worked out by hand. A carrier gets its attribute first,
// then Apply adds a particle and calls one pass, with no emitter update in between, so what is
// read is the effect of that pass alone. Passes see all live particles and all carriers of their
// kind, so both add up within a test: Reset removes the particles, while carriers remain and have
// their attribute rewritten or are joined by others.
constexpr float Step = 20;

class ParticleInteractorsTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        emitter = std::make_unique<BareEmitter<>>(context, owner->GetID());
    }
    // One interactor's pass over the particle at the position.
    template <class Operation>
    Particle& Apply(Operation operation, const NuVector& position, const NuVector& velocity = NuVector())
    {
        // Add gives weight, surface and size 1, so expected values need no further factor. The
        // reference points at the emitter's own record and must not be used after Reset.
        Particle& particle = emitter->Add(position, velocity);
        std::invoke(operation, *manager, *emitter, Step);
        return particle;
    }
    void Reset()
    {
        while (emitter->Particles)
            emitter->Kill(emitter->Particles);
    }
    OXSprite3D* Projector(const char* name, uint32_t texel, const NuVector& position = NuVector())
    {
        auto* sprite = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, name));
        sprite->SetPosition(&position);
        sprite->SetSize(Nu2DVector(1, 1));
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        texture->Create(4, 4, 32);
        // Only the texel at (2, 2) has the given colour and the rest are opaque black. A particle
        // on the projector's axis falls on the middle of the slide, 0.5 * 4 = 2, and so picks up
        // this one.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture->SetPixel(x, y, x == 2 && y == 2 ? texel : 0xFF000000);
        auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        material->SetDiffuse(NuColor(1, 1, 1, 1));
        material->SetTexture0(texture);
        sprite->SetMaterial(material);
        Carry(sprite, ProjectorAttribute);
        return sprite;
    }

    std::unique_ptr<BareEmitter<>> emitter;
};

} // namespace

TEST_F(ParticleInteractorsTest, GravityAndAtmosphereWeighTheirParticles)
{
    OX3dEntity* world = Entity("World");
    Carry(world, GravityAttribute);
    // The default gravity adds -0.0001 a millisecond, over 20 ms -0.002.
    EXPECT_FLOAT_EQ(Apply(&ParticleManager::ApplyGravity, NuVector()).Velocity.y, -0.002f);
    Reset();
    Carry(owner, GravityAttribute);
    EXPECT_FLOAT_EQ(Apply(&ParticleManager::ApplyGravity, NuVector()).Velocity.y, -0.004f) << "two carriers add up";
    Carry(world, AtmosphereAttribute);
    const Particle& braked = Apply(&ParticleManager::ApplyAtmosphere, NuVector(), NuVector(1, -2, 0.5f));
    // The brake scales every component by the same 0.94, so the direction is kept: -2 becomes
    // -1.88 and 0.5 becomes 0.47.
    EXPECT_FLOAT_EQ(braked.Velocity.x, 0.94f);
    EXPECT_FLOAT_EQ(braked.Velocity.y, -1.88f);
    EXPECT_FLOAT_EQ(braked.Velocity.z, 0.47f);
}

TEST_F(ParticleInteractorsTest, WindsPushAlongTheirCarriersAxis)
{
    OX3dEntity* wind = Frame("Wind");
    // A quarter turn about y lays the carrier's z axis along x, so the push must leave z entirely.
    wind->Rotate(&NuVector::axisY(), 1.5707964f);
    Carry(wind, GlobalWindAttribute);
    const Particle& pushed = Apply(&ParticleManager::ApplyGlobalWind, NuVector(50, 50, 50));
    // Only the size of the push is checked, as its sign depends on which way the turn goes. The
    // distant position shows that this wind has no range.
    EXPECT_NEAR(std::fabs(pushed.Velocity.x), 0.02f, 1e-7f);
    EXPECT_NEAR(pushed.Velocity.z, 0.0f, 1e-7f);
}

TEST_F(ParticleInteractorsTest, ALocalWindPushesInsideItsCylinderWeakeningWithDecay)
{
    OX3dEntity* wind = Frame("Local Wind");
    Carry(wind, LocalWindAttribute, Nu2DVector(0.001f, 0));
    // With a force of 0.001 and no decay the push is 0.001 * 20 = 0.02 at any depth. The start at
    // z 0 is already outside, as is all behind it, and x 1.2 lies beyond the radius of 1.
    struct Case {
        NuVector Position;
        float Push;
    } const cases[] = {
        { NuVector(0.5f, 0, 2), 0.02f },
        { NuVector(0, 0, 3), 0.02f },
        { NuVector(0, 0, 0), 0 },
        { NuVector(0, 0, -1), 0 },
        { NuVector(1.2f, 0, 1), 0 },
    };
    for (const Case& row : cases) {
        Reset();
        EXPECT_FLOAT_EQ(Apply(&ParticleManager::ApplyLocalWind, row.Position).Velocity.z, row.Push)
            << row.Position.x << "," << row.Position.z;
    }
    Carry(wind, LocalWindAttribute, Nu2DVector(0.001f, 1));
    Reset();
    // A decay of 1 at distance 3 divides the push by 1 + 3 = 4, leaving 0.005.
    EXPECT_FLOAT_EQ(Apply(&ParticleManager::ApplyLocalWind, NuVector(0, 0, 3)).Velocity.z, 0.02f / 4);
}

TEST_F(ParticleInteractorsTest, AMagnetPullsFromAfarAndBrakesWithinItsRadius)
{
    OX3dEntity* magnet = Frame("Magnet", NuVector(0, 0, 0));
    Carry(magnet, MagnetAttribute, 1.0f);
    const Particle& far = Apply(&ParticleManager::ApplyMagnet, NuVector(4, 0, 0));
    // The offset of -4 is scaled by 0.02 / 16, giving -0.005. The squared distance divides an
    // offset that is not normalized, so the pull falls off with the plain distance.
    EXPECT_FLOAT_EQ(far.Velocity.x, -4 * (Step * 0.001f / 16));
    Reset();
    const Particle& near = Apply(&ParticleManager::ApplyMagnet, NuVector(0.5f, 0, 0), NuVector(0, 0.01f, 0));
    // The distance is taken to where the particle will be after the step: 0.01 * 20 = 0.2 along y,
    // with 0.5 along x. That is about 0.54, so the speed is divided by about 1.54.
    const float d = std::hypot(0.5f, 0.2f);
    EXPECT_NEAR(near.Velocity.y, 0.01f / (d + 1), 1e-8f);
}

TEST_F(ParticleInteractorsTest, AVortexTurnsByAnAngleFallingOffWithTheSquaredDistance)
{
    OX3dEntity* vortex = Frame("Vortex");
    Carry(vortex, VortexAttribute, NuVector(0, 0, 1));
    struct Case {
        // The angle is 1 / (1 + distance squared): 1 / 2 at distance 1 and 1 / 10 at distance 3.
        // Near the centre it approaches 1 and does not grow without limit.
        float Distance;
        float Angle;
    } const cases[] = { { 1, 0.5f }, { 3, 0.1f }, { 0.01f, 1 / (1 + 0.0001f) } };
    for (const Case& row : cases) {
        Reset();
        const Particle& turned = Apply(&ParticleManager::ApplyVortex, NuVector(row.Distance, 0, 0));
        EXPECT_NEAR(std::atan2(turned.Position.y, turned.Position.x), row.Angle, 1e-5f) << row.Distance;
        // The pass moves the position itself along a circle, so the distance from the axis must
        // not change.
        EXPECT_NEAR(std::hypot(turned.Position.x, turned.Position.y), row.Distance, 1e-5f);
    }
    Reset();
    EXPECT_EQ(Apply(&ParticleManager::ApplyVortex, NuVector()).Position, NuVector()) << "the centre stays";
}

TEST_F(ParticleInteractorsTest, BoxesActOnlyWhereTheyMeetTheParticles)
{
    OX3dEntity* box = Frame("Disruption", NuVector(100, 0, 0));
    Carry(box, DisruptionBoxAttribute);
    const NuBbox particles(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    owner->SetBoundingBox(&particles, 0);
    // Seeding twice with the same number makes the first draw known. If the pass drew even once,
    // the check after it would see the second number.
    NuSrand(11);
    const int first = NuRand();
    NuSrand(11);
    // The particle sits inside the box, yet the owner's bounds from -1 to 1 do not reach it. The
    // bounds decide, not the particle's own position.
    const Particle& outside = Apply(&ParticleManager::ApplyDisruptionBox, NuVector(100, 0, 0));
    EXPECT_EQ(outside.Velocity, NuVector());
    EXPECT_EQ(NuRand(), first) << "no draw without an overlap";

    const NuVector there(0, 0, 0);
    box->SetPosition(&there);
    Reset();
    const Particle& shaken = Apply(&ParticleManager::ApplyDisruptionBox, NuVector(0.5f, 0, 0));
    EXPECT_NE(shaken.Velocity, NuVector());

    OX3dEntity* mutation = Frame("Mutation");
    CarryMembers(mutation, MutationBoxAttribute, { 5.0f, 0.0f });
    Reset();
    // Added by hand because its fields must be changed before the pass, which Apply would run at
    // once.
    Particle& kept = emitter->Add(NuVector(0.2f, 0, 0));
    kept.DeltaSize = 0.5f;
    kept.Color = NuColor(0, 0, 0, 0);
    manager->ApplyMutationBox(*emitter, Step);
    EXPECT_EQ(kept.Size, 1.0f) << "a size speed of 0 leaves sizes alone";
    EXPECT_EQ(kept.DeltaSize, 0.5f);
    EXPECT_FLOAT_EQ(kept.Color.r, 0.2f) << "and still pulls colours at 0.01 a millisecond";
    EXPECT_EQ(kept.DeltaColor.r, 0.0f);
}

TEST_F(ParticleInteractorsTest, ATunnelCarriesItsBodyAndDrawsThroughItsFunnel)
{
    OX3dEntity* tunnel = Frame("Tunnel");
    // The first member is the speed 0.05 that the body imposes in place of the particle's own,
    // sideways motion included. In the funnel the velocity moves a hundredth of the way towards
    // it: 0.01 + 0.01 * 0.04 = 0.0104, and from rest 0.01 * 0.05 = 0.0005. At z -300 the particle
    // is past the reach and keeps its velocity.
    CarryMembers(tunnel, TunnelAttribute, { 0.05f, 200, 0.1f, 0.5f, 10 });
    struct Case {
        const char* Name;
        NuVector Position;
        NuVector Velocity;
        NuVector Expected;
    } const cases[] = {
        { "inside the body", NuVector(0.5f, 0, 0.5f), NuVector(0.3f, 0.2f, 0), NuVector(0, 0, 0.05f) },
        { "beyond the exit", NuVector(0, 0, 1.5f), NuVector(0.3f, 0, 0), NuVector(0.3f, 0, 0) },
        { "in the funnel", NuVector(0, 0, -3), NuVector(0, 0, 0.01f), NuVector(0, 0, 0.0104f) },
        { "at rest in the funnel", NuVector(0, 0, -3), NuVector(), NuVector(0, 0, 0.0005f) },
        { "beyond the funnel's reach", NuVector(0, 0, -300), NuVector(0, 0, 0.01f), NuVector(0, 0, 0.01f) },
    };
    for (const Case& row : cases) {
        Reset();
        const Particle& particle = Apply(&ParticleManager::ApplyTunnel, row.Position, row.Velocity);
        EXPECT_NEAR((particle.Velocity - row.Expected).Magnitude(), 0.0f, 1e-7f) << row.Name;
    }
}

TEST_F(ParticleInteractorsTest, AProjectorColoursThroughItsSlideAndTheLastOneDecides)
{
    auto* bare = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Bare"));
    Carry(bare, ProjectorAttribute);
    Particle& untouched = emitter->Add(NuVector(0, 0, -0.5f));
    untouched.Color = NuColor(0.3f, 0.3f, 0.3f, 0.3f);
    manager->ApplyProjector(*emitter, Step);
    EXPECT_EQ(untouched.Color.r, 0.3f) << "without material and texture";

    Projector("Slide", 0xFF336699);
    Reset();
    // The three particles probe the frustum: just in front of the projector, where alpha is nearly
    // 1; near its far end, where alpha has faded almost to 0; and off to the side, where the
    // result is transparent black.
    Particle& behind = emitter->Add(NuVector(0, 0, -0.001f));
    Particle& deep = emitter->Add(NuVector(0, 0, -9.9f));
    Particle& aside = emitter->Add(NuVector(5, 0, -1));
    manager->ApplyProjector(*emitter, Step);
    EXPECT_NEAR(behind.Color.r, 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(behind.Color.b, 0x99 / 255.0f, 1e-6f);
    EXPECT_GT(behind.Color.a, 0.99f);
    EXPECT_LT(deep.Color.a, 0.02f);
    EXPECT_EQ(aside.Color.a, 0.0f);

    // No Reset here: the same particles, already coloured by the first slide, are passed again.
    // The second projector stands 50 away, so they miss its frustum and its transparent black
    // replaces the first one's colour.
    Projector("Second", 0xFFFFFFFF, NuVector(50, 0, 0));
    manager->ApplyProjector(*emitter, Step);
    EXPECT_EQ(behind.Color.r, 0.0f) << "outside the last frustum: transparent black";
}
