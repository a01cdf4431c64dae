/*
 * Implements two diagnostic blocks. The first registers a post-render callback when it runs; that
 * callback finds the behaviour again from its argument, biases the projection and draws the box,
 * normals and sphere as lines, with the helpers passing one state guard along. The second copies
 * profiling figures to output parameters, driven by a table whose row order fixes the output index
 * and whose setting bits decide both which outputs are enabled and which are written. Input,
 * setting and output indices all depend on the order of declaration in the two prototype functions
 * at the end.
 */
#include "ObjectInformation.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "BlockAccess.h"
#include "DrawRecords.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "OXRenderStats.h"
#include "OXSceneParameterTypes.h"
#include "RenderHooks.h"
#include "RenderStateGuard.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"

namespace {

// Numbered 0 to 11 in the order of the DeclareInParameter calls; a new input in the middle shifts
// the ones after it in both places.
enum InformationInputs {
    ShowBoxInput = 0,
    BoxColorInput,
    LocalInput,
    HierarchicalInput,
    ShowVertexNormalsInput,
    VertexNormalsColorInput,
    VertexNormalsSizeInput,
    ShowFaceNormalsInput,
    FaceNormalsColorInput,
    FaceNormalsSizeInput,
    ShowSphereInput,
    SphereColorInput,
};
// Indices of the two material settings, in the order they are declared.
enum InformationLocals { VertexNormalMaterialSetting = 0, FaceNormalMaterialSetting = 1 };
// Moves the aids' depth slightly towards the viewer.
constexpr float InformationDepthBias = 1.008f;
// Coloured lines carry a colour per vertex; lit lines carry a normal per vertex instead and take
// their look from a material. The vertex writes must match the flags the structure was requested
// with.
constexpr uint32_t ColoredLineFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR;
constexpr uint32_t LitLineFlags = OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_DOCLIP;
constexpr int BoxCorners = 8;
// Twelve pairs of corner indices, one for each edge of the box. The corners of a pair differ in
// one axis: 0 and 1 in x, 0 and 3 in y, 0 and 4 in z.
constexpr uint16_t BoxEdges[24] = { 0, 1, 0, 3, 2, 1, 2, 3, 2, 6, 6, 7, 6, 5, 5, 1, 5, 4, 4, 7, 4, 0, 7, 3 };
constexpr int CirclePoints = 32;
// A full turn divided by 31, not 32: 32 points span 31 segments, so the last point falls back on
// the first and closes the strip.
constexpr float CircleStep = 0.2026834f;
constexpr float FaceCentreWeight = 0.33333f;
// Fully transparent black, used when a colour input cannot be read.
constexpr NuColor NoColor(0.0f, 0.0f, 0.0f, 0.0f);

// Corner k of the box: x at Max for 0, 3, 4, 7; y at Max for 0, 1, 4, 5; z
// at Max for 0 to 3.
NuVector BoxCorner(const NuBbox& box, int corner)
{
    const bool maxX = corner == 0 || corner == 3 || corner == 4 || corner == 7;
    const bool maxY = corner == 0 || corner == 1 || corner == 4 || corner == 5;
    const bool maxZ = corner < 4;
    return NuVector(maxX ? box.Max.x : box.Min.x, maxY ? box.Max.y : box.Min.y, maxZ ? box.Max.z : box.Min.z);
}

void FillColor(const OXDrawPrimitiveData& data, int count, uint32_t color)
{
    for (int vertex = 0; vertex < count; ++vertex)
        WriteColor(data, vertex, color);
}

// Draws the twelve edges of the target's box in one colour. Nothing is drawn when the context
// supplies no vertex structure.
void DrawBox(RenderStateGuard& guard, const BlockAccess& block, OX3dEntity& target)
{
    OXRenderContext& renderContext = guard.Context();
    const uint32_t color = block.Input(BoxColorInput, NoColor).ToARGB();
    const bool local = block.BoolInput(LocalInput, false);
    const int localFlag = local ? 1 : 0;
    // The same flag picks the box's space here and the world matrix below, and the two must agree:
    // a local box is placed by the target's matrix, while a world box is already in place and
    // would be transformed twice by it.
    const NuBbox box = block.BoolInput(HierarchicalInput, false) ? target.GetHierarchicalBox(localFlag)
                                                                 : target.GetBoundingBox(localFlag);
    guard.SetTexture(nullptr, 0, 0);
    guard.SetWorldTransformationMatrix(local ? target.GetWorldMatrix() : NuMatrix());
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(ColoredLineFlags, BoxCorners);
    if (!data || !data->PositionPtr)
        return;
    FillColor(*data, BoxCorners, color);
    for (int corner = 0; corner < BoxCorners; ++corner)
        WritePosition(*data, corner, BoxCorner(box, corner));
    // DrawPrimitive is given a local copy of the indices, so the constant table itself is not
    // passed out.
    uint16_t edges[std::size(BoxEdges)];
    std::memcpy(edges, BoxEdges, sizeof(edges));
    renderContext.DrawPrimitive(NU_LINELIST, edges, static_cast<int>(std::size(edges)), data);
}

// A line from each base point along its normal, lit by the normal with a
// material, else in the colour.
struct NormalLines
{
    // Used when there is no material; a material takes precedence over the colour.
    uint32_t Color = 0;
    float Size = 1.0f;
    OXMaterial* Material = nullptr;
};

// Shared by vertex and face normals. The caller's functor supplies the base point and normal for
// an index, both in the object's space, and the target's world matrix places them. Each index
// yields two vertices, the base and the tip, so the structure is requested for twice the count.
template <class Base>
void DrawNormalLines(RenderStateGuard& guard, OX3dEntity& target, const NormalLines& lines, int count, Base&& base)
{
    OXRenderContext& renderContext = guard.Context();
    guard.SetTexture(nullptr, 0, 0);
    guard.SetWorldTransformationMatrix(target.GetWorldMatrix());
    OXDrawPrimitiveData* data =
        renderContext.GetDrawPrimitiveStructure(lines.Material ? LitLineFlags : ColoredLineFlags, 2 * count);
    if (!data || !data->PositionPtr)
        return;
    for (int index = 0; index < count; ++index) {
        NuVector point;
        NuVector normal;
        base(index, point, normal);
        // Index 3 fills vertices 6 and 7; the line list joins each such pair without an index
        // array.
        WritePosition(*data, 2 * index, point);
        WritePosition(*data, 2 * index + 1, point + normal * lines.Size);
        if (lines.Material) {
            // Lighting needs a unit normal, while the line's length above keeps the stored one. A
            // zero normal is left as it is to avoid a division by zero.
            NuVector unit = normal;
            const float length = unit.Magnitude();
            if (length > 0.0f)
                unit = unit / length;
            WriteNormal(*data, 2 * index, unit);
            WriteNormal(*data, 2 * index + 1, unit);
        }
    }
    // The lit format has no colours to fill, so the line colour applies to the unlit case.
    if (!lines.Material)
        FillColor(*data, 2 * count, lines.Color);
    // An empty mesh ends here, before a material is made current for nothing.
    if (count <= 0)
        return;
    // Set right before the draw, after the texture was cleared above, so that the material's own
    // settings are the ones in force.
    if (lines.Material)
        lines.Material->SetAsCurrent(&renderContext, 1, 0);
    renderContext.DrawPrimitive(NU_LINELIST, nullptr, 2 * count, data);
}

// Collects the colour, size and material for one kind of normal; the caller gives the indices,
// which lets both kinds share the code. A missing material leaves the pointer null and selects
// coloured lines.
NormalLines ReadLines(const BlockAccess& block, int colorInput, int sizeInput, int materialSetting)
{
    NormalLines lines;
    lines.Color = block.Input(colorInput, NoColor).ToARGB();
    lines.Size = block.Input(sizeInput, 1.0f);
    lines.Material = AsMaterial(block.Behavior().GetLocalParameterObject(materialSetting));
    return lines;
}

// Reads positions and normals straight from the mesh's arrays, each with its own stride in bytes.
void DrawVertexNormals(RenderStateGuard& guard, const BlockAccess& block, OX3dEntity& target, OXMesh& mesh)
{
    const NormalLines lines = ReadLines(block, VertexNormalsColorInput, VertexNormalsSizeInput,
                                        VertexNormalMaterialSetting);
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    const auto* positions = static_cast<const unsigned char*>(mesh.GetPositionsPtr(&positionStride));
    const auto* normals = static_cast<const unsigned char*>(mesh.GetNormalsPtr(&normalStride));
    // If either array is missing the count becomes 0, so the functor below is not called with a
    // null base.
    const int count = positions && normals ? mesh.GetVertexCount() : 0;
    DrawNormalLines(guard, target, lines, count, [&](int index, NuVector& point, NuVector& normal) {
        // With a stride of 32 bytes, vertex 3 starts at byte 96. Widening the stride to size_t
        // first keeps the product from wrapping at 32 bits on large meshes.
        point = LoadVector(positions + static_cast<size_t>(positionStride) * index);
        normal = LoadVector(normals + static_cast<size_t>(normalStride) * index);
    });
}

// The base of each line is the face's centre, computed from its three corners on every draw, so
// the lines follow a mesh whose vertices change.
void DrawFaceNormals(RenderStateGuard& guard, const BlockAccess& block, OX3dEntity& target, OXMesh& mesh)
{
    const NormalLines lines = ReadLines(block, FaceNormalsColorInput, FaceNormalsSizeInput, FaceNormalMaterialSetting);
    DrawNormalLines(guard, target, lines, mesh.GetFaceCount(), [&](int face, NuVector& point, NuVector& normal) {
        const NuVector* corners[3] = { mesh.GetFaceVertex(face, 0), mesh.GetFaceVertex(face, 1),
                                       mesh.GetFaceVertex(face, 2) };
        const NuVector* faceNormal = mesh.GetFaceNormal(face);
        // Corners (0,0,0), (3,0,0) and (0,3,0) give about (1,1,0). A missing corner puts the base
        // at a default vector, and a missing normal gives a default one in the same way.
        point = corners[0] && corners[1] && corners[2] ? (*corners[1] + *corners[0] + *corners[2]) * FaceCentreWeight
                                                       : NuVector();
        normal = faceNormal ? *faceNormal : NuVector();
    });
}

// Circles in the planes (x, y), (y, z) and (z, x), each closed by its last
// point.
void DrawSphere(RenderStateGuard& guard, const BlockAccess& block, OX3dEntity& target, OXMesh& mesh)
{
    OXRenderContext& renderContext = guard.Context();
    guard.SetTexture(nullptr, 0, 0);
    guard.SetWorldTransformationMatrix(target.GetWorldMatrix());
    const uint32_t color = block.Input(SphereColorInput, NoColor).ToARGB();
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(ColoredLineFlags, CirclePoints);
    if (!data || !data->PositionPtr)
        return;
    NuVector centre;
    // The centre and radius come from the mesh, so the circles are in the object's space and the
    // world matrix set above places them.
    mesh.GetBaryCenter(&centre);
    const float radius = mesh.GetRadius();
    // The colours are written once, because the same structure is drawn three times and each pass
    // rewrites just the positions.
    FillColor(*data, CirclePoints, color);
    // Each pair names the two axes that vary; the third coordinate stays at the centre's.
    constexpr int Planes[3][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 } };
    for (const auto& plane : Planes) {
        float angle = 0.0f;
        for (int point = 0; point < CirclePoints; ++point) {
            NuVector position = centre;
            // With centre (1,0,0) and radius 2, the first point of the (x, y) circle is (3,0,0).
            position[plane[0]] += radius * std::cos(angle);
            position[plane[1]] += radius * std::sin(angle);
            WritePosition(*data, point, position);
            angle += CircleStep;
        }
        renderContext.DrawPrimitive(NU_LINESTRIP, nullptr, CirclePoints, data);
    }
}

// Draws nothing itself, since the aids must come after the scene. It returns Done and registers
// the callback for one frame, so the aids stay visible as long as the block is activated every
// frame.
int RunShowObjectInformation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    if (block.Target())
        if (OXRenderContext* renderContext = block.RenderContext())
            renderContext->AddPostRenderCallback(DrawObjectInformation, BehaviorArgument(block.Behavior()), 1, 0);
    return BlockAccess::Done;
}

// Pin numbers in the order of the prototype's declarations. The settings below follow the same
// rule.
enum StatisticsPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum StatisticsSetting { FrameRateSetting = 0, GeneralTimeSetting, BehavioralSetting, RenderingSetting };
// One bit for each of the eight time rows in the table; the next mask has five bits, for the five
// rows of each count group.
constexpr uint32_t AllGeneralTimes = 0xFF;
constexpr uint32_t AllCounts = 0x1F;

// Tells which record a row's offset applies to and which type is read there: a float from the
// engine's statistics, or a 32-bit integer from the engine's or the render context's.
enum class StatisticSource { CoreTime, CoreCount, RenderCount };

// Outputs 1 to 18 in order: the setting and bit that enable each, and where
// its value is.
struct StatisticOutput
{
    StatisticsSetting Setting;
    uint32_t Bit;
    StatisticSource Source;
    size_t Offset;
};

// Row n feeds output n + 1, output 0 being the frame rate. BehaviorsExecuted is row 9, so it goes
// to output 10. A new row needs an output declared at the same place and a bit in its setting's
// mask.
constexpr StatisticOutput StatisticOutputs[] = {
    { GeneralTimeSetting, 0x1, StatisticSource::CoreTime, offsetof(OXStats, EstimatedInterfaceTime) },
    { GeneralTimeSetting, 0x2, StatisticSource::CoreTime, offsetof(OXStats, ProcessTime) },
    { GeneralTimeSetting, 0x4, StatisticSource::CoreTime, offsetof(OXStats, RenderTime) },
    { GeneralTimeSetting, 0x8, StatisticSource::CoreTime, offsetof(OXStats, ParametricOperations) },
    { GeneralTimeSetting, 0x10, StatisticSource::CoreTime, offsetof(OXStats, AnimationManagement) },
    { GeneralTimeSetting, 0x20, StatisticSource::CoreTime, offsetof(OXStats, IKManagement) },
    { GeneralTimeSetting, 0x40, StatisticSource::CoreTime, offsetof(OXStats, TotalBehaviorExecution) },
    { GeneralTimeSetting, 0x80, StatisticSource::CoreTime, offsetof(OXStats, BehaviorCodeExecution) },
    { BehavioralSetting, 0x1, StatisticSource::CoreCount, offsetof(OXStats, ActiveObjectsExecuted) },
    { BehavioralSetting, 0x2, StatisticSource::CoreCount, offsetof(OXStats, BehaviorsExecuted) },
    { BehavioralSetting, 0x4, StatisticSource::CoreCount, offsetof(OXStats, BuildingBlockExecuted) },
    { BehavioralSetting, 0x8, StatisticSource::CoreCount, offsetof(OXStats, BehaviorLinksParsed) },
    { BehavioralSetting, 0x10, StatisticSource::CoreCount, offsetof(OXStats, BehaviorDelayedLinks) },
    { RenderingSetting, 0x1, StatisticSource::RenderCount, offsetof(OXRenderStats, NbTrianglesDrawn) },
    { RenderingSetting, 0x2, StatisticSource::RenderCount, offsetof(OXRenderStats, NbLinesDrawn) },
    { RenderingSetting, 0x4, StatisticSource::RenderCount, offsetof(OXRenderStats, NbPointsDrawn) },
    { RenderingSetting, 0x8, StatisticSource::RenderCount, offsetof(OXRenderStats, NbObjectDrawn) },
    { RenderingSetting, 0x10, StatisticSource::RenderCount, offsetof(OXRenderStats, NbVerticesProcessed) },
};

// When the setting cannot be read, all bits count as set, in line with the defaults the prototype
// declares.
uint32_t SettingBits(const BlockAccess& block, StatisticsSetting setting)
{
    return block.Local<uint32_t>(setting, setting == GeneralTimeSetting ? AllGeneralTimes : AllCounts);
}

// Reads a member by its byte offset. The caller must name the member's real type and pass the
// record the offset was taken from, as the compiler can check neither.
template <class T, class Record>
T FieldAt(const Record& record, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof(value));
    return value;
}

void WriteStatistics(BlockAccess& block, const OXStats& stats, const OXRenderStats* renderStats)
{
    // The frame time is in milliseconds, so 20 gives 50 frames per second.
    if (block.BoolLocal(FrameRateSetting, true))
        block.SetOutput(0, 1000.0f / stats.TotalFrameTime);
    for (size_t index = 0; index < std::size(StatisticOutputs); ++index) {
        const StatisticOutput& output = StatisticOutputs[index];
        // A cleared bit leaves the output untouched; StatisticsCallback disables the same output
        // by the same test.
        if (!(SettingBits(block, output.Setting) & output.Bit))
            continue;
        const int pin = static_cast<int>(index) + 1;
        switch (output.Source) {
        case StatisticSource::CoreTime:
            block.SetOutput(pin, FieldAt<float>(stats, output.Offset));
            break;
        case StatisticSource::CoreCount:
            block.SetOutput(pin, FieldAt<int32_t>(stats, output.Offset));
            break;
        case StatisticSource::RenderCount:
            // Without a render context there is nothing drawn to count.
            if (renderStats)
                block.SetOutput(pin, FieldAt<int32_t>(*renderStats, output.Offset));
            break;
        }
    }
}

// On starts profiling and Off ends it; a run with neither pin active is the per-frame refresh. The
// first run after On goes straight on to write the outputs.
int RunStatistics(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXContext* engine = block.Context();
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        if (engine)
            engine->EnableProfiling(1);
    } else if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        if (engine)
            engine->EnableProfiling(0);
        // Leaves before the outputs are written, so they keep their last values, and the block is
        // not activated again for the next frame.
        return BlockAccess::Done;
    }
    OXStats stats;
    if (engine)
        engine->GetProfileStats(&stats);
    OXRenderStats renderStats;
    OXRenderContext* renderContext = block.RenderContext();
    if (renderContext)
        renderContext->GetStats(&renderStats);
    // A null pointer tells WriteStatistics to leave the rendering outputs alone, instead of
    // writing the counts of a record that was not filled.
    WriteStatistics(block, stats, renderContext ? &renderStats : nullptr);
    return BlockAccess::ActivateNextFrame;
}

// Matches the enabled outputs to the settings after a load or an edit of the settings, the two
// messages it is registered for. It uses the same bits and row order as WriteStatistics, so an
// output is enabled exactly when it would be selected for writing.
int StatisticsCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    const BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    behavior.EnableOutputParameter(0, block.BoolLocal(FrameRateSetting, true) ? 1 : 0);
    for (size_t index = 0; index < std::size(StatisticOutputs); ++index) {
        const StatisticOutput& output = StatisticOutputs[index];
        behavior.EnableOutputParameter(static_cast<int>(index) + 1,
                                       (SettingBits(block, output.Setting) & output.Bit) ? 1 : 0);
    }
    return 0;
}

} // namespace

void DrawObjectInformation(OXRenderContext* renderContext, void* argument)
{
    // The behaviour is looked up again from the argument because it may have been deleted between
    // the run that registered the callback and this draw.
    OXBehavior* behavior = renderContext ? BehaviorOfArgument(*renderContext, argument) : nullptr;
    if (!behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    const BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return;
    // The matrix and texture changes of this function and of the draw helpers go through this one
    // guard, which lives until the function returns, by whichever exit.
    RenderStateGuard guard(*renderContext);
    NuMatrix biased = renderContext->GetProjectionTransformationMatrix();
    // Scales just the constant depth term, so x and y on the screen do not change. A term of -1
    // becomes -1.008, which lowers the depth and puts the lines in front of the surfaces they
    // touch.
    biased.Data[3][2] *= InformationDepthBias;
    guard.SetProjectionTransformationMatrix(biased);

    // The box comes before the mesh check because it is taken from the entity, so one without a
    // current mesh still shows it.
    if (block.BoolInput(ShowBoxInput, true))
        DrawBox(guard, block, *target);
    OXMesh* mesh = target->GetCurrentMesh();
    if (!mesh)
        return;
    if (block.BoolInput(ShowVertexNormalsInput, false))
        DrawVertexNormals(guard, block, *target, *mesh);
    if (block.BoolInput(ShowFaceNormalsInput, false))
        DrawFaceNormals(guard, block, *target, *mesh);
    if (block.BoolInput(ShowSphereInput, false))
        DrawSphere(guard, block, *target, *mesh);
}

// The inputs must be declared in the order of InformationInputs and the two settings in the order
// of InformationLocals, as the code reads them by index.
OXERROR CreateShowObjectInformationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Show Object Information", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Show Bounding Box", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Bounding Box color", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Local", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Hierarchical Box", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Show Vertex Normals", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Vertex Normals Color", OXTYPE_COLOR, "0,0,255,255");
        prototype.DeclareInParameter("Vertex Normals Size", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Show Face Normals", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Face Normals Color", OXTYPE_COLOR, "0,255,255,255");
        prototype.DeclareInParameter("Face Normals Size", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Show Bounding Sphere", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Bounding Sphere color", OXTYPE_COLOR, "255,0,0,255");
        prototype.DeclareSetting("Vertex Normal Material", OXTYPE_MATERIAL);
        prototype.DeclareSetting("Face Normal Material", OXTYPE_MATERIAL);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunShowObjectInformation);
    });
}

// Settings follow StatisticsSetting, and the outputs after the frame rate follow the rows of
// StatisticOutputs. The defaults of the three flag settings name every flag, so a new block shows
// all its statistics.
OXERROR CreateStatisticsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Statistics", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareSetting("Frame Rate", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("General Time", VISUALS_TYPE_GENERALTIMESTATISTICS,
                                 "Interface,Processing,Rendering,Parametric Operation,Animation Management,IK "
                                 "Management,Total Behavior,Behavior Execution");
        prototype.DeclareSetting("Behavioral", VISUALS_TYPE_BEHAVIORALSTATISTICS,
                                 "Active Objects Executed,Behaviors Executed,Building Blocks Executed,Links "
                                 "Parsed,Links Delayed");
        prototype.DeclareSetting("Rendering", VISUALS_TYPE_RENDERALSTATISTICS,
                                 "Faces Drawn, Lines Drawn, Points Drawn, Objects Drawn, Vertices Processed");
        prototype.DeclareOutParameter("Frame Rate", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Interface Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Processing Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Rendering Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Parametric operations Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Animation Management Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("IK Management Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Total Behavior Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Behavior Execution Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Active Object Executed", OXTYPE_INT);
        prototype.DeclareOutParameter("Behaviors Executed", OXTYPE_INT);
        prototype.DeclareOutParameter("Building Block Executed", OXTYPE_INT);
        prototype.DeclareOutParameter("Links Parsed", OXTYPE_INT);
        prototype.DeclareOutParameter("Links Delayed", OXTYPE_INT);
        prototype.DeclareOutParameter("Faces Drawn", OXTYPE_INT);
        prototype.DeclareOutParameter("Lines Drawn", OXTYPE_INT);
        prototype.DeclareOutParameter("Points Drawn", OXTYPE_INT);
        prototype.DeclareOutParameter("Objects Drawn", OXTYPE_INT);
        prototype.DeclareOutParameter("Vertices Processed", OXTYPE_INT);
        prototype.SetFunction(RunStatistics);
        // Loading matters as well as editing, since the outputs of a loaded block must be matched
        // to its stored settings.
        prototype.SetBehaviorCallbackFct(StatisticsCallback, OXBehaviorCallbackMaskBit(OXCB_LOAD) |
                                                                 OXBehaviorCallbackMaskBit(OXCB_SETTINGSEDITED));
    });
}
