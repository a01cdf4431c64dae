// Writes the composition that the player plays to show the visual blocks
// at work (see VisualsComposition.h).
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
#include "OXSprite.h"
#include "OXStructHelper.h"
#include "OXTexture.h"
#include "TestCompositionFile.h"
#include "VisualsComposition.h"
#include "VisualsWatchBlocks.h"

namespace {

using namespace visualscomposition;

constexpr OXGUID PlanarShadowGuid(0x731072FA, 0x56CF087F);
constexpr OXGUID ShadowCasterGuid(0x0718360B, 0x71E5002F);
constexpr OXGUID SimpleShadowGuid(0x79B95ED0, 0x3E4A01F5);
constexpr OXGUID ReflectionGuid(0x44FE1B3C, 0x29BA3445);
constexpr OXGUID ScoreGuid(0x0FC45543, 0x55B012C3);
constexpr OXGUID DeclareFloorsGuid(0x8E43CD12, 0x98DC215D);

class Builder
{
public:
    explicit Builder(OXContext* context) : m_Context(context)
    {
        m_Level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Visuals Level"));
        context->SetCurrentLevel(m_Level);
    }

    OXLevel* Level() const { return m_Level; }

    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        OXObject* object = m_Context->CreateObject(classId, name);
        m_Saved.push_back(object);
        if (auto* scene = OXBeObject::Cast(object); scene && classId != OXCID_MESH && classId != OXCID_MATERIAL &&
                                                     classId != OXCID_TEXTURE)
            m_Level->AddObject(scene);
        return dynamic_cast<T*>(object);
    }

    OXMaterial* Flat(const char* name, const NuColor& color, float alpha = 1.0f)
    {
        auto* material = Make<OXMaterial>(OXCID_MATERIAL, name);
        NuColor diffuse = color;
        diffuse.a = alpha;
        material->SetDiffuse(diffuse);
        material->SetEmissive(color);
        material->SetAmbient(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
        material->SetSpecular(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
        material->SetTwoSided(1);
        if (alpha < 1.0f) {
            material->EnableAlphaBlend(1);
            material->SetSourceBlend(5);
            material->SetDestBlend(6);
            material->EnableZWrite(0);
        }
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

    // A square of n x n cells across 2 x half, facing up.
    OXMesh* Grid(const char* name, float half, int cells, OXMaterial* material)
    {
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        const float step = 2.0f * half / static_cast<float>(cells);
        for (int row = 0; row <= cells; ++row)
            for (int column = 0; column <= cells; ++column)
                vertices.emplace_back(-half + step * column, 0.0f, -half + step * row);
        for (int row = 0; row < cells; ++row)
            for (int column = 0; column < cells; ++column) {
                const int corner = row * (cells + 1) + column;
                faces.insert(faces.end(), { corner, corner + cells + 1, corner + cells + 2, corner, corner + cells + 2,
                                            corner + 1 });
            }
        return Mesh(name, vertices, faces, material);
    }

    OXMesh* Box(const char* name, float half, OXMaterial* material)
    {
        std::vector<NuVector> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.emplace_back((corner & 4) ? half : -half, (corner & 2) ? half : -half, (corner & 1) ? half : -half);
        return Mesh(name, corners,
                    { 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1,
                      7, 3 },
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

    OXLight* Lamp(const char* name, const NuVector& position)
    {
        auto* lamp = Make<OXLight>(OXCID_LIGHT, name);
        lamp->SetType(1);
        lamp->SetPosition(&position);
        return lamp;
    }

    void Mark(OXBeObject* object, const char* attribute, uint32_t groups = 1)
    {
        const int type = m_Context->GetAttributeManager()->GetAttributeTypeByName(attribute);
        object->SetAttribute(type);
        if (OXParameterOut* value = object->GetAttributeParameter(type)) {
            OXStructHelper members(value);
            if (OXParameter* group = members.GetMember(0))
                group->SetValue(&groups, static_cast<int>(sizeof(groups)));
        }
    }

    // A script of the object started with the scene, its input linked to
    // the first input of each of its blocks.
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

    OXBehavior* Block(OXGUID guid)
    {
        auto* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (block->InitFromGuid(guid) != OX_OK)
            std::printf("no block %08X\n", guid.d1);
        return block;
    }

    // A local of the script, saved with it, as the input's source; made
    // once the block is in its script.
    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* source = block->GetParent()->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        source->SetValue(&value, static_cast<int>(sizeof(T)));
        parameter->SetDirectSource(source);
    }

    void Text(OXBehavior* block, int input, const char* text)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* source = block->GetParent()->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        source->SetStringValue(text);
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

// White at its edge, dark in the middle: what the simple shadow multiplies
// the grounds by.
OXTexture* Blob(Builder& builder)
{
    auto* blob = builder.Make<OXTexture>(OXCID_TEXTURE, "Blob");
    constexpr int Size = 32;
    blob->Create(Size, Size, 32, 0);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float dx = (x + 0.5f) / Size - 0.5f;
            const float dy = (y + 0.5f) / Size - 0.5f;
            const float distance = std::sqrt(dx * dx + dy * dy) * 2.0f;
            const float light = distance >= 1.0f ? 1.0f : 0.15f + 0.85f * distance * distance;
            const auto level = static_cast<uint32_t>(light * 255.0f);
            blob->SetPixel(x, y, 0xFF000000u | level << 16 | level << 8 | level, 0);
        }
    return blob;
}

OXSprite* Digit(Builder& builder, int digit)
{
    const std::string name = "Score" + std::to_string(digit);
    auto* sprite = builder.Make<OXSprite>(OXCID_SPRITE, name.c_str());
    sprite->CreateImage(DigitWidth, DigitHeight, 32, 0);
    for (int y = 0; y < DigitHeight; ++y)
        for (int x = 0; x < DigitWidth; ++x)
            sprite->SetPixel(x, y, DigitInk(digit, x, y) ? 0xFFFFFF40u : 0xFF202020u, 0);
    sprite->RestoreInitialSize();
    return sprite;
}

OXERROR WriteComposition(OXContext* context, const char* path)
{
    Builder builder(context);
    auto* eye = builder.Make<OXCamera>(OXCID_CAMERA, "Eye");
    eye->SetPosition(&EyeAt);
    eye->LookAt(&EyeLooksAt);
    eye->SetFov(0.9f);

    // The planar shadow.
    OXLight* planeLamp = builder.Lamp("Plane Lamp", PlaneLamp);
    OX3dEntity* floor = builder.Object("Floor", FloorAt, builder.Grid("Floor", 2.0f, 4, builder.Flat("Floor", NuColor(1, 1, 1))));
    OX3dEntity* cube = builder.Object("Cube", CubeAt, builder.Box("Cube", 0.5f, builder.Flat("Cube", NuColor(0.9f, 0.15f, 0.1f))));
    builder.Mark(cube, "Planar Shadow Object");
    OXBehavior* planar = builder.Block(PlanarShadowGuid);
    builder.Script(floor, { planar });
    builder.Value(planar, 1, planeLamp->GetID());

    // The shadow caster.
    OXLight* casterLamp = builder.Lamp("Caster Lamp", CasterLamp);
    OX3dEntity* receiver =
        builder.Object("Receiver", ReceiverAt, builder.Grid("Receiver", 2.0f, 16, builder.Flat("Receiver", NuColor(0.85f, 0.85f, 0.8f))));
    builder.Mark(receiver, "Shadow Caster Receiver");
    OX3dEntity* caster =
        builder.Object("Caster", CasterAt, builder.Box("Caster", 0.5f, builder.Flat("Caster", NuColor(1.0f, 0.55f, 0.1f))));
    OXBehavior* shadowCaster = builder.Block(ShadowCasterGuid);
    builder.Script(caster, { shadowCaster });
    builder.Value(shadowCaster, 0, casterLamp->GetID());

    // The simple shadow over two grounds.
    OXMaterial* groundSkin = builder.Flat("Ground", NuColor(0.75f, 0.9f, 0.75f));
    builder.Object("Ground A", NuVector(BallAt.x - 1.0f, 0.0f, BallAt.z), builder.Grid("Ground A", 1.0f, 4, groundSkin));
    builder.Object("Ground B", NuVector(BallAt.x + 1.0f, 0.0f, BallAt.z), builder.Grid("Ground B", 1.0f, 4, groundSkin));
    OX3dEntity* ball = builder.Object("Ball", BallAt, builder.Ball("Ball", 0.5f, builder.Flat("Ball", NuColor(1.0f, 0.9f, 0.1f))));
    OXBehavior* simple = builder.Block(SimpleShadowGuid);
    builder.Script(ball, { simple });
    builder.Value(simple, 0, Blob(builder)->GetID());

    // The mirror.
    OX3dEntity* mirror =
        builder.Object("Mirror", MirrorAt, builder.Grid("Mirror", 2.0f, 2, builder.Flat("Mirror", NuColor(0.55f, 0.6f, 0.8f), 0.5f)));
    OX3dEntity* mirrored =
        builder.Object("Mirrored", MirroredAt, builder.Box("Mirrored", 0.4f, builder.Flat("Mirrored", NuColor(0.1f, 0.9f, 0.2f))));
    builder.Mark(mirrored, "Reflected Object");
    builder.Script(mirror, { builder.Block(ReflectionGuid) });

    // The director: floors, score and the watch.
    auto* director = builder.Make<OXBeObject>(OXCID_BEOBJECT, "Director");
    OXBehavior* declare = builder.Block(DeclareFloorsGuid);
    OXBehavior* score = builder.Block(ScoreGuid);
    OXBehavior* watch = builder.Block(VisualsWatchGuid);
    builder.Script(director, { declare, score, watch });
    builder.Text(declare, 0, "Ground");
    builder.Value(score, 0, ScoreX);
    builder.Value(score, 1, ScoreY);
    builder.Value(score, 2, ScoreShown);
    OXSprite* digits[10];
    for (int digit = 0; digit < 10; ++digit)
        digits[digit] = Digit(builder, digit);
    score->SetLocalParameterObject(0, digits[0]);
    if (score->CallCallbackFunction(OXCB_SETTINGSEDITED) != 0)
        std::printf("the digits were not found\n");

    for (const Probe& probe : Probes()) {
        auto* entity = builder.Make<OX3dEntity>(OXCID_3DENTITY, probe.Name);
        entity->SetPosition(&probe.Position);
    }
    return builder.Save(path);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteVisualsComposition <composition> <render engines> <building blocks>\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 4; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const OXERROR written = WriteComposition(context, arguments[1]);
    std::printf("saved %s: %d\n", arguments[1], written);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
