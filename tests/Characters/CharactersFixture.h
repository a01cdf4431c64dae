#pragma once
// The block harness over the character library, with characters the tests
// build: body parts in a hierarchy, keyed animations made of named object
// animations linked to a frame rate, and the joystick messages posted to a
// character and delivered as the message manager does at the end of a
// frame.
#include <initializer_list>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "NuQuaternion.h"
#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXKeyedAnimation.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "OXObjectAnimation.h"
#include "TestMeshes.h"

namespace characterstest {

constexpr OXGUID SynchronizerGuid(0x2C1835EB, 0x68083D54);
constexpr OXGUID CreateBlendedGuid(0x248A56ED, 0x2C232967);
constexpr OXGUID CreateBlended2Guid(0x56864D6D, 0x159B5D1E);
constexpr OXGUID ExcludeGuid(0x4D3F515B, 0x450C20C6);
constexpr OXGUID SetFrameGuid(0x0E579636, 0xA3B6E7F0);
constexpr OXGUID SetStepGuid(0x120127AA, 0x960ADDED);
constexpr OXGUID SetBodypartFrameGuid(0x55F045C7, 0x6CB3417B);
constexpr OXGUID BlendFactorGuid(0x7AFC20A3, 0x6D367A99);
constexpr OXGUID ShareKeysGuid(0x1C0D5E24, 0xDE47B706);
constexpr OXGUID AddAnimationGuid(0x6A794228, 0x77197F5E);
constexpr OXGUID LODGuid(0x200D6501, 0x4CF61E52);
constexpr OXGUID NearestGuid(0x4321ABCD, 0x0EEAABDD);
constexpr OXGUID FloorReferenceGuid(0x0AD75CCB, 0x0CD1369A);
constexpr OXGUID IKPositionGuid(0xBEFC4A32, 0x893ECAD4);
constexpr OXGUID CharacterControllerGuid(0x12874356, 0x12874356);
constexpr OXGUID GoToGuid(0x11223344, 0xAABBCCDD);
constexpr OXGUID CurveFollowGuid(0x4212CABD, 0xEAFBCDA6);
constexpr OXGUID EnhancedCurveFollowGuid(0x785E7760, 0x46EA50B5);
constexpr OXGUID EnhancedControllerGuid(0x44433224, 0x12874356);
constexpr OXGUID UnlimitedGuid(0x59537E89, 0x79D02F25);

// What block functions answer.
constexpr int Done = 0;
constexpr int ActivateNextFrame = 1;
constexpr int ContextError = 0xA002;
constexpr int TargetError = 0xA004;
constexpr int ParameterError = 0xA008;

// Callback messages only a host sends.
constexpr uint32_t CreateMessage = 7;
constexpr uint32_t DeleteMessage = 2;

inline NuVector PositionOf(OX3dEntity* entity)
{
    NuVector position;
    entity->GetPosition(&position);
    return position;
}

class CharactersTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { CHARACTERS_PATH }; }

    // A character at the position with a root body part there.
    OXCharacter* MakeCharacter(const char* name, const NuVector& position = NuVector(), const char* rootName = "Root")
    {
        OXCharacter* character = OXCharacter::Cast(Entity(name, position, OXCID_CHARACTER));
        if (OXBodyPart* root = BodyPart(character, rootName))
            root->SetPosition(&position);
        return character;
    }

    // A body part of the character, under the parent or else under the
    // root: a body part without a parent becomes the character's root.
    OXBodyPart* BodyPart(OXCharacter* character, const char* name, OX3dEntity* parent = nullptr)
    {
        OXBodyPart* part = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, name));
        if (!part || !character)
            return part;
        if (OX3dEntity* under = parent ? parent : character->GetRootBodyPart())
            under->AddChild(part, 0);
        character->AddBodyPart(part);
        return part;
    }

    // A keyed animation of the given length in frames, linked to the frame
    // rate (none for a rate of 0).
    OXKeyedAnimation* Keyed(const char* name, float length, float rate = 30.0f)
    {
        OXKeyedAnimation* keyed = OXKeyedAnimation::Cast(context->CreateObject(OXCID_KEYEDANIMATION, name));
        keyed->SetLength(length);
        keyed->LinkToFrameRate(rate > 0.0f ? 1 : 0, rate > 0.0f ? rate : 30.0f);
        return keyed;
    }

    // An object animation of the name that moves its entity from the origin
    // by travel over the length (and holds it when travel is zero).
    OXObjectAnimation* Motion(OXKeyedAnimation* keyed, const char* name, OX3dEntity* entity, float length,
                              const NuVector& travel = NuVector())
    {
        OXObjectAnimation* motion = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION, name));
        motion->SetLength(length);
        NuVector start;
        NuVector end = travel;
        motion->AddPositionKey(0.0f, &start);
        motion->AddPositionKey(length, &end);
        if (entity)
            motion->SetEntity(entity);
        if (keyed)
            keyed->AddObjectAnimation(motion);
        return motion;
    }

    // A curve of straight segments through the points.
    OXCurve* Curve(std::initializer_list<NuVector> positions)
    {
        OXCurve* curve = OXCurve::Cast(context->CreateObject(OXCID_CURVE, "Curve"));
        for (const NuVector& position : positions) {
            OXCurvePoint* point = OXCurvePoint::Cast(context->CreateObject(OXCID_CURVEPOINT, "Point"));
            point->SetPosition(&position);
            point->SetLinear(1);
            curve->AddControlPoint(point);
        }
        return curve;
    }

    // A block in a script of the owner (a character for most of the library).
    OXBehavior* BlockOn(OXBeObject* blockOwner, OXGUID guid) { return Block(guid, ScriptOf(blockOwner)); }

    // A script of no object, for blocks left without an owner.
    OXBehavior* Unowned()
    {
        OXBehavior* made = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Unowned Script"));
        made->UseGraph();
        made->SetType(1);
        return made;
    }

    void Post(OXBeObject* to, std::initializer_list<const char*> names)
    {
        OXMessageManager* messages = context->GetMessageManager();
        for (const char* name : names)
            messages->SendMessageSingle(messages->AddMessageType(name), to, to);
    }

    // Delivers what was posted: the recipients' last-frame messages.
    void EndFrame() { context->GetMessageManager()->PostProcess(); }

    // The types of the messages posted to the object and delivered.
    std::vector<std::string> Delivered(OXBeObject* to)
    {
        EndFrame();
        std::vector<std::string> names;
        OXMessageManager* messages = context->GetMessageManager();
        for (int index = 0; index < to->GetLastFrameMessageCount(); ++index) {
            const char* name = messages->GetMessageTypeName(to->GetLastFrameMessage(index)->MessageType);
            names.push_back(name ? name : "");
        }
        return names;
    }

    int MessageType(const char* name) { return context->GetMessageManager()->AddMessageType(name); }
};

} // namespace characterstest
