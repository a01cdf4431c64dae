// Where the eleven emitter classes place and aim new particles: shapes in
// the entity's local space, turned, moved and scaled with it.
#include <cmath>

#include "OX3dObject.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXMesh.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

// Fixture that fires one burst from an emitter class and hands back the particles, so that a test
// can state its shape's rules on places and velocities alone.
class EmitterShapesTest : public ParticleTest
{
protected:
    // The pool holds exactly the burst's size, and a speed of 1 makes each velocity a plain
    // direction that can be compared with a unit vector. Yaw and pitch variance are 0 unless a
    // test asks for them, so particles leave without spread.
    template <class Emitter>
    std::vector<Particle> Emit(OX3dEntity* entity, int count, float yaw = 0, float pitch = 0)
    {
        BareEmitter<Emitter> emitter(context, entity->GetID(), count);
        emitter.YawVariance = yaw;
        emitter.PitchVariance = pitch;
        emitter.Speed = 1;
        emitter.Emission = count;
        emitter.EmitBurst();
        std::vector<Particle> particles;
        // The particles are copied because the emitter is local to this method and their records
        // must not be used after it ends.
        for (Particle* particle : LiveParticles(emitter))
            particles.push_back(*particle);
        return particles;
    }
    // Each call makes a new frame, so shapes in one test do not share a position or scale.
    OX3dEntity* Placed(const NuVector& position, const NuVector& scale = NuVector(1, 1, 1))
    {
        OX3dEntity* entity = Frame("Shape", position);
        entity->SetScale(&scale);
        return entity;
    }
};

} // namespace

// Scale (10, 1, 1) turns the unscaled square from -1 to 1 into one from -10 to 10 along x and
// leaves y as it was.
TEST_F(EmitterShapesTest, APlanarEmitterScaledTenfoldAlongXCoversItsRectangle)
{
    const NuVector centre(5, 0, 0);
    const auto particles = Emit<PlanarEmitter>(Placed(centre, NuVector(10, 1, 1)), 500);
    float widest = 0, tallest = 0;
    for (const Particle& particle : particles) {
        // Taking the centre off leaves the offset with its scale still applied, which is why the
        // limit on x is 10 and not 1.
        const NuVector local = particle.Position - centre;
        EXPECT_LE(std::fabs(local.x), 10.0f);
        EXPECT_LE(std::fabs(local.y), 1.0f);
        EXPECT_EQ(local.z, 0.0f);
        widest = std::max(widest, std::fabs(local.x));
        tallest = std::max(tallest, std::fabs(local.y));
    }
    // The limits above would also hold if all particles sat at the centre. These two show that the
    // rectangle is filled nearly to its edges.
    EXPECT_GT(widest, 9.0f);
    EXPECT_GT(tallest, 0.9f);
}

TEST_F(EmitterShapesTest, ADiscEmitterStaysWithinItsUnitCircle)
{
    for (const Particle& particle : Emit<DiscEmitter>(Placed(NuVector()), 1000)) {
        // The squared radius is compared with 1, which needs no root, and no tolerance is allowed
        // beyond the circle.
        EXPECT_LE(particle.Position.x * particle.Position.x + particle.Position.y * particle.Position.y, 1.0f);
        EXPECT_EQ(particle.Position.z, 0.0f);
    }
}

TEST_F(EmitterShapesTest, CylinderAndSphereStartOnTheirSurfaceMovingOutward)
{
    for (const Particle& particle : Emit<CylindricalEmitter>(Placed(NuVector()), 300)) {
        const float radius = std::hypot(particle.Position.x, particle.Position.y);
        EXPECT_NEAR(radius, 1.0f, 1e-5f);
        EXPECT_LE(std::fabs(particle.Position.z), 1.0f);
        // At speed 1 an outward velocity on the unit circle has the same x and y as the position.
        // Its z stays 0 wherever along the height the particle starts.
        EXPECT_NEAR(particle.Velocity.x, particle.Position.x, 1e-5f);
        EXPECT_NEAR(particle.Velocity.y, particle.Position.y, 1e-5f);
        EXPECT_EQ(particle.Velocity.z, 0.0f);
    }
    for (const Particle& particle : Emit<SphericalEmitter>(Placed(NuVector()), 300)) {
        EXPECT_NEAR(particle.Position.Magnitude(), 1.0f, 1e-5f);
        // On the unit sphere the outward direction is the position itself, so the two vectors must
        // match.
        EXPECT_NEAR((particle.Velocity - particle.Position).Magnitude(), 0.0f, 1e-5f);
    }
}

TEST_F(EmitterShapesTest, WithoutVariancesEveryShapeMovesAlongTheEntitysZ)
{
    OX3dEntity* entity = Placed(NuVector(1, 2, 3));
    // A quarter turn about x moves the entity's z axis away from the world's, so an emitter that
    // ignored the entity's rotation would fail here.
    entity->Rotate(&NuVector::axisX(), 1.5707964f);
    NuVector z;
    // The expected direction is read back from the turned entity, so the test does not depend on
    // which way the rotation turns.
    entity->GetOrientation(&z, nullptr);
    const std::vector<std::vector<Particle>> shapes = {
        Emit<PointEmitter>(entity, 20), Emit<LineEmitter>(entity, 20), Emit<PlanarEmitter>(entity, 20),
        Emit<CubicEmitter>(entity, 20), Emit<DiscEmitter>(entity, 20),
    };
    for (const auto& particles : shapes)
        for (const Particle& particle : particles)
            EXPECT_NEAR((particle.Velocity - z).Magnitude(), 0.0f, 1e-5f);
    // A point emitter has no extent, so its particles start at the entity's position exactly, with
    // no tolerance.
    for (const Particle& particle : Emit<PointEmitter>(entity, 5))
        EXPECT_EQ(particle.Position, NuVector(1, 2, 3));
}

TEST_F(EmitterShapesTest, ACurveEmitterStartsOnItsCurveAlongItsUp)
{
    OXCurve* curve = OXCurve::Cast(context->CreateObject(OXCID_CURVE, "Track"));
    ASSERT_NE(curve, nullptr);
    // Two control points make a straight track along x from 0 to 10, so y must stay 0 on it.
    for (float x : { 0.0f, 10.0f }) {
        OXCurvePoint* point = OXCurvePoint::Cast(context->CreateObject(OXCID_CURVEPOINT, "Point"));
        const NuVector at(x, 0, 0);
        point->SetPosition(&at);
        curve->AddControlPoint(point);
    }
    BareEmitter<CurveEmitter> emitter(context, curve->GetID(), 50);
    // The curve has to be set before the burst, which is why this test builds its emitter by hand
    // instead of through Emit.
    emitter.Curve = curve;
    emitter.Speed = 1;
    emitter.Emission = 50;
    emitter.EmitBurst();
    for (Particle* particle : LiveParticles(emitter)) {
        EXPECT_GE(particle->Position.x, -1e-4f);
        EXPECT_LE(particle->Position.x, 10.0001f);
        EXPECT_NEAR(particle->Position.y, 0.0f, 1e-4f);
        // The velocity follows the curve's up, here the world's y, and not the direction of the
        // track.
        EXPECT_NEAR((particle->Velocity - NuVector(0, 1, 0)).Magnitude(), 0.0f, 1e-5f);
    }
}

TEST_F(EmitterShapesTest, AnObjectEmitterFollowsItsFacesOrStartsAtRestWithoutThem)
{
    OX3dEntity* object = Entity("Object", NuVector(0, 1, 0), OXCID_3DOBJECT);
    ASSERT_NE(object, nullptr);
    // The records of dead particles hold old places: without a mesh a new
    // particle starts at the entity at rest.
    BareEmitter<ObjectEmitter> bare(context, object->GetID(), 4);
    bare.Emission = 1;
    // Adding and killing a particle leaves its place and velocity behind in a record that the next
    // burst can reuse. If the emitter failed to set them, (9, 9, 9) would show up below.
    bare.Add(NuVector(9, 9, 9), NuVector(1, 1, 1));
    bare.Kill(bare.Particles);
    bare.EmitBurst();
    EXPECT_EQ(bare.Particles->Position, NuVector(0, 1, 0));
    EXPECT_EQ(bare.Particles->Velocity, NuVector());

    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Triangle"));
    mesh->SetVertexCount(3);
    // A right triangle in the plane y = 0, with its right angle at the origin and legs of length 2
    // along x and z.
    const NuVector corners[] = { NuVector(0, 0, 0), NuVector(2, 0, 0), NuVector(0, 0, 2) };
    for (int index = 0; index < 3; ++index)
        mesh->SetVertexPosition(index, &corners[index]);
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 2, 1);
    // The face normal is read from the mesh further down, so it must have been computed by then.
    mesh->BuildNormals();
    object->SetCurrentMesh(mesh, 1);
    bare.Mesh = mesh;
    bare.Speed = 1;
    // The pool holds four and the particle from the first burst still lives, which leaves room for
    // three.
    bare.Emission = 3;
    bare.EmitBurst();
    const NuVector normal = *mesh->GetFaceNormal(0);
    for (Particle* particle : LiveParticles(bare)) {
        // This is the particle that started at rest before there was a mesh, so the rules for
        // faces do not apply to it.
        if (particle == bare.PoolBegin())
            continue;
        // The mesh lies at y = 0 and its entity at y = 1, so starts on the face have y = 1.
        EXPECT_NEAR(particle->Position.y, 1.0f, 1e-5f);
        EXPECT_GE(particle->Position.x, -1e-5f);
        EXPECT_GE(particle->Position.z, -1e-5f);
        // Points within the triangle satisfy x + z <= 2, the line of its longest side.
        EXPECT_LE(particle->Position.x + particle->Position.z, 2.0001f);
        EXPECT_NEAR((particle->Velocity - normal).Magnitude(), 0.0f, 1e-5f);
    }
}
