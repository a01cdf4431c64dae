// The common frame of the renderers: nothing without a live particle; the
// guard's states of sprites (or of points and lines); the world matrix
// that puts world-space particles in place; the vertices; the draws; and
// the guard putting every state back.
#include "ParticleRenderers.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXTexture.h"
#include "ParticleEmitter.h"
#include "ParticleMath.h"
#include "RenderStateGuard.h"

namespace {

// Draw-primitive flags: positions, diffuse colours, one set of texture
// coordinates, the shared dynamic vertex buffer.
constexpr uint32_t ColoredVertices = 0x15;
constexpr uint32_t TexturedVertices = 0x215;
constexpr uint32_t SharedTexturedVertices = 0x10000215;
// A quad is two triangles that share a diagonal, hence six indices over four vertices; a full
// batch of 1000 quads takes 4000 vertices and 6000 indices.
constexpr int IndicesPerQuad = 6;
constexpr int VerticesPerQuad = 4;

constexpr uint32_t ShadeFlat = 1, ShadeGouraud = 2;
constexpr uint32_t FillSolid = 3;
constexpr uint32_t CullNone = 1;
constexpr uint32_t ModulateAlpha = 4;
constexpr uint32_t FilterLinear = 2, FilterLinearMipLinear = 6;

// Owned here and shared by the indexed quad draws that do not take their indices from the context.
// A pointer to it stays valid until the list grows or is freed, so fetch it anew for each draw
// instead of keeping it.
uint16_t* g_QuadIndices = nullptr;
int g_QuadIndexCapacity = 0;

ParticleEmitter* EmitterOf(void* argument) { return static_cast<ParticleEmitter*>(argument); }

// Takes the first three elements of the row as they are, without normalising, so a scale held in
// the matrix stays in the axis.
NuVector Row(const NuMatrix& matrix, int row) { return NuVector(matrix[row][0], matrix[row][1], matrix[row][2]); }

// The viewpoint's right, up and viewing axes in world coordinates.
struct CameraAxes
{
    // These defaults, the world's own axes, stand when the render context has no viewpoint.
    NuVector Right = NuVector(1, 0, 0);
    NuVector Up = NuVector(0, 1, 0);
    NuVector Direction = NuVector(0, 0, 1);
};

CameraAxes AxesOf(OXRenderContext& renderContext)
{
    CameraAxes axes;
    if (OX3dEntity* viewpoint = renderContext.GetViewpoint()) {
        const NuMatrix& world = viewpoint->GetWorldMatrix();
        axes.Right = Row(world, 0);
        axes.Up = Row(world, 1);
        axes.Direction = Row(world, 2);
    }
    return axes;
}

// Inlined because the renderers call it inside their per-particle loops.
inline __attribute__((always_inline)) uint32_t Packed(const NuColor& color)
{
    return PackColorARGB(color.r, color.g, color.b, color.a);
}

// Goes back by the particle's own last step, not by a common frame time: red 0.8 changing by 2 per
// unit of time over a step of 0.1 gives a tail red of 0.6. Alpha goes back the same way, so a
// fading particle has a more opaque tail.
NuColor TailColor(const Particle& particle)
{
    NuColor tail = particle.Color;
    tail.r -= particle.DeltaColor.r * particle.DeltaTime;
    tail.g -= particle.DeltaColor.g * particle.DeltaTime;
    tail.b -= particle.DeltaColor.b * particle.DeltaTime;
    tail.a -= particle.DeltaColor.a * particle.DeltaTime;
    return tail;
}

NuVector TailPosition(const Particle& particle) { return particle.Position - particle.Velocity * particle.DeltaTime; }

// A particle of size 3 growing by 2 per unit of time over a step of 0.5 had size 2 at its tail.
float TailSize(const Particle& particle) { return particle.Size - particle.DeltaSize * particle.DeltaTime; }

// Writes vertices into a record through its strides.
class VertexWriter
{
public:
    // Keeps a reference, so the record must outlive the writer. The vertex index is not checked
    // against the record's size; the callers bound their loops by the count they asked for.
    explicit VertexWriter(OXDrawPrimitiveData& record) : m_Record(record) {}

    void Put(int vertex, const NuVector& position, uint32_t color)
    {
        *reinterpret_cast<NuVector*>(At(m_Record.PositionPtr, m_Record.PositionStride, vertex)) = position;
        // A record may come without a colour array; the position is still written.
        if (m_Record.ColorPtr)
            *reinterpret_cast<uint32_t*>(At(m_Record.ColorPtr, m_Record.ColorStride, vertex)) = color;
    }
    void Put(int vertex, const NuVector& position, uint32_t color, float u, float v)
    {
        Put(vertex, position, color);
        if (m_Record.TexCoordPtr) {
            auto* uv = reinterpret_cast<float*>(At(m_Record.TexCoordPtr, m_Record.TexCoordStride, vertex));
            uv[0] = u;
            uv[1] = v;
        }
    }

private:
    static char* At(void* base, int stride, int vertex)
    {
        // Strides are in bytes, hence the char pointer. The stride is widened before the
        // multiplication so that the product is not computed in int.
        return static_cast<char*>(base) + static_cast<ptrdiff_t>(stride) * vertex;
    }
    OXDrawPrimitiveData& m_Record;
};

// The four corners of one quad and their colours, in the order the quad
// index list joins them.
struct Quad
{
    // Triangles 0, 1, 2 and 0, 2, 3 are drawn from these, and Add gives the corners the cell's top
    // left, top right, bottom right and bottom left in this order. Swapping two corners therefore
    // distorts both the shape and the picture.
    NuVector Corner[4];
    uint32_t Color[4];
};

// Quads drawn in batches: a record of at most VerticesPerRecord vertices
// for at most ParticlesPerBatch quads, indices from the shared quad list
// or, for ground quads, from the render context.
class QuadBatches
{
public:
    // The number of quads must cover every later Add and Skip, because Begin sizes the last record
    // from what is left of it. No record is requested here; the first Add does that, so a walk
    // that skips all its particles draws nothing.
    QuadBatches(OXRenderContext& renderContext, uint32_t flags, int quads, bool contextIndices)
        : m_Context(renderContext), m_Flags(flags), m_Left(quads), m_ContextIndices(contextIndices)
    {
    }

    // Inlined into every renderer's walk: a call per particle costs as much
    // as the writes.
    inline __attribute__((always_inline)) void Add(const Quad& quad, const TextureCell& cell)
    {
        // A record is fetched when a quad needs it. If the context gives none, this quad is
        // dropped and the next Add tries again.
        if (!m_Record && !Begin())
            return;
        // The cursors in locals: colour stores could alias the members.
        char* position = m_Position;
        // Stays null when the record has no colours, since the cursor moves only inside the check
        // below; the texture cursor works the same way.
        char* color = m_Color;
        char* uv = m_TexCoord;
        const ptrdiff_t positionStride = m_PositionStride, colorStride = m_ColorStride, uvStride = m_TexCoordStride;
        // Corner by corner, unrolled, so that the quad stays in registers.
        Put(position, positionStride, quad.Corner[0]);
        Put(position, positionStride, quad.Corner[1]);
        Put(position, positionStride, quad.Corner[2]);
        Put(position, positionStride, quad.Corner[3]);
        if (color) {
            Put(color, colorStride, quad.Color[0]);
            Put(color, colorStride, quad.Color[1]);
            Put(color, colorStride, quad.Color[2]);
            Put(color, colorStride, quad.Color[3]);
        }
        if (uv) {
            const float u1 = cell.U + cell.Side, v1 = cell.V + cell.Side;
            // The four texture corners follow the order of the quad's corners: top left, top
            // right, bottom right, bottom left.
            Put(uv, uvStride, Nu2DVector(cell.U, cell.V));
            Put(uv, uvStride, Nu2DVector(u1, cell.V));
            Put(uv, uvStride, Nu2DVector(u1, v1));
            Put(uv, uvStride, Nu2DVector(cell.U, v1));
        }
        m_Position = position;
        m_Color = color;
        m_TexCoord = uv;
        ++m_InBatch;
        --m_Left;
        // Draws a full batch at once, which clears the record and makes the next Add begin a new
        // one.
        if (m_InBatch == ParticlesPerBatch)
            Flush();
    }
    // One quad less than announced (a particle that is not drawn).
    void Skip() { --m_Left; }
    // Has to be called after the last Add and while the state guard still lives, because nothing
    // else draws a partly filled batch. With 2500 particles Add draws two batches of 1000 and this
    // draws the remaining 500; with exactly 2000 there is no open record and nothing is left to
    // do.
    void Finish()
    {
        if (m_Record && m_InBatch > 0)
            Flush();
    }

private:
    template <class Value>
    static inline __attribute__((always_inline)) void Put(char*& cursor, ptrdiff_t stride, const Value& value)
    {
        // Copying bytes puts no demand on the alignment of the cursor or on the type of the memory
        // behind it.
        std::memcpy(cursor, &value, sizeof(Value));
        cursor += stride;
    }
    bool Begin()
    {
        // Skipped quads have already been taken off what is left, so they no longer count towards
        // a new record. Those skipped after it was fetched merely leave unused room at its end.
        const int quads = m_Left < ParticlesPerBatch ? m_Left : ParticlesPerBatch;
        if (quads <= 0)
            return false;
        m_Record = m_Context.GetDrawPrimitiveStructure(m_Flags, quads * VerticesPerQuad);
        m_InBatch = 0;
        if (!m_Record)
            return false;
        m_Position = static_cast<char*>(m_Record->PositionPtr);
        m_PositionStride = m_Record->PositionStride;
        m_Color = static_cast<char*>(m_Record->ColorPtr);
        m_ColorStride = m_Record->ColorStride;
        m_TexCoord = static_cast<char*>(m_Record->TexCoordPtr);
        m_TexCoordStride = m_Record->TexCoordStride;
        return true;
    }
    void Flush()
    {
        // Counts the quads really written, not those the record was sized for, so unused vertices
        // at its end are never indexed.
        const int count = m_InBatch * IndicesPerQuad;
        if (m_ContextIndices) {
            // The context's index buffer is asked for again at each flush, so the pattern has to
            // be written each time. Without a buffer the batch is not drawn, but it is still
            // closed below.
            if (uint16_t* indices = m_Context.GetDrawPrimitiveIndices(count)) {
                for (int quad = 0; quad < m_InBatch; ++quad) {
                    // Indices start again at 0 with each record. The last quad of a full batch has
                    // base 3996 and reaches index 3999, well within 16 bits.
                    const auto base = static_cast<uint16_t>(quad * VerticesPerQuad);
                    const uint16_t pattern[IndicesPerQuad] = { base, uint16_t(base + 1), uint16_t(base + 2),
                                                               base, uint16_t(base + 2), uint16_t(base + 3) };
                    for (int index = 0; index < IndicesPerQuad; ++index)
                        indices[quad * IndicesPerQuad + index] = pattern[index];
                }
                m_Context.DrawPrimitive(NU_TRIANGLELIST, indices, count, m_Record);
            }
        } else if (const uint16_t* indices = QuadIndexList(m_InBatch)) {
            // The cast is there because the shared list is handed out as const while the draw call
            // takes a plain pointer.
            m_Context.DrawPrimitive(NU_TRIANGLELIST, const_cast<uint16_t*>(indices), count, m_Record);
        }
        // Closes the batch whether or not it was drawn; otherwise the next quad would be written
        // on into a finished record.
        m_Record = nullptr;
        m_InBatch = 0;
    }

    OXRenderContext& m_Context;
    uint32_t m_Flags;
    int m_Left;
    bool m_ContextIndices;
    OXDrawPrimitiveData* m_Record = nullptr;
    int m_InBatch = 0;
    // Where the next quad's corners go in the record.
    char* m_Position = nullptr;
    char* m_Color = nullptr;
    char* m_TexCoord = nullptr;
    ptrdiff_t m_PositionStride = 0, m_ColorStride = 0, m_TexCoordStride = 0;
};

// Looks the texture up by its id at each draw instead of holding a pointer. The result is null
// without a context, with id 0, or when the id names an object that is not a texture; the sprite
// states are then set with no texture.
OXTexture* TextureOf(const ParticleEmitter& emitter)
{
    return emitter.Context && emitter.TextureId
               ? dynamic_cast<OXTexture*>(emitter.Context->GetObjectA(emitter.TextureId))
               : nullptr;
}

// The states of points and lines: no texture, no depth writes, the
// emitter's blend, the second stage off.
void SetPlainRenderStates(RenderStateGuard& guard, const ParticleEmitter& emitter)
{
    guard.SetTexture(nullptr, 0, 0);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);
    guard.SetState(NU_RS_SRCBLEND, static_cast<uint32_t>(emitter.SourceBlend));
    guard.SetState(NU_RS_DESTBLEND, static_cast<uint32_t>(emitter.DestinationBlend));
    // Here a zero destination factor alone turns blending off; the sprite states also look at the
    // source factor.
    guard.SetState(NU_RS_ALPHABLENDENABLE, emitter.DestinationBlend == BlendZero ? 0 : 1);
    guard.SetTextureStageState(NU_TSS_COMBINEPRESET, 0, 1);
}

// The world-space particles drawn in place under the entity's own matrix.
void PlaceInWorld(RenderStateGuard& guard, OX3dEntity* entity)
{
    // Without an entity there is no matrix to undo, and the current world matrix stays in force.
    if (!entity)
        return;
    OXRenderContext& context = guard.Context();
    // Copied before the guard replaces the context's matrix.
    const NuMatrix current = context.GetWorldTransformationMatrix();
    // Particle positions are already in world coordinates, so the entity's transformation must not
    // be applied a second time. If the current matrix is the entity's world matrix, the two cancel
    // to the identity and the positions pass through unchanged.
    guard.SetWorldTransformationMatrix(Product(entity->GetInverseWorldMatrix(), current));
}

// The sprite's r' and u': the camera's axes at half the size, turned by the angle.
inline __attribute__((always_inline)) void SpriteAxes(const CameraAxes& axes, const Particle& particle,
                                                   NuVector& right, NuVector& up)
{
    // The axes reach from the centre to an edge, so half the size on either side gives a sprite as
    // wide and as high as Size.
    const float half = particle.Size * 0.5f;
    right = axes.Right * half;
    up = axes.Up * half;
    // Leaves out the sine and cosine for sprites that are not turned.
    if (particle.Angle != 0) {
        const float c = std::cos(particle.Angle), s = std::sin(particle.Angle);
        // Both turned axes are computed from the unturned pair before either is stored; writing
        // right first would spoil up. A quarter turn (c = 0, s = 1) makes right into -up and up
        // into right, which is clockwise on the screen.
        const NuVector turnedRight = right * c - up * s;
        const NuVector turnedUp = up * c + right * s;
        right = turnedRight;
        up = turnedUp;
    }
}

// One colour on all corners, so the renderers that build their quads with this can use flat
// shading.
Quad Uniform(const NuVector& a, const NuVector& b, const NuVector& c, const NuVector& d, uint32_t color)
{
    return { { a, b, c, d }, { color, color, color, color } };
}

} // namespace

const uint16_t* QuadIndexList(int quads)
{
    // Asking for no quads never allocates; it returns the present list, which may be null.
    if (quads <= 0)
        return g_QuadIndices;
    const int needed = quads * IndicesPerQuad;
    // A longer list begins with the same indices as a shorter one, so it serves smaller requests
    // as it stands.
    if (g_QuadIndexCapacity >= needed)
        return g_QuadIndices;
    // Freed before the new allocation, so if that fails the pointer is null and the capacity 0,
    // and a later call can try again. The contents need no copying, as they are rebuilt from quad
    // 0.
    FreeQuadIndexList();
    g_QuadIndices = new (std::nothrow) uint16_t[static_cast<size_t>(needed)];
    if (!g_QuadIndices)
        return nullptr;
    g_QuadIndexCapacity = needed;
    for (int quad = 0; quad < quads; ++quad) {
        // Fits 16 bits for up to 16384 quads; QuadBatches asks for at most 1000. Quad 2 has base 8
        // and gets the indices 8, 9, 10, 8, 10, 11.
        const auto base = static_cast<uint16_t>(quad * VerticesPerQuad);
        uint16_t* at = g_QuadIndices + quad * IndicesPerQuad;
        at[0] = base;
        at[1] = static_cast<uint16_t>(base + 1);
        at[2] = static_cast<uint16_t>(base + 2);
        at[3] = base;
        at[4] = static_cast<uint16_t>(base + 2);
        at[5] = static_cast<uint16_t>(base + 3);
    }
    return g_QuadIndices;
}

int QuadIndexCapacity() { return g_QuadIndexCapacity; }

void FreeQuadIndexList()
{
    delete[] g_QuadIndices;
    g_QuadIndices = nullptr;
    // The capacity has to go to 0 with the pointer, or QuadIndexList would take the missing list
    // for a sufficient one.
    g_QuadIndexCapacity = 0;
}

// Frames lie row by row in a square grid. With 9 frames the grid is 3 by 3, and frame 5 has column
// 2 and row 1, so U is 2/3, V is 1/3 and the side 1/3.
TextureCell CellOfFrame(int32_t frame, int32_t frameCount)
{
    TextureCell cell;
    // With fewer than two frames the cell keeps its defaults, the whole texture.
    if (frameCount < 2)
        return cell;
    // The smallest grid side whose square holds all frames: 4 frames give sqrt(3) cut to 1, plus
    // 1, so 2; 5 frames give 2 plus 1, so 3. Taking one off the count first keeps exact squares
    // from getting a side too many.
    const int32_t side = static_cast<int32_t>(std::sqrt(static_cast<float>(frameCount - 1))) + 1;
    cell.Side = 1.0f / static_cast<float>(side);
    // A negative frame steps left along the top row, without the wrapping of the division below:
    // frame -1 in a grid of side 2 gives U -0.5 and V 0.
    if (frame < 0) {
        cell.U = static_cast<float>(frame) * cell.Side;
        return cell;
    }
    cell.U = static_cast<float>(frame % side) * cell.Side;
    cell.V = static_cast<float>(frame / side) * cell.Side;
    return cell;
}

// Takes the guard from the caller, so the states last until the caller's guard ends, and its quads
// must be drawn before then. Renderers whose corners differ in colour pass 1 for gouraud.
void ParticleEmitter::SetSpriteRenderStates(RenderStateGuard& guard, int gouraud) const
{
    guard.SetTexture(TextureOf(*this), 0, 0);
    guard.SetState(NU_RS_SPECULARENABLE, 0);
    guard.SetState(NU_RS_FILLMODE, FillSolid);
    guard.SetState(NU_RS_SHADEMODE, gouraud ? ShadeGouraud : ShadeFlat);
    guard.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, ModulateAlpha, 0);
    guard.SetTextureStageState(NU_TSS_MAGFILTER, FilterLinear, 0);
    guard.SetTextureStageState(NU_TSS_MINFILTER, FilterLinearMipLinear, 0);
    guard.SetState(NU_RS_WRAP0, 0);
    guard.SetState(NU_RS_CULLMODE, CullNone);
    guard.SetState(NU_RS_SRCBLEND, static_cast<uint32_t>(SourceBlend));
    guard.SetState(NU_RS_DESTBLEND, static_cast<uint32_t>(DestinationBlend));
    // A zero destination factor with one of these three sources counts as opaque: blending goes
    // off and depth is written. Any other pair blends and leaves the depth buffer alone, because
    // the particles are drawn in list order, unsorted, and a nearer translucent quad would
    // otherwise hide those drawn later behind it.
    const bool opaque = DestinationBlend == BlendZero &&
                        (SourceBlend == BlendSourceAlpha || SourceBlend == BlendOne || SourceBlend == BlendSourceColor);
    guard.SetState(NU_RS_ALPHABLENDENABLE, opaque ? 0 : 1);
    guard.SetState(NU_RS_ZWRITEENABLE, opaque ? 1 : 0);
    guard.SetTextureStageState(NU_TSS_COMBINEPRESET, 0, 1);
    // Stage 0 reads the first set of texture coordinates untransformed, so the cell's corners
    // arrive exactly as written.
    guard.SetTextureStageState(NU_TSS_TEXTURETRANSFORMFLAGS, 0, 0);
    guard.SetTextureStageState(NU_TSS_TEXCOORDINDEX, 0, 0);
}

void DrawPointParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    // Fetched before the guard is made, so a failure returns without touching a state.
    OXDrawPrimitiveData* record = renderContext->GetDrawPrimitiveStructure(ColoredVertices, emitter->ParticleCount);
    if (!record)
        return;
    RenderStateGuard guard(*renderContext);
    SetPlainRenderStates(guard, *emitter);
    PlaceInWorld(guard, OX3dEntity::Cast(object));
    VertexWriter writer(*record);
    int vertex = 0;
    // Bounded by the count as well as by the list's end, because the record was sized from the
    // count. The draw then passes the number of vertices really written.
    for (const Particle* particle = emitter->Particles; particle && vertex < emitter->ParticleCount;
         particle = particle->Next)
        writer.Put(vertex++, particle->Position, Packed(particle->Color));
    renderContext->DrawPrimitive(NU_POINTLIST, nullptr, vertex, record);
}

// From the tail, one step back, to where the spreading takes the particle ahead.
void DrawLineParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    OXDrawPrimitiveData* record =
        renderContext->GetDrawPrimitiveStructure(ColoredVertices, 2 * emitter->ParticleCount);
    if (!record)
        return;
    RenderStateGuard guard(*renderContext);
    SetPlainRenderStates(guard, *emitter);
    PlaceInWorld(guard, OX3dEntity::Cast(object));
    VertexWriter writer(*record);
    int vertex = 0;
    for (const Particle* particle = emitter->Particles; particle && vertex < 2 * emitter->ParticleCount;
         particle = particle->Next) {
        // Tail first, then head, each in its own colour. In this renderer Angle is a time, not a
        // rotation: position 10, velocity 4, a step of 0.5 and Angle 0.25 give a line from 8 to
        // 11.
        writer.Put(vertex++, TailPosition(*particle), Packed(TailColor(*particle)));
        writer.Put(vertex++, particle->Position + particle->Velocity * particle->Angle, Packed(particle->Color));
    }
    renderContext->DrawPrimitive(NU_LINELIST, nullptr, vertex, record);
}

void DrawSpriteParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    RenderStateGuard guard(*renderContext);
    emitter->SetSpriteRenderStates(guard, 0);
    PlaceInWorld(guard, OX3dEntity::Cast(object));
    const CameraAxes axes = AxesOf(*renderContext);
    // False selects the process's own index list.
    QuadBatches batches(*renderContext, SharedTexturedVertices, emitter->ParticleCount, false);
    for (const Particle* particle = emitter->Particles; particle; particle = particle->Next) {
        NuVector right, up;
        SpriteAxes(axes, *particle, right, up);
        const NuVector& p = particle->Position;
        // Top left, top right, bottom right, bottom left as the camera sees them, matching the
        // texture corners.
        batches.Add(Uniform(p - right + up, p + right + up, p + right - up, p - right - up, Packed(particle->Color)),
                    CellOfFrame(particle->TextureFrame, emitter->TextureFrameCount));
    }
    batches.Finish();
}

// A quad stretched along the motion from the tail to the spreading's head,
// facing the camera.
void DrawOrientableSpriteParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    RenderStateGuard guard(*renderContext);
    // Gouraud shading lets the head's colour run into the tail's across the quad.
    emitter->SetSpriteRenderStates(guard, 1);
    PlaceInWorld(guard, OX3dEntity::Cast(object));
    const CameraAxes axes = AxesOf(*renderContext);
    QuadBatches batches(*renderContext, TexturedVertices, emitter->ParticleCount, false);
    for (const Particle* particle = emitter->Particles; particle; particle = particle->Next) {
        const NuVector head = particle->Position + particle->Velocity * particle->Angle;
        const NuVector tail = TailPosition(*particle);
        const NuVector along = UnitOrSame(head - tail);
        // At right angles to both the viewing axis and the motion, which turns the flat of the
        // quad to the camera.
        const NuVector side = UnitOrSame(NuVector::Cross(axes.Direction, along));
        const float size = particle->Size;
        const float tailSize = TailSize(*particle);
        const uint32_t color = Packed(particle->Color);
        const uint32_t tailColor = Packed(TailColor(*particle));
        // The head pair comes first, then the tail pair on opposite sides, so that the outline
        // does not cross itself. The full size goes to either side: size 1 makes the head end 2
        // wide, where the plain sprite would be 1 wide. Both ends also reach beyond head and tail
        // by their own size.
        batches.Add({ { head + along * size + side * size, head + along * size - side * size,
                        tail - along * tailSize - side * tailSize, tail - along * tailSize + side * tailSize },
                      { color, color, tailColor, tailColor } },
                    CellOfFrame(particle->TextureFrame, emitter->TextureFrameCount));
    }
    batches.Finish();
}

// Every particle a streak from itself to a common centre 40 units behind
// the emitter, drawn in camera space.
void DrawRadialSpriteParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    OX3dEntity* viewpoint = renderContext ? renderContext->GetViewpoint() : nullptr;
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (!renderContext || !emitter || emitter->ParticleCount == 0 || !viewpoint || !entity)
        return;
    RenderStateGuard guard(*renderContext);
    emitter->SetSpriteRenderStates(guard, 0);
    // The vertices below are in the viewpoint's coordinates, and its world matrix carries them
    // back into the world.
    guard.SetWorldTransformationMatrix(viewpoint->GetWorldMatrix());
    NuVector origin;
    entity->GetPosition(&origin);
    NuVector eye;
    viewpoint->InverseTransform(&eye, &origin);
    const float distance = eye.Magnitude();
    // Moves on from the emitter by 40 along the line from the eye: an emitter at (0, 0, 10) has
    // distance 10 and factor 4, so the centre is (0, 0, 50). With the emitter at the eye there is
    // no direction, and the check avoids a division by zero.
    const NuVector centre = distance > 0 ? eye + eye * (40 / distance) : eye;
    QuadBatches batches(*renderContext, TexturedVertices, emitter->ParticleCount, false);
    for (const Particle* particle = emitter->Particles; particle; particle = particle->Next) {
        NuVector q;
        viewpoint->InverseTransform(&q, &particle->Position);
        // Depth is dropped so that the streak's width lies in the camera's plane. An offset of (3,
        // 4) gives radial (0.6, 0.8) and normal (-0.8, 0.6).
        const NuVector radial = UnitOrSame(NuVector(q.x - centre.x, q.y - centre.y, 0));
        const NuVector normal(-radial.y, radial.x, 0);
        const float size = particle->Size;
        batches.Add(Uniform(q + radial * size + normal * size, q + radial * size - normal * size,
                            centre - radial * size - normal * size, centre - radial * size + normal * size,
                            Packed(particle->Color)),
                    CellOfFrame(particle->TextureFrame, emitter->TextureFrameCount));
    }
    batches.Finish();
}

void DrawFastSpriteParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    // One triangle for each particle, three vertices and no indices, so a single record serves
    // them all and no batches are needed.
    OXDrawPrimitiveData* record =
        renderContext->GetDrawPrimitiveStructure(TexturedVertices, 3 * emitter->ParticleCount);
    if (!record)
        return;
    RenderStateGuard guard(*renderContext);
    emitter->SetSpriteRenderStates(guard, 0);
    PlaceInWorld(guard, OX3dEntity::Cast(object));
    const CameraAxes axes = AxesOf(*renderContext);
    VertexWriter writer(*record);
    int vertex = 0;
    for (const Particle* particle = emitter->Particles; particle && vertex < 3 * emitter->ParticleCount;
         particle = particle->Next) {
        NuVector right, up;
        SpriteAxes(axes, *particle, right, up);
        const TextureCell cell = CellOfFrame(particle->TextureFrame, emitter->TextureFrameCount);
        const uint32_t color = Packed(particle->Color);
        const NuVector& p = particle->Position;
        // The apex takes the middle of the cell's top edge and the base its two lower corners, so
        // the cell's upper left and upper right parts are not shown.
        writer.Put(vertex++, p + up, color, cell.U + cell.Side / 2, cell.V);
        writer.Put(vertex++, p + right - up, color, cell.U + cell.Side, cell.V + cell.Side);
        writer.Put(vertex++, p - right - up, color, cell.U, cell.V + cell.Side);
    }
    renderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, vertex, record);
}

// A kite from the particle back along its motion; particles at rest have
// no motion to draw.
void DrawCometParticles(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    RenderStateGuard guard(*renderContext);
    emitter->SetSpriteRenderStates(guard, 1);
    PlaceInWorld(guard, OX3dEntity::Cast(object));
    const CameraAxes axes = AxesOf(*renderContext);
    QuadBatches batches(*renderContext, TexturedVertices, emitter->ParticleCount, false);
    for (const Particle* particle = emitter->Particles; particle; particle = particle->Next) {
        const float speed = particle->Velocity.Magnitude();
        // Written as a negation so that a speed that is not a number is skipped too; the division
        // below needs a positive speed. Skip keeps the count of remaining quads in step.
        if (!(speed > 0)) {
            batches.Skip();
            continue;
        }
        const NuVector d = particle->Velocity / speed;
        // The motion as seen on the screen, turned by a quarter: moving along Up gives Right,
        // moving along Right gives -Up. Motion straight along the viewing axis leaves no width,
        // and the kite closes to a line.
        const NuVector width = (axes.Right * axes.Up.Dot(d) - axes.Up * axes.Right.Dot(d)) * particle->Size;
        const NuVector& p = particle->Position;
        const NuVector kite = p - d * particle->Size;
        // Speed 10, Angle 0.5, a step of 0.1 and size 1 put the end 0.5 + 2 = 2.5 behind the
        // particle, while the widest part lies 1 behind. The term of twice the size keeps the end
        // behind the widest part even when Angle is 0.
        const NuVector end = p - d * (speed * particle->Angle * particle->DeltaTime + 2 * particle->Size);
        const uint32_t color = Packed(particle->Color);
        // The shared diagonal joins the two wide corners, so one triangle is the head and the
        // other the tail. Only the end corner has the tail's colour.
        batches.Add({ { kite + width, p, kite - width, end }, { color, color, color, Packed(TailColor(*particle)) } },
                    CellOfFrame(particle->TextureFrame, emitter->TextureFrameCount));
    }
    batches.Finish();
}

// Squares lying in the world's x-z plane, turned about the world's y axis.
void DrawGroundQuadParticles(OXRenderContext* renderContext, OXRenderObject*, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    if (!renderContext || !emitter || emitter->ParticleCount == 0)
        return;
    RenderStateGuard guard(*renderContext);
    emitter->SetSpriteRenderStates(guard, 0);
    // Replaces the current matrix outright, so the entity's placement has no part in this
    // renderer.
    guard.SetWorldTransformationMatrix(NuMatrix());
    // True makes each flush write its indices into the context's buffer instead of using the
    // shared list.
    QuadBatches batches(*renderContext, SharedTexturedVertices, emitter->ParticleCount, true);
    for (const Particle* particle = emitter->Particles; particle; particle = particle->Next) {
        const float half = particle->Size * 0.5f;
        const float c = std::cos(particle->Angle), s = std::sin(particle->Angle);
        // The two half edges stay at right angles at any angle, and neither has a y part, so the
        // square stays level at the particle's height. Size 2 at angle 0 gives (1, 0, 0) and (0,
        // 0, 1).
        const NuVector a = NuVector(c, 0, -s) * half;
        const NuVector b = NuVector(s, 0, c) * half;
        const NuVector& p = particle->Position;
        batches.Add(Uniform(p - a + b, p + a + b, p + a - b, p - a - b, Packed(particle->Color)),
                    CellOfFrame(particle->TextureFrame, emitter->TextureFrameCount));
    }
    batches.Finish();
}

// Each particle places, turns, scales and draws a member of the group;
// members keep the placement of the last particle that used them.
void DrawObjectParticles(OXRenderContext* renderContext, OXRenderObject*, void* argument)
{
    ParticleEmitter* emitter = EmitterOf(argument);
    // No guard is made here, since the members are drawn through their own Render and this
    // function sets no render state.
    if (!renderContext || !emitter || !emitter->Context)
        return;
    OXGroup* group = OXGroup::Cast(emitter->Context->GetObjectA(emitter->ObjectsGroupId));
    if (!group)
        return;
    const int members = group->GetObjectCount();
    for (Particle* particle = emitter->Particles; particle; particle = particle->Next) {
        // TextureFrame picks the member; a number outside the group falls back to member 0.
        const int index = particle->TextureFrame >= 0 && particle->TextureFrame < members ? particle->TextureFrame : 0;
        OX3dEntity* member = OX3dEntity::Cast(group->GetObjectA(index));
        if (!member)
            continue;
        // Writes the diffuse colour of the first face's material back into the particle, which is
        // why this walk takes its particles as non-const. Members without a mesh, faces or a
        // material leave the colour as it was.
        if (OXMesh* mesh = member->GetCurrentMesh())
            if (mesh->GetFaceCount() > 0)
                if (OXMaterial* material = mesh->GetFaceMaterial(0))
                    particle->Color = material->GetDiffuse();
        member->SetPosition(&particle->Position);
        // The member's z axis follows the motion; a particle almost at rest has no usable
        // direction and takes the world's z axis.
        const NuVector z = particle->Velocity.SquareMagnitude() > DirectionEpsilon ? UnitOrSame(particle->Velocity)
                                                                                   : NuVector(0, 0, 1);
        // A reference nearly parallel to z would give a cross product close to zero, so steep
        // motion uses the x axis instead of y.
        const NuVector reference = std::fabs(z.y) > 0.99f ? NuVector(1, 0, 0) : NuVector(0, 1, 0);
        const NuVector x = UnitOrSame(NuVector::Cross(reference, z));
        // Completes the right-angled frame: z (0, 0, 1) with reference (0, 1, 0) gives x (1, 0, 0)
        // and y (0, 1, 0), the unturned placement.
        const NuVector y = UnitOrSame(NuVector::Cross(z, x));
        member->SetOrientation(&z, &y, &x);
        // Turns about the direction of motion, so it comes after the orientation is set and leaves
        // z where it is.
        if (particle->Angle != 0)
            member->Rotate(&z, particle->Angle);
        member->SetScale(particle->Size, particle->Size, particle->Size, 0, 1);
        member->Render(renderContext);
    }
}

OXRenderCallback RendererOf(int32_t rendering)
{
    // Indexed by the distance from RenderPoint, so the order here has to follow the values of the
    // rendering constants; a new renderer needs its entry at the matching place and the upper
    // bound below moved.
    static constexpr OXRenderCallback Renderers[] = {
        DrawPointParticles,        DrawLineParticles,         DrawSpriteParticles,
        DrawObjectParticles,       DrawOrientableSpriteParticles, DrawRadialSpriteParticles,
        DrawFastSpriteParticles,   DrawCometParticles,        DrawGroundQuadParticles,
    };
    // A value outside the range gives null, which a caller has to expect.
    return rendering >= RenderPoint && rendering <= RenderGroundQuad ? Renderers[rendering - RenderPoint] : nullptr;
}
