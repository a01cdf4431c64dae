/*
 * Keeps the list of object animations that together drive the entities of a character, and builds
 * merged and transition animations out of two such lists. The root entity is found from the first
 * list entry when it is asked for; the object animation driving it is cached in m_RootAnimation
 * and checked against the list before use. Adding, removing and clearing go through ListChanged,
 * which withdraws the marks that rest on the list's contents. Building a transition runs in a
 * fixed order: links and flags, then the list, then one transition per entry, and the length last.
 * Saving writes references to a file, but embeds the object animations' own state when there is no
 * file.
 */
#include "ROXKeyedAnimation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "OX3dEntity.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXObjectAnimation.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXObjectAnimation.h"

namespace {

// Hierarchies are acyclic; the bound only keeps a damaged one from hanging.
constexpr int MaxHierarchyDepth = 100000;

OXObject* AsObject(OX3dEntity* entity) { return entity; }

// Null, and an animation that is not a ROXKeyedAnimation, both get the middle value 0.5, because
// the cast yields null for either.
float MergeFactorOf(OXAnimation* animation)
{
    auto* keyed = dynamic_cast<ROXKeyedAnimation*>(animation);
    return keyed ? keyed->GetMergeFactor() : 0.5f;
}

// Null for an animation without a list of object animations; callers then treat it as having none.
OXKeyedAnimation* Keyed(OXAnimation* animation) { return dynamic_cast<OXKeyedAnimation*>(animation); }

// The write is skipped as soon as one bit of add is already set, so add has to be a single flag,
// as it is for both calls in BuildTransition.
void SetAnimationFlags(OXAnimation* animation, uint32_t add)
{
    if (!(animation->GetFlags() & add))
        animation->SetFlags(animation->GetFlags() | add);
}

} // namespace

ROXKeyedAnimation::ROXKeyedAnimation(OXContext* context, const char* name)
    : OXAnimation(context, name), ROXAnimation(context, name)
{}

ROXKeyedAnimation::~ROXKeyedAnimation() = default;

// The list of object animations.

OXObjectAnimation* ROXKeyedAnimation::At(int index) const { return OXObjectAnimation::Cast(m_ObjectAnimations[index]); }

// The root cache is left alone here: KnownRootAnimation drops it by itself once its animation is
// no longer in the list.
void ROXKeyedAnimation::ListChanged()
{
    ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    m_Flags &= ~OX_ANIMATION_TRANSITIONBUILT;
}

// Returns -1 for null and leaves the list untouched. MergeAnimations relies on this: it passes on
// the result of a copy or merge without testing it, and a failed one simply adds no entry.
int ROXKeyedAnimation::AddObjectAnimation(OXObjectAnimation* animation)
{
    if (!animation)
        return -1;
    m_ObjectAnimations.PushBack(animation);
    if (ROXObjectAnimation* implementation = ROXObjectAnimation::Cast(animation))
        implementation->SetParentAnimation(this);
    ListChanged();
    return 0;
}

// Returns 0 for any non-null animation, whether or not it was in the list.
int ROXKeyedAnimation::RemoveObjectAnimation(OXObjectAnimation* animation)
{
    if (!animation)
        return -1;
    m_ObjectAnimations.Remove(animation);
    ListChanged();
    return 0;
}

// Null for an index out of range, and also for an entry in range that is not an object animation.
OXObjectAnimation* ROXKeyedAnimation::GetObjectAnimation(int index)
{
    if (index < 0 || index >= m_ObjectAnimations.Size())
        return nullptr;
    return At(index);
}

// Asking for the root entity may compute and link it first. The root's animation is remembered
// after the first search, so later lookups of the root cost a membership test instead of a
// comparison of entities.
OXObjectAnimation* ROXKeyedAnimation::FindObjectAnimation(OX3dEntity* entity)
{
    if (!entity)
        return nullptr;
    const bool root = entity == GetRootEntity();
    if (root && KnownRootAnimation())
        return m_RootAnimation;
    for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
        OXObjectAnimation* animation = At(i);
        if (animation && animation->GetEntity() == entity) {
            if (root)
                m_RootAnimation = animation;
            return animation;
        }
    }
    return nullptr;
}

int ROXKeyedAnimation::ClearObjectAnimations()
{
    m_ObjectAnimations.Clear();
    m_RootAnimation = nullptr;
    ListChanged();
    return 0;
}

// Root entity and centering.

OX3dEntity* ROXKeyedAnimation::GetRootEntity()
{
    // A search that finds no root leaves the link null, so the next call searches again.
    if (!RootEntity())
        ComputeRootEntity();
    return RootEntity();
}

// Climbs from the entity of the first object animation until the parent is a character, and links
// the entity just below it. If the first animation drives a head under spine, pelvis and
// character, the climb goes head, spine, pelvis, and the pelvis becomes the root. Other list
// entries are not looked at. With an empty list, or a top entity reached without meeting a
// character, the link stays null.
void ROXKeyedAnimation::ComputeRootEntity()
{
    ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    m_RootAnimation = nullptr;
    SetRootEntityLink(nullptr);
    OXObjectAnimation* first = m_ObjectAnimations.Size() > 0 ? At(0) : nullptr;
    if (!first)
        return;
    OX3dEntity* character = Character();
    OX3dEntity* entity = first->GetEntity();
    for (int depth = 0; entity && depth < MaxHierarchyDepth; ++depth) {
        OX3dEntity* parent = entity->GetParent();
        if (!parent)
            return;
        // The parent need not be this animation's own character: any object of a character class
        // ends the climb.
        if (parent == character || OXIsChildClassOf(AsObject(parent), OXCID_CHARACTER)) {
            SetRootEntityLink(entity);
            return;
        }
        entity = parent;
    }
}

// Null until FindObjectAnimation or CenterAnimation has filled the cache, so callers need a
// fallback search.
OXObjectAnimation* ROXKeyedAnimation::KnownRootAnimation()
{
    // The cache outlives a reordering of the list, not a removal from it.
    if (m_RootAnimation && !m_ObjectAnimations.IsHere(m_RootAnimation))
        m_RootAnimation = nullptr;
    return m_RootAnimation;
}

void ROXKeyedAnimation::CenterAnimation(float frame)
{
    OXObjectAnimation* root = KnownRootAnimation();
    if (!root) {
        if (OX3dEntity* entity = GetRootEntity())
            root = FindObjectAnimation(entity);
    }
    if (!root)
        return;
    m_RootAnimation = root;
    NuVector position;
    root->EvaluatePosition(frame, &position);
    // The offset is the root position at the frame, negated: a root at (3, 0, 5) gives (-3, 0,
    // -5), and adding the two yields the origin. Without a root animation the earlier offset
    // stays.
    m_CenterOffset = -position;
    if (ROXObjectAnimation* implementation = ROXObjectAnimation::Cast(root))
        implementation->SetParentAnimation(this);
}

// Merging.

OXObjectAnimation* ROXKeyedAnimation::CopyForMerge(OXObjectAnimation* animation, int dynamic)
{
    OXContext* context = GetOXContext();
    OXDependencies dependencies;
    OXCopyDefaultClassDependencies(dependencies, OX_DEPENDENCIES_COPY);
    // The copy shares its keys with the source, so it keeps the source's length.
    return OXObjectAnimation::Cast(
        context->CopyObject(animation, &dependencies, nullptr, dynamic ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK));
}

// An entity driven by both animations gets one merged object animation; one driven by a single
// side gets a copy, unless only common entities are wanted. With pelvis, spine and head here and
// spine, head and arm in the other, that makes two entries for common entities only and four
// otherwise. Null is returned without another animation, a character or a context, or when the new
// animation cannot be created.
OXAnimation* ROXKeyedAnimation::MergeAnimations(OXAnimation* other, int commonEntitiesOnly)
{
    OXContext* context = GetOXContext();
    if (!other || !Character() || !context)
        return nullptr;
    const char* ownName = GetName();
    const char* otherName = other->GetName();
    // "Walk" and "Run" give "Walk+Run"; a missing name counts as empty, giving "+Run".
    const std::string name = std::string(ownName ? ownName : "") + "+" + (otherName ? otherName : "");
    const int dynamic = (GetObjectFlags() & OX_OBJECT_DYNAMIC) ? 1 : 0;
    ROXKeyedAnimation* merged =
        Cast(context->CreateObject(m_ClassID, name.c_str(), dynamic ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK));
    if (!merged)
        return nullptr;
    merged->SetCharacterLink(Character());
    static_cast<OXBeObject*>(Character())->AddToSelfScenes(merged);
    const float length = std::max(GetLength(), other->GetLength());
    merged->m_Merged = 1;
    // Holds only while the list is being filled: ComputeRootEntity at the end replaces it with the
    // root found from the merged list.
    merged->SetRootEntityLink(RootEntity());
    const int dynamicCopies = merged->IsDynamic();

    OXKeyedAnimation* otherKeyed = Keyed(other);
    for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
        OXObjectAnimation* mine = At(i);
        OX3dEntity* entity = mine ? mine->GetEntity() : nullptr;
        if (!entity)
            continue;
        OXObjectAnimation* theirs = otherKeyed ? otherKeyed->FindObjectAnimation(entity) : nullptr;
        if (theirs)
            merged->AddObjectAnimation(mine->CreateMergedAnimation(theirs));
        else if (!commonEntitiesOnly)
            merged->AddObjectAnimation(CopyForMerge(mine, dynamicCopies));
    }
    if (!commonEntitiesOnly && otherKeyed) {
        for (int i = 0; i < otherKeyed->GetObjectAnimationCount(); ++i) {
            OXObjectAnimation* theirs = otherKeyed->GetObjectAnimation(i);
            OX3dEntity* entity = theirs ? theirs->GetEntity() : nullptr;
            // Entities that this animation drives too were handled by the first loop; without this
            // test they would enter the merged list twice.
            if (entity && !FindObjectAnimation(entity))
                merged->AddObjectAnimation(CopyForMerge(theirs, dynamicCopies));
        }
    }
    merged->SetLength(length);
    merged->ModifyObjectFlags(OX_OBJECT_UPTODATE, 0);
    merged->ComputeRootEntity();
    return merged;
}

// Transitions.

void ROXKeyedAnimation::PrepareTransitionList(OXKeyedAnimation* a)
{
    OXContext* context = GetOXContext();
    // The cached root animation may be among the entries just dropped, so the cache goes with
    // them.
    if (m_ObjectAnimations.Check())
        m_RootAnimation = nullptr;
    // Runs backwards so that a removal does not shift entries still to be tested. The loops below
    // and in BuildTransition use At without a null test and depend on this.
    for (int i = m_ObjectAnimations.Size() - 1; i >= 0; --i)
        if (!At(i))
            m_ObjectAnimations.RemoveAt(i);
    const int wanted = a ? a->GetObjectAnimationCount() : 0;
    const int dynamic = (GetObjectFlags() & OX_OBJECT_DYNAMIC) ? 1 : 0;
    // The list only grows: surplus entries stay and are cleared later, and a failed creation
    // leaves it shorter than wanted.
    while (context && m_ObjectAnimations.Size() < wanted) {
        OXObjectAnimation* created = OXObjectAnimation::Cast(
            context->CreateObject(OXCID_OBJECTANIMATION, nullptr, dynamic ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK));
        if (!created)
            break;
        // Entries are appended directly, not through AddObjectAnimation, whose ListChanged would
        // clear the transition-built flag that BuildTransition has already set.
        m_ObjectAnimations.PushBack(created);
        if (ROXObjectAnimation* implementation = ROXObjectAnimation::Cast(created))
            implementation->SetParentAnimation(this);
    }
    for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
        OXObjectAnimation* animation = At(i);
        // The pending flag marks an entry that has not been handled yet. BuildTransition takes it
        // off as it goes and clears the entries that still carry it at the end.
        animation->SetFlags(animation->GetFlags() | OX_OBJECTANIMATION_TRANSITION |
                            OX_OBJECTANIMATION_TRANSITIONPENDING);
    }
}

// Returns 0 for a missing animation or when both are the same, -1 when their characters differ,
// and otherwise the frame of b to resume at.
float ROXKeyedAnimation::BuildTransition(OXAnimation* a, OXAnimation* b, uint32_t transitionMode, float length,
                                         float frame)
{
    if (!a || !b)
        return 0.0f;
    m_Flags |= OX_ANIMATION_TRANSITIONBUILT;
    SetAnimationFlags(b, OX_ANIMATION_TRANSITIONBUILT);
    SetAnimationFlags(a, OX_ANIMATION_TRANSITIONBUILT);
    const float mergeFactor = MergeFactorOf(a);
    // Mode bit 0x100 takes the frame from the length of b, otherwise the caller's frame is used.
    // With a length of 40 and a merge factor of 0.5, e is 20 and s is 40; with a caller's frame of
    // 12, s is 24. The return value multiplies s by the factor again, giving 20 or 12.
    const float e = (transitionMode & 0x100) ? b->GetLength() * mergeFactor : frame;
    if (a == b)
        return 0.0f;
    // A zero merge factor would turn the resume frame into a division by zero.
    const float s = mergeFactor != 0.0f ? e / mergeFactor : e;

    SetRootEntityLink(a->GetRootEntity());
    m_RootAnimation = nullptr;
    SetCharacterLink(a->GetCharacter());
    if (b->GetCharacter() != Character())
        return -1.0f;

    const int frames = static_cast<int>(std::fabs(a->GetLength()));
    LinkToFrameRate(frames, static_cast<float>(frames));
    // Only the character-transition bit is taken over from a; the other flags, including the one
    // set above, are kept.
    m_Flags = (m_Flags & ~OX_ANIMATION_CHARACTERTRANSITION) | (a->GetFlags() & OX_ANIMATION_CHARACTERTRANSITION);

    OXKeyedAnimation* keyedA = Keyed(a);
    OXKeyedAnimation* keyedB = Keyed(b);
    const int countA = keyedA ? keyedA->GetObjectAnimationCount() : 0;
    // Reads keyedA without a null test, so it may be called only for i below countA, which is zero
    // when a is not keyed.
    auto sourcePair = [keyedA, keyedB](int i, OXObjectAnimation*& fromA, OXObjectAnimation*& fromB) {
        fromA = keyedA->GetObjectAnimation(i);
        fromB = fromA && keyedB ? keyedB->FindObjectAnimation(fromA->GetEntity()) : nullptr;
    };
    PrepareTransitionList(keyedA);

    // A transition lasts at least one frame: a length of 0.25 becomes 1.
    const float transitionLength = std::max(1.0f, length);
    // Read before SetLength at the end, since this animation may be b itself and would then report
    // the transition's length.
    const float lengthB = b->GetLength();
    // As a separate animation, entry i is built from entry i of a and its counterpart in b; an
    // entry lacking either source is emptied.
    if (static_cast<OXAnimation*>(this) != b) {
        for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
            OXObjectAnimation* transition = At(i);
            transition->SetFlags(transition->GetFlags() & ~OX_OBJECTANIMATION_TRANSITIONPENDING);
            OXObjectAnimation* fromA = nullptr;
            OXObjectAnimation* fromB = nullptr;
            if (i < countA)
                sourcePair(i, fromA, fromB);
            if (fromA && fromB)
                transition->BuildTransition(transitionLength, fromB, lengthB, fromA, s);
            else
                transition->ClearAll();
        }
    } else {
        // Here the list already belongs to b, so its order need not match that of a. Each target
        // is found by entity and rebuilt in place, serving as both source and result.
        for (int i = 0; i < countA; ++i) {
            OXObjectAnimation* fromA = nullptr;
            OXObjectAnimation* fromB = nullptr;
            sourcePair(i, fromA, fromB);
            if (!fromA || !fromB)
                continue;
            fromB->SetFlags(fromB->GetFlags() & ~OX_OBJECTANIMATION_TRANSITIONPENDING);
            fromB->BuildTransition(transitionLength, fromB, lengthB, fromA, s);
        }
    }
    // Empties what no pair reached: when this is b, the entries for entities that a does not
    // drive.
    for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
        OXObjectAnimation* transition = At(i);
        if (transition->GetFlags() & OX_OBJECTANIMATION_TRANSITIONPENDING) {
            transition->ClearAll();
            transition->SetFlags(transition->GetFlags() & ~OX_OBJECTANIMATION_TRANSITIONPENDING);
        }
    }
    SetLength(transitionLength);
    return s * mergeFactor;
}

// Object operations.

void ROXKeyedAnimation::CheckPreDeletion()
{
    ROXAnimation::CheckPreDeletion();
    // Tested before the list check, while the object marked for deletion still exists.
    if (m_RootAnimation && m_RootAnimation->IsToBeDeleted())
        m_RootAnimation = nullptr;
    if (m_ObjectAnimations.Check()) {
        ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
        // The root derives from the first entry, which may be one of those just removed.
        ComputeRootEntity();
    }
}

// Counts one pointer per entry but not the object animations behind them. The difference of the
// two sizes adds only this class's own members, as the base has already counted its part.
int ROXKeyedAnimation::GetMemoryOccupation()
{
    return ROXAnimation::GetMemoryOccupation() + m_ObjectAnimations.Size() * static_cast<int>(sizeof(OXObject*)) +
           static_cast<int>(sizeof(ROXKeyedAnimation) - sizeof(ROXAnimation));
}

int ROXKeyedAnimation::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (object && m_ObjectAnimations.IsHere(object))
        return 1;
    return ROXAnimation::IsObjectUsed(object, classId);
}

OXERROR ROXKeyedAnimation::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROXAnimation::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    m_ObjectAnimations.Prepare(context);
    // Comes last, after the base and the list have added their objects.
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXKeyedAnimation::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROXAnimation::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    m_ObjectAnimations.Remap(context);
    return OX_OK;
}

// The copied list still names the source's object animations; RemapDependencies exchanges those
// that were copied along. The cached root is reset because it would point into the source's list.
OXERROR ROXKeyedAnimation::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROXAnimation::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXKeyedAnimation* keyed = Cast(&source);
    if (!keyed)
        return OX_OK;
    m_ObjectAnimations = keyed->m_ObjectAnimations;
    m_Merged = keyed->m_Merged;
    m_MergeFactor = keyed->m_MergeFactor;
    m_CenterOffset = keyed->m_CenterOffset;
    m_RootAnimation = nullptr;
    return OX_OK;
}

// Hands the object animations to the file as objects of their own, which is why Save then writes
// only references to them.
void ROXKeyedAnimation::PreSave(OXFile* file, uint32_t flags)
{
    ROXAnimation::PreSave(file, flags);
    if (file && m_ObjectAnimations.Size() > 0)
        file->SaveObjects(m_ObjectAnimations.Begin(), m_ObjectAnimations.Size(), flags);
}

OXStateChunk* ROXKeyedAnimation::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROXAnimation::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // A file gets this section and the merge section always; without a file, each is written only
    // if its identifier bit is set in flags.
    if (file || (flags & ObjectAnimationsIdentifier)) {
        chunk->WriteIdentifier(ObjectAnimationsIdentifier);
        m_ObjectAnimations.Save(chunk);
    }
    if (file || (flags & MergeIdentifier)) {
        chunk->WriteIdentifier(MergeIdentifier);
        chunk->WriteInt(m_Merged);
        chunk->WriteFloat(m_MergeFactor);
    }
    if (!file && (flags & SubChunksIdentifier)) {
        chunk->WriteIdentifier(SubChunksIdentifier);
        chunk->WriteDword(static_cast<uint32_t>(m_ObjectAnimations.Size()));
        for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
            OXObject* animation = m_ObjectAnimations[i];
            chunk->WriteObject(animation);
            OXStateChunk* sub = animation->Save(nullptr, flags);
            chunk->WriteSubChunk(sub);
            // The sub-chunk belongs to this loop and is released once written; LoadSubChunks does
            // the same with those it reads.
            DeleteOXStateChunk(sub);
        }
    }
    // A derived class goes on writing into the same chunk, so it is closed only when the object is
    // exactly of this class.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXKeyedAnimation::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROXAnimation::Load(chunk, file);
    if (error != OX_OK)
        return error;
    OXContext* context = GetOXContext();
    // A section absent from the chunk leaves the present values as they are, which lets a partial
    // save restore only what it holds.
    if (chunk->SeekIdentifier(ObjectAnimationsIdentifier)) {
        m_ObjectAnimations.Clear();
        m_RootAnimation = nullptr;
        m_ObjectAnimations.Load(context, chunk);
        m_ObjectAnimations.Check();
        // Only object animations belong in the list, whatever the data says.
        for (int i = m_ObjectAnimations.Size() - 1; i >= 0; --i)
            if (!At(i))
                m_ObjectAnimations.RemoveAt(i);
    }
    if (chunk->SeekIdentifier(MergeIdentifier)) {
        m_Merged = chunk->ReadInt();
        m_MergeFactor = chunk->ReadFloat();
    }
    if (!file) {
        if (chunk->SeekIdentifier(SubChunksIdentifier))
            LoadSubChunks(chunk);
        ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
        ComputeRootEntity();
    }
    // The list was filled without ListChanged, so the flag is cleared here.
    m_Flags &= ~OX_ANIMATION_TRANSITIONBUILT;
    // Must follow the list loading, as it sets the parent on the entries finally kept.
    AdoptObjectAnimations();
    return OX_OK;
}

// Reads pairs of an object reference and its state. The sub-chunk is read even if the object is
// not found, since the next entry starts behind it. The size is in bytes and the position in
// words: with 40 bytes, position 8 leaves 8 and allows another entry, position 9 ends the loop
// whatever the count says.
void ROXKeyedAnimation::LoadSubChunks(OXStateChunk* chunk)
{
    OXContext* context = GetOXContext();
    const int count = chunk->ReadInt();
    // Every entry takes at least two words.
    for (int i = 0; i < count && chunk->GetDataSize() - 4 * chunk->GetCurrentPos() >= 8; ++i) {
        OXObjectAnimation* animation = OXObjectAnimation::Cast(chunk->ReadObject(context));
        OXStateChunk* sub = chunk->ReadSubChunk();
        if (animation && sub)
            animation->Load(sub, nullptr);
        if (sub)
            DeleteOXStateChunk(sub);
    }
}

void ROXKeyedAnimation::AdoptObjectAnimations()
{
    for (int i = 0; i < m_ObjectAnimations.Size(); ++i) {
        ROXObjectAnimation* animation = ROXObjectAnimation::Cast(m_ObjectAnimations[i]);
        if (!animation)
            continue;
        animation->SetParentAnimation(this);
        animation->TakeLoadedCenterOffset(m_CenterOffset);
    }
}

// Class registration.

OXObject* ROXKeyedAnimation::CreateInstance(OXContext* context)
{
    // Yields null instead of throwing when the memory cannot be allocated.
    return new (std::nothrow) ROXKeyedAnimation(context);
}

void ROXKeyedAnimation::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 15);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5BFA474D, 0x19E60236));
}

const char* ROXKeyedAnimation::GetDependencies(int, int) { return nullptr; }

int ROXKeyedAnimation::GetDependenciesCount(int) { return 0; }

// Tests the class identifier before converting, so an object of another class gives null.
ROXKeyedAnimation* ROXKeyedAnimation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXKeyedAnimation>(object) : nullptr;
}
