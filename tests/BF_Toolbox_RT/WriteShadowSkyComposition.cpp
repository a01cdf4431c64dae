// Writes the composition the player plays to show the toolbox's and the
// gravity library's render effects together: a lit room (floor and back
// wall) in which an open cup carrying "StencilShadow" casts the volume of
// "BF_SceneStencilShadow" from a point lamp, a ring of "BF Sky" around the
// camera, a ball whose "BF Simple Shadow" darkens the floor beneath it, and
// a small bright ball beside the wall flaring through "BF_LensFlare". When
// asked with "stopped", the blocks are switched off at the second frame,
// so that the last frame shows none of their effects; with "bare", the
// same room has no effect blocks at all.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "CompositionBuilder.h"
#include "GraphBuilder.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXStructHelper.h"
#include "OXTexture.h"

namespace {

constexpr OXGUID SceneStencilShadowGuid(0x4DCF4CA0, 0x474E25EC);
constexpr OXGUID LensFlareGuid(0x241B32A5, 0x71FE3357);
constexpr OXGUID SkyGuid(0x36691920, 0x3B261630);
constexpr OXGUID SimpleShadowGuid(0x7F0517C2, 0x52CC76BB);

using Builder = compose::CompositionBuilder;
using Graph = compose::GraphBuilder;

// Lit by the lamp, with a little of its own colour.
OXMaterial* Lit(Builder& builder, const char* name, const NuColor& color)
{
    OXMaterial* material = builder.Flat(name, color);
    material->SetEmissive(NuColor(color.r * 0.3f, color.g * 0.3f, color.b * 0.3f, 1.0f));
    material->SetAmbient(NuColor(0.2f, 0.2f, 0.2f, 1.0f));
    return material;
}

// n x n cells across 2 x half, upright, facing the camera.
OXMesh* Wall(Builder& builder, const char* name, float half, int cells, OXMaterial* material)
{
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column)
            vertices.emplace_back(-half + step * column, -half + step * row, 0.0f);
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column) {
            const int corner = row * (cells + 1) + column;
            faces.insert(faces.end(),
                         { corner, corner + cells + 1, corner + cells + 2, corner, corner + cells + 2, corner + 1 });
        }
    return builder.Mesh(name, vertices, faces, material);
}

// A box without its top: its rim is the boundary the volume rises from.
OXMesh* Cup(Builder& builder, const char* name, float half, OXMaterial* material)
{
    std::vector<NuVector> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.emplace_back((corner & 1) ? half : -half, (corner & 2) ? half : -half, (corner & 4) ? half : -half);
    return builder.Mesh(name, corners,
                        { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 },
                        material);
}

// The attribute by name; its value parameter, or null.
OXParameterOut* Mark(OXContext* context, OXBeObject* object, const char* attribute)
{
    const int type = context->GetAttributeManager()->GetAttributeTypeByName(attribute);
    if (type < 0) {
        std::printf("no attribute %s\n", attribute);
        return nullptr;
    }
    object->SetAttribute(type);
    return object->GetAttributeParameter(type);
}

// Round spots: dark in the middle for the ball's shadow, bright in the
// middle for the flares.
OXTexture* Spot(Builder& builder, const char* name, bool dark)
{
    constexpr int Size = 32;
    return builder.Picture(name, Size, Size, [dark](int x, int y) {
        const float dx = (x + 0.5f) / Size - 0.5f;
        const float dy = (y + 0.5f) / Size - 0.5f;
        const float distance = std::fmin(std::sqrt(dx * dx + dy * dy) * 2.0f, 1.0f);
        const float light = dark ? 0.2f + 0.8f * distance * distance : 1.0f - distance;
        const auto level = static_cast<uint32_t>(light * 255.0f);
        return 0xFF000000u | level << 16 | level << 8 | level;
    });
}

OXDataArray* Flares(Builder& builder)
{
    auto* array = builder.Make<OXDataArray>(OXCID_DATAARRAY, "Flares");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Source", OXTYPE_RECT);
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Position");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Color", OXTYPE_COLOR);
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Size", OXTYPE_2DVECTOR);
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Intensity");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Fade In");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Fade Out");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Rotation", OXTYPE_ANGLE);
    const struct
    {
        float Position, Size;
        NuColor Color;
    } rows[] = { { 1.0f, 40.0f, NuColor(1.0f, 0.95f, 0.7f, 1.0f) },
                 { 0.4f, 18.0f, NuColor(0.4f, 0.7f, 1.0f, 1.0f) },
                 { -0.5f, 26.0f, NuColor(1.0f, 0.5f, 0.3f, 1.0f) } };
    for (const auto& row : rows) {
        array->AddRow();
        const int index = array->GetRowCount() - 1;
        const float whole[4] = { 0, 0, 0, 0 };
        const float size[2] = { row.Size, row.Size };
        const float intensity = 0.6f;
        const int frames = 1;
        const float angle = 0.0f;
        array->SetElementValue(index, 0, whole, sizeof(whole));
        array->SetElementValue(index, 1, &row.Position, 4);
        array->SetElementValue(index, 2, &row.Color, sizeof(row.Color));
        array->SetElementValue(index, 3, size, sizeof(size));
        array->SetElementValue(index, 4, &intensity, 4);
        array->SetElementValue(index, 5, &frames, 4);
        array->SetElementValue(index, 6, &frames, 4);
        array->SetElementValue(index, 7, &angle, 4);
    }
    return array;
}

enum class Variant { Running, Stopped, Bare };

// The block switched on as its script starts, and off at the second
// frame in the stopped variant.
OXBehavior* Started(Graph& graph, OXGUID guid, Variant variant)
{
    OXBehavior* block = graph.Block(guid);
    graph.Start(block, 0);
    if (variant == Variant::Stopped)
        graph.Start(block, 1, 2);
    return block;
}

OXERROR WriteComposition(OXContext* context, const char* path, Variant variant)
{
    Builder builder(context, "Effects Level");
    builder.Camera("Eye", NuVector(0.0f, 4.0f, -9.0f), NuVector(0.0f, 2.5f, 0.0f), 1.0f);
    OXLight* lamp = builder.Lamp("Lamp", NuVector(-2.0f, 6.0f, -2.0f));
    lamp->SetRange(60.0f);

    OX3dEntity* floor = builder.Object(
        "Floor", NuVector(0, 0, 0), builder.Grid("Floor", 5.0f, 10, Lit(builder, "Floor", NuColor(0.9f, 0.9f, 0.85f))));
    Mark(context, floor, "Floor");
    builder.Object("Wall", NuVector(0, 2.5f, 5.0f),
                   Wall(builder, "Wall", 5.0f, 10, Lit(builder, "Wall", NuColor(0.7f, 0.75f, 0.9f))));
    OX3dEntity* cup = builder.Object("Cup", NuVector(1.5f, 0.8f, 1.0f),
                                     Cup(builder, "Cup", 0.6f, Lit(builder, "Cup", NuColor(0.9f, 0.4f, 0.1f))));
    OX3dEntity* ball = builder.Object("Ball", NuVector(-1.5f, 1.5f, 0.0f),
                                      builder.Ball("Ball", 0.5f, Lit(builder, "Ball", NuColor(0.95f, 0.85f, 0.1f))));
    // A small bright ball beside the wall, with only the sky, which is not
    // pickable, behind it: another object at its screen position would
    // freeze the flares.
    OXMaterial* bright = builder.Flat("Bright", NuColor(1.0f, 1.0f, 0.9f));
    OX3dEntity* glow = builder.Object("Glow", NuVector(5.8f, 3.5f, 5.5f), builder.Ball("Glow", 0.3f, bright));
    if (variant == Variant::Bare)
        return builder.Save(path);

    // The cup's stencil shadow and the sky; the block registers the
    // attribute when it joins its script.
    auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
    Graph directing = builder.Script(director, "Script");
    OXBehavior* stencil = Started(directing, SceneStencilShadowGuid, variant);
    OXBehavior* sky = Started(directing, SkyGuid, variant);
    if (OXParameterOut* shadow = Mark(context, cup, "StencilShadow")) {
        OXStructHelper members(shadow);
        const int moving = 0;
        const float length = 8.0f;
        members.GetMember(1)->SetValue(&moving, sizeof(moving));
        members.GetMember(2)->SetValue(&length, sizeof(length));
    }
    directing.Value(stencil, 0, lamp->GetID());
    directing.Value(stencil, 1, NuColor(0.0f, 0.0f, 0.1f, 0.6f));
    // Four sides of a dusk blue around the camera.
    OXMaterial* dusk = builder.Flat("Dusk", NuColor(0.25f, 0.35f, 0.7f));
    for (int side = 0; side < 4; ++side)
        directing.Value(sky, 7 + side, dusk->GetID());
    directing.Value(sky, 1, NuColor(0.25f, 0.35f, 0.7f, 1.0f));

    // The ball's shadow on the floor.
    Graph rolling = builder.Script(ball, "Script");
    OXBehavior* simple = Started(rolling, SimpleShadowGuid, variant);
    rolling.Value(simple, 0, Spot(builder, "Shadow Spot", true)->GetID());

    // The flares.
    Graph glowing = builder.Script(glow, "Script");
    OXBehavior* flare = Started(glowing, LensFlareGuid, variant);
    glowing.Value(flare, 0, Flares(builder)->GetID());
    glowing.Value(flare, 1, Spot(builder, "Flare Spot", false)->GetID());
    glowing.Value(flare, 3, static_cast<int32_t>(2));
    glowing.Value(flare, 4, static_cast<int32_t>(2));

    for (const Graph* graph : { &directing, &rolling, &glowing })
        for (const std::string& fault : graph->Faults())
            std::printf("not made: %s\n", fault.c_str());
    for (const std::string& fault : builder.Faults())
        std::printf("not made: %s\n", fault.c_str());
    return builder.IsComplete() && directing.IsComplete() && rolling.IsComplete() && glowing.IsComplete()
               ? builder.Save(path)
               : OXERR_INVALIDPARAMETER;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf(
            "usage: WriteShadowSkyComposition <composition> <render engines> <building blocks> [stopped|bare]\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const std::string asked = argumentCount > 4 ? arguments[4] : "";
    const Variant variant = asked == "stopped" ? Variant::Stopped : asked == "bare" ? Variant::Bare : Variant::Running;
    const OXERROR written = WriteComposition(context, arguments[1], variant);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
