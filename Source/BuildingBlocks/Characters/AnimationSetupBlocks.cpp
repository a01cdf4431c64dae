// "Add Animation", the two blended-animation makers, "Set Blended Animation
// Factor", "Share Character Animation Keys" and "Exclude From Animation".
#include <cstring>
#include <vector>

#include "CharacterBlock.h"
#include "CharactersPrototypes.h"
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "OXSceneParameterTypes.h"

namespace {

// Both null and the empty string count as no name, so an unnamed object animation never binds to
// an unnamed body part.
bool HasName(const char* name) { return name && name[0]; }

// Moves the object animation from the entity it had before the binding
// began onto the body part.
void Rebind(OXObjectAnimation& part, OX3dEntity* previous, OXBodyPart& bodyPart)
{
    // A null previous means the object animation had no entity when its pass began, so there is no
    // list to take it out of.
    if (previous)
        previous->RemoveObjectAnimation(&part);
    part.SetEntity(&bodyPart);
    bodyPart.AddObjectAnimation(&part);
}

// A body part named like the object animation followed by two digits and
// one more character ("Arm" binds "Arm01x").
bool IsNumberedName(const char* bodyPart, const char* part)
{
    // The length test comes first because it guarantees that the two digit positions exist. For
    // "Arm" the body part name must have 6 characters: "Arm01x" passes with digits at 3 and 4,
    // while "Arm01" has only 5 and fails. The closing character may be anything.
    const size_t length = std::strlen(part);
    if (std::strlen(bodyPart) != length + 3 || std::strncmp(bodyPart, part, length) != 0)
        return false;
    // Compares against the range directly instead of calling isdigit, which is undefined for
    // negative char values and needs a cast.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(bodyPart[length]) && digit(bodyPart[length + 1]);
}

// Every body part of the same name takes the object animation; each one
// taken is marked and counted.
int BindByExactName(OXCharacter& character, OXObjectAnimation& part)
{
    const char* name = part.GetName();
    if (!HasName(name))
        return 0;
    // Read before the loop because Rebind changes the entity, and every rebind of this pass must
    // name the one held at the start.
    OX3dEntity* previous = part.GetEntity();
    int bound = 0;
    for (int index = 0; index < character.GetBodyPartCount(); ++index) {
        OXBodyPart* bodyPart = character.GetBodyPart(index);
        const char* bodyPartName = bodyPart ? bodyPart->GetName() : nullptr;
        // The current entity is asked for anew at each step. A body part that already is the
        // object animation's entity is passed over, so it is neither rebound nor counted here.
        if (!HasName(bodyPartName) || bodyPart == part.GetEntity() || std::strcmp(bodyPartName, name) != 0)
            continue;
        Rebind(part, previous, *bodyPart);
        // The marker tells BindByNumberedName to leave this object animation alone. It stays set
        // after this function returns, and RunAddAnimation takes it off once both passes are over.
        part.ModifyObjectFlags(OX_OBJECT_TEMPMARKER, 0);
        ++bound;
    }
    return bound;
}

// The looser second pass, for object animations that the exact pass did not mark. It neither marks
// nor counts, and it does not stop at the first match: with "Arm01x" and "Arm02x" both present,
// "Arm" is rebound to each in body part order, so the last SetEntity call names "Arm02x".
void BindByNumberedName(OXCharacter& character, OXObjectAnimation& part)
{
    const char* name = part.GetName();
    if (!HasName(name) || (part.GetObjectFlags() & OX_OBJECT_TEMPMARKER))
        return;
    OX3dEntity* previous = part.GetEntity();
    for (int index = 0; index < character.GetBodyPartCount(); ++index) {
        OXBodyPart* bodyPart = character.GetBodyPart(index);
        const char* bodyPartName = bodyPart ? bodyPart->GetName() : nullptr;
        if (HasName(bodyPartName) && bodyPart != part.GetEntity() && IsNumberedName(bodyPartName, name))
            Rebind(part, previous, *bodyPart);
    }
}

// Only a keyed animation has object animations to list; another kind gives an empty list, and
// RunAddAnimation then adds it without binding anything. Null entries are dropped here so that the
// binding loops can dereference every element.
std::vector<OXObjectAnimation*> PartsOf(OXAnimation& animation)
{
    std::vector<OXObjectAnimation*> parts;
    if (OXKeyedAnimation* keyed = OXKeyedAnimation::Cast(&animation))
        for (int index = 0; index < keyed->GetObjectAnimationCount(); ++index)
            if (OXObjectAnimation* part = keyed->GetObjectAnimation(index))
                parts.push_back(part);
    return parts;
}

int RunAddAnimation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXCharacter* character = TargetCharacter(block);
    OXAnimation* animation = AnimationInput(block, 0);
    if (!character || !animation)
        return BlockAccess::Done;
    character->AddAnimation(animation);
    const std::vector<OXObjectAnimation*> parts = PartsOf(*animation);
    int bound = 0;
    for (OXObjectAnimation* part : parts)
        bound += BindByExactName(*character, *part);
    // The count decides whether the looser names are tried at all. With 3 object animations and 2
    // exact bindings, 2 < 3 sends all three through the second pass, where the marked ones return
    // at once; with 3 bindings the pass is skipped.
    if (bound < static_cast<int>(parts.size()))
        for (OXObjectAnimation* part : parts)
            BindByNumberedName(*character, *part);
    // The marker is a flag on the objects themselves and outlives this call, so it is cleared on
    // the whole list, whether set or not. Left behind, it would make the next run skip the
    // numbered names for these object animations.
    for (OXObjectAnimation* part : parts)
        part->ModifyObjectFlags(0, OX_OBJECT_TEMPMARKER);
    return BlockAccess::Done;
}

// Merges once: a result already in the output stops later edits.
int CreateBlendedAnimationCallback(const OXBehaviorContext& context)
{
    // The prototype subscribes to all callback messages, so the choice of the one that merges is
    // made here.
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    OXAnimation* first = AnimationInput(block, 0);
    OXAnimation* second = AnimationInput(block, 1);
    if (block.OutputObject(0) || !first || !second)
        return 0;
    OXAnimation* merged = first->MergeAnimations(second, 0);
    // The merged animation goes to the owner, not to a target character as in
    // RunCreateBlendedAnimation2. A failed merge adds nothing and leaves null in the output, so
    // the next edit tries again.
    if (OXCharacter* character = OwnerCharacter(block); merged && character)
        character->AddAnimation(merged);
    block.SetOutputObject(0, merged);
    return 0;
}

// The second argument of MergeAnimations receives the "Dynamic" setting.
int RunCreateBlendedAnimation2(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXAnimation* first = AnimationInput(block, 0);
    OXAnimation* second = AnimationInput(block, 1);
    const bool dynamic = block.BoolLocal(0, true);
    const bool addToCharacter = block.BoolLocal(1, true);
    // The earlier output is the starting value: when an input is missing it is kept, offered to
    // the character again and written back unchanged. With both inputs present each run merges
    // anew and replaces it, even with null if the merge fails.
    OXAnimation* result = OXAnimation::Cast(block.OutputObject(0));
    if (first && second)
        result = first->MergeAnimations(second, dynamic ? 1 : 0);
    if (OXCharacter* character = TargetCharacter(block); result && character && addToCharacter)
        character->AddAnimation(result);
    block.SetOutputObject(0, result);
    return BlockAccess::Done;
}

int RunSetBlendedAnimationFactor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Without an animation there is nothing to set, yet the output below still fires, so the graph
    // goes on either way.
    if (OXAnimation* animation = AnimationInput(block, 0))
        animation->SetReservedFactor(block.Input(1, 0.5f));
    block.Fire(0);
    return BlockAccess::Done;
}

std::vector<OXObjectAnimation*> ObjectAnimationsOf(OXContext& context)
{
    std::vector<OXObjectAnimation*> all;
    const int count = context.GetObjectsCountByClassID(OXCID_OBJECTANIMATION);
    const OX_ID* ids = context.GetObjectsListByClassID(OXCID_OBJECTANIMATION);
    // The count and the list come from separate calls, so a null list ends the loop at once
    // whatever the count says.
    for (int index = 0; ids && index < count; ++index)
        if (OXObjectAnimation* animation = OXObjectAnimation::Cast(context.GetObjectA(ids[index])))
            all.push_back(animation);
    return all;
}

// The member's object animations whose keys equal the reference's take
// the reference's key data; answers how many.
int ShareKeysWith(OXCharacter& reference, OXCharacter& member, const std::vector<OXObjectAnimation*>& all)
{
    int shared = 0;
    for (int index = 0; index < reference.GetAnimationCount(); ++index) {
        OXKeyedAnimation* keyed = OXKeyedAnimation::Cast(reference.GetAnimation(index));
        for (int part = 0; keyed && part < keyed->GetObjectAnimationCount(); ++part) {
            OXObjectAnimation* source = keyed->GetObjectAnimation(part);
            if (!source)
                continue;
            for (OXObjectAnimation* other : all) {
                // An object animation belongs to the member only through its entity, which must be
                // a body part of that character. The source is ruled out first so that it is never
                // told to share with itself.
                OXBodyPart* bodyPart = other != source ? OXBodyPart::Cast(other->GetEntity()) : nullptr;
                // Compare stands last so that keys are compared only for the member's own object
                // animations; the tolerance of 0.0f asks for no difference.
                if (bodyPart && bodyPart->GetCharacter() == &member && other->Compare(source, 0.0f)) {
                    other->ShareDataFrom(source);
                    ++shared;
                }
            }
        }
    }
    return shared;
}

int ShareCharacterAnimationKeysCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED || !context.Context)
        return 0;
    BlockAccess block(context);
    OXCharacter* reference = TargetCharacter(block);
    OXGroup* group = OXGroup::Cast(block.ObjectInput(0));
    if (!reference || !group)
        return 0;
    // Gathered once for the whole context and reused for each member, since every call of
    // ShareKeysWith searches the full list.
    const std::vector<OXObjectAnimation*> all = ObjectAnimationsOf(*context.Context);
    int shared = 0;
    for (int index = 0; index < group->GetObjectCount(); ++index) {
        OXCharacter* member = OXCharacter::Cast(group->GetObjectA(index));
        // The reference may itself be in the group and is skipped. Characters with another
        // hierarchy are left out before any keys are compared.
        if (member && member != reference && member->HasSameHierarchy(reference, 0))
            shared += ShareKeysWith(*reference, *member, all);
    }
    // Written only after a full pass: without a reference character or a group, the callback
    // returns earlier and the output keeps its last number.
    block.SetOutput(0, shared);
    return 0;
}

// Depth first, each entity before its children, children in their order;
// a list rather than recursion, so that no hierarchy is too deep.
void ExcludeHierarchy(OX3dEntity& root, int exclude)
{
    std::vector<OX3dEntity*> pending{ &root };
    while (!pending.empty()) {
        OX3dEntity* entity = pending.back();
        pending.pop_back();
        entity->ExcludeFromAnimation(exclude);
        // Children are pushed from last to first because the list is popped from its end. For a
        // root with children A and B, where A has child C, the visits run root, A, C, B.
        for (int index = entity->GetChildrenCount() - 1; index >= 0; --index)
            if (OX3dEntity* child = entity->GetChild(index))
                pending.push_back(child);
    }
}

int RunExcludeFromAnimation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* entity = block.Target();
    // Tested before Switch, unlike in RunAddAnimation, so a missing target returns the error with
    // the block not yet switched.
    if (!entity)
        return BlockAccess::TargetError;
    block.Switch();
    // The same value goes to every entity reached, so a FALSE input takes the exclusion back over
    // the hierarchy as well.
    const int exclude = block.BoolInput(0, true) ? 1 : 0;
    if (block.BoolInput(1, true))
        ExcludeHierarchy(*entity, exclude);
    else
        entity->ExcludeFromAnimation(exclude);
    return BlockAccess::Done;
}

} // namespace

// The run functions read parameters by index, so in these prototypes the order of the declarations
// must match the indices used above.
OXERROR CreateAddAnimationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Add Animation", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Animation", OXTYPE_ANIMATION);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunAddAnimation);
    });
}

// Has neither inputs, outputs nor a run function: the merge happens in the callback when the block
// is edited.
OXERROR CreateCreateBlendedAnimationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Create Blended Animation",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Animation 0", OXTYPE_ANIMATION);
            prototype.DeclareInParameter("Animation 1", OXTYPE_ANIMATION);
            prototype.DeclareOutParameter("Blended Animation", OXTYPE_ANIMATION);
            prototype.SetBehaviorCallbackFct(CreateBlendedAnimationCallback, AllCallbackMessages, nullptr);
        },
        PrototypeObsolete);
}

OXERROR CreateCreateBlendedAnimation2Prototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create Blended Animation 2", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Create");
        prototype.DeclareOutput("Exit Created");
        prototype.DeclareInParameter("Animation 0", OXTYPE_ANIMATION);
        prototype.DeclareInParameter("Animation 1", OXTYPE_ANIMATION);
        prototype.DeclareOutParameter("Blended Animation", OXTYPE_ANIMATION);
        // The two settings are read back as locals 0 and 1, so their order matters; the TRUE
        // defaults agree with the fallbacks in RunCreateBlendedAnimation2.
        prototype.DeclareSetting("Dynamic", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Add to character", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunCreateBlendedAnimation2);
    });
}

// Not targetable, since the run function works on the animation input alone and never looks for a
// character.
OXERROR CreateSetBlendedAnimationFactorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Blended Animation Factor", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Animation", OXTYPE_ANIMATION);
        prototype.DeclareInParameter("Factor", OXTYPE_PERCENTAGE, "50");
        prototype.SetFunction(RunSetBlendedAnimationFactor);
    });
}

OXERROR CreateShareCharacterAnimationKeysPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Share Character Animation Keys", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Characters Group", OXTYPE_GROUP);
        prototype.DeclareOutParameter("Number Of Shared Animations", OXTYPE_INT);
        prototype.SetBehaviorFlags(TargetableBlock);
        // With no run function set, sharing happens only on an edit; keys changed later stay as
        // they are until the next one.
        prototype.SetBehaviorCallbackFct(ShareCharacterAnimationKeysCallback, AllCallbackMessages, nullptr);
    });
}

OXERROR CreateExcludeFromAnimationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Exclude From Animation", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Exclude", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunExcludeFromAnimation);
    });
}
