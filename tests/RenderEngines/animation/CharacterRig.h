/*
 * Builds a small animated character inside a given context and returns plain pointers to its
 * parts. Make creates the body parts first, because Motion needs the entity it drives, then fills
 * each keyed animation and adds it to the character. The struct has no destructor, so copying it
 * or letting it go out of scope leaves the objects alone.
 */
#pragma once
// A character of two body parts, a root and a limb below it, with keyed
// animations of real object animations: "walk" moves the root ten units
// along X over 20 frames and turns the limb, "idle" holds the root still
// over 10 frames, "wave" turns only the limb over 8 frames. Every
// animation advances one frame per 100 ms.
#include "NuQuaternion.h"
#include "OXContext.h"
#include "OXObjectAnimation.h"
#include "ROXBodyPart.h"
#include "ROXCharacter.h"
#include "ROXKeyedAnimation.h"

#include <cmath>

struct CharacterRig {
    // The two constants express one speed, 1000 / 10 = 100, and must change together.
    static constexpr float FrameMilliseconds = 100.0f;
    static constexpr float FrameRate = 10.0f;

    ROXCharacter* Character = nullptr;
    ROXBodyPart* Root = nullptr;
    ROXBodyPart* Limb = nullptr;
    ROXKeyedAnimation* Walk = nullptr;
    ROXKeyedAnimation* Idle = nullptr;
    ROXKeyedAnimation* Wave = nullptr;

    // Writes two keys per channel, at 0 and at length. A channel without movement gets no keys,
    // except that a motion with neither travel nor turn still gets position keys, so that it holds
    // its entity in place.
    static OXObjectAnimation* Motion(OXContext* context, OX3dEntity* entity, float length, NuVector travel, float turn)
    {
        auto* motion = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION));
        motion->SetLength(length);
        NuVector start;
        if (travel.x != 0.0f || travel.y != 0.0f || travel.z != 0.0f || turn == 0.0f) {
            motion->AddPositionKey(0.0f, &start);
            motion->AddPositionKey(length, &travel);
        }
        if (turn != 0.0f) {
            NuQuaternion still;
            // A turn in radians about the Y axis; a quaternion takes the half angle, so 0.5 gives
            // sin 0.25 and cos 0.25.
            NuQuaternion turned(0.0f, std::sin(turn * 0.5f), 0.0f, std::cos(turn * 0.5f));
            motion->AddRotationKey(0.0f, &still);
            motion->AddRotationKey(length, &turned);
        }
        motion->SetEntity(entity);
        return motion;
    }

    static ROXKeyedAnimation* Keyed(OXContext* context, const char* name, float length)
    {
        auto* keyed = ROXKeyedAnimation::Cast(context->CreateObject(OXCID_KEYEDANIMATION, name));
        keyed->SetLength(length);
        // Ties playback to 10 frames a second, so the 20 frames of "walk" last 2000 ms.
        keyed->LinkToFrameRate(1, FrameRate);
        return keyed;
    }

    static CharacterRig Make(OXContext* context, const char* name = "hero")
    {
        CharacterRig rig;
        rig.Character = ROXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, name));
        rig.Root = ROXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "root"));
        rig.Limb = ROXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, "limb"));
        rig.Character->AddBodyPart(rig.Root);
        rig.Root->AddChild(rig.Limb, 0);
        NuMatrix offset;
        offset.SetPosition(NuVector(0.0f, 1.0f, 0.0f));
        // The limb is already a child of the root here, so this offset places it one unit above
        // the root along Y.
        rig.Limb->SetLocalMatrix(offset);
        rig.Character->AddBodyPart(rig.Limb);

        rig.Walk = Keyed(context, "walk", 20.0f);
        rig.Walk->AddObjectAnimation(Motion(context, rig.Root, 20.0f, NuVector(10.0f, 0.0f, 0.0f), 0.0f));
        rig.Walk->AddObjectAnimation(Motion(context, rig.Limb, 20.0f, NuVector(), 0.5f));
        rig.Idle = Keyed(context, "idle", 10.0f);
        rig.Idle->AddObjectAnimation(Motion(context, rig.Root, 10.0f, NuVector(), 0.0f));
        rig.Idle->AddObjectAnimation(Motion(context, rig.Limb, 10.0f, NuVector(), -0.25f));
        rig.Wave = Keyed(context, "wave", 8.0f);
        // There is no motion for the root, so tests can see what happens to a part the animation
        // does not mention.
        rig.Wave->AddObjectAnimation(Motion(context, rig.Limb, 8.0f, NuVector(), 1.0f));
        for (ROXKeyedAnimation* animation : {rig.Walk, rig.Idle, rig.Wave})
            rig.Character->AddAnimation(animation);
        return rig;
    }
};
