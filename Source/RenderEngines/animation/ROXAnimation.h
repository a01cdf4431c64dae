/*
 * Stores the playing position as a fraction of the length and derives the current frame from it,
 * so step and frame can't disagree. Character and root entity are reached through ids, and the
 * modes are packed into one flag word with setters that touch their own bits. Operations that need
 * more than this timeline, such as centring, merging and building transitions, do nothing here or
 * return zero or null.
 */
#pragma once
// The timeline of the animations a character plays.
#include "OXAnimation.h"

#include <cstdint>

// With a virtual base, the most derived class constructs OXAnimation itself; a subclass must pass
// it the context and name.
class ROXAnimation : public virtual OXAnimation
{
public:
    explicit ROXAnimation(OXContext* context, const char* name = nullptr);
    ~ROXAnimation() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    float GetLength() override { return m_Length; }
    // Step 0.25 of a length of 100 is frame 25.
    float GetFrame() override { return m_Step * m_Length; }
    float GetNextFrame(float elapsedMilliseconds) override;
    float GetStep() override { return m_Step; }
    // An animation without frames keeps its step: frame / 0 is not a step.
    void SetFrame(float frame) override
    {
        // Frame 50 of 100 gives step 0.5. Frames outside the length are not clamped, so the step
        // can fall below 0 or exceed 1.
        if (m_Length != 0.0f)
            m_Step = frame / m_Length;
    }
    void SetStep(float step) override { m_Step = step; }
    // The step is kept, so the current frame scales along: going from 100 to 200 frames at step
    // 0.5 moves it from 50 to 100.
    void SetLength(float frames) override { m_Length = frames; }
    OXCharacter* GetCharacter() override { return Character(); }
    void LinkToFrameRate(int link, float frameRate = 30.0f) override;
    float GetLinkedFrameRate() override { return m_FrameRate; }
    // Returns the masked bit itself, so test for nonzero and not for 1.
    int IsLinkedToFrameRate() override { return m_Flags & OX_ANIMATION_LINKTOFRAMERATE; }
    void SetTransitionMode(uint32_t mode) override;
    uint32_t GetTransitionMode() override { return (m_Flags >> 8) & 0x1FF; }
    void SetSecondaryMode(uint32_t mode) override;
    uint32_t GetSecondaryMode() override { return (m_Flags >> 16) & 0xEC; }
    void SetCanBeInterrupted(int can = 1) override;
    int CanBeInterrupted() override { return m_Flags & OX_ANIMATION_CANBEINTERRUPTED; }
    void SetRootOrientationFlag(int on = 1) override;
    int GetRootOrientationFlag() override { return m_Flags & OX_ANIMATION_ROOTORIENTATION; }
    // Replaces the whole word, including the frame-rate link and both mode fields.
    void SetFlags(uint32_t flags) override { m_Flags = flags; }
    uint32_t GetFlags() override { return m_Flags; }
    OX3dEntity* GetRootEntity() override { return RootEntity(); }
    void CenterAnimation(float) override {}
    float GetReservedFactor() override { return 0.0f; }
    void SetReservedFactor(float) override {}
    int IsReservedFlagSet() override { return 0; }
    OXAnimation* MergeAnimations(OXAnimation*, int = 0) override { return nullptr; }
    void SetCurrentStep(float step) override { m_Step = step; }
    float BuildTransition(OXAnimation*, OXAnimation*, uint32_t, float, float) override { return 0.0f; }

    // Written by the owning character when it takes or lets go of the animation.
    void SetCharacter(OXCharacter* character) { SetCharacterLink(character); }
    // ROXCharacter::AddAnimation calls this when a keyed animation has no root entity but the
    // character has a root body part.
    void SetRootEntity(OX3dEntity* entity) { SetRootEntityLink(entity); }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Animation"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXAnimation* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 16;

    // Each value is both a section tag in the chunk and a bit tested in the flags given to Save,
    // so a new one must be a bit of its own.
    static constexpr uint32_t FlagsIdentifier = 0x10;
    static constexpr uint32_t LengthIdentifier = 0x40;
    static constexpr uint32_t RootEntityIdentifier = 0x80;
    static constexpr uint32_t CharacterIdentifier = 0x100;
    static constexpr uint32_t StepIdentifier = 0x200;

protected:
    // Writes the animation's sections into a chunk begun by the caller.
    void SaveAnimation(OXStateChunk* chunk, OXFile* file, uint32_t flags);
    OXCharacter* Character() const;
    OX3dEntity* RootEntity() const;
    void SetCharacterLink(OXCharacter* character);
    void SetRootEntityLink(OX3dEntity* entity);

    // Kept by id: a destroyed character or entity then reads as null.
    OX_ID m_CharacterId = 0;
    float m_Length = 100.0f;
    // A fraction of m_Length, not a frame number.
    float m_Step = 0.0f;
    OX_ID m_RootEntityId = 0;
    uint32_t m_Flags = OX_ANIMATION_DEFAULTFLAGS;
    float m_FrameRate = 30.0f;
};
