#pragma once
// A 3D object that belongs to a character, with its rotation joint and an
// optional exclusive animation. The character and the exclusive animation
// are remembered by id and forgotten when they are deleted, before their id
// can be given to another object.
#include "OXBodyPart.h"
#include "ROX3dObject.h"

#include <cstdint>

class ROXBodyPart : public ROX3dObject, public virtual OXBodyPart
{
public:
    explicit ROXBodyPart(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dObject(context, name)
    {
    }
    ~ROXBodyPart() override = default;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    OXCharacter* GetCharacter() override;
    void SetExclusiveAnimation(OXAnimation* animation) override;
    OXAnimation* GetExclusiveAnimation() override;
    void GetRotationJoint(OXJointDesc* joint) override;
    void SetRotationJoint(OXJointDesc* joint) override;
    OXERROR FitToJoint() override;

    // Written by the owning character.
    void SetCharacter(OXCharacter* character);
    OX_ID GetCharacterID() const { return m_CharacterID; }
    const OXJointDesc& GetJoint() const { return m_Joint; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "BodyPart"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXBodyPart* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = OXCID_BODYPART;

    static constexpr uint32_t SaveFlagsMask = 0x7F000000;
    static constexpr uint32_t CharacterIdentifier = 0x04000000;
    static constexpr uint32_t OlderJointIdentifier = 0x01000000;

private:
    void LoadOlderJoint(OXStateChunk* chunk);
    void ReadCharacter(OXStateChunk* chunk);

    OX_ID m_CharacterID = 0;
    OX_ID m_ExclusiveAnimationID = 0;
    OXJointDesc m_Joint;
};

// Euler angles (X, Y, Z) of the rotation part of a matrix and back; the
// kinematic chain shares them.
NuVector ROXJointEulerAngles(const NuMatrix& matrix);
NuMatrix ROXJointRotationMatrix(const NuVector& angles);
