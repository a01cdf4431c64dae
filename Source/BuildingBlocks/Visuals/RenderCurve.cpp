/*
 * Turns a curve's line mesh into ribbons, a tube or a recoloured line. RunRenderCurve draws
 * nothing itself: each frame it registers DrawRenderCurve on the target curve, and the drawing
 * happens when that callback runs. The callback reads the block's parameters into a CurveStyle,
 * makes the material current, fills a CurvePoints from the mesh and hands both to the builder of
 * the chosen mode. The ribbon and tube builders in curve space take their directions from
 * CurveWalk, which must be fed the points in order from the first. Cull mode and matrices are
 * changed through one RenderStateGuard that lives for the whole callback.
 */
#include "RenderCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "DrawRecords.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "NuTransformPoints.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCurve.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "RenderHooks.h"
#include "RenderStateGuard.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"

namespace {

// The values are positions in the order in which CreateRenderCurvePrototype declares the pins, so
// the two must change together.
enum CurvePins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// Numbered by the order of the DeclareInParameter calls: a parameter inserted there without a
// matching entry here would make ReadStyle read its neighbours.
enum CurveInputs {
    MaterialInput = 0,
    SizeInput,
    TextureScaleInput,
    TextureOffsetInput,
    UpInput,
    TubeLightingInput,
    TesselationInput,
};
constexpr int RenderModeSetting = 0;
constexpr int MinimumSides = 3;
constexpr uint32_t RibbonDrawFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr uint32_t TubeDrawFlags = OX_DP_VBUFFER | RibbonDrawFlags;
// Light takes the place of the vertex colour, which is why WriteTubeVertex writes either a normal
// or a colour, never both.
constexpr uint32_t LitTubeDrawFlags = OX_DP_VBUFFER | OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_DOCLIP | OX_DP_TEXTURE0;
constexpr uint32_t CullNone = 1;
constexpr float FullTurn = 6.2831855f;
constexpr float TurnsPerRadian = 0.15915494f;
// The parameter of the curve a step after its start, whose direction is
// the first one.
constexpr float FirstStep = 0.01f;

// Width and Height are distances from the curve to the edge, not full extents: a flat ribbon with
// Width 1 is 2 units across. Color stays white unless a material supplies its diffuse colour.
struct CurveStyle
{
    float Width = 1.0f;
    float Height = 1.0f;
    float ScaleU = 1.0f;
    float ScaleV = 1.0f;
    float Offset = 0.0f;
    NuVector Up = NuVector(0.0f, 1.0f, 0.0f);
    bool Lit = false;
    int Sides = MinimumSides;
    uint32_t Color = 0xFFFFFFFF;
};

// A vector of no length comes back unchanged instead of being divided by zero; ReadPoints and
// DrawScreenRibbon compare the result with the zero vector to detect this.
NuVector Unit(const NuVector& vector)
{
    const float length = vector.Magnitude();
    return length > 0.0f ? vector / length : vector;
}

// The points of the curve's line mesh, in the curve's space.
struct CurvePoints
{
    // Borrowed from the mesh, not copied, so it must not be used after the mesh changes its
    // vertices.
    const unsigned char* Data = nullptr;
    uint32_t Stride = 0;
    int Count = 0;
    // The direction in which the curve leaves its first point.
    NuVector Start;
    NuVector StartDirection;

    NuVector At(int index) const
    {
        return LoadVector(Data + static_cast<size_t>(Stride) * index);
    }
    // The texture coordinate along the curve.
    float Along(int index) const { return static_cast<float>(index) / static_cast<float>(Count - 1); }
};

// The direction from each point to the next, from a point before the first
// one; a step of no length keeps the direction before it.
class CurveWalk
{
public:
    // The made-up previous point lies one StartDirection behind the start. If the first mesh point
    // is the curve's start, the first step is therefore StartDirection itself, and the first point
    // gets a direction like the others.
    explicit CurveWalk(const CurvePoints& points)
        : m_Previous(points.Start - points.StartDirection), m_Direction(points.StartDirection)
    {
    }

    // Each call advances the walk, so it must be called exactly once a point. The reference is to
    // the member and changes with the next call; callers copy it or use it at once.
    const NuVector& Next(const NuVector& point)
    {
        const NuVector step = point - m_Previous;
        const float length = step.Magnitude();
        if (length > 0.0f)
            m_Direction = step / length;
        m_Previous = point;
        return m_Direction;
    }

private:
    NuVector m_Previous;
    NuVector m_Direction;
};

// Fills points and returns false when there is nothing to draw. The mesh is built only if the
// curve has none yet.
bool ReadPoints(OXCurve& curve, CurvePoints& points)
{
    OXMesh* mesh = curve.GetCurrentMesh();
    if (!mesh) {
        curve.UpdateMesh();
        mesh = curve.GetCurrentMesh();
    }
    if (!mesh)
        return false;
    points.Count = mesh->GetVertexCount();
    points.Data = static_cast<const unsigned char*>(mesh->GetPositionsPtr(&points.Stride));
    // Two points are the least that make a segment, and they also keep the divisor Count - 1 in
    // Along at 1 or more.
    if (!points.Data || points.Count < 2)
        return false;
    NuVector start;
    NuVector ahead;
    curve.GetLocalPos(0.0f, &start);
    curve.GetLocalPos(FirstStep, &ahead);
    points.Start = start;
    points.StartDirection = Unit(ahead - start);
    // The curve did not move within the first step, so the first segment of the mesh gives the
    // direction instead.
    if (points.StartDirection == NuVector())
        points.StartDirection = Unit(points.At(1) - points.At(0));
    return true;
}

// Writes colours and coordinates for one strip of two vertices a point, 2i on one edge and 2i + 1
// on the other. With 5 points, ScaleU 2 and Offset 0.5, point 1 gets u = 0.25 * 2 + 0.5 = 1.
void WriteRibbonAttributes(const OXDrawPrimitiveData& data, const CurvePoints& points, const CurveStyle& style,
                           float firstV, float secondV)
{
    for (int index = 0; index < points.Count; ++index) {
        const float u = points.Along(index) * style.ScaleU + style.Offset;
        WriteColor(data, 2 * index, style.Color);
        WriteColor(data, 2 * index + 1, style.Color);
        WriteTextureCoordinates(data, 2 * index, u, firstV);
        WriteTextureCoordinates(data, 2 * index + 1, u, secondV);
    }
}

// The up direction follows the curve from point to point.
void DrawPlane(OXRenderContext& renderContext, const CurvePoints& points, const CurveStyle& style)
{
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(RibbonDrawFlags, 2 * points.Count);
    if (!data || !data->PositionPtr)
        return;
    CurveWalk walk(points);
    NuVector up = style.Up;
    for (int index = 0; index < points.Count; ++index) {
        const NuVector point = points.At(index);
        const NuVector direction = walk.Next(point);
        // Perpendicular to both the carried up and the direction; the two vertices lie at this
        // distance on either side of the point.
        const NuVector side = Unit(NuVector::Cross(up, direction)) * style.Width;
        WritePosition(*data, 2 * index, point - side);
        WritePosition(*data, 2 * index + 1, point + side);
        // Squares the up direction against the new direction and carries it to the next point, so
        // the ribbon turns gradually with the curve instead of being set against the fixed Up each
        // time.
        up = Unit(NuVector::Cross(direction, side));
    }
    WriteRibbonAttributes(*data, points, style, 0.0f, style.ScaleV);
    renderContext.DrawPrimitive(NU_TRIANGLESTRIP, nullptr, 2 * points.Count, data);
}

// The two strips share their colours and coordinates; the second's
// positions follow the first's.
void DrawCross(OXRenderContext& renderContext, const CurvePoints& points, const CurveStyle& style)
{
    const int stripVertices = 2 * points.Count;
    // Room for both strips: with 10 points, vertices 0 to 19 are the first and 20 to 39 the
    // second.
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(RibbonDrawFlags, 2 * stripVertices);
    if (!data || !data->PositionPtr)
        return;
    CurveWalk walk(points);
    for (int index = 0; index < points.Count; ++index) {
        const NuVector point = points.At(index);
        const NuVector direction = walk.Next(point);
        // Taken from the fixed Up at every point, unlike in DrawPlane, so nothing is carried along
        // the curve.
        const NuVector across = Unit(NuVector::Cross(style.Up, direction));
        const NuVector normal = Unit(NuVector::Cross(direction, across));
        WritePosition(*data, 2 * index, point + normal * style.Width);
        WritePosition(*data, 2 * index + 1, point - normal * style.Width);
        WritePosition(*data, stripVertices + 2 * index, point + across * style.Height);
        WritePosition(*data, stripVertices + 2 * index + 1, point - across * style.Height);
    }
    // Fills only the first strip's vertices, which is enough because the second draw reuses the
    // same colour and coordinate pointers.
    WriteRibbonAttributes(*data, points, style, 0.0f, style.ScaleV);
    OXDrawPrimitiveData first = *data;
    first.VertexCount = stripVertices;
    renderContext.DrawPrimitive(NU_TRIANGLESTRIP, nullptr, stripVertices, &first);
    OXDrawPrimitiveData second = first;
    // Only the position pointer moves, by stripVertices strides; colours and coordinates still
    // start at vertex 0.
    second.PositionPtr = StridedElement<unsigned char>(data->PositionPtr, data->PositionStride, stripVertices);
    renderContext.DrawPrimitive(NU_TRIANGLESTRIP, nullptr, stripVertices, &second);
}

// The two axes of a tube's cross section at one point, both perpendicular to the curve: Width is
// measured along Across and Height along Normal.
struct TubeFrame
{
    NuVector Across;
    NuVector Normal;
};

// Up must not be parallel to direction: the cross product would be zero, and so would both axes.
TubeFrame FrameOf(const CurveStyle& style, const NuVector& direction)
{
    const NuVector across = Unit(NuVector::Cross(style.Up, direction));
    return { across, Unit(NuVector::Cross(direction, across)) };
}

float RingAngle(int ring, int sides) { return static_cast<float>(ring) * FullTurn / static_cast<float>(sides); }

// Writes one vertex of the elliptical cross section around point index. The lit normal points
// straight out from the curve. A quarter turn, 1.5708 radians, gives v = 0.25 * ScaleV.
void WriteTubeVertex(const OXDrawPrimitiveData& data, int vertex, const CurvePoints& points, int index,
                     const TubeFrame& frame, float angle, const CurveStyle& style)
{
    const NuVector offset = frame.Across * (std::cos(angle) * style.Width) + frame.Normal * (std::sin(angle) * style.Height);
    WritePosition(data, vertex, points.At(index) + offset);
    if (style.Lit)
        WriteNormal(data, vertex, Unit(offset));
    else
        WriteColor(data, vertex, style.Color);
    WriteTextureCoordinates(data, vertex, points.Along(index) * style.ScaleU + style.Offset,
                            angle * style.ScaleV * TurnsPerRadian);
}

uint32_t TubeFlags(const CurveStyle& style) { return style.Lit ? LitTubeDrawFlags : TubeDrawFlags; }

// One strip over every ring, running back and forth along the curve.
void DrawWholeTube(OXRenderContext& renderContext, const CurvePoints& points, const CurveStyle& style)
{
    const int n = points.Count;
    const int sides = style.Sides;
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(TubeFlags(style), n * sides);
    // Every ring contributes n pairs, one index on itself and one on the next ring.
    uint16_t* indices = renderContext.GetDrawPrimitiveIndices(2 * n * sides);
    if (!data || !data->PositionPtr || !indices)
        return;
    for (int ring = 0; ring < sides; ++ring) {
        const float angle = RingAngle(ring, sides);
        // Started afresh for each ring, since a walk has to begin at the first point; every ring
        // thus sees the same directions.
        CurveWalk walk(points);
        for (int index = 0; index < n; ++index)
            WriteTubeVertex(*data, ring * n + index, points, index, FrameOf(style, walk.Next(points.At(index))), angle,
                            style);
    }
    int written = 0;
    for (int ring = 0; ring < sides; ++ring) {
        // The last ring is joined to ring 0, which closes the tube.
        const int next = (ring + 1) % sides;
        for (int step = 0; step < n; ++step) {
            // Odd rings run backwards so that each band begins where the last one ended, and the
            // repeated index yields only triangles of no area. With n = 4 and 3 sides, ring 0
            // gives 0 4 1 5 2 6 3 7 and ring 1 goes on with 7 11 6 10 5 9 4 8. The winding
            // alternates from band to band, so this strip needs culling off.
            const int index = ring % 2 == 0 ? step : n - 1 - step;
            indices[written++] = static_cast<uint16_t>(n * ring + index);
            indices[written++] = static_cast<uint16_t>(n * next + index);
        }
    }
    renderContext.DrawPrimitive(NU_TRIANGLESTRIP, indices, written, data);
}

// A tube of more vertices than 16-bit indices reach: one strip per pair of
// neighbouring rings, cut along the curve into pieces that share their end
// points.
void DrawTubeInPieces(OXRenderContext& renderContext, const CurvePoints& points, const CurveStyle& style)
{
    const int n = points.Count;
    // Worked out once for all points, because a piece may start in the middle of the curve, where
    // a new walk would not know the direction before it.
    std::vector<TubeFrame> frames;
    frames.reserve(static_cast<size_t>(n));
    CurveWalk walk(points);
    for (int index = 0; index < n; ++index)
        frames.push_back(FrameOf(style, walk.Next(points.At(index))));
    // Half the limit, as each piece holds its points twice, once for each of the two rings.
    const int piecePoints = std::min(n, BatchVertexLimit / 2);
    for (int ring = 0; ring < style.Sides; ++ring) {
        const float angle = RingAngle(ring, style.Sides);
        const float nextAngle = RingAngle((ring + 1) % style.Sides, style.Sides);
        // Advances by one point less than a piece holds, so neighbours share a point and leave no
        // gap. With 250 points and pieces of 100, they start at 0, 99 and 198, and the last has 52
        // points. Stopping before n - 1 avoids a piece of a single point.
        for (int first = 0; first < n - 1; first += piecePoints - 1) {
            const int count = std::min(piecePoints, n - first);
            OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(TubeFlags(style), 2 * count);
            uint16_t* indices = renderContext.GetDrawPrimitiveIndices(2 * count);
            if (!data || !data->PositionPtr || !indices)
                return;
            for (int step = 0; step < count; ++step) {
                const int index = first + step;
                WriteTubeVertex(*data, step, points, index, frames[static_cast<size_t>(index)], angle, style);
                WriteTubeVertex(*data, count + step, points, index, frames[static_cast<size_t>(index)], nextAngle, style);
                indices[2 * step] = static_cast<uint16_t>(step);
                indices[2 * step + 1] = static_cast<uint16_t>(count + step);
            }
            renderContext.DrawPrimitive(NU_TRIANGLESTRIP, indices, 2 * count, data);
        }
    }
}

void DrawTube(OXRenderContext& renderContext, RenderStateGuard& guard, const CurvePoints& points,
              const CurveStyle& style)
{
    guard.SetState(NU_RS_CULLMODE, CullNone);
    // The product is taken in long long so that a large side count cannot overflow int and slip
    // under the limit.
    if (static_cast<long long>(points.Count) * style.Sides <= BatchVertexLimit)
        DrawWholeTube(renderContext, points, style);
    else
        DrawTubeInPieces(renderContext, points, style);
}

// A ribbon of constant width on the screen, built in camera space.
void DrawScreenRibbon(OXRenderContext& renderContext, RenderStateGuard& guard, const CurvePoints& points,
                      const CurveStyle& style)
{
    guard.SetState(NU_RS_CULLMODE, CullNone);
    NuRect view;
    renderContext.GetViewRect(&view);
    const float width = view.right - view.left;
    const float height = view.bottom - view.top;
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(RibbonDrawFlags, 2 * points.Count);
    if (!data || !data->PositionPtr)
        return;
    NuMatrix toCamera;
    // Has to be combined before the guard replaces both matrices with the identity; the positions
    // written below are already in camera space.
    Nu3DMultiplyMatrix(toCamera, renderContext.GetViewTransformationMatrix(), renderContext.GetWorldTransformationMatrix());
    guard.SetViewTransformationMatrix(NuMatrix());
    guard.SetWorldTransformationMatrix(NuMatrix());
    // The doubled stride puts point i at vertex 2i, leaving the odd vertices to be filled by the
    // loop.
    TransformPointsStrided(data->PositionPtr, static_cast<uint32_t>(2 * data->PositionStride), points.Data,
                           points.Stride, toCamera, points.Count);

    const NuVector first = ReadPosition(*data, 0);
    // A point one unit before the first, away from the second, so the first step already runs
    // along the first segment.
    NuVector previous = first - Unit(ReadPosition(*data, 2) - first);
    NuVector across(0.0f, 1.0f, 0.0f);
    for (int index = 0; index < points.Count; ++index) {
        const NuVector point = ReadPosition(*data, 2 * index);
        // Only x and y count. A step straight along the view axis has no direction here and keeps
        // the across vector of the point before.
        const NuVector step = Unit(NuVector(point.x - previous.x, point.y - previous.y, 0.0f));
        if (step != NuVector())
            across = Unit(NuVector(-step.y, step.x, 0.0f));
        // Scaling by z cancels the perspective divide: with Width 4 and a view 800 wide, a
        // horizontal offset is 0.05 at z = 10 and 0.1 at z = 20, both 0.005 after the divide.
        const NuVector offset(style.Width * across.x * point.z / width, style.Width * across.y * point.z / height, 0.0f);
        WritePosition(*data, 2 * index, point - offset);
        WritePosition(*data, 2 * index + 1, point + offset);
        // Keeps the centre point, not vertex 2i, which has just been overwritten with an edge.
        previous = point;
    }
    WriteRibbonAttributes(*data, points, style, style.ScaleV, 0.0f);
    renderContext.DrawPrimitive(NU_TRIANGLESTRIP, nullptr, 2 * points.Count, data);
}

// The line mesh in one colour; the colours are written only when they
// change.
void DrawLine(OXRenderContext& renderContext, OXCurve& curve, const CurveStyle& style)
{
    OXMesh* mesh = curve.GetCurrentMesh();
    if (!mesh)
        return;
    const int count = mesh->GetVertexCount();
    // Only vertex 0 is compared, which relies on the whole mesh having been given one colour
    // together, as the loop does.
    if (count > 0 && mesh->GetVertexColor(0) != style.Color)
        for (int vertex = 0; vertex < count; ++vertex)
            mesh->SetVertexColor(vertex, style.Color);
    mesh->Render(&renderContext, &curve);
}

CurveStyle ReadStyle(const BlockAccess& block)
{
    CurveStyle style;
    const Nu2DVector size = block.Input(SizeInput, Nu2DVector(1.0f, 1.0f));
    style.Width = size.x;
    style.Height = size.y;
    const Nu2DVector scale = block.Input(TextureScaleInput, Nu2DVector(1.0f, 1.0f));
    style.ScaleU = scale.x;
    style.ScaleV = scale.y;
    style.Offset = block.Input(TextureOffsetInput, 0.0f);
    style.Up = block.Input(UpInput, NuVector(0.0f, 1.0f, 0.0f));
    style.Lit = block.BoolInput(TubeLightingInput, false);
    // Fewer than three sides enclose nothing, so 0, 1 or a negative count becomes 3.
    style.Sides = std::max(block.Input(TesselationInput, MinimumSides), MinimumSides);
    return style;
}

// On and Off may arrive together: both exits fire and Off wins, so no callback is added. Off is
// handled before the curve is checked, so Exit Off fires without a target too. While on, the block
// asks to run again next frame to register the callback anew.
int RunRenderCurve(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    OXCurve* curve = OXCurve::Cast(block.TargetObject());
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (!curve)
        return BlockAccess::Done;
    curve->AddPostRenderCallback(DrawRenderCurve, BehaviorArgument(block.Behavior()), 1);
    return BlockAccess::ActivateNextFrame;
}

} // namespace

// The behaviour is looked up again from its id, and the callback does nothing if the object is not
// a curve or the behaviour cannot be found.
void DrawRenderCurve(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OXCurve* curve = OXCurve::Cast(object);
    OXBehavior* behavior = curve ? BehaviorOfArgument(*curve, argument) : nullptr;
    if (!renderContext || !behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    const BlockAccess block(context);
    CurveStyle style = ReadStyle(block);
    const auto mode = static_cast<CurveRendering>(block.Local(RenderModeSetting, static_cast<int>(CurveRendering::Cross)));
    // Has to be settled before the material is made current, since the same flag selects the lit
    // setup there; ribbons carry no normals.
    style.Lit = style.Lit && mode == CurveRendering::Tube;

    RenderStateGuard guard(*renderContext);
    // Recorded before the material changes it.
    guard.SetState(NU_RS_CULLMODE, renderContext->GetState(NU_RS_CULLMODE));
    if (OXMaterial* material = AsMaterial(block.ObjectInput(MaterialInput))) {
        material->SetAsCurrent(renderContext, style.Lit ? 1 : 0, 0);
        style.Color = material->GetDiffuse().ToARGB();
    }
    CurvePoints points;
    if (!ReadPoints(*curve, points))
        return;
    switch (mode) {
    case CurveRendering::Plane:
        DrawPlane(*renderContext, points, style);
        break;
    case CurveRendering::Cross:
        DrawCross(*renderContext, points, style);
        break;
    case CurveRendering::Tube:
        DrawTube(*renderContext, guard, points, style);
        break;
    case CurveRendering::Screen:
        DrawScreenRibbon(*renderContext, guard, points, style);
        break;
    case CurveRendering::Line:
        DrawLine(*renderContext, *curve, style);
        break;
    }
}

// The order of the declarations fixes the numbers in CurvePins, CurveInputs and RenderModeSetting.
// The default values repeat the fallbacks in ReadStyle and DrawRenderCurve.
OXERROR CreateRenderCurvePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Render Curve", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Size", OXTYPE_2DVECTOR, "1.0,1.0");
        prototype.DeclareInParameter("Texture Scale", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("Texture Offset", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Up", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Tube Lighting", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Tube Tesselation", OXTYPE_INT, "3");
        prototype.DeclareSetting("Render Mode", VISUALS_TYPE_CURVERENDERING, "Cross");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunRenderCurve);
    });
}
