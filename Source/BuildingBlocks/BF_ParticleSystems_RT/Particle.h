#pragma once
// One record of an emitter's pool, and one impact of a particle on a
// deflector. Times are milliseconds, speeds per millisecond, positions and
// velocities in world coordinates.
#include <cstdint>

#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuVector.h"

class OX3dEntity;

struct Particle
{
    NuColor Color;
    // Per millisecond; 0 without colour evolution.
    NuColor DeltaColor;
    NuVector Position;
    // The rotation of sprites, fast sprites and objects; the spreading of
    // lines, orientable sprites and comets; a wave's direction.
    float Angle;
    NuVector Velocity;
    float AngularSpeed;
    // Remaining life; the particle dies at the first update that finds it
    // at 0 or below.
    float LifeSpan;
    // The live list; in the free list Next is the next free record.
    Particle* Prev;
    Particle* Next;
    // The step of the last update, 0.01 at birth.
    float DeltaTime;
    float Size;
    float DeltaSize;
    float Bounce;
    float Weight;
    float Surface;
    // The frame of the texture's strip; for objects, the group member drawn.
    int32_t TextureFrame;
    float TextureTime;
    // Milliseconds per frame, negative backwards, 0 still.
    float TextureSpeed;
    // Drawn at birth, kept for life.
    float RandomValue;
    // Before the last update; for wave particles, where they were born.
    NuVector OldPosition;
};

struct ParticleImpact
{
    NuVector Position;
    // The deflecting surface's normal.
    NuVector Direction;
    Nu2DVector TextureCoordinates;
    OX3dEntity* Object = nullptr;
};

// The impacts of one frame: a capacity that doubles when full, from 2.
class ParticleImpacts
{
public:
    ParticleImpacts() = default;
    ~ParticleImpacts() { delete[] m_Impacts; }
    ParticleImpacts(const ParticleImpacts&) = delete;
    ParticleImpacts& operator=(const ParticleImpacts&) = delete;

    int Size() const { return m_Size; }
    int Capacity() const { return m_Capacity; }
    const ParticleImpact& operator[](int index) const { return m_Impacts[index]; }
    void Clear() { m_Size = 0; }
    // False, the impact dropped, when the array cannot grow.
    bool Append(const ParticleImpact& impact);

private:
    ParticleImpact* m_Impacts = nullptr;
    int m_Size = 0;
    int m_Capacity = 0;
};
