/*
 * Links a 3D object to its character and exclusive animation by id, and holds the joint that
 * limits its rotation. Fitting to the joint splits the local matrix into Euler angles, clamps them
 * and builds the matrix again, so the two conversion functions must stay exact counterparts.
 * Saving writes one section with the character id, followed by the joint if the entity has one,
 * while loading also accepts an older layout with a joint section of its own. Copying takes over
 * ids as they are and leaves their exchange to the remapping step.
 */
#include "ROXBodyPart.h"

#include <cmath>
#include <cstring>
#include <new>

#include "OXAnimation.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"

namespace {

constexpr int FirstCurrentLayoutVersion = 5;
constexpr int OlderJointSize = 72;

// Copied bytewise because the offset into the byte block need not suit a float's alignment.
float ReadFloatAt(const uint8_t* bytes, int offset)
{
    float value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

NuVector ReadVectorAt(const uint8_t* bytes, int offset)
{
    return NuVector(ReadFloatAt(bytes, offset), ReadFloatAt(bytes, offset + 4), ReadFloatAt(bytes, offset + 8));
}

OX_ID IdOf(OXObject* object) { return object ? object->GetID() : 0; }

} // namespace

NuVector ROXJointEulerAngles(const NuMatrix& m)
{
    // By the row layout of ROXJointRotationMatrix this is the absolute cosine of the Y angle, so y
    // comes out between -90 and 90 degrees.
    const float s = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    const float y = std::atan2(-m[0][2], s);
    if (s >= NuEpsilon)
        return NuVector(std::atan2(m[1][2], m[2][2]), y, std::atan2(m[0][1], m[0][0]));
    // With Y at 90 degrees either way, X and Z turn about the same axis and can't be told apart. Z
    // is set to 0 and X takes the whole turn; dividing it otherwise would give the same rotation.
    return NuVector(std::atan2(-m[2][1], m[1][1]), y, 0.0f);
}

NuMatrix ROXJointRotationMatrix(const NuVector& angles)
{
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    NuMatrix m;
    // Angles of 0, 0 and 90 degrees give the rows (0, 1, 0), (-1, 0, 0) and (0, 0, 1), from which
    // ROXJointEulerAngles reads 90 degrees back as atan2(1, 0).
    m.SetRow(0, NuVector(cy * cz, cy * sz, -sy), 0.0f);
    m.SetRow(1, NuVector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy), 0.0f);
    m.SetRow(2, NuVector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy), 0.0f);
    return m;
}

OXCharacter* ROXBodyPart::GetCharacter()
{
    return m_CharacterID && m_Context ? OXCharacter::Cast(m_Context->GetObjectA(m_CharacterID)) : nullptr;
}

// Sets this side of the link only; the character's own list of parts is changed by its AddBodyPart
// and RemoveBodyPart.
void ROXBodyPart::SetCharacter(OXCharacter* character) { m_CharacterID = IdOf(character); }

void ROXBodyPart::SetExclusiveAnimation(OXAnimation* animation) { m_ExclusiveAnimationID = IdOf(animation); }

OXAnimation* ROXBodyPart::GetExclusiveAnimation()
{
    return m_ExclusiveAnimationID && m_Context ? OXAnimation::Cast(m_Context->GetObjectA(m_ExclusiveAnimationID))
                                               : nullptr;
}

void ROXBodyPart::GetRotationJoint(OXJointDesc* joint)
{
    if (joint)
        *joint = m_Joint;
}

void ROXBodyPart::SetRotationJoint(OXJointDesc* joint)
{
    if (joint)
        m_Joint = *joint;
}

// The Y angle goes with bit 0x10 and the Z angle with 0x20 here, unlike the
// solver's axis bits; stored joints rely on this pairing.
OXERROR ROXBodyPart::FitToJoint()
{
    NuVector angles = ROXJointEulerAngles(GetLocalMatrix());
    // The lower limit is applied first and the upper one last: with limits -0.5 and 0.5, an angle
    // of 0.8 becomes 0.5. If the limits are crossed, the upper one wins.
    if (m_Joint.Flags & OX_JOINT_LIMITED_X)
        angles.y = std::fmin(std::fmax(angles.y, m_Joint.MinAngles.y), m_Joint.MaxAngles.y);
    if (m_Joint.Flags & OX_JOINT_LIMITED_Y)
        angles.z = std::fmin(std::fmax(angles.z, m_Joint.MinAngles.z), m_Joint.MaxAngles.z);
    // The offset from the parent stays: only the rotation is fitted.
    NuMatrix fitted = ROXJointRotationMatrix(angles);
    // The position must be taken from the local matrix before SetLocalMatrix replaces it.
    fitted.SetPosition(GetLocalMatrix().GetPosition());
    SetLocalMatrix(fitted, 0);
    return OX_OK;
}

OXStateChunk* ROXBodyPart::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dObject::Save(file, flags);
    // A state save that asks for none of this class's bits needs just the base chunk.
    if (!file && !(flags & SaveFlagsMask))
        return base;
    const int16_t version = base ? base->GetDataVersion() : FirstCurrentLayoutVersion;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // The version is raised to at least 5, because Load reads anything lower as the older layout;
    // a higher base version is kept.
    chunk->SetDataVersion(version < FirstCurrentLayoutVersion ? FirstCurrentLayoutVersion : version);
    chunk->WriteIdentifier(CharacterIdentifier);
    chunk->WriteObjectID(m_CharacterID);
    // The joint has no tag or size of its own and follows the character id directly. Load makes
    // the same flag test, and the memory layout of OXJointDesc is thereby part of the saved
    // format.
    if (GetEntityFlags() & OX_3DENTITY_ROTATIONJOINT)
        chunk->WriteBufferNoSize(static_cast<int>(sizeof(OXJointDesc)), &m_Joint);
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXBodyPart::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    if (chunk->GetDataVersion() < FirstCurrentLayoutVersion) {
        LoadOlderJoint(chunk);
        if (chunk->SeekIdentifier(CharacterIdentifier))
            ReadCharacter(chunk);
        return OX_OK;
    }
    if (chunk->SeekIdentifier(CharacterIdentifier)) {
        ReadCharacter(chunk);
        if (GetEntityFlags() & OX_3DENTITY_ROTATIONJOINT) {
            // Read into a local first, so m_Joint keeps its value when nothing could be read.
            OXJointDesc joint;
            if (chunk->ReadAndFillBuffer(static_cast<int>(sizeof(OXJointDesc)), &joint))
                m_Joint = joint;
        }
    }
    return OX_OK;
}

// A reference to anything but a character is not taken.
void ROXBodyPart::ReadCharacter(OXStateChunk* chunk)
{
    m_CharacterID = IdOf(chunk->ReadObjectOfClass(m_Context, OXCID_CHARACTER));
}

void ROXBodyPart::CheckPreDeletion()
{
    ROX3dObject::CheckPreDeletion();
    // An id is cleared when its object is marked for deletion and also when it no longer leads to
    // any object.
    for (OX_ID* id : { &m_CharacterID, &m_ExclusiveAnimationID }) {
        OXObject* object = *id && m_Context ? m_Context->GetObjectA(*id) : nullptr;
        if (!object || object->IsToBeDeleted())
            *id = 0;
    }
}

void ROXBodyPart::LoadOlderJoint(OXStateChunk* chunk)
{
    if (!chunk->SeekIdentifier(OlderJointIdentifier))
        return;
    uint8_t bytes[OlderJointSize] = {};
    // A block shorter than 72 bytes is ignored as a whole and the present joint stays.
    if (chunk->ReadAndFillBuffer(bytes, OlderJointSize) < OlderJointSize)
        return;
    OXJointDesc joint;
    // The three vectors fill bytes 36 to 71. The 36 bytes before them are floats used as switches,
    // of which six are read below.
    joint.MinAngles = ReadVectorAt(bytes, 36);
    joint.MaxAngles = ReadVectorAt(bytes, 48);
    joint.Damping = ReadVectorAt(bytes, 60);
    joint.Flags = 0;
    const struct
    {
        int Offset;
        uint32_t Flag;
    } axisFlags[] = { { 4, 0x1 }, { 16, 0x10 }, { 28, 0x100 }, { 8, 0x2 }, { 20, 0x20 }, { 32, 0x200 } };
    // Any nonzero float sets its flag: values at offsets 4 and 20 give 0x1 | 0x20 = 0x21.
    for (const auto& axis : axisFlags)
        if (ReadFloatAt(bytes, axis.Offset) != 0.0f)
            joint.Flags |= axis.Flag;
    m_Joint = joint;
}

int ROXBodyPart::GetMemoryOccupation()
{
    return ROX3dObject::GetMemoryOccupation() +
           static_cast<int>(sizeof(m_CharacterID) + sizeof(m_ExclusiveAnimationID) + sizeof(m_Joint));
}

OXERROR ROXBodyPart::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXBodyPart::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // An exclusive animation or character that was copied along is exchanged here for its copy;
    // Copy itself brings over the source's ids.
    context.RemapID(m_CharacterID);
    context.RemapID(m_ExclusiveAnimationID);
    return OX_OK;
}

OXERROR ROXBodyPart::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dObject::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXBodyPart* part = ROXBodyPart::Cast(&source);
    // The class check and the self test end the copy early with success, since the base part is
    // already done.
    if (!part || part == this)
        return OX_OK;
    m_CharacterID = part->m_CharacterID;
    m_ExclusiveAnimationID = part->m_ExclusiveAnimationID;
    m_Joint = part->m_Joint;
    return OX_OK;
}

OXObject* ROXBodyPart::CreateInstance(OXContext* context) { return new (std::nothrow) ROXBodyPart(context); }

void ROXBodyPart::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_CHARACTER);
    // The exclusive animation is forgotten before its id can be reused.
    OXClassNeedNotificationFrom(m_ClassID, OXCID_ANIMATION);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4BA1010E, 0x7ABD6D02));
}

const char* ROXBodyPart::GetDependencies(int, int) { return nullptr; }

int ROXBodyPart::GetDependenciesCount(int) { return 0; }

ROXBodyPart* ROXBodyPart::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXBodyPart>(object) : nullptr;
}
