/*
 * Checks the body part: its rotation joint and the clamping of angles to it, its links to a
 * character and an exclusive animation, and the chunks that store them. Joint tests go from Euler
 * angles to a matrix and back, since the part keeps a matrix and not angles. Reference tests
 * delete or mistype the linked object and expect the part to answer null. Chunk tests cover the
 * current layout as well as hand-written ones with chosen versions.
 */
#include "ROXRenderManagerFixture.h"

#include "OXStateChunk.h"
#include "ROXAnimation.h"
#include "ROXBodyPart.h"
#include "ROXCharacter.h"
#include "ROXChunkRoundTrip.h"
#include "ROXKeyedAnimation.h"

#include <cstring>

namespace {

constexpr float Tolerance = 1e-5f;

// Differs from a default joint in its flags, limits and damping, with another value for each axis
// of the upper limits and damping, so a mixed-up axis or a field left unread shows in a
// comparison.
OXJointDesc LimitedJoint()
{
    OXJointDesc joint;
    joint.Flags = OX_JOINT_ACTIVE_X | OX_JOINT_LIMITED_X | OX_JOINT_LIMITED_Y;
    joint.MinAngles = NuVector(-1.0f, -0.2f, -0.3f);
    joint.MaxAngles = NuVector(1.0f, 0.2f, 0.3f);
    joint.Damping = NuVector(0.5f, 0.6f, 0.7f);
    return joint;
}

} // namespace

class ROXBodyPartTest : public ROXRenderManagerFixture
{
protected:
    // A null result is recorded as a failure but still returned, because EXPECT does not end the
    // test; callers use the pointer without a check of their own.
    template <class Class>
    Class* New(const char* name = nullptr)
    {
        auto* object = dynamic_cast<Class*>(m_Context->CreateObject(Class::m_ClassID, name));
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(ROXBodyPartTest, NewPartHasAFreeJointAndNullArgumentsDoNothing)
{
    ROXBodyPart* part = New<ROXBodyPart>();
    // Filled with other values first, so the read has to overwrite them: the flags become 0x7 and
    // the Y maximum goes from 0.2 to 0.
    OXJointDesc joint = LimitedJoint();
    part->GetRotationJoint(&joint);
    EXPECT_EQ(joint.Flags, 0x7u);
    EXPECT_EQ(joint.MaxAngles.y, 0.0f);
    part->GetRotationJoint(nullptr);
    part->SetRotationJoint(nullptr);
    part->GetRotationJoint(&joint);
    EXPECT_EQ(joint.Flags, 0x7u);
    EXPECT_EQ(OXBodyPart::Cast(part), static_cast<OXBodyPart*>(part));
}

TEST_F(ROXBodyPartTest, FitToJointClampsTheYAndZAnglesAndKeepsTheOffset)
{
    ROXBodyPart* part = New<ROXBodyPart>();
    OXJointDesc joint = LimitedJoint();
    part->SetRotationJoint(&joint);
    // Each angle lies outside its range in the joint: X 2.0 against 1.0, Y 0.5 against 0.2, Z -0.9
    // against -0.3. The two limit flags set here clamp Y and Z, and X stays at 2.0. The position
    // is set after the rotation, to show that the fit rebuilds only the turn.
    NuMatrix local = ROXJointRotationMatrix(NuVector(2.0f, 0.5f, -0.9f));
    local.SetPosition(NuVector(1.0f, 2.0f, 3.0f));
    part->SetLocalMatrix(local);

    EXPECT_EQ(part->FitToJoint(), OX_OK);
    const NuVector angles = ROXJointEulerAngles(part->GetLocalMatrix());
    EXPECT_NEAR(angles.x, 2.0f, Tolerance);  // bit 0x10 limits Y, not X
    EXPECT_NEAR(angles.y, 0.2f, Tolerance);
    EXPECT_NEAR(angles.z, -0.3f, Tolerance);
    const NuVector offset = part->GetLocalMatrix().GetPosition();
    EXPECT_NEAR(offset.x, 1.0f, Tolerance);
    EXPECT_NEAR(offset.z, 3.0f, Tolerance);
}

TEST_F(ROXBodyPartTest, EulerAnglesRoundTripIncludingTheDegenerateCase)
{
    // The third case turns Y by a quarter turn, where X and Z rotate about the same axis and many
    // angle pairs give one rotation. Hence the matrices are compared and not the angles.
    const NuVector cases[] = {{0.3f, -0.4f, 1.2f}, {-2.5f, 1.0f, 0.1f}, {0.7f, 1.5707964f, 0.0f}};
    for (const NuVector& angles : cases) {
        const NuMatrix rotation = ROXJointRotationMatrix(angles);
        const NuMatrix rebuilt = ROXJointRotationMatrix(ROXJointEulerAngles(rotation));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(rebuilt[row][column], rotation[row][column], 1e-4f);
    }
}

TEST_F(ROXBodyPartTest, DestroyedCharacterAndExclusiveAnimationAreNotReturned)
{
    ROXBodyPart* part = New<ROXBodyPart>();
    ROXCharacter* character = New<ROXCharacter>();
    ROXAnimation* animation = New<ROXAnimation>();
    part->SetCharacter(character);
    part->SetExclusiveAnimation(animation);
    EXPECT_EQ(part->GetCharacter(), static_cast<OXCharacter*>(character));
    EXPECT_EQ(part->GetExclusiveAnimation(), static_cast<OXAnimation*>(animation));

    m_Context->DestroyObject(animation);
    m_Context->DestroyObject(character);
    EXPECT_EQ(part->GetCharacter(), nullptr);
    EXPECT_EQ(part->GetExclusiveAnimation(), nullptr);
}

TEST_F(ROXBodyPartTest, ChunkKeepsCharacterAndJointOnlyWithTheJointFlag)
{
    // The entity flag decides whether the joint travels. With it the loaded joint equals the one
    // set; without it the new part keeps its default joint. The character reference comes back in
    // both rounds.
    for (bool withJointFlag : {true, false}) {
        ROXBodyPart* part = New<ROXBodyPart>();
        ROXCharacter* character = New<ROXCharacter>();
        character->AddBodyPart(part);
        OXJointDesc joint = LimitedJoint();
        part->SetRotationJoint(&joint);
        if (withJointFlag)
            part->SetEntityFlags(part->GetEntityFlags() | OX_3DENTITY_ROTATIONJOINT);

        OXStateChunk* chunk = RereadChunk(part->Save(nullptr, 0x7F000000));
        ROXBodyPart* loaded = New<ROXBodyPart>();
        if (withJointFlag)
            loaded->SetEntityFlags(loaded->GetEntityFlags() | OX_3DENTITY_ROTATIONJOINT);
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);

        EXPECT_EQ(loaded->GetCharacter(), static_cast<OXCharacter*>(character));
        OXJointDesc read;
        loaded->GetRotationJoint(&read);
        const OXJointDesc defaults;
        // Compares the whole struct byte for byte, so a difference in any field counts, with no
        // tolerance for the floats.
        EXPECT_EQ(std::memcmp(&read, withJointFlag ? &joint : &defaults, sizeof(OXJointDesc)), 0) << withJointFlag;
    }
    EXPECT_EQ(New<ROXBodyPart>()->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXBodyPartTest, OlderChunkConvertsTheSeventyTwoByteJoint)
{
    ROXCharacter* character = New<ROXCharacter>();
    // The old layout is 18 floats, 72 bytes, with its switches stored as numbers. On loading they
    // become bits: index 1 gives 0x1, index 5 gives 0x20 and index 8 gives 0x200. The 2.0 at index
    // 5 sets its bit just as a 1.0 does.
    float older[18] = {};
    older[1] = 1.0f;   // byte 4: active X
    older[5] = 2.0f;   // byte 20: limited Y
    older[8] = 1.0f;   // byte 32: eased Y
    older[9] = -0.5f;  // bytes 36-47: minimum angles
    older[12] = 0.5f;  // bytes 48-59: maximum angles
    older[15] = 0.25f; // bytes 60-71: damping
    OXStateChunk* chunk = WrittenChunk(ROXBodyPart::m_ClassID, 4, [&](OXStateChunk& written) {
        written.WriteIdentifier(ROXBodyPart::OlderJointIdentifier);
        written.WriteBuffer(sizeof(older), older);
        written.WriteIdentifier(ROXBodyPart::CharacterIdentifier);
        written.WriteObject(character);
    });
    ROXBodyPart* part = New<ROXBodyPart>();
    EXPECT_EQ(part->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);

    OXJointDesc joint;
    part->GetRotationJoint(&joint);
    EXPECT_EQ(joint.Flags, 0x1u | 0x20u | 0x200u);
    EXPECT_EQ(joint.MinAngles.x, -0.5f);
    EXPECT_EQ(joint.MaxAngles.x, 0.5f);
    EXPECT_EQ(joint.Damping.x, 0.25f);
    EXPECT_EQ(part->GetCharacter(), static_cast<OXCharacter*>(character));
}

TEST_F(ROXBodyPartTest, DeletedReferencesAreForgottenBeforeTheirIdsAreGivenAgain)
{
    // Ids of deleted objects go to the next objects created: a part must
    // not take those for its character or exclusive animation.
    ROXBodyPart* part = New<ROXBodyPart>();
    // The same part goes through both rounds, so it also has to accept new references after
    // forgetting the old ones.
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed);
        ROXCharacter* character = New<ROXCharacter>();
        OXAnimation* animation = keyed ? static_cast<OXAnimation*>(New<ROXKeyedAnimation>())
                                       : static_cast<OXAnimation*>(New<ROXAnimation>());
        part->SetCharacter(character);
        part->SetExclusiveAnimation(animation);
        m_Context->DestroyObject(animation, OX_DESTROY_REUSEID);
        m_Context->DestroyObject(character, OX_DESTROY_REUSEID);
        // Several new objects of the matching classes take up the freed ids. A part that still
        // kept an old id would now find a live object of the right class and return it.
        for (int i = 0; i < 4; ++i) {
            New<ROXAnimation>();
            New<ROXCharacter>();
        }
        EXPECT_EQ(part->GetCharacter(), nullptr);
        EXPECT_EQ(part->GetExclusiveAnimation(), nullptr);
        // The stored id itself has to be 0; a lookup that merely fails would not be enough.
        EXPECT_EQ(part->GetCharacterID(), 0u);
    }
}

TEST_F(ROXBodyPartTest, ChunkCharacterOfAnotherClassIsNotTaken)
{
    ROXBodyPart* source = New<ROXBodyPart>();
    ROX3dEntity* notACharacter = New<ROX3dEntity>();
    ROXCharacter* character = New<ROXCharacter>();
    for (OXObject* saved : {static_cast<OXObject*>(notACharacter), static_cast<OXObject*>(character)}) {
        // Both chunk versions have to apply the class check. An object of the wrong class leaves
        // the id at 0 and the load still succeeds, while a real character is kept.
        for (int16_t version : {4, 5}) {
            SCOPED_TRACE(version);
            OXStateChunk* chunk = WrittenChunk(ROXBodyPart::m_ClassID, version, [saved](OXStateChunk& written) {
                written.WriteIdentifier(ROXBodyPart::CharacterIdentifier);
                written.WriteObject(saved);
            });
            ROXBodyPart* part = New<ROXBodyPart>();
            EXPECT_EQ(part->Load(chunk, nullptr), OX_OK);
            DeleteOXStateChunk(chunk);
            EXPECT_EQ(part->GetCharacterID(), saved == character ? character->GetID() : 0u);
        }
    }
    (void)source;
}
