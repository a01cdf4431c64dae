/*
 * Draws squares of light at a mesh's vertices from a render callback. RunVertexRender draws
 * nothing itself: it installs DrawVertexRender on the target, sets the lighting flag and keeps
 * itself active until Off, when StopLighting undoes this; VertexRenderCallback does the same when
 * the script stops. For each draw, DrawVertexRender gathers the mesh data and the viewer's axes in
 * a SquareSource, DrawSquares cuts the vertices into batches, and WriteSquares fills each one. The
 * run and the draw share the material and the flag through the behaviour's local parameters.
 */
#include "VertexRender.h"

#include <algorithm>
#include <cstring>

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "DrawRecords.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "RenderHooks.h"
#include "RenderStateGuard.h"
#include "VisualsClasses.h"

using BuildingBlocksShared::OwnCompanion;
using BuildingBlocksShared::ReuseOrMakeCompanion;

namespace {

enum VertexRenderPins { OnInput = 0, OffInput = 1, LoopOutput = 0 };
enum VertexRenderInputs { TextureInput = 0, SizeInput = 1, FogInput = 2 };
enum VertexRenderLocals { MaterialLocal = 1, LightingLocal = 2, VertexColorSetting = 3, VertexWeightSetting = 4 };
constexpr uint32_t VertexRenderDrawFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr uint32_t BlendOne = 2;
constexpr int AddressClamp = 3;
constexpr int BlendDecal = 1;
constexpr int BlendModulateAlpha = 4;
constexpr uint32_t StageOff = 0;
constexpr int SquareVertices = 4;
constexpr int SquareIndices = 6;
// Whole squares per draw: 16,383 of them make the 65,532 vertices, so the highest index, 65,531,
// still fits 16 bits.
constexpr int SquaresPerBatch = BatchVertexLimit / SquareVertices;
// In step with the corners in WriteSquares: upper left, upper right, lower right, lower left.
// Reordering one without the other turns or twists the picture.
constexpr float SquareCoordinates[SquareVertices][2] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };

// The parameter holds an id and not a pointer; 0 stands for no material.
OX_ID HeldMaterialId(OXBehavior& behavior)
{
    OX_ID held = 0;
    ReadParameterValue(behavior.GetLocalParameter(MaterialLocal), &held, static_cast<int>(sizeof(held)));
    return held;
}

// Limited to the behaviour's own material, since callers change it and destroy it.
OXMaterial* HeldMaterial(OXBehavior& behavior)
{
    return AsMaterial(OwnCompanion(behavior, HeldMaterialId(behavior), OXCID_MATERIAL, VertexRenderMaterialName));
}

// The behaviour's material as it held it, or a new one, set up for additive
// drawing with the light texture.
OXMaterial* SetUpLightMaterial(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    OXMaterial* material =
        AsMaterial(ReuseOrMakeCompanion(behavior, HeldMaterialId(behavior), OXCID_MATERIAL, VertexRenderMaterialName));
    if (!material)
        return nullptr;
    material->EnableAlphaBlend(1);
    // One and one add the light to what is there: 0.3 over 0.4 gives 0.7, whatever the order of
    // the squares.
    material->SetSourceBlend(BlendOne);
    material->SetDestBlend(BlendOne);
    // Squares overlap, and one that wrote depth could hide the light of those behind it.
    material->EnableZWrite(0);
    // Keeps the opposite edge of the texture from bleeding in at coordinates 0 and 1.
    material->SetTextureAddressMode(AddressClamp);
    material->SetTextureBlendMode(BlendModulateAlpha);
    if (OXTexture* texture = AsTexture(block.ObjectInput(TextureInput)))
        material->SetTexture0(texture);
    // Stored so that HeldMaterial finds it in later runs and draws.
    behavior.SetLocalParameterObject(MaterialLocal, material);
    return material;
}

// A block that was neither created nor loaded makes its material on first
// use.
OXMaterial* LightMaterial(BlockAccess& block)
{
    OXMaterial* held = HeldMaterial(block.Behavior());
    return held ? held : SetUpLightMaterial(block);
}

// The flag belongs to the mesh, not to the entity, so it also reaches other entities that show the
// same mesh.
void SetMeshTransparent(OX3dEntity& target, int transparent)
{
    if (OXMesh* mesh = target.GetCurrentMesh())
        mesh->SetTransparent(transparent);
}

// Undoes the start of RunVertexRender; with the flag cleared, the next run installs the callback
// again.
void StopLighting(BlockAccess& block, OX3dEntity& target)
{
    target.RemoveRenderCallback();
    SetMeshTransparent(target, 0);
    block.SetLocal(LightingLocal, 0);
}

int RunVertexRender(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    // Depends on the flag and not on the On input, so the first run after any stop installs the
    // callback, even if that run then takes Off and removes it.
    if (!block.BoolLocal(LightingLocal, false)) {
        target->SetRenderCallback(DrawVertexRender, BehaviorArgument(block.Behavior()));
        SetMeshTransparent(*target, 1);
        block.SetLocal(LightingLocal, 1);
    }
    // The texture is read again at each On, so a changed input takes effect without stopping
    // first.
    if (block.Take(OnInput)) {
        block.Fire(LoopOutput);
        if (OXMaterial* material = LightMaterial(block))
            material->SetTexture0(AsTexture(block.ObjectInput(TextureInput)));
    }
    // Staying active leads back here each frame to look for Off and, after a pause or reset has
    // cleared the flag, to install the callback again.
    if (!block.Take(OffInput))
        return BlockAccess::ActivateNextFrame;
    block.Fire(LoopOutput);
    StopLighting(block, *target);
    return BlockAccess::Done;
}

int VertexRenderCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    const bool lighting = block.BoolLocal(LightingLocal, false);
    switch (context.CallbackMessage) {
    case CallbackCreate:
    case OXCB_LOAD:
        // A flag saved as set would make the run believe its callback was installed and skip doing
        // so.
        block.SetLocal(LightingLocal, 0);
        SetUpLightMaterial(block);
        break;
    case CallbackDelete:
        if (OXMaterial* material = HeldMaterial(block.Behavior()); material && context.Context)
            context.Context->DestroyObject(material);
        break;
    case OXCB_NEWSCENE:
        // A script that goes on in the new scene keeps its light; otherwise this is a stop like
        // those below.
        if (context.Behavior->IsParentScriptActiveInScene(context.CurrentScene))
            break;
        [[fallthrough]];
    case OXCB_DETACH:
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // Without the flag this block has no callback on the target, and removing one could take
        // away another's.
        if (target && lighting)
            StopLighting(block, *target);
        break;
    default:
        break;
    }
    return 0;
}

// Pointers into the mesh's own arrays, borrowed for a single draw.
struct SquareSource
{
    const unsigned char* Positions = nullptr;
    uint32_t PositionStride = 0;
    const unsigned char* Colors = nullptr;
    uint32_t ColorStride = 0;
    // Null for squares of full size.
    const float* Weights = nullptr;
    // Both axes are already scaled to half the light size when WriteSquares reads them.
    NuVector Up;
    NuVector Right;
};

// Squares first to first + count - 1 into the record from its start.
void WriteSquares(const OXDrawPrimitiveData& data, uint16_t* indices, const SquareSource& source, int first, int count)
{
    // With up (0,1,0) and right (1,0,0) the corners are (-1,1), (1,1), (1,-1) and (-1,-1); a
    // weight of 0.5 halves each offset.
    const NuVector corners[SquareVertices] = { source.Up - source.Right, source.Up + source.Right,
                                               source.Right - source.Up, -source.Up - source.Right };
    for (int square = 0; square < count; ++square) {
        // Reading counts through the mesh, writing starts at 0 in each batch: with first at
        // 16,383, square 0 reads vertex 16,383 and fills vertices 0 to 3.
        const int vertex = first + square;
        // The cast makes the product as wide as size_t, so a large offset does not wrap at 32 bits
        // where size_t is wider.
        const NuVector position = LoadVector(source.Positions + static_cast<size_t>(source.PositionStride) * vertex);
        const float weight = source.Weights ? source.Weights[vertex] : 1.0f;
        uint32_t color = 0;
        if (source.Colors)
            std::memcpy(&color, source.Colors + static_cast<size_t>(source.ColorStride) * vertex, sizeof(color));
        const int base = SquareVertices * square;
        for (int corner = 0; corner < SquareVertices; ++corner) {
            WritePosition(data, base + corner, position + corners[corner] * weight);
            WriteTextureCoordinates(data, base + corner, SquareCoordinates[corner][0], SquareCoordinates[corner][1]);
            if (source.Colors)
                WriteColor(data, base + corner, color);
        }
        // Two triangles share the diagonal from the first to the third corner: square 1 has base 4
        // and gives 4, 5, 6 and 4, 6, 7.
        uint16_t* square6 = indices + SquareIndices * square;
        const auto v = static_cast<uint16_t>(base);
        square6[0] = v;
        square6[1] = static_cast<uint16_t>(v + 1);
        square6[2] = static_cast<uint16_t>(v + 2);
        square6[3] = v;
        square6[4] = static_cast<uint16_t>(v + 2);
        square6[5] = static_cast<uint16_t>(v + 3);
    }
}

void DrawSquares(OXRenderContext& renderContext, const SquareSource& source, int vertexCount, bool colored)
{
    // 20,000 vertices make two batches, of 16,383 and 3,617 squares.
    for (int first = 0; first < vertexCount; first += SquaresPerBatch) {
        const int count = std::min(SquaresPerBatch, vertexCount - first);
        OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(VertexRenderDrawFlags, SquareVertices * count);
        uint16_t* indices = renderContext.GetDrawPrimitiveIndices(SquareIndices * count);
        // Ends the whole draw; batches before this one are already drawn.
        if (!data || !data->PositionPtr || !indices)
            return;
        // The flags ask for a colour array in every case; without colours WriteSquares leaves it
        // unfilled, so it is taken out of the record.
        if (!colored) {
            data->ColorPtr = nullptr;
            data->ColorStride = 0;
        }
        WriteSquares(*data, indices, source, first, count);
        renderContext.DrawPrimitive(NU_TRIANGLELIST, indices, SquareIndices * count, data);
    }
}

} // namespace

void DrawVertexRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    OX3dEntity* entity = OX3dEntity::Cast(object);
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    // Found again from the argument at each draw, so that a behaviour that is gone leads to no
    // drawing.
    OXBehavior* behavior = entity ? BehaviorOfArgument(*entity, argument) : nullptr;
    if (!renderContext || !mesh || !behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    BlockAccess block(context);
    const bool colored = block.BoolLocal(VertexColorSetting, false);
    const bool weighted = block.BoolLocal(VertexWeightSetting, false);
    const bool fogged = block.BoolInput(FogInput, true);
    const int vertexCount = mesh->GetVertexCount();
    OX3dEntity* viewpoint = renderContext->GetViewpoint();
    if (vertexCount <= 0 || !viewpoint)
        return;
    SquareSource source;
    source.Positions = static_cast<const unsigned char*>(mesh->GetPositionsPtr(&source.PositionStride));
    if (!source.Positions)
        return;
    if (colored)
        source.Colors = static_cast<const unsigned char*>(mesh->GetColorsPtr(&source.ColorStride));
    // Fewer weights than vertices would be read past their end, so the squares then keep their
    // full size.
    if (weighted && mesh->GetVertexWeightsCount() >= vertexCount)
        source.Weights = mesh->GetVertexWeightsPtr();

    OXMaterial* material = LightMaterial(block);
    if (material) {
        // Set at each draw because the colour setting can change after the material was set up.
        material->SetTextureBlendMode(colored ? BlendModulateAlpha : BlendDecal);
        material->SetAsCurrent(renderContext, 0, 0);
    }
    // Follows SetAsCurrent, so the states set through the guard come on top of the material's.
    RenderStateGuard guard(*renderContext);
    guard.SetTextureStageState(NU_TSS_COMBINEPRESET, StageOff, 1);
    if (!fogged)
        guard.SetState(NU_RS_FOGENABLE, 0);

    // The axes are asked for relative to the entity because the vertex positions are in its local
    // space; world axes would turn the squares away from the viewer once the entity is rotated.
    viewpoint->GetOrientation(nullptr, &source.Up, &source.Right, entity);
    // Offsets go both ways from the vertex, so a size of 1.0 gives 0.5 each way and a square 1.0
    // across at full weight.
    const float half = block.Input(SizeInput, 1.0f) / 2.0f;
    source.Up *= half;
    source.Right *= half;
    DrawSquares(*renderContext, source, vertexCount, colored && source.Colors);
}

OXERROR CreateVertexRenderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Vertex Render", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out (Loop)");
        prototype.DeclareInParameter("Light Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Light Size", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Enable Fog Influence", OXTYPE_BOOL, "TRUE");
        // Locals and settings share one numbering in order of declaration: this is 0, the material
        // 1, the flag 2 and the settings 3 and 4, as VertexRenderLocals has them.
        prototype.DeclareLocalParameter("Light Sprite3D", OXTYPE_SPRITE3D);
        prototype.DeclareLocalParameter("Light Material", OXTYPE_MATERIAL);
        prototype.DeclareLocalParameter("Is Lighting", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Use Vertex Color", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Use Vertex Weight", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunVertexRender);
        prototype.SetBehaviorCallbackFct(VertexRenderCallback, AllCallbackMessages);
    });
}
