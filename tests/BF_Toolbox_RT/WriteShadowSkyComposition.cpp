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
#include "TestCompositionFile.h"

namespace {

constexpr OXGUID SceneStencilShadowGuid(0x4DCF4CA0, 0x474E25EC);
constexpr OXGUID LensFlareGuid(0x241B32A5, 0x71FE3357);
constexpr OXGUID SkyGuid(0x36691920, 0x3B261630);
constexpr OXGUID SimpleShadowGuid(0x7F0517C2, 0x52CC76BB);

class Builder
{
public:
    explicit Builder(OXContext* context) : m_Context(context)
    {
        m_Level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Effects Level"));
        context->SetCurrentLevel(m_Level);
    }

    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        OXObject* object = m_Context->CreateObject(classId, name);
        m_Saved.push_back(object);
        if (auto* scene = OXBeObject::Cast(object); scene && classId != OXCID_MESH && classId != OXCID_MATERIAL &&
                                                     classId != OXCID_TEXTURE && classId != OXCID_DATAARRAY)
            m_Level->AddObject(scene);
        return dynamic_cast<T*>(object);
    }

    OXMaterial* Flat(const char* name, const NuColor& color)
    {
        auto* material = Make<OXMaterial>(OXCID_MATERIAL, name);
        material->SetDiffuse(color);
        material->SetEmissive(NuColor(color.r * 0.3f, color.g * 0.3f, color.b * 0.3f, 1.0f));
        material->SetAmbient(NuColor(0.2f, 0.2f, 0.2f, 1.0f));
        material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
        material->SetTwoSided(1);
        return material;
    }

    OXMesh* Mesh(const char* name, const std::vector<NuVector>& vertices, const std::vector<int>& faces,
                 OXMaterial* material)
    {
        auto* mesh = Make<OXMesh>(OXCID_MESH, name);
        mesh->SetVertexCount(static_cast<int>(vertices.size()));
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
        for (size_t face = 0; face + 2 < faces.size(); face += 3)
            mesh->SetFaceVertexIndex(static_cast<int>(face / 3), faces[face], faces[face + 1], faces[face + 2]);
        mesh->SetAllFacesMaterial(material);
        mesh->BuildFaceNormals();
        mesh->BuildNormals();
        return mesh;
    }

    // n x n cells across 2 x half in the plane of the two axes given.
    OXMesh* Grid(const char* name, float half, int cells, OXMaterial* material, bool upright = false)
    {
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        const float step = 2.0f * half / static_cast<float>(cells);
        for (int row = 0; row <= cells; ++row)
            for (int column = 0; column <= cells; ++column) {
                const float a = -half + step * column;
                const float b = -half + step * row;
                vertices.push_back(upright ? NuVector(a, b, 0.0f) : NuVector(a, 0.0f, b));
            }
        for (int row = 0; row < cells; ++row)
            for (int column = 0; column < cells; ++column) {
                const int corner = row * (cells + 1) + column;
                faces.insert(faces.end(), { corner, corner + cells + 1, corner + cells + 2, corner, corner + cells + 2,
                                            corner + 1 });
            }
        return Mesh(name, vertices, faces, material);
    }

    // A box without its top: its rim is the boundary the volume rises from.
    OXMesh* Cup(const char* name, float half, OXMaterial* material)
    {
        std::vector<NuVector> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.emplace_back((corner & 1) ? half : -half, (corner & 2) ? half : -half, (corner & 4) ? half : -half);
        return Mesh(name, corners, { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 0, 4, 2, 2, 4, 6, 1, 3, 5,
                                     3, 7, 5 },
                    material);
    }

    OXMesh* Ball(const char* name, float radius, OXMaterial* material)
    {
        constexpr int Rings = 10;
        constexpr int Sides = 16;
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        for (int ring = 0; ring <= Rings; ++ring) {
            const float polar = 3.14159265f * ring / Rings;
            for (int side = 0; side <= Sides; ++side) {
                const float around = 6.2831853f * side / Sides;
                vertices.emplace_back(radius * std::sin(polar) * std::cos(around), radius * std::cos(polar),
                                      radius * std::sin(polar) * std::sin(around));
            }
        }
        for (int ring = 0; ring < Rings; ++ring)
            for (int side = 0; side < Sides; ++side) {
                const int corner = ring * (Sides + 1) + side;
                faces.insert(faces.end(), { corner, corner + 1, corner + Sides + 2, corner, corner + Sides + 2,
                                            corner + Sides + 1 });
            }
        return Mesh(name, vertices, faces, material);
    }

    OX3dEntity* Object(const char* name, const NuVector& position, OXMesh* mesh)
    {
        auto* entity = Make<OX3dEntity>(OXCID_3DOBJECT, name);
        entity->SetPosition(&position);
        if (mesh)
            entity->SetCurrentMesh(mesh, 1);
        return entity;
    }

    OXParameterOut* Mark(OXBeObject* object, const char* attribute)
    {
        const int type = m_Context->GetAttributeManager()->GetAttributeTypeByName(attribute);
        if (type < 0)
            std::printf("no attribute %s\n", attribute);
        object->SetAttribute(type);
        return object->GetAttributeParameter(type);
    }

    // A script of the object started with the scene, its input linked to
    // "On" of each of its blocks.
    OXBehavior* Script(OXBeObject* owner, std::initializer_list<OXBehavior*> blocks)
    {
        auto* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        script->CreateInput("Start");
        owner->AddScript(script);
        for (OXBehavior* block : blocks) {
            script->AddSubBehavior(block);
            auto* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
            link->SetInBehaviorIO(script->GetInput(0));
            link->SetOutBehaviorIO(block->GetInput(0));
            script->AddSubBehaviorLink(link);
        }
        return script;
    }

    // "Off" of the block, that many frames after the script starts.
    void OffAfter(OXBehavior* block, int16_t frames)
    {
        OXBehavior* script = block->GetParent();
        auto* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetActivationDelay(frames);
        link->SetInitialActivationDelay(frames);
        link->SetInBehaviorIO(script->GetInput(0));
        link->SetOutBehaviorIO(block->GetInput(1));
        script->AddSubBehaviorLink(link);
    }

    OXBehavior* Block(OXGUID guid)
    {
        auto* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (block->InitFromGuid(guid) != OX_OK)
            std::printf("no block %08X\n", guid.d1);
        return block;
    }

    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* source = block->GetParent()->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        source->SetValue(&value, static_cast<int>(sizeof(T)));
        parameter->SetDirectSource(source);
    }

    OXERROR Save(const char* path)
    {
        OXObjectArray saved;
        saved.InsertRear(m_Level);
        for (OXObject* object : m_Saved)
            saved.InsertRear(object);
        return SaveTestComposition(m_Context, path, saved);
    }

private:
    OXContext* m_Context;
    OXLevel* m_Level = nullptr;
    std::vector<OXObject*> m_Saved;
};

// Round spots: dark in the middle for the ball's shadow, bright in the
// middle for the flares.
OXTexture* Spot(Builder& builder, const char* name, bool dark)
{
    auto* spot = builder.Make<OXTexture>(OXCID_TEXTURE, name);
    constexpr int Size = 32;
    spot->Create(Size, Size, 32, 0);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float dx = (x + 0.5f) / Size - 0.5f;
            const float dy = (y + 0.5f) / Size - 0.5f;
            const float distance = std::fmin(std::sqrt(dx * dx + dy * dy) * 2.0f, 1.0f);
            const float light = dark ? 0.2f + 0.8f * distance * distance : 1.0f - distance;
            const auto level = static_cast<uint32_t>(light * 255.0f);
            spot->SetPixel(x, y, 0xFF000000u | level << 16 | level << 8 | level, 0);
        }
    return spot;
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

OXERROR WriteComposition(OXContext* context, const char* path, Variant variant)
{
    Builder builder(context);
    auto* eye = builder.Make<OXCamera>(OXCID_CAMERA, "Eye");
    const NuVector eyeAt(0.0f, 4.0f, -9.0f);
    const NuVector looksAt(0.0f, 2.5f, 0.0f);
    eye->SetPosition(&eyeAt);
    eye->LookAt(&looksAt);
    eye->SetFov(1.0f);

    auto* lamp = builder.Make<OXLight>(OXCID_LIGHT, "Lamp");
    lamp->SetType(1);
    const NuVector lampAt(-2.0f, 6.0f, -2.0f);
    lamp->SetPosition(&lampAt);
    lamp->SetRange(60.0f);

    OX3dEntity* floor =
        builder.Object("Floor", NuVector(0, 0, 0), builder.Grid("Floor", 5.0f, 10, builder.Flat("Floor", NuColor(0.9f, 0.9f, 0.85f))));
    builder.Mark(floor, "Floor");
    builder.Object("Wall", NuVector(0, 2.5f, 5.0f),
                   builder.Grid("Wall", 5.0f, 10, builder.Flat("Wall", NuColor(0.7f, 0.75f, 0.9f)), true));

    // The cup and its stencil shadow.
    OX3dEntity* cup = builder.Object("Cup", NuVector(1.5f, 0.8f, 1.0f),
                                     builder.Cup("Cup", 0.6f, builder.Flat("Cup", NuColor(0.9f, 0.4f, 0.1f))));
    OX3dEntity* ball = builder.Object("Ball", NuVector(-1.5f, 1.5f, 0.0f),
                                      builder.Ball("Ball", 0.5f, builder.Flat("Ball", NuColor(0.95f, 0.85f, 0.1f))));
    // A small bright ball beside the wall, with only the sky, which is not
    // pickable, behind it: another object at its screen position would
    // freeze the flares.
    OXMaterial* bright = builder.Flat("Bright", NuColor(1.0f, 1.0f, 0.9f));
    bright->SetEmissive(NuColor(1.0f, 1.0f, 0.9f, 1.0f));
    OX3dEntity* glow = builder.Object("Glow", NuVector(5.8f, 3.5f, 5.5f), builder.Ball("Glow", 0.3f, bright));
    if (variant != Variant::Bare) {
        // The block registers the attribute when it joins its script.
        auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
        OXBehavior* stencil = builder.Block(SceneStencilShadowGuid);
        OXBehavior* sky = builder.Block(SkyGuid);
        builder.Script(director, { stencil, sky });
        if (OXParameterOut* shadow = builder.Mark(cup, "StencilShadow")) {
            OXStructHelper members(shadow);
            const int moving = 0;
            const float length = 2.0f;
            members.GetMember(1)->SetValue(&moving, sizeof(moving));
            members.GetMember(2)->SetValue(&length, sizeof(length));
        }
        builder.Value(stencil, 0, lamp->GetID());
        builder.Value(stencil, 1, NuColor(0.0f, 0.0f, 0.1f, 0.6f));

        // The sky: four sides of a dusk blue, drawn behind everything.
        OXMaterial* dusk = builder.Flat("Dusk", NuColor(0.25f, 0.35f, 0.7f));
        dusk->SetEmissive(NuColor(0.25f, 0.35f, 0.7f, 1.0f));
        for (int side = 0; side < 4; ++side)
            builder.Value(sky, 7 + side, dusk->GetID());
        builder.Value(sky, 1, NuColor(0.25f, 0.35f, 0.7f, 1.0f));

        // The ball and its shadow on the floor.
        OXBehavior* simple = builder.Block(SimpleShadowGuid);
        builder.Script(ball, { simple });
        builder.Value(simple, 0, Spot(builder, "Shadow Spot", true)->GetID());

        // The flaring light.
        OXBehavior* flare = builder.Block(LensFlareGuid);
        builder.Script(glow, { flare });
        builder.Value(flare, 0, Flares(builder)->GetID());
        builder.Value(flare, 1, Spot(builder, "Flare Spot", false)->GetID());
        builder.Value(flare, 3, static_cast<int32_t>(2));
        builder.Value(flare, 4, static_cast<int32_t>(2));

        if (variant == Variant::Stopped)
            for (OXBehavior* block : { stencil, sky, simple, flare })
                builder.OffAfter(block, 2);
    }
    return builder.Save(path);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteShadowSkyComposition <composition> <render engines> <building blocks> [stopped|bare]\n");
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
