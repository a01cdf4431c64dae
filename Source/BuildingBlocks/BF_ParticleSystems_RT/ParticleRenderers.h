#pragma once
// The nine renderers of the "Particle Rendering" values, each a post-render
// callback of the emitting entity called with the emitter as argument.
// They write the live particles' vertices straight into draw-primitive
// records of the render context and run under a render-state guard, so
// what is drawn after them finds every state as they found it.
//
// Quads go in batches of 1000 particles, records of at most 4000
// vertices, through the process's quad index list (4k, 4k+1, 4k+2, 4k,
// 4k+2, 4k+3 for quad k), which only grows; 16-bit indices are then never
// outgrown, however many particles live.
#include <cstdint>

class OXRenderContext;
class OXRenderObject;

void DrawPointParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawLineParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawSpriteParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawObjectParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawOrientableSpriteParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawRadialSpriteParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawFastSpriteParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawCometParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);
void DrawGroundQuadParticles(OXRenderContext* renderContext, OXRenderObject* entity, void* emitter);

// The particles of one batch and the vertices of one record.
constexpr int ParticlesPerBatch = 1000;
constexpr int VerticesPerRecord = 4000;

// The quad index list: at least the indices of the quads, grown on demand;
// null when it cannot grow.
const uint16_t* QuadIndexList(int quads);
int QuadIndexCapacity();
void FreeQuadIndexList();

// The texture cell of a frame of a strip of frameCount frames: its top
// left corner and its side, in texture coordinates.
struct TextureCell
{
    float U = 0;
    float V = 0;
    float Side = 1;
};
TextureCell CellOfFrame(int32_t frame, int32_t frameCount);
