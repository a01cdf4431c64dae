// The debug display of a nodal path, drawn after a render context has
// drawn its scene, in screen space over it.
#include <algorithm>
#include <vector>

#include "NodalPathGraph.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"

namespace {

// Direct3D 9 render-state numbers and blend values.
constexpr int ZEnableState = 7;
constexpr int ZWriteEnableState = 14;
constexpr int AlphaTestEnableState = 15;
constexpr int SourceBlendState = 19;
constexpr int DestinationBlendState = 20;
constexpr int CullModeState = 22;
constexpr int AlphaBlendEnableState = 27;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t CullNone = 1;

constexpr uint32_t OccupiedColour = 0x99FF0000;
constexpr uint32_t FreeColour = 0x994C4CFF;
constexpr uint32_t ActiveLinkColour = 0x9900FF00;
constexpr uint32_t InactiveLinkColour = 0x99FF0000;
constexpr uint32_t OneWayEndColour = 0x990000FF;
// Half the width of a node's triangle, in pixels.
constexpr float NodeMarkHalf = 3.0f;
constexpr uint32_t OutsideView = 0x3F0;

struct ScreenPoint
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 1.0f;
    bool Visible = false;
    // Homogeneous clip coordinates: x, y within -w..w and z within 0..w
    // inside the view volume.
    float Clip[4] = {};
};

ScreenPoint Project(OXRenderContext& renderContext, const NuVector& world)
{
    float input[4] = { world.x, world.y, world.z, 1.0f };
    float output[4] = {};
    float screen[4] = {};
    uint32_t clip = 0;
    OXTransformVertexData data;
    data.InVertices = input;
    data.InStride = 16;
    data.OutVertices = output;
    data.OutStride = 16;
    data.ScreenVertices = screen;
    data.ScreenStride = 16;
    data.ClipFlags = &clip;
    renderContext.TransformVertices(1, &data);
    ScreenPoint point;
    point.X = screen[0];
    point.Y = screen[1];
    point.Z = screen[2];
    point.W = screen[3] != 0.0f ? screen[3] : 1.0f;
    point.Visible = (clip & OutsideView) == 0;
    std::copy(output, output + 4, point.Clip);
    return point;
}

// The part of the segment from a to b inside the view volume, as the
// parameters t0 <= t1 of a + t (b - a); false when none of it is. Clip
// coordinates are linear in the world's, so the same parameters name the
// clipped ends in the world.
bool ClipToView(const ScreenPoint& a, const ScreenPoint& b, float& t0, float& t1)
{
    // Signed distances inside each of the six planes: w + x, w - x, w + y,
    // w - y, z and w - z.
    const auto distances = [](const float* c, float(&d)[6]) {
        d[0] = c[3] + c[0];
        d[1] = c[3] - c[0];
        d[2] = c[3] + c[1];
        d[3] = c[3] - c[1];
        d[4] = c[2];
        d[5] = c[3] - c[2];
    };
    float from[6];
    float to[6];
    distances(a.Clip, from);
    distances(b.Clip, to);
    t0 = 0.0f;
    t1 = 1.0f;
    for (int plane = 0; plane < 6; ++plane) {
        if (from[plane] < 0.0f && to[plane] < 0.0f)
            return false;
        const float crossing = from[plane] / (from[plane] - to[plane]);
        if (from[plane] < 0.0f)
            t0 = std::max(t0, crossing);
        else if (to[plane] < 0.0f)
            t1 = std::min(t1, crossing);
    }
    return t0 <= t1;
}

uint8_t Mix(uint32_t first, uint32_t second, int shift, float t)
{
    const float a = static_cast<float>((first >> shift) & 0xFF);
    const float b = static_cast<float>((second >> shift) & 0xFF);
    return static_cast<uint8_t>(a + (b - a) * t + 0.5f);
}

// The colour a line of those end colours has at t along it.
uint32_t ColourAt(uint32_t first, uint32_t second, float t)
{
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8)
        colour |= static_cast<uint32_t>(Mix(first, second, shift, t)) << shift;
    return colour;
}

void Draw(OXRenderContext& renderContext, NU_PRIMITIVE_TYPE type, const ScreenPoint* points, const uint32_t* colours,
          int count)
{
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(OX_DP_COLOR, count);
    if (!data || !data->PositionPtr || !data->ColorPtr)
        return;
    auto* positions = static_cast<uint8_t*>(data->PositionPtr);
    auto* diffuse = static_cast<uint8_t*>(data->ColorPtr);
    for (int vertex = 0; vertex < count; ++vertex) {
        auto* position = reinterpret_cast<float*>(positions + vertex * data->PositionStride);
        position[0] = points[vertex].X;
        position[1] = points[vertex].Y;
        position[2] = points[vertex].Z;
        position[3] = points[vertex].W;
        *reinterpret_cast<uint32_t*>(diffuse + vertex * data->ColorStride) = colours[vertex];
    }
    renderContext.DrawPrimitive(type, nullptr, count, data);
}

uint32_t LinkColour(int flags) { return (flags & NodalLinkActive) ? ActiveLinkColour : InactiveLinkColour; }

} // namespace

void DrawNodalPath(OXRenderContext* renderContext, void* argument)
{
    auto* graph = static_cast<NodalPathGraph*>(argument);
    if (!renderContext || !graph || !graph->GetContext())
        return;
    const NuMatrix world = renderContext->GetWorldTransformationMatrix();
    const NuMatrix view = renderContext->GetViewTransformationMatrix();
    const NuMatrix projection = renderContext->GetProjectionTransformationMatrix();
    renderContext->SetTexture(nullptr);
    renderContext->SetState(AlphaTestEnableState, 0);
    renderContext->SetState(ZEnableState, 1);
    renderContext->SetState(CullModeState, CullNone);
    renderContext->SetState(ZWriteEnableState, 0);
    renderContext->SetState(AlphaBlendEnableState, 1);
    renderContext->SetState(SourceBlendState, BlendSourceAlpha);
    renderContext->SetState(DestinationBlendState, BlendInverseSourceAlpha);
    renderContext->SetWorldTransformationMatrix(NuMatrix());

    std::vector<ScreenPoint> points;
    std::vector<NuVector> positions;
    for (int index = 0; index < graph->GetNodeCount(); ++index) {
        OX3dEntity* entity = OX3dEntity::Cast(graph->GetNodeObject(index));
        if (!entity) {
            --index;
            continue;
        }
    }
    points.resize(static_cast<size_t>(graph->GetNodeCount()));
    positions.resize(points.size());
    for (int index = 0; index < graph->GetNodeCount(); ++index) {
        NodalPathNode& node = *graph->GetNode(index);
        NuVector& position = positions[index];
        if (OX3dEntity* entity = OX3dEntity::Cast(graph->GetContext()->GetObjectA(node.Entity)))
            entity->GetPosition(&position);
        const ScreenPoint centre = Project(*renderContext, position);
        points[index] = centre;
        if (!centre.Visible)
            continue;
        ScreenPoint corners[3] = { centre, centre, centre };
        corners[0].Y -= NodeMarkHalf;
        corners[1].X -= NodeMarkHalf;
        corners[1].Y += NodeMarkHalf;
        corners[2].X += NodeMarkHalf;
        corners[2].Y += NodeMarkHalf;
        const uint32_t colour = node.Occupant ? OccupiedColour : FreeColour;
        const uint32_t colours[3] = { colour, colour, colour };
        Draw(*renderContext, NU_TRIANGLELIST, corners, colours, 3);
    }
    for (int index = 0; index < graph->GetNodeCount(); ++index) {
        const NodalPathNode& node = *graph->GetNode(index);
        for (const NodalPathLink& link : node.Links) {
            const NodalPathNode& target = *graph->GetNode(link.Target);
            const NodalPathLink* back = nullptr;
            for (const NodalPathLink& other : target.Links)
                if (other.Target == index)
                    back = &other;
            // A pair of links is drawn once, from its lower node.
            if (back && link.Target < index)
                continue;
            const uint32_t start = LinkColour(link.Flags);
            const uint32_t end = back ? LinkColour(back->Flags) : OneWayEndColour;
            // A link with an end off the screen is drawn up to the screen's edge.
            float t0 = 0.0f;
            float t1 = 1.0f;
            if (!ClipToView(points[index], points[link.Target], t0, t1))
                continue;
            const NuVector& from = positions[index];
            const NuVector& to = positions[link.Target];
            const ScreenPoint ends[2] = { t0 > 0.0f ? Project(*renderContext, from + (to - from) * t0) : points[index],
                                          t1 < 1.0f ? Project(*renderContext, from + (to - from) * t1)
                                                    : points[link.Target] };
            const uint32_t colours[2] = { ColourAt(start, end, t0), ColourAt(start, end, t1) };
            Draw(*renderContext, NU_LINELIST, ends, colours, 2);
        }
    }
    renderContext->SetWorldTransformationMatrix(world);
    renderContext->SetViewTransformationMatrix(view);
    renderContext->SetProjectionTransformationMatrix(projection);
}
