// Writes the composition the player runs to show the particle systems at
// work: a fountain of sprites shooting up under gravity and bouncing off a
// plane deflector, switched off after 100 frames, whose "Exit Off" an event
// probe reports; beside it a wave emitter carried along a circle and an
// object emitter on a box. Frames last 20 ms; probes write, after every
// drawn frame, each system's particles on the screen and in the world.
//   WriteParticleComposition OUTPUT RENDER_ENGINES PARTICLES PROBE LOADER
#include <cstdio>
#include <vector>

#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "OXStructHelper.h"
#include "OXTexture.h"
#include "OXTimeManager.h"
#include "ParticleProbeBlocks.h"
#include "ParticleSystemPins.h"
#include "ParticleTypes.h"
#include "ScriptBuilder.h"
#include "TestCompositionFile.h"

namespace {

// Used as both the smallest and the largest frame time at the end of WriteComposition, so frame
// counts turn directly into time: OffAfterFrames is 100 × 20 ms, or 2000 ms. Changing it shifts
// when the fountain goes off.
constexpr float FrameMilliseconds = 20.0f;
constexpr int16_t OffAfterFrames = 100;
constexpr uint32_t FrameFlag = 0x2;
constexpr int Seed = 67;
// Settings: "Manage Deflectors" Plane, "Manage Interactors" Gravity,
// "Evolutions" Size and Color.
constexpr int PlaneOnly = 1, GravityOnly = 1, SizeAndColor = 3;

// Creates, places and registers an entity in one go. The level makes it part of the scene, while
// the saved array is what SaveTestComposition receives, so an entity left out of either would be
// missing there. classId must name a class derived from OX3dEntity, because the cast's result is
// used at once.
OX3dEntity* Make(OXContext* context, OXLevel* level, OXObjectArray& saved, OX_CLASSID classId, const char* name,
                 const NuVector& position, bool frame)
{
    OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(classId, name));
    entity->SetPosition(&position);
    // The flag is or-ed into the flags the entity already has, so the others are kept.
    if (frame)
        entity->SetEntityFlags(entity->GetEntityFlags() | FrameFlag);
    level->AddObject(entity);
    saved.InsertRear(entity);
    return entity;
}

// An 8 × 8 texture of 32 bits with every pixel full in all four channels, so it brings no shape or
// tint of its own. The caller adds it to the level and to the saved list, as it does not pass
// through Make.
OXTexture* Spark(OXContext* context)
{
    auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Spark"));
    texture->Create(8, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture->SetPixel(x, y, 0xFFFFFFFF);
    return texture;
}

// A box of half size 0.4 whose faces emit.
OXMesh* BoxMesh(OXContext* context)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Statue Mesh"));
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the corner's number choose the signs of x, y and z: corner 5 is
        // binary 101 and lies at (0.4, -0.4, 0.4). The face table below relies on this numbering.
        const NuVector at(corner & 1 ? 0.4f : -0.4f, corner & 2 ? 0.4f : -0.4f, corner & 4 ? 0.4f : -0.4f);
        mesh->SetVertexPosition(corner, &at);
    }
    // Two triangles for each side, in the order -z, +z, -y, +y, -x, +x. The corners are wound so
    // that (b - a) × (c - a) points out of the box; for { 0, 2, 1 } that is along -z. Swapping two
    // indices would turn that face's normal inwards.
    const int faces[][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                             { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
    mesh->SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
    // Normals derive from the positions and the winding of the faces, so this has to follow both
    // loops.
    mesh->BuildNormals();
    return mesh;
}

// Writes the raw bytes of an int into a local parameter, so it suits only settings stored as one.
// System calls it for three settings before telling the block about them.
void Setting(OXBehavior* block, int index, int value) { block->SetLocalParameterValue(index, &value, sizeof(value)); }

// A particle system started with the script, its settings edited, its
// inputs fed their defaults and then the values given.
OXBehavior* System(ScriptBuilder& script, OXGUID guid, OXTexture* texture, int deflectors, int interactors)
{
    OXBehavior* block = script.Block(guid);
    if (!block)
        return nullptr;
    Setting(block, DeflectorsSetting, deflectors);
    Setting(block, InteractorsSetting, interactors);
    Setting(block, EvolutionsSetting, SizeAndColor);
    // Called once, after all three settings are in place and before the inputs are fed. The
    // defaults come next, so the values that WriteComposition gives later replace them.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    script.Defaults(block);
    script.Object(block, TexturePin, texture);
    // A frame after the probes, which seed the generator first.
    script.Start(block, OnInput, 1);
    return block;
}

// Attaches a probe to a system in the same script and starts it without the one-frame delay that
// System uses, so the probe runs first. Gives null when either block is missing. A circle of 0 is
// passed for the systems that stay in place.
OXBehavior* Probe(ScriptBuilder& script, OXBehavior* system, const char* label, int seed, float circle)
{
    OXBehavior* probe = script.Block(ParticleProbeGuid);
    if (!probe || !system)
        return nullptr;
    script.Object(probe, ProbeSystem, system);
    script.Text(probe, ProbeLabel, label);
    script.Value(probe, ProbeSeed, seed);
    script.Value(probe, ProbeCircle, circle);
    script.Start(probe);
    return probe;
}

// Puts an attribute on an object and fills in its floats. The type is found by name, so it must be
// registered by then; main loads the plug-ins before the context exists. One value is written to
// the parameter itself, several go to the members of a struct in order: { 1.0, 0.9, 1.0 } fills
// members 0, 1 and 2.
void Carry(OXContext* context, OXBeObject* object, const char* attribute, std::initializer_list<float> values)
{
    OXAttributeManager* attributes = context->GetAttributeManager();
    const int type = attributes->GetAttributeTypeByName(attribute);
    object->SetAttribute(type);
    OXParameterOut* parameter = object->GetAttributeParameter(type);
    // An attribute without a parameter stays set on the object; there is just nothing to fill.
    if (!parameter)
        return;
    if (values.size() == 1) {
        parameter->SetValue(values.begin(), sizeof(float));
        return;
    }
    const OXStructHelper members(parameter);
    int index = 0;
    // The index advances even when a member is missing, so a surplus value is dropped without
    // shifting the others.
    for (float value : values)
        if (OXParameter* member = members.GetMember(index++))
            member->SetValue(&value, sizeof(value));
}

int WriteComposition(OXContext* context, const char* path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Particle Level"));
    context->SetCurrentLevel(level);
    // Collects what the file will hold. Make adds its own entities; the level, the texture and the
    // mesh are inserted by hand.
    OXObjectArray saved;
    saved.InsertRear(level);
    OXTexture* spark = Spark(context);
    level->AddObject(spark);
    saved.InsertRear(spark);

    auto* camera = dynamic_cast<OXCamera*>(
        Make(context, level, saved, OXCID_CAMERA, "Camera", NuVector(0, 4.0f, -18), false));
    const NuVector look(0, 1.2f, 0);
    camera->LookAt(&look);
    level->GetLevelScene()->SetStartingCamera(camera);

    OX3dEntity* world = Make(context, level, saved, OXCID_3DENTITY, "Gravity", NuVector(), false);
    Carry(context, world, "Particle Gravity", { -0.00003f });
    OX3dEntity* floor = Make(context, level, saved, OXCID_3DENTITY, "Floor", NuVector(), true);
    const NuVector wide(15, 1, 15);
    floor->SetScale(&wide);
    Carry(context, floor, "Particle Plane Deflector", { 1.0f, 0.9f, 1.0f });

    // The fountain, off after two seconds; its last particle then lives out.
    OX3dEntity* fountain = Make(context, level, saved, OXCID_3DENTITY, "Fountain", NuVector(0, 0.5f, 0), true);
    // The forward axis is turned to world up, so the fountain shoots upwards. The up vector then
    // has to point elsewhere, here along -z, since two parallel axes define no orientation.
    const NuVector up(0, 1, 0), back(0, 0, -1);
    fountain->SetOrientation(&up, &back);
    ScriptBuilder fountainScript(context, fountain, "Fountain Script");
    OXBehavior* jets = System(fountainScript, PointParticleSystemGuid, spark, PlaneOnly, GravityOnly);
    fountainScript.Value(jets, EmissionDelayPin, 60.0f);
    fountainScript.Value(jets, EmissionPin, 6);
    fountainScript.Value(jets, EmissionVariancePin, 2);
    // Speeds are in units per millisecond: 0.012 moves a particle 0.24 units in a 20 ms frame,
    // before gravity and variance.
    fountainScript.Value(jets, SpeedPin, 0.012f);
    fountainScript.Value(jets, SpeedVariancePin, 0.002f);
    fountainScript.Value(jets, YawVariancePin, 0.25f);
    fountainScript.Value(jets, PitchVariancePin, 0.25f);
    fountainScript.Value(jets, LifespanPin, 2000.0f);
    fountainScript.Value(jets, LifespanVariancePin, 300.0f);
    fountainScript.Value(jets, InitialSizePin, 0.25f);
    fountainScript.Value(jets, EndingSizePin, 0.12f);
    fountainScript.Value(jets, BouncePin, 0.6f);
    fountainScript.Value(jets, BounceVariancePin, 0.1f);
    fountainScript.Value(jets, InitialColorPin, NuColor(1, 0.9f, 0.4f, 1));
    fountainScript.Value(jets, EndingColorPin, NuColor(1, 0.4f, 0.1f, 0.6f));
    // The system switches itself off: its own "Exit On" is linked back to its Off input with a
    // delay of 100 frames.
    fountainScript.Link(jets->GetOutput(ExitOn), jets->GetInput(OffInput), OffAfterFrames);
    OXBehavior* report = fountainScript.Block(ParticleEventProbeGuid);
    fountainScript.Text(report, EventProbeText, "fountain exit off");
    fountainScript.Link(jets->GetOutput(ExitOff), report->GetInput(0));
    Probe(fountainScript, jets, "fountain", Seed, 0);

    // A wave emitter carried along a circle, each particle staying where it was born.
    OX3dEntity* wave = Make(context, level, saved, OXCID_3DENTITY, "Wave", NuVector(-1.8f, 0.5f, 0), true);
    ScriptBuilder waveScript(context, wave, "Wave Script");
    OXBehavior* ripples = System(waveScript, WaveParticleSystemGuid, spark, 0, 0);
    waveScript.Value(ripples, EmissionPin, 1);
    waveScript.Value(ripples, EmissionVariancePin, 0);
    waveScript.Value(ripples, LifespanPin, 1500.0f);
    waveScript.Value(ripples, InitialSizePin, 0.2f);
    waveScript.Value(ripples, EndingSizePin, 0.05f);
    waveScript.Value(ripples, InitialColorPin, NuColor(0.2f, 1, 1, 1));
    waveScript.Value(ripples, EndingColorPin, NuColor(0.2f, 0.4f, 1, 0.5f));
    // The only probe with a circle other than 0.
    Probe(waveScript, ripples, "wave", Seed, 1.2f);

    // An object emitter on a box, its particles drifting off the faces.
    OX3dEntity* statue = Make(context, level, saved, OXCID_3DOBJECT, "Statue", NuVector(3, 0.6f, 0.5f), false);
    OXMesh* box = BoxMesh(context);
    statue->SetCurrentMesh(box, 1);
    saved.InsertRear(box);
    ScriptBuilder statueScript(context, statue, "Statue Script");
    OXBehavior* sparks = System(statueScript, ObjectParticleSystemGuid, spark, 0, 0);
    // With neither gravity nor deflectors, 0.002 units per millisecond over 1200 ms carries a
    // particle about 2.4 units from its face.
    statueScript.Value(sparks, SpeedPin, 0.002f);
    statueScript.Value(sparks, LifespanPin, 1200.0f);
    statueScript.Value(sparks, InitialSizePin, 0.15f);
    statueScript.Value(sparks, EndingSizePin, 0.1f);
    statueScript.Value(sparks, InitialColorPin, NuColor(1, 1, 0.2f, 1));
    statueScript.Value(sparks, EndingColorPin, NuColor(1, 0.2f, 0.2f, 0.5f));
    Probe(statueScript, sparks, "object", Seed, 0);

    // Nothing is written when a block could not be made or a script did not attach, so a failed
    // run leaves no half-built composition at the path.
    if (!jets || !report || !ripples || !sparks || !fountainScript.IsAttached() || !waveScript.IsAttached() ||
        !statueScript.IsAttached())
        return 1;
    OXTimeManager* time = context->GetTimeManager();
    // Equal limits hold each frame to 20 ms, however long it really took to draw.
    time->SetMinimumDeltaTime(FrameMilliseconds);
    time->SetMaximumDeltaTime(FrameMilliseconds);
    const OXERROR written = SaveTestComposition(context, path, saved);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    // The program's name and five arguments make six. The exit status is 2 for wrong usage, 1 for
    // a failure and 0 once the file is saved.
    if (argumentCount < 6) {
        std::printf("usage: WriteParticleComposition OUTPUT RENDER_ENGINES PARTICLES PROBE LOADER\n");
        return 2;
    }
    OXStartUp();
    OXPluginManager* plugins = OXGetPluginManager();
    plugins->ParsePlugins(arguments[2]);
    // Arguments 3 to 5 are PARTICLES, PROBE and LOADER, registered in that order before the
    // context is created. The first that fails ends the run and is named.
    for (int library = 3; library < 6; ++library)
        if (plugins->RegisterPlugin(arguments[library]) != OX_OK) {
            std::printf("cannot load %s\n", arguments[library]);
            return 1;
        }
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    // The result is kept so that the context is closed and the engine shut down whether or not the
    // save worked.
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}
