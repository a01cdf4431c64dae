#pragma once
// The composition in which collisions are played frame by frame: a
// director's script declares the walls and crates by name and walks the
// colliding pairs of obstacles every frame with "Multi Collision
// Detection", a "Value Writer" printing both objects of each pair; a box
// driven towards a thin wall 1.3 units a frame is kept out of it by
// "Prevent Collision", and a face test that runs after it prints "Mover
// inside wall" should the box end a frame inside; a crate moves along
// another one and through it.
#include <initializer_list>
#include <vector>

#include "GraphBuilder.h"
#include "OXParameterLocal.h"
#include "TestMeshes.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "TestCompositionFile.h"
#include "ValueWriterBlocks.h"

namespace collisionscomposition {

constexpr OXGUID DeclareObstaclesGuid(0x21DC34E8, 0xD512CD89);
constexpr OXGUID MultiDetectionGuid(0x56204F09, 0x611101E8);
constexpr OXGUID PreventCollisionGuid(0x301971F0, 0x7919343F);
constexpr OXGUID FaceFaceGuid(0x11426A61, 0x1A815584);
constexpr OXGUID TranslateGuid(0x000D000D, 0x000D000D);
constexpr const char* InsideText = "Mover inside wall";
constexpr float WallX = 5.0f;
constexpr float MoverStep = 1.3f;
constexpr float CrateStep = 0.7f;

class Builder
{
public:
    explicit Builder(OXContext* context) : m_Context(context) {}

    OXBehavior* Script(OXBeObject* owner, const char* name, int priority = 0)
    {
        OXBehavior* script = compose::GraphBuilder(m_Context, owner, name).Graph();
        if (script)
            script->SetPriority(priority);
        return script;
    }

    OXBehavior* Block(OXBehavior* script, OXGUID guid, int priority = 0)
    {
        OXBehavior* block = compose::GraphBuilder(m_Context, script).Block(guid);
        if (block)
            block->SetPriority(priority);
        return block;
    }

    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay)
    {
        compose::GraphBuilder(m_Context, script).Link(from, to, delay);
    }

    // A local of the script, saved with it, as the input's source.
    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        compose::GraphBuilder(m_Context, block->GetParent()).Value(block, input, value);
    }

    void Text(OXBehavior* block, int input, const char* text)
    {
        compose::GraphBuilder(m_Context, block->GetParent()).Text(block, input, text);
    }

    OXBehavior* Writer(OXBehavior* script, OXGUID type, OXParameter* source)
    {
        OXBehavior* writer = Block(script, ValueWriterGuid);
        if (!writer)
            return nullptr;
        writer->GetInputParameter(0)->SetGUID(type, 0, nullptr);
        if (source)
            writer->GetInputParameter(0)->SetDirectSource(source);
        return writer;
    }

    OX3dEntity* Box(const char* name, const NuVector& position, const NuVector& half)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, name));
        entity->SetPosition(&position);
        OXMesh* mesh = testmeshes::Box(m_Context, half);
        m_Meshes.push_back(mesh);
        entity->SetCurrentMesh(mesh, 1);
        return entity;
    }

    // Every object made so far, for saving.
    std::vector<OXObject*> Objects() const
    {
        std::vector<OXObject*> objects(m_Saved.begin(), m_Saved.end());
        objects.insert(objects.end(), m_Meshes.begin(), m_Meshes.end());
        return objects;
    }

    void Keep(OXObject* object) { m_Saved.push_back(object); }

private:
    OXContext* m_Context;
    std::vector<OXObject*> m_Saved;
    std::vector<OXObject*> m_Meshes;
};

// Builds the composition in the context and saves it; OX_OK when saved.
inline OXERROR WriteComposition(OXContext* context, const char* path)
{
    Builder builder(context);
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Collisions Level"));
    OX3dEntity* wall = builder.Box("Wall", NuVector(WallX, 0, 0), NuVector(0.05f, 3, 3));
    OX3dEntity* mover = builder.Box("Mover", NuVector(0, 0, 0), NuVector(0.5f, 0.5f, 0.5f));
    OX3dEntity* crateA = builder.Box("Crate A", NuVector(0, 0, 10), NuVector(0.5f, 0.5f, 0.5f));
    OX3dEntity* crateB = builder.Box("Crate B", NuVector(6, 0, 10), NuVector(0.5f, 0.5f, 0.5f));
    OXBeObject* director = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Director"));
    if (!level || !wall || !mover || !crateA || !crateB || !director)
        return OXERR_OUTOFMEMORY;

    // The mover: driven, then kept out, then checked.
    OXBehavior* moverScript = builder.Script(mover, "Mover Script");
    OXBehavior* drive = builder.Block(moverScript, TranslateGuid, 10);
    OXBehavior* prevent = builder.Block(moverScript, PreventCollisionGuid);
    OXBehavior* check = builder.Block(moverScript, FaceFaceGuid, -32001);
    if (!drive || !prevent || !check)
        return OXERR_INVALIDPARAMETER;
    builder.Value(drive, 0, NuVector(MoverStep, 0, 0));
    builder.Value(prevent, 1, 10);
    builder.Value(prevent, 2, 8);
    builder.Value(check, 0, mover->GetID());
    builder.Value(check, 1, wall->GetID());
    OXBehavior* inside = builder.Writer(moverScript, OXTYPE_STRING, nullptr);
    builder.Text(inside, 0, InsideText);
    builder.Link(moverScript, moverScript->GetInput(0), drive->GetInput(0), 0);
    builder.Link(moverScript, drive->GetOutput(0), drive->GetInput(0), 1);
    builder.Link(moverScript, moverScript->GetInput(0), prevent->GetInput(0), 0);
    builder.Link(moverScript, moverScript->GetInput(0), check->GetInput(0), 0);
    builder.Link(moverScript, check->GetOutput(0), check->GetInput(0), 1);
    builder.Link(moverScript, check->GetOutput(1), check->GetInput(0), 1);
    builder.Link(moverScript, check->GetOutput(0), inside->GetInput(0), 0);

    OXBehavior* crateScript = builder.Script(crateA, "Crate Script");
    OXBehavior* push = builder.Block(crateScript, TranslateGuid);
    builder.Value(push, 0, NuVector(CrateStep, 0, 0));
    builder.Link(crateScript, crateScript->GetInput(0), push->GetInput(0), 0);
    builder.Link(crateScript, push->GetOutput(0), push->GetInput(0), 1);

    // The director runs last: the pairs are those of the frame's end.
    OXBehavior* directorScript = builder.Script(director, "Director Script", -32100);
    OXBehavior* walls = builder.Block(directorScript, DeclareObstaclesGuid);
    OXBehavior* crates = builder.Block(directorScript, DeclareObstaclesGuid);
    OXBehavior* multi = builder.Block(directorScript, MultiDetectionGuid);
    if (!walls || !crates || !multi)
        return OXERR_INVALIDPARAMETER;
    builder.Text(walls, 0, "Wall");
    builder.Text(crates, 0, "Crate");
    builder.Value(crates, 1, 1);
    builder.Link(directorScript, directorScript->GetInput(0), walls->GetInput(0), 0);
    builder.Link(directorScript, walls->GetOutput(0), crates->GetInput(0), 0);
    builder.Link(directorScript, crates->GetOutput(0), multi->GetInput(0), 0);
    builder.Link(directorScript, multi->GetOutput(3), multi->GetInput(2), 0);
    for (int object : { 1, 2 }) {
        OXBehavior* writer = builder.Writer(directorScript, OXTYPE_3DENTITY, multi->GetOutputParameter(object));
        builder.Link(directorScript, multi->GetOutput(3), writer->GetInput(0), 0);
    }

    for (OXBeObject* object : std::initializer_list<OXBeObject*>{ director, wall, mover, crateA, crateB })
        level->AddObject(object);
    builder.Keep(level);
    for (OXObject* object : std::initializer_list<OXObject*>{ director, wall, mover, crateA, crateB })
        builder.Keep(object);
    OXObjectArray saved;
    for (OXObject* object : builder.Objects())
        saved.InsertRear(object);
    return SaveTestComposition(context, path, saved);
}

} // namespace collisionscomposition
