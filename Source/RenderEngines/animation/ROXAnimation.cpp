/*
 * Keeps an animation's position, length, mode flags and links to its character and root entity,
 * and saves, loads, copies and remaps them. The links are held as object ids and looked up through
 * the context on each use, so callers must accept null. Saving writes tagged sections that loading
 * seeks one by one, and a section that is absent leaves its field unchanged. The mode setters all
 * edit separate parts of one flag word.
 */
#include "ROXAnimation.h"

#include <new>

#include "OX3dEntity.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"

namespace {

// The frame-rate block of older data: can-be-interrupted, linked, frame rate.
constexpr int OlderFlagsBlockBytes = 12;
// One dword of flags and one float of frame rate, as SaveAnimation writes them.
constexpr int FlagsBlockBytes = 8;

// These upcasts need the full class definitions, since the pointer may have to be adjusted to
// reach the OXObject base.
OXObject* AsObject(OX3dEntity* entity) { return entity; }
OXObject* AsObject(OXCharacter* character) { return character; }

} // namespace

ROXAnimation::ROXAnimation(OXContext* context, const char* name) : OXAnimation(context, name) {}

ROXAnimation::~ROXAnimation() = default;

float ROXAnimation::GetNextFrame(float elapsedMilliseconds)
{
    // Linked, 100 ms at 30 frames per second moves on by 100 * 30 * 0.001 = 3 frames. Unlinked,
    // each call is one frame whatever the time. The result is not wrapped or limited to the
    // length.
    if (m_Flags & OX_ANIMATION_LINKTOFRAMERATE)
        return elapsedMilliseconds * m_FrameRate * 0.001f + GetFrame();
    return GetFrame() + 1.0f;
}

void ROXAnimation::LinkToFrameRate(int link, float frameRate)
{
    // The rate is stored even when the link is switched off, so GetLinkedFrameRate returns the
    // latest value given.
    m_FrameRate = frameRate;
    m_Flags = link ? (m_Flags | OX_ANIMATION_LINKTOFRAMERATE) : (m_Flags & ~OX_ANIMATION_LINKTOFRAMERATE);
}

void ROXAnimation::SetTransitionMode(uint32_t mode)
{
    // The old field is cleared before the new mode is merged in; mode 4 becomes 0x400. The mode is
    // shifted without masking, so it must fit the field.
    m_Flags = (m_Flags & ~OX_ANIMATION_TRANSITIONMODE_MASK) | (mode << 8);
}

void ROXAnimation::SetSecondaryMode(uint32_t mode)
{
    m_Flags = (m_Flags & ~OX_ANIMATION_SECONDARYMODE_MASK) | (mode << 16);
}

void ROXAnimation::SetCanBeInterrupted(int can)
{
    m_Flags = can ? (m_Flags | OX_ANIMATION_CANBEINTERRUPTED) : (m_Flags & ~OX_ANIMATION_CANBEINTERRUPTED);
}

void ROXAnimation::SetRootOrientationFlag(int on)
{
    m_Flags = on ? (m_Flags | OX_ANIMATION_ROOTORIENTATION) : (m_Flags & ~OX_ANIMATION_ROOTORIENTATION);
}

// Object operations.

OXCharacter* ROXAnimation::Character() const
{
    return m_CharacterId && m_Context ? OXCharacter::Cast(m_Context->GetObjectA(m_CharacterId)) : nullptr;
}

OX3dEntity* ROXAnimation::RootEntity() const
{
    return m_RootEntityId && m_Context ? OX3dEntity::Cast(m_Context->GetObjectA(m_RootEntityId)) : nullptr;
}

void ROXAnimation::SetCharacterLink(OXCharacter* character)
{
    m_CharacterId = character ? AsObject(character)->GetID() : 0;
}

void ROXAnimation::SetRootEntityLink(OX3dEntity* entity) { m_RootEntityId = entity ? AsObject(entity)->GetID() : 0; }

void ROXAnimation::CheckPreDeletion()
{
    OXSceneObject::CheckPreDeletion();
    // The links are dropped while the lookup can still find the object and its deletion mark.
    if (Character() && AsObject(Character())->IsToBeDeleted())
        SetCharacterLink(nullptr);
    if (RootEntity() && AsObject(RootEntity())->IsToBeDeleted())
        SetRootEntityLink(nullptr);
}

int ROXAnimation::GetMemoryOccupation()
{
    // Adds only the difference between the two class sizes, since the base call reports its own
    // share.
    return OXSceneObject::GetMemoryOccupation() + static_cast<int>(sizeof(ROXAnimation) - sizeof(OXSceneObject));
}

OXERROR ROXAnimation::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // If the context gives back null or an object of another class, the present link stays.
    if (RootEntity())
        if (OX3dEntity* entity = OX3dEntity::Cast(context.Remap(AsObject(RootEntity()))))
            SetRootEntityLink(entity);
    if (Character())
        if (OXCharacter* character = OXCharacter::Cast(context.Remap(AsObject(Character()))))
            SetCharacterLink(character);
    return OX_OK;
}

OXERROR ROXAnimation::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = OXSceneObject::Copy(source, context);
    if (error != OX_OK)
        return error;
    // A source of another class still counts as success, with only the base part copied.
    ROXAnimation* animation = Cast(&source);
    if (!animation)
        return OX_OK;
    // The links still name the source's own character and root entity; RemapDependencies is the
    // step that can exchange them.
    SetCharacterLink(animation->Character());
    SetRootEntityLink(animation->RootEntity());
    m_Length = animation->m_Length;
    m_Step = animation->m_Step;
    m_Flags = animation->m_Flags;
    m_FrameRate = animation->m_FrameRate;
    return OX_OK;
}

// Saving and loading.

void ROXAnimation::SaveAnimation(OXStateChunk* chunk, OXFile* file, uint32_t flags)
{
    // A file save writes every section, while a state save without a file writes just those whose
    // bit is set in flags.
    if (file || (flags & FlagsIdentifier)) {
        chunk->WriteIdentifier(FlagsIdentifier);
        chunk->WriteDword(m_Flags);
        chunk->WriteFloat(m_FrameRate);
    }
    if (file || (flags & LengthIdentifier)) {
        chunk->WriteIdentifier(LengthIdentifier);
        chunk->WriteFloat(m_Length);
    }
    if (file || (flags & RootEntityIdentifier)) {
        chunk->WriteIdentifier(RootEntityIdentifier);
        // The empty sequence ahead of the reference is part of the format: Load reads a count
        // there and skips that many ids before it reads the entity.
        chunk->StartObjectIDSequence(0);
        chunk->WriteObject(RootEntity() ? AsObject(RootEntity()) : nullptr);
    }
    if (file || (flags & CharacterIdentifier)) {
        chunk->WriteIdentifier(CharacterIdentifier);
        chunk->WriteObject(Character() ? AsObject(Character()) : nullptr);
    }
    if (file || (flags & StepIdentifier)) {
        chunk->WriteIdentifier(StepIdentifier);
        chunk->WriteFloat(m_Step);
    }
}

OXStateChunk* ROXAnimation::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXSceneObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    SaveAnimation(chunk, file, flags);
    // The chunk is closed only when the object is exactly this class; for a derived class it stays
    // open so that class can add its own data.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXAnimation::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = OXSceneObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    OXContext* context = GetOXContext();
    const int flagsBytes = chunk->SeekIdentifierAndReturnSize(FlagsIdentifier);
    // The block size tells the two layouts apart. Any other size, or no block, leaves flags and
    // rate as they were.
    if (flagsBytes == FlagsBlockBytes) {
        m_Flags = chunk->ReadDword();
        m_FrameRate = chunk->ReadFloat();
    } else if (flagsBytes == OlderFlagsBlockBytes) {
        const int canBeInterrupted = chunk->ReadInt();
        const int linked = chunk->ReadInt();
        const float frameRate = chunk->ReadFloat();
        // Both setters change just their own bit, so the other flags keep their values when the
        // 12-byte block is read.
        LinkToFrameRate(linked, frameRate);
        SetCanBeInterrupted(canBeInterrupted);
    }
    if (chunk->SeekIdentifier(LengthIdentifier))
        m_Length = chunk->ReadFloat();
    if (chunk->SeekIdentifier(RootEntityIdentifier)) {
        const int ignored = chunk->StartReadSequence();
        // The position is counted in 32-bit words and the data size in bytes, hence the factor 4.
        // The second test ends the loop at the end of the data when the count is too large.
        for (int i = 0; i < ignored && chunk->GetCurrentPos() * 4 < chunk->GetDataSize(); ++i)
            chunk->ReadObjectID();
        SetRootEntityLink(OX3dEntity::Cast(chunk->ReadObject(context)));
    }
    if (chunk->SeekIdentifier(CharacterIdentifier))
        SetCharacterLink(OXCharacter::Cast(chunk->ReadObject(context)));
    if (chunk->SeekIdentifier(StepIdentifier))
        m_Step = chunk->ReadFloat();
    return OX_OK;
}

// Class registration.

OXObject* ROXAnimation::CreateInstance(OXContext* context) { return new (std::nothrow) ROXAnimation(context); }

void ROXAnimation::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5BFA474D, 0x19E60236));
}

const char* ROXAnimation::GetDependencies(int, int) { return nullptr; }

int ROXAnimation::GetDependenciesCount(int) { return 0; }

ROXAnimation* ROXAnimation::Cast(OXObject* object)
{
    // The class is checked first. A plain static_cast can't go down from OXObject here because
    // OXAnimation is a virtual base.
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXAnimation>(object) : nullptr;
}
