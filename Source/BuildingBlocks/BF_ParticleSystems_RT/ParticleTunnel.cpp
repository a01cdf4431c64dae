// The tunnel, which draws particles in through a funnel before its
// entrance and carries them along its axis, and the projector, which
// colours every particle of the emitter by the texel of its sprite seen
// along the particle's line of sight.
#include <cmath>

#include "CarrierValues.h"
#include "NuMatrix.h"
#include "OXMaterial.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"
#include "ParticleMath.h"

namespace {

constexpr float PerSecond = 0.001f;

NuVector Row(const NuMatrix& matrix, int row) { return NuVector(matrix[row][0], matrix[row][1], matrix[row][2]); }

// The new velocity of a particle drawn through the funnel toward the flow
// direction. A particle at rest there has no direction of its own and takes
// the flow's.
NuVector FunnelVelocity(const NuVector& velocity, const NuVector& flow, float share, const TunnelValues& tunnel)
{
    const float speed = velocity.Magnitude();
    const NuVector heading = speed > 0 ? velocity / speed : flow;
    const NuVector turned = heading + (flow - heading) * (share * tunnel.AttractionDirection);
    const float newSpeed = speed + (tunnel.Velocity - speed) * (share * tunnel.AttractionSpeed);
    return turned * newSpeed;
}

// Row vector times the 4 × 4 matrix.
void Project(const NuMatrix& matrix, const NuVector& point, float (&out)[4])
{
    for (int column = 0; column < 4; ++column)
        out[column] = point.x * matrix[0][column] + point.y * matrix[1][column] + point.z * matrix[2][column] +
                      matrix[3][column];
}

// The inverse of the affine matrix of the axes and origin; the identity
// for axes without volume.
NuMatrix InverseAffine(const NuVector& ax, const NuVector& ay, const NuVector& az, const NuVector& origin)
{
    const float determinant = ax.Dot(NuVector::Cross(ay, az));
    NuMatrix inverse;
    if (std::fabs(determinant) < 1.1920929e-7f)
        return inverse;
    // The rows of the inverse's 3 × 3 part are the cofactor columns.
    const NuVector c0 = NuVector::Cross(ay, az) / determinant;
    const NuVector c1 = NuVector::Cross(az, ax) / determinant;
    const NuVector c2 = NuVector::Cross(ax, ay) / determinant;
    for (int row = 0; row < 3; ++row) {
        inverse[row][0] = c0[row];
        inverse[row][1] = c1[row];
        inverse[row][2] = c2[row];
        inverse[row][3] = 0;
    }
    inverse[3][0] = -origin.Dot(c0);
    inverse[3][1] = -origin.Dot(c1);
    inverse[3][2] = -origin.Dot(c2);
    inverse[3][3] = 1;
    return inverse;
}

} // namespace

void ParticleManager::ApplyTunnel(ParticleEmitter& emitter, float dt)
{
    const float frameShare = dt * PerSecond;
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(TunnelAttribute))) {
        const TunnelValues tunnel = ReadTunnelValues(*carrier, AttributeType(TunnelAttribute));
        const NuMatrix& world = carrier->GetWorldMatrix();
        const float lengthX = Row(world, 0).Magnitude();
        const float lengthZ = Row(world, 2).Magnitude();
        const NuVector axis = Row(world, 2) / lengthZ;
        NuVector centre;
        carrier->GetPosition(&centre);
        const float widening = lengthZ * tunnel.AttractionShape / lengthX;
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            NuVector local;
            carrier->InverseTransform(&local, &particle->Position);
            if (local.z >= 1)
                continue;
            if (local.z >= 0) {
                if (std::fabs(local.x) < 1 && std::fabs(local.y) < 1)
                    particle->Velocity = axis * tunnel.Velocity;
                continue;
            }
            if (!((particle->Position - centre).Magnitude() < tunnel.Radius))
                continue;
            const float t = widening * local.z;
            const float mouth = t * t + 1;
            if (!(mouth > std::fabs(local.x) && mouth > std::fabs(local.y)))
                continue;
            const NuVector flowLocal(2 * t * local.x / mouth, 2 * t * local.y / mouth, 1 / widening);
            NuVector flow;
            carrier->TransformVector(&flow, &flowLocal);
            particle->Velocity = FunnelVelocity(particle->Velocity, UnitOrSame(flow), frameShare * particle->Weight, tunnel);
        }
    }
}

// The frustum's apex lies in front of the sprite along its z axis; it
// looks back along -z, its near plane passes through the sprite's centre,
// where its window is the sprite's rectangle, and particles fade toward
// its far plane.
void ParticleManager::ApplyProjector(ParticleEmitter& emitter, float)
{
    for (OX3dEntity* entity : CarrierEntities(m_Context, AttributeType(ProjectorAttribute))) {
        auto* sprite = dynamic_cast<OXSprite3D*>(entity);
        OXMaterial* material = sprite ? sprite->GetMaterial() : nullptr;
        OXTexture* texture = material ? material->GetTexture(0) : nullptr;
        if (!texture)
            continue;
        Nu2DVector size;
        sprite->GetSize(&size);
        const NuColor diffuse = material->GetDiffuse();
        const int width = texture->GetWidth();
        const int height = texture->GetHeight();
        const NuVector lens = AttributeValue<NuVector>(*entity, AttributeType(ProjectorAttribute), NuVector());
        const float half = lens.x / 2;
        const float nearDistance = 0.5f / std::tan(half);
        const float farDistance = nearDistance + lens.z;

        NuMatrix projection;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                projection[row][column] = 0;
        projection[0][0] = std::cos(half) / std::sin(half);
        projection[1][1] = projection[0][0] * lens.y;
        projection[2][2] = farDistance / (farDistance - nearDistance);
        projection[2][3] = 1;
        projection[3][2] = -projection[2][2] * nearDistance;

        const NuMatrix& world = entity->GetWorldMatrix();
        const NuVector x = Row(world, 0), y = Row(world, 1), z = Row(world, 2), origin = Row(world, 3);
        const NuVector eye = origin + z * nearDistance / z.Magnitude();
        const NuMatrix view = InverseAffine(x * -size.x, y * size.y, -z, eye);
        const NuMatrix total = Product(view, projection);
        const int slot = texture->GetCurrentSlot();

        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            float l[4];
            Project(total, particle->Position, l);
            const bool inside = l[2] > 0 && l[2] < l[3] && -l[3] < l[0] && l[0] < l[3] && -l[3] < l[1] && l[1] < l[3];
            if (!inside) {
                particle->Color = NuColor();
                continue;
            }
            const int px = static_cast<int>((1 - l[0] / l[3]) * 0.5f * static_cast<float>(width));
            const int py = static_cast<int>((1 - l[1] / l[3]) * 0.5f * static_cast<float>(height));
            const uint32_t texel = texture->GetPixel(px, py, slot);
            const float scale = 1.0f / 255.0f;
            particle->Color = NuColor(static_cast<float>((texel >> 16) & 0xFF) * scale * diffuse.r,
                                      static_cast<float>((texel >> 8) & 0xFF) * scale * diffuse.g,
                                      static_cast<float>(texel & 0xFF) * scale * diffuse.b,
                                      static_cast<float>(texel >> 24) * scale * diffuse.a * (1 - l[2] / l[3]));
        }
    }
}
