// The character's membership, boxes, persistence, dependencies and class.
#include "ROXCharacter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXKeyedAnimation.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXAnimation.h"
#include "ROXBodyPart.h"

namespace {

constexpr int FirstCurrentLayoutVersion = 5;
// Bit tested in the dependency options of the animation class; it has the same effect as this
// class's own sharing option.
constexpr uint32_t AllDependenciesOfAnimations = 0x4;
constexpr uint32_t SaveFlagsMask = 0xFFC00000;
// This bit lies inside SaveFlagsMask, so asking for body part chunks is enough to get past the
// early return in Save.
constexpr uint32_t BodyPartChunksFlag = 0x10000000;
// The transition animation is kept out of saved data; the constructor makes a new one for every
// character.
constexpr uint32_t CharacterTransitionObjectFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;

OX_ID IdOf(OXObject* object) { return object ? object->GetID() : 0; }

// A saved array keeps only the objects of its class, whatever the data says.
void KeepOnlyClass(XObjectPointerArray& objects, OX_CLASSID classId)
{
    // Going backwards, a removal shifts only entries that were already checked.
    for (int i = objects.Size() - 1; i >= 0; --i)
        if (!OXIsChildClassOf(objects[i], classId))
            objects.RemoveAt(i);
}

} // namespace

ROXCharacter::ROXCharacter(OXContext* context, const char* name)
    : OXRenderObject(context, name), ROX3dEntity(context, name)
{
    if (!m_Context)
        return;
    // The transition animation is created with the dynamic option when the character itself is
    // dynamic.
    const OX_OBJECTCREATION_OPTIONS options = IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    OXKeyedAnimation* transition =
        OXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION, nullptr, options));
    // Without a transition animation the character still exists, so users of GetTransition must
    // accept null.
    if (!transition)
        return;
    // The link is set directly and not through AddAnimation, so the transition is absent from
    // m_Animations and needs its own handling in deletion, copying and remapping.
    SetCharacterOfAnimation(transition, this);
    transition->SetFlags(transition->GetFlags() | OX_ANIMATION_CHARACTERTRANSITION);
    OXObject* object = transition;
    object->ModifyObjectFlags(CharacterTransitionObjectFlags, 0);
    m_TransitionAnimation = object->GetID();
}

// The transition animation and the private transitions go with the
// dependency mechanism.
ROXCharacter::~ROXCharacter() = default;

OXObject* ROXCharacter::LookupObject(OX_ID id) const { return id && m_Context ? m_Context->GetObjectA(id) : nullptr; }

OXKeyedAnimation* ROXCharacter::GetTransition() const { return Lookup<OXKeyedAnimation>(m_TransitionAnimation); }

bool ROXCharacter::IsOwn(OXAnimation* animation)
{
    // The cast brings both sides to the same base class, so the comparison is between equal
    // pointer types.
    return animation && animation->GetCharacter() == static_cast<OXCharacter*>(this);
}

void ROXCharacter::SetCharacterOfAnimation(OXAnimation* animation, OXCharacter* character)
{
    // Changes only the animation's side of the link; the caller keeps m_Animations in step.
    if (ROXAnimation* implementation = ROXAnimation::Cast(animation))
        implementation->SetCharacter(character);
}

void ROXCharacter::SetCharacterOfBodyPart(OXBodyPart* part, OXCharacter* character)
{
    if (ROXBodyPart* implementation = ROXBodyPart::Cast(part))
        implementation->SetCharacter(character);
}

// ---------------------------------------------------------------------------
// Body parts

OXERROR ROXCharacter::AddBodyPart(OXBodyPart* part)
{
    if (!part)
        return OXERR_INVALIDPARAMETER;
    // Membership is tested before anything changes, so a part that is already present leaves both
    // the list and the links alone.
    OXObject* object = part;
    if (m_BodyParts.IsHere(object))
        return OXERR_ALREADYPRESENT;
    m_BodyParts.PushBack(object);
    // The former owner must let go before the new link is set: its RemoveBodyPart clears the
    // part's character, which would wipe out a link to this character made earlier.
    OXCharacter* owner = part->GetCharacter();
    if (owner && owner != static_cast<OXCharacter*>(this))
        owner->RemoveBodyPart(part);
    SetCharacterOfBodyPart(part, this);
    // A part without a parent becomes the character's child and its root. A later parentless part
    // takes over the root id from an earlier one, while parts that already hang under another
    // entity leave it alone.
    if (!part->GetParent()) {
        AddChild(part, 1);
        m_RootBodyPart = object->GetID();
    }
    // The search by name runs only while there is no floor reference, so one chosen with
    // SetFloorReference is not replaced.
    if (!GetFloorReference())
        FindFloorReference();
    return OX_OK;
}

OXERROR ROXCharacter::RemoveBodyPart(OXBodyPart* part)
{
    if (!part)
        return OXERR_INVALIDPARAMETER;
    OXObject* object = part;
    // The removal doubles as the membership test: a part of another character is refused and its
    // link stays untouched.
    if (!m_BodyParts.Remove(object))
        return OXERR_INVALIDPARAMETER;
    SetCharacterOfBodyPart(part, nullptr);
    if (m_FloorReference == object->GetID()) {
        // The id is zeroed first because FindFloorReference leaves it unchanged when there is no
        // root or no name matches.
        m_FloorReference = 0;
        FindFloorReference();
    }
    return OX_OK;
}

OXBodyPart* ROXCharacter::GetRootBodyPart() { return Lookup<OXBodyPart>(m_RootBodyPart); }

OXERROR ROXCharacter::SetRootBodyPart(OXBodyPart* part)
{
    // Setting the present root again ends here; otherwise its character link would be cleared and
    // then set anew.
    if (IdOf(part) == m_RootBodyPart)
        return OX_OK;
    if (OXBodyPart* previous = GetRootBodyPart())
        SetCharacterOfBodyPart(previous, nullptr);
    m_RootBodyPart = IdOf(part);
    // Only the root id and the character links change. Entering the part in m_BodyParts and giving
    // it a parent is the work of AddBodyPart.
    SetCharacterOfBodyPart(part, this);
    return OX_OK;
}

OXBodyPart* ROXCharacter::GetBodyPart(int index)
{
    return index >= 0 && index < m_BodyParts.Size() ? OXBodyPart::Cast(m_BodyParts[index]) : nullptr;
}

void ROXCharacter::FindFloorReference()
{
    OXBodyPart* root = GetRootBodyPart();
    if (!root)
        return;
    static const char* const texts[] = { "FloorRef", "Footsteps", "Foot", "Pas" };
    // The texts are tried in order over all direct children of the root, so a better text beats an
    // earlier child: with child 0 named "LeftFoot" and child 3 named "FloorRef", child 3 is taken.
    // The match is case-sensitive and may lie anywhere in the name; deeper descendants are not
    // searched.
    for (const char* text : texts)
        for (int i = 0; i < root->GetChildrenCount(); ++i) {
            OX3dEntity* child = root->GetChild(i);
            OXObject* object = child;
            if (child && object->GetName() && std::strstr(object->GetName(), text)) {
                m_FloorReference = object->GetID();
                return;
            }
        }
}

OX3dEntity* ROXCharacter::GetFloorReference() { return Lookup<OX3dEntity>(m_FloorReference); }

void ROXCharacter::SetFloorReference(OX3dEntity* floor) { m_FloorReference = IdOf(floor); }

// ---------------------------------------------------------------------------
// Animations

OXERROR ROXCharacter::AddAnimation(OXAnimation* animation)
{
    if (!animation)
        return OXERR_INVALIDPARAMETER;
    OXObject* object = animation;
    // Adding an animation twice counts as success, unlike AddBodyPart, which reports a part
    // already present as an error.
    if (m_Animations.IsHere(object))
        return OX_OK;
    m_Animations.PushBack(object);
    // As with body parts, the former owner's RemoveAnimation clears the character link, so the new
    // link has to be set after it.
    OXCharacter* owner = animation->GetCharacter();
    if (owner && owner != static_cast<OXCharacter*>(this))
        owner->RemoveAnimation(animation);
    SetCharacterOfAnimation(animation, this);
    if (OXKeyedAnimation* keyed = OXKeyedAnimation::Cast(object)) {
        OXBodyPart* root = GetRootBodyPart();
        OX3dEntity* animationRootEntity = keyed->GetRootEntity();
        // Character and keyed animation complete each other. A character without a root takes the
        // animation's root entity if that is a body part, and an animation without a root entity
        // receives the character's root. When both have one, neither is changed.
        if (!root) {
            if (OXBodyPart* animationRoot = animationRootEntity ? OXBodyPart::Cast(animationRootEntity) : nullptr)
                m_RootBodyPart = IdOf(animationRoot);
        } else if (!animationRootEntity) {
            if (ROXAnimation* implementation = ROXAnimation::Cast(object))
                implementation->SetRootEntity(root);
        }
        // Centring comes last, when the root entity has been settled, and uses the animation's
        // current frame.
        keyed->CenterAnimation(keyed->GetFrame());
    }
    return OX_OK;
}

OXERROR ROXCharacter::RemoveAnimation(OXAnimation* animation)
{
    // The list removal also checks membership, so the link of an animation owned by another
    // character is not cleared.
    if (!animation || !m_Animations.Remove(animation))
        return OXERR_INVALIDPARAMETER;
    SetCharacterOfAnimation(animation, nullptr);
    return OX_OK;
}

OXAnimation* ROXCharacter::GetAnimation(int index)
{
    return index >= 0 && index < m_Animations.Size() ? OXAnimation::Cast(m_Animations[index]) : nullptr;
}

OXAnimation* ROXCharacter::GetTransitionAnimation() { return GetTransition(); }

OXAnimation* ROXCharacter::GetActiveAnimation() { return Lookup<OXAnimation>(m_ActiveAnimation); }

OXAnimation* ROXCharacter::GetNextActiveAnimation() { return Lookup<OXAnimation>(m_NextAnimation); }

OXERROR ROXCharacter::SetActiveAnimation(OXAnimation* animation)
{
    // Stores the id alone: the next animation and the transition settings keep their values, and
    // the animation need not be in m_Animations.
    m_ActiveAnimation = IdOf(animation);
    return OX_OK;
}

void ROXCharacter::SetAutomaticProcess(bool process)
{
    if (process)
        m_EntityFlags |= OX_3DENTITY_AUTOPROCESS;
    else
        m_EntityFlags &= ~static_cast<uint32_t>(OX_3DENTITY_AUTOPROCESS);
}

void ROXCharacter::GetTransitionParameters(uint32_t* transitionMode, OXAnimation** previous, float* previousFrame,
                                           OXAnimation** next, float* nextStartFrame)
{
    // Each output may be null and is then skipped. The animations are looked up from their ids, so
    // a caller can receive null for either.
    if (transitionMode)
        *transitionMode = m_TransitionMode;
    if (previous)
        *previous = Lookup<OXAnimation>(m_TransitionPreviousAnimation);
    if (previousFrame)
        *previousFrame = m_TransitionPreviousFrame;
    if (next)
        *next = GetNextActiveAnimation();
    if (nextStartFrame)
        *nextStartFrame = m_NextStartFrame;
}

// ---------------------------------------------------------------------------
// Visibility, boxes and scenes

void ROXCharacter::Show(OX_OBJECT_SHOWOPTION show)
{
    ROX3dEntity::Show(show);
    // Body parts are shown or hidden one by one, so the option reaches parts that are not children
    // of the character as well.
    for (int i = 0; i < m_BodyParts.Size(); ++i)
        if (OXObject* part = m_BodyParts[i])
            part->Show(show);
}

const NuBbox& ROXCharacter::GetBoundingBox(int local) { return GetHierarchicalBox(local); }

int ROXCharacter::GetBaryCenter(NuVector* position)
{
    if (position) {
        // The centre of the box in world axes stands in for a centre of mass: corners (0, 0, 0)
        // and (2, 4, 6) give (1, 2, 3).
        const NuBbox& box = GetHierarchicalBox(0);
        *position = (box.Max + box.Min) * 0.5f;
    }
    return 1;
}

float ROXCharacter::GetRadius()
{
    const NuBbox& box = GetHierarchicalBox(0);
    const NuVector size = box.Max - box.Min;
    // Half the longest side, not half the diagonal: a box of 2 by 4 by 6 gives 3, although its
    // corners lie about 3.74 from the centre.
    return std::max(size.x, std::max(size.y, size.z)) * 0.5f;
}

void ROXCharacter::AddToScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    ROX3dEntity::AddToScene(scene, dependencies);
    // Without dependencies only the character itself enters the scene; with them its parts and
    // animations follow. RemoveFromScene mirrors this.
    if (!dependencies)
        return;
    for (OXObject* part : m_BodyParts)
        if (OXBodyPart* bodyPart = OXBodyPart::Cast(part))
            bodyPart->AddToScene(scene, dependencies);
    for (OXObject* object : m_Animations)
        if (OXAnimation* animation = OXAnimation::Cast(object))
            animation->AddToScene(scene, dependencies);
}

void ROXCharacter::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    ROX3dEntity::RemoveFromScene(scene, dependencies);
    if (!dependencies)
        return;
    for (OXObject* part : m_BodyParts)
        if (OXBodyPart* bodyPart = OXBodyPart::Cast(part))
            bodyPart->RemoveFromScene(scene, dependencies);
    for (OXObject* object : m_Animations)
        if (OXAnimation* animation = OXAnimation::Cast(object))
            animation->RemoveFromScene(scene, dependencies);
}

// ---------------------------------------------------------------------------
// Persistence

void ROXCharacter::PreSave(OXFile* file, uint32_t flags)
{
    ROX3dEntity::PreSave(file, flags);
    if (!file)
        return;
    // The root is saved separately because SetRootBodyPart can name a part that is not in
    // m_BodyParts.
    file->SaveObject(GetRootBodyPart(), 0xFFFFFFFFu);
    for (OXObject* part : m_BodyParts)
        file->SaveObject(part, 0xFFFFFFFFu);
    for (OXObject* animation : m_Animations)
        file->SaveObject(animation, 0xFFFFFFFFu);
}

OXStateChunk* ROXCharacter::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    if (!file && !(flags & SaveFlagsMask))
        return base;
    const int16_t version = base ? base->GetDataVersion() : FirstCurrentLayoutVersion;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // Load takes a version below 5 as the older layout, so the version is raised to at least 5 and
    // a higher one from the base chunk is kept.
    chunk->SetDataVersion(version < FirstCurrentLayoutVersion ? FirstCurrentLayoutVersion : version);

    chunk->WriteIdentifier(BodyPartsIdentifier);
    m_BodyParts.Save(chunk);
    // Body part states are embedded only when saving without a file; for a file, PreSave hands the
    // parts over as objects of their own.
    const bool partChunks = !file && (flags & BodyPartChunksFlag);
    if (partChunks) {
        chunk->WriteIdentifier(BodyPartChunksIdentifier);
        // The sub-chunks carry no ids. Load matches them to m_BodyParts by index, so their order
        // and number must equal those of the list.
        chunk->StartSubChunkSequence(m_BodyParts.Size());
        for (OXObject* part : m_BodyParts) {
            // A null entry still writes its place in the sequence, which keeps the later indexes
            // right.
            OXStateChunk* partChunk = part ? part->Save(nullptr, 0x7FFFFFFF) : nullptr;
            chunk->WriteSubChunkSequence(partChunk);
            DeleteOXStateChunk(partChunk);
        }
    }
    chunk->WriteIdentifier(ReferencesIdentifier);
    // partChunks is false whenever a file is given, so this comes down to the test on file that
    // Load makes. The two must agree, or the references would be read from the wrong position.
    if (file && !partChunks)
        m_Animations.Save(chunk);
    // The count and order of these four references match the table in Load.
    chunk->StartObjectIDSequence(4);
    chunk->WriteObjectSequence(GetActiveAnimation());
    chunk->WriteObjectSequence(GetNextActiveAnimation());
    chunk->WriteObjectSequence(GetRootBodyPart());
    chunk->WriteObjectSequence(GetFloorReference());

    // A derived class still has to add its data, so the chunk is closed only for an object of
    // exactly this class.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXCharacter::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    if (chunk->GetDataVersion() < FirstCurrentLayoutVersion) {
        LoadOlderLayout(chunk, file);
        return OX_OK;
    }
    if (chunk->SeekIdentifier(BodyPartsIdentifier))
        LoadBodyParts(chunk);
    if (chunk->SeekIdentifier(BodyPartChunksIdentifier)) {
        const int count = chunk->StartReadSequence();
        // With a different number of parts an index no longer tells which part a sub-chunk belongs
        // to, so none is loaded.
        if (count == m_BodyParts.Size())
            for (int i = 0; i < count; ++i) {
                // The sub-chunk is read even if its part is null, so the next read starts at the
                // next part's data.
                OXStateChunk* partChunk = chunk->ReadSubChunk();
                if (partChunk && m_BodyParts[i])
                    m_BodyParts[i]->Load(partChunk, nullptr);
                DeleteOXStateChunk(partChunk);
            }
    }
    if (chunk->SeekIdentifier(ReferencesIdentifier)) {
        if (file)
            LoadAnimations(chunk);
        const int count = chunk->StartReadSequence();
        struct Reference
        {
            OX_ID* Id;
            OX_CLASSID Class;
        } const references[] = { { &m_ActiveAnimation, OXCID_ANIMATION },
                                 { &m_NextAnimation, OXCID_ANIMATION },
                                 { &m_RootBodyPart, OXCID_BODYPART },
                                 { &m_FloorReference, OXCID_3DENTITY } };
        // A shorter sequence fills only the first ids: a count of 3 leaves m_FloorReference as it
        // was.
        for (int i = 0; i < 4 && i < count; ++i)
            *references[i].Id = ReadReference(chunk, references[i].Class);
    }
    // If no root could be resolved, the first child serves as root, provided it is a body part.
    if (!GetRootBodyPart() && GetChildrenCount() > 0)
        m_RootBodyPart = IdOf(OXBodyPart::Cast(GetChild(0)));
    return OX_OK;
}

void ROXCharacter::LoadBodyParts(OXStateChunk* chunk)
{
    // Only the list is restored here; the link back to the character is read by each part's own
    // Load.
    m_BodyParts.Load(m_Context, chunk);
    KeepOnlyClass(m_BodyParts, OXCID_BODYPART);
}

void ROXCharacter::LoadAnimations(OXStateChunk* chunk)
{
    m_Animations.Load(m_Context, chunk);
    KeepOnlyClass(m_Animations, OXCID_ANIMATION);
}

// A reference to an object of another class is not taken.
OX_ID ROXCharacter::ReadReference(OXStateChunk* chunk, OX_CLASSID classId)
{
    // Null from the chunk becomes id 0, which clears the reference instead of keeping the old one.
    return IdOf(chunk->ReadObjectOfClass(m_Context, classId));
}

void ROXCharacter::LoadOlderLayout(OXStateChunk* chunk, OXFile* file)
{
    // The older layout differs between files and states: files hold the lists with the active and
    // next animation behind them, while states hold the two references and the embedded part data.
    if (file) {
        if (chunk->SeekIdentifier(BodyPartsIdentifier))
            LoadBodyParts(chunk);
        if (chunk->SeekIdentifier(OlderAnimationsIdentifier)) {
            LoadAnimations(chunk);
            m_ActiveAnimation = ReadReference(chunk, OXCID_ANIMATION);
            m_NextAnimation = ReadReference(chunk, OXCID_ANIMATION);
        }
    } else {
        if (chunk->SeekIdentifier(OlderActiveIdentifier)) {
            // One word precedes the two references and has to be read past to reach them.
            chunk->ReadDword();
            m_ActiveAnimation = ReadReference(chunk, OXCID_ANIMATION);
            m_NextAnimation = ReadReference(chunk, OXCID_ANIMATION);
        }
        if (chunk->SeekIdentifier(BodyPartChunksIdentifier)) {
            const int count = chunk->StartReadSequence();
            for (int i = 0; i < count; ++i) {
                // The sub-chunks are the body parts' own: another object
                // is never loaded from one.
                OXObject* object = chunk->ReadObjectOfClass(m_Context, OXCID_BODYPART);
                // Here every sub-chunk follows a reference to its object, so the match is by
                // object and not by index. The sub-chunk is read even when the object was not
                // accepted, to keep the sequence in step.
                OXStateChunk* objectChunk = chunk->ReadSubChunk();
                // No sub-chunk means that the sequence can't be followed further, whatever the
                // count says.
                if (!objectChunk)
                    break;
                if (object)
                    object->Load(objectChunk, nullptr);
                DeleteOXStateChunk(objectChunk);
            }
        }
    }
    if (chunk->SeekIdentifier(OlderRootIdentifier))
        m_RootBodyPart = ReadReference(chunk, OXCID_BODYPART);
    if (chunk->SeekIdentifier(OlderFloorIdentifier))
        m_FloorReference = ReadReference(chunk, OXCID_3DENTITY);
}

// ---------------------------------------------------------------------------
// Dependencies, copy and deletion

OXERROR ROXCharacter::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    m_BodyParts.Prepare(context);
    context.PrepareObject(GetFloorReference());
    // True when copying with neither option bit set. The animations are then left out here, and
    // Copy skips the list under the same condition, so the two tests must change together.
    const bool sharedCopy = context.IsInMode(OX_DEPENDENCIES_COPY) &&
                            !(context.GetClassDependencies(m_ClassID) & ShareAnimationsOption) &&
                            !(context.GetClassDependencies(OXCID_ANIMATION) & AllDependenciesOfAnimations);
    if (!sharedCopy)
        m_Animations.Prepare(context);
    // Only deletion takes the transition and the private transitions along. They belong to this
    // character alone, and a copy gets its own transition from the constructor.
    if (context.IsInMode(OX_DEPENDENCIES_DELETE)) {
        for (const OXSecondaryAnimRecord& record : m_SecondaryRecords)
            context.PrepareObject(Lookup<OXKeyedAnimation>(record.PrivateTransitionID));
        context.PrepareObject(GetTransition());
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXCharacter::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    m_BodyParts.Remap(context);
    m_Animations.Remap(context);
    // The transition's id is not remapped, since each character keeps the one it made itself.
    context.RemapID(m_ActiveAnimation);
    context.RemapID(m_NextAnimation);
    context.RemapID(m_RootBodyPart);
    context.RemapID(m_FloorReference);
    return OX_OK;
}

OXERROR ROXCharacter::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    ROXCharacter* source = ROXCharacter::Cast(&sourceObject);
    if (!source || source == this)
        return OX_OK;
    if ((context.GetClassDependencies(m_ClassID) & ShareAnimationsOption) ||
        (context.GetClassDependencies(OXCID_ANIMATION) & AllDependenciesOfAnimations)) {
        m_Animations = source->m_Animations;
        m_ActiveAnimation = source->m_ActiveAnimation;
        // If the source's next animation is its own transition, this character's transition takes
        // its place: with source transition 12 and own transition 40, a next id of 12 becomes 40.
        m_NextAnimation =
            source->m_NextAnimation == source->m_TransitionAnimation ? m_TransitionAnimation : source->m_NextAnimation;
    }
    // The list and ids still name the source's parts at this point; RemapDependencies exchanges
    // those that were copied.
    m_BodyParts = source->m_BodyParts;
    m_RootBodyPart = source->m_RootBodyPart;
    m_ActiveAnimation = source->m_ActiveAnimation;
    m_NextStartFrame = source->m_NextStartFrame;
    m_FloorReference = source->m_FloorReference;
    return OX_OK;
}

int ROXCharacter::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // The list is searched only for the matching class id; every other question goes to the base
    // class.
    if (classId == OXCID_ANIMATION && m_Animations.IsHere(object))
        return 1;
    if (classId == OXCID_BODYPART && m_BodyParts.IsHere(object))
        return 1;
    return ROX3dEntity::IsObjectUsed(object, classId);
}

void ROXCharacter::ClearIdOfDeleted(OX_ID& id) const
{
    // The id is passed by reference and cleared in place. An id that leads to no object is cleared
    // too, not just one whose object is marked for deletion.
    OXObject* object = id && m_Context ? m_Context->GetObjectA(id) : nullptr;
    if (!object || object->IsToBeDeleted())
        id = 0;
}

void ROXCharacter::CheckPreDeletion()
{
    // Registration asks for notice of animations and body parts, and this is where their list
    // entries and ids are dropped, before an id can pass to another object.
    ROX3dEntity::CheckPreDeletion();
    m_Animations.Check();
    m_BodyParts.Check();
    ClearIdOfDeleted(m_ActiveAnimation);
    ClearIdOfDeleted(m_NextAnimation);
    ClearIdOfDeleted(m_RootBodyPart);
    ClearIdOfDeleted(m_FloorReference);
    ClearIdOfDeleted(m_TransitionAnimation);
    ClearIdOfDeleted(m_TransitionPreviousAnimation);
    // A record of a deleted animation stays in place, but must not take up
    // the object that is given its id next.
    for (OXSecondaryAnimRecord& record : m_SecondaryRecords) {
        ClearIdOfDeleted(record.AnimationID);
        ClearIdOfDeleted(record.PrivateTransitionID);
    }
}

int ROXCharacter::GetMemoryOccupation()
{
    const int pointers = (m_BodyParts.Size() + m_Animations.Size()) * static_cast<int>(sizeof(OXObject*));
    const int records = static_cast<int>(m_SecondaryRecords.size() * sizeof(OXSecondaryAnimRecord));
    // The six ids are those cleared one by one in CheckPreDeletion; a new id or float field has to
    // be added to these numbers by hand.
    const int fields =
        static_cast<int>(sizeof(m_SecondaryCount) + 6 * sizeof(OX_ID) + 4 * sizeof(float) + sizeof(m_TransitionMode));
    return ROX3dEntity::GetMemoryOccupation() + pointers + records + fields;
}

// ---------------------------------------------------------------------------
// Class

OXObject* ROXCharacter::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCharacter(context); }

void ROXCharacter::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_ANIMATION);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BODYPART);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x35985C64, 0x51AF1372));
    // Sharing is switched on by default for copies, so unless the option is changed, Copy takes
    // over the source's animation list.
    OXClassRegisterDefaultDependencies(m_ClassID, ShareAnimationsOption, OX_DEPENDENCIES_COPY);
}

const char* ROXCharacter::GetDependencies(int index, int mode)
{
    // Copying is the one mode with an option, at index 0. GetDependenciesCount must report the
    // same number of names.
    return index == 0 && mode == OX_DEPENDENCIES_COPY ? "Share Animations" : nullptr;
}

int ROXCharacter::GetDependenciesCount(int mode) { return mode == OX_DEPENDENCIES_COPY ? 1 : 0; }

ROXCharacter* ROXCharacter::Cast(OXObject* object)
{
    // The class is checked before the conversion, so an object of an unrelated class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXCharacter>(object) : nullptr;
}
