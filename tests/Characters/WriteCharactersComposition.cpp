// Writes the composition in which the player shows the character blocks
// at work, with keypad 8 held through SDL's queue from the third frame:
// - "Walker", under a "Keyboard Controller" and an "Unlimited Controller",
//   plays its walk while it gets "Joy_Up" and is held by the controller on
//   "Floor Slope", which rises a quarter unit per unit along x; its
//   "Animation Synchronizer" sends "Footstep" at frames 5 and 15 of the
//   walk, which a counter writes to the console.
// - "Seeker", under a "Character Controller" and a "Character Go To", turns
//   towards "Beacon" and walks up to it; "Arrived" is written.
// Both walks move their root body part two units along x over 20 frames,
// one frame a call, and every frame is a thirtieth of a second.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AnimationMessageRecord.h"
#include "CharacterScriptBlocks.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXKeyedAnimation.h"
#include "OXLevel.h"
#include "OXObjectAnimation.h"
#include "OXObjectArray.h"
#include "OXTimeManager.h"
#include "OXPluginManager.h"
#include "ScriptBuilder.h"
#include "TestCompositionFile.h"
#include "TestMeshes.h"
#include "XObjectArray.h"

namespace {

constexpr OXGUID KeyboardControllerGuid(0x43F1D000, 0x1A2B3C4D);
constexpr OXGUID DeclareFloorsGuid(0x8E43CD12, 0x98DC215D);
constexpr OXGUID UnlimitedGuid(0x59537E89, 0x79D02F25);
constexpr OXGUID SynchronizerGuid(0x2C1835EB, 0x68083D54);
constexpr OXGUID CharacterControllerGuid(0x12874356, 0x12874356);
constexpr OXGUID GoToGuid(0x11223344, 0xAABBCCDD);
constexpr int KeypadEight = 72;
constexpr float Slope = 0.25f;
constexpr float HalfHeight = 0.5f;
constexpr float FrameMilliseconds = 1000.0f / 30.0f;

// The objects of the composition, kept for the save, and its characters.
class CompositionObjects
{
public:
    explicit CompositionObjects(OXContext* context) : m_Context(context) {}

    template <class T>
    T* Keep(T* object)
    {
        if (object)
            m_Saved.push_back(object);
        return object;
    }

    // A character whose root body part is a box standing at the position,
    // with a walk that carries the root two units along x over 20 frames
    // and a stand that holds it.
    OXCharacter* Walker(const char* name, const NuVector& feet, OXKeyedAnimation*& walk, OXKeyedAnimation*& stand)
    {
        OXCharacter* character = Keep(OXCharacter::Cast(m_Context->CreateObject(OXCID_CHARACTER, name)));
        character->SetPosition(&feet);
        OXBodyPart* root = Keep(OXBodyPart::Cast(m_Context->CreateObject(OXCID_BODYPART, (std::string(name) + " Root").c_str())));
        root->SetCurrentMesh(Keep(testmeshes::Box(m_Context, NuVector(0.25f, HalfHeight, 0.25f))), 1);
        const NuVector centre = feet + NuVector(0, HalfHeight, 0);
        root->SetPosition(&centre);
        character->AddBodyPart(root);
        walk = Animation((std::string(name) + " Walk").c_str(), root, NuVector(2, 0, 0));
        stand = Animation((std::string(name) + " Stand").c_str(), root, NuVector());
        character->AddAnimation(walk);
        character->AddAnimation(stand);
        return character;
    }

    const std::vector<OXObject*>& Saved() const { return m_Saved; }

private:
    OXKeyedAnimation* Animation(const char* name, OXBodyPart* root, const NuVector& travel)
    {
        OXKeyedAnimation* animation = Keep(OXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION, name)));
        animation->SetLength(20.0f);
        animation->LinkToFrameRate(0, 30.0f);
        OXObjectAnimation* motion = Keep(OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION, "Root Motion")));
        motion->SetLength(20.0f);
        NuVector start;
        NuVector end = travel;
        motion->AddPositionKey(0.0f, &start);
        motion->AddPositionKey(20.0f, &end);
        motion->SetEntity(root);
        animation->AddObjectAnimation(motion);
        return animation;
    }

    OXContext* m_Context;
    std::vector<OXObject*> m_Saved;
};

AnimationMessageRecord Record(int index, const char* message)
{
    AnimationMessageRecord record{};
    record.AnimationIndex = index;
    std::memset(record.Inputs, 0xFF, sizeof(record.Inputs));
    std::strncpy(record.MessageName, message, sizeof(record.MessageName) - 1);
    record.FrameRate = 30.0f;
    record.WarpLength = 5.0f;
    // Interruptible, turning allowed, "Break", not linked to the frame rate.
    record.Options = 0x22;
    return record;
}

void List(OXBehavior* block, int local, std::initializer_list<OXObject*> objects)
{
    XObjectArray* listed = nullptr;
    block->GetLocalParameterValue(local, &listed);
    for (OXObject* object : objects)
        listed->PushBack(object->GetID());
}

// One entry for the animation at index 0: "Footstep" at frames 5 and 15.
std::vector<uint8_t> FootstepTable()
{
    constexpr int32_t Frames = 20;
    constexpr int32_t RecordSize = 72 + Frames;
    constexpr int32_t EntrySize = 12 + RecordSize;
    std::vector<uint8_t> table(static_cast<size_t>(8 + EntrySize), 0);
    const int32_t words[] = { 8 + EntrySize, 1, EntrySize, 0, 1 };
    std::memcpy(table.data(), words, sizeof(words));
    uint8_t* record = table.data() + 20;
    std::memcpy(record, "Footstep", 8);
    const int32_t header[2] = { -1, Frames };
    std::memcpy(record + 64, header, sizeof(header));
    record[72 + 5] = 1;
    record[72 + 15] = 1;
    return table;
}

bool BuildWalker(OXContext* context, CompositionObjects& objects, std::vector<OXBeObject*>& members)
{
    OXKeyedAnimation* walk = nullptr;
    OXKeyedAnimation* stand = nullptr;
    OXCharacter* walker = objects.Walker("Walker", NuVector(0, 0, 0), walk, stand);
    members.push_back(walker);
    ScriptBuilder script(context, walker, "Walker Controls");
    OXBehavior* keyboard = script.Block(KeyboardControllerGuid);
    OXBehavior* unlimited = script.Block(UnlimitedGuid);
    OXBehavior* synchronizer = script.Block(SynchronizerGuid);
    OXBehavior* footsteps = script.Block(MessageCounterGuid);
    OXBehavior* reporter = script.Block(PositionReporterGuid);
    if (!script.IsAttached())
        return false;
    for (OXBehavior* block : { keyboard, unlimited, synchronizer, footsteps, reporter })
        script.Start(block);
    List(unlimited, 0, { walk, stand });
    const AnimationMessageRecord records[] = { Record(0, "Joy_Up"), Record(1, "") };
    unlimited->SetLocalParameterValue(1, records, static_cast<int>(sizeof(records)));
    const int count = 2;
    unlimited->SetLocalParameterValue(2, &count, static_cast<int>(sizeof(count)));
    List(synchronizer, 0, { walk });
    const std::vector<uint8_t> table = FootstepTable();
    synchronizer->SetLocalParameterValue(1, table.data(), static_cast<int>(table.size()));
    script.Text(footsteps, 0, "Footstep");
    return true;
}

bool BuildSeeker(OXContext* context, CompositionObjects& objects, std::vector<OXBeObject*>& members)
{
    OXKeyedAnimation* walk = nullptr;
    OXKeyedAnimation* stand = nullptr;
    OXCharacter* seeker = objects.Walker("Seeker", NuVector(0, 0, 20), walk, stand);
    members.push_back(seeker);
    OX3dEntity* beacon = objects.Keep(OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Beacon")));
    const NuVector at(10, 0.5f, 23.5f);
    beacon->SetPosition(&at);
    members.push_back(beacon);
    ScriptBuilder script(context, seeker, "Seeker Controls");
    OXBehavior* controller = script.Block(CharacterControllerGuid);
    OXBehavior* go = script.Block(GoToGuid);
    OXBehavior* arrival = script.Block(ArrivalWriterGuid);
    OXBehavior* reporter = script.Block(PositionReporterGuid);
    if (!script.IsAttached())
        return false;
    script.Start(reporter);
    script.Object(controller, 0, stand);
    script.Object(controller, 1, walk);
    script.Object(go, 0, beacon);
    script.Value(go, 1, 1.5f);
    script.Start(controller);
    script.Start(go);
    script.Link(go->GetOutput(2), go->GetInput(1), 1);
    script.Link(go->GetOutput(0), arrival->GetInput(0));
    return true;
}

int WriteComposition(OXContext* context, const char* path)
{
    CompositionObjects objects(context);
    OXLevel* level = objects.Keep(OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Characters Level")));
    std::vector<OXBeObject*> members;
    OX3dEntity* slope = objects.Keep(OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Floor Slope")));
    slope->SetCurrentMesh(objects.Keep(testmeshes::Quad(context, -2, -4, 30, 4, -2 * Slope, 30 * Slope)), 1);
    members.push_back(slope);
    if (!BuildWalker(context, objects, members) || !BuildSeeker(context, objects, members))
        return 1;
    OX3dEntity* director = objects.Keep(OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Director")));
    members.push_back(director);
    ScriptBuilder script(context, director, "Director Script");
    OXBehavior* declare = script.Block(DeclareFloorsGuid);
    OXBehavior* key = script.Block(KeyHolderGuid);
    if (!script.IsAttached())
        return 1;
    script.Value(key, 0, KeypadEight);
    script.Value(key, 1, 3);
    script.Start(declare);
    script.Start(key);
    for (OXBeObject* member : members)
        level->AddObject(member);
    // Every frame is a thirtieth of a second of game time, however long the
    // machine takes, so that the turns and the walks add up alike.
    OXTimeManager* time = context->GetTimeManager();
    time->SetMinimumDeltaTime(FrameMilliseconds);
    time->SetMaximumDeltaTime(FrameMilliseconds);
    OXObjectArray saved;
    for (OXObject* object : objects.Saved())
        saved.InsertRear(object);
    const OXERROR written = SaveTestComposition(context, path, saved);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::printf("usage: WriteCharactersComposition <composition> <folder of the render engines> "
                    "<folder of the block libraries> <folder of the managers>\n");
        return 2;
    }
    OXStartUp();
    for (int folder = 2; folder < 5; ++folder)
        OXGetPluginManager()->ParsePlugins(arguments[folder]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}
