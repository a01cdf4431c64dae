#pragma once
// The render engine's character: body parts, animations, the active / next
// / transition machinery and secondary animations played on top.
//
// Single references (root, active, next, transition, floor, ...) are kept
// as object ids and looked up when used, so a destroyed object is never
// reached through a stale pointer; the arrays are pruned from the deletion
// notifications.
#include "OXCharacter.h"
#include "ROX3dEntity.h"
#include "XObjectPointerArray.h"

#include <cstdint>
#include <vector>

class OXKeyedAnimation;

// One secondary animation being played.
struct OXSecondaryAnimRecord {
    OX_ID AnimationID = 0;
    // Created on demand and kept in the slot for reuse.
    OX_ID PrivateTransitionID = 0;
    uint32_t Mode = 0;
    float BlendLength = 0.0f;
    float StartFrame = 0.0f;
    // 0 inactive, 1 blending in, 2 playing, 3 blending out.
    uint32_t State = 0;
    int32_t LoopCount = 0;
};

class ROXCharacter : public ROX3dEntity, public virtual OXCharacter
{
public:
    enum SecondaryState : uint32_t { Inactive = 0, BlendingIn = 1, Playing = 2, BlendingOut = 3 };

    explicit ROXCharacter(OXContext* context, const char* name = nullptr);
    ~ROXCharacter() override;

    // OXObject.
    void Show(OX_OBJECT_SHOWOPTION show = OX_SHOW) override;
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;

    // OX3dEntity.
    const NuBbox& GetBoundingBox(int local = 0) override;
    int GetBaryCenter(NuVector* position) override;
    float GetRadius() override;

    // OXCharacter.
    OXERROR AddBodyPart(OXBodyPart* part) override;
    OXERROR RemoveBodyPart(OXBodyPart* part) override;
    OXBodyPart* GetRootBodyPart() override;
    OXERROR SetRootBodyPart(OXBodyPart* part) override;
    OXBodyPart* GetBodyPart(int index) override;
    int GetBodyPartCount() override { return m_BodyParts.Size(); }
    OXERROR AddAnimation(OXAnimation* animation) override;
    OXERROR RemoveAnimation(OXAnimation* animation) override;
    OXAnimation* GetAnimation(int index) override;
    int GetAnimationCount() override { return m_Animations.Size(); }
    OXAnimation* GetTransitionAnimation() override;
    OXAnimation* GetActiveAnimation() override;
    OXAnimation* GetNextActiveAnimation() override;
    OXERROR SetActiveAnimation(OXAnimation* animation) override;
    OXERROR SetNextActiveAnimation(OXAnimation* animation, uint32_t transitionMode,
                                   float blendLength = 5.0f) override;
    void ProcessAnimation(float deltaTime) override;
    void SetAutomaticProcess(bool process = true) override;
    bool IsAutomaticProcess() override { return (m_EntityFlags & OX_3DENTITY_AUTOPROCESS) != 0; }
    void GetEstimatedVelocity(float deltaTime, NuVector* velocity) override;
    OXERROR PlaySecondaryAnimation(OXAnimation* animation, float startFrame = 0.0f,
                                   uint32_t mode = OX_SECONDARY_ONCE, float blendLength = 5.0f,
                                   int loopCount = 0) override;
    OXERROR StopSecondaryAnimation(OXAnimation* animation, float blendLength = 5.0f) override;
    OXERROR StopSecondaryAnimationEx(OXAnimation* animation, bool blend, float blendLength = 5.0f) override;
    int GetSecondaryAnimationCount() override { return m_SecondaryCount; }
    OXAnimation* GetSecondaryAnimation(int index) override;
    void FlushSecondaryAnimations() override;
    void AlignWithRootPosition() override;
    OX3dEntity* GetFloorReference() override;
    void SetFloorReference(OX3dEntity* floor) override;
    void SetAnimationLevelOfDetail(float level) override { m_AnimationLevelOfDetail = level; }
    float GetAnimationLevelOfDetail() override { return m_AnimationLevelOfDetail; }
    void GetTransitionParameters(uint32_t* transitionMode, OXAnimation** previous, float* previousFrame,
                                 OXAnimation** next, float* nextStartFrame) override;

    // Searches the root's direct children by name for the floor contact.
    void FindFloorReference();
    int GetSecondaryCapacity() const { return static_cast<int>(m_SecondaryRecords.size()); }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Character"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXCharacter* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = OXCID_CHARACTER;

    static constexpr uint32_t BodyPartsIdentifier = 0x00400000;
    static constexpr uint32_t BodyPartChunksIdentifier = 0x10000000;
    static constexpr uint32_t ReferencesIdentifier = 0xFFC00000;
    static constexpr uint32_t OlderAnimationsIdentifier = 0x01000000;
    static constexpr uint32_t OlderRootIdentifier = 0x02000000;
    static constexpr uint32_t OlderActiveIdentifier = 0x04000000;
    static constexpr uint32_t OlderFloorIdentifier = 0x20000000;
    static constexpr uint32_t ShareAnimationsOption = 0x1;

private:
    OXObject* LookupObject(OX_ID id) const;
    template <class Interface>
    Interface* Lookup(OX_ID id) const
    {
        OXObject* object = LookupObject(id);
        return object ? Interface::Cast(object) : nullptr;
    }
    OXKeyedAnimation* GetTransition() const;
    bool IsOwn(OXAnimation* animation);
    // Moves the character onto the root body part keeping the children in place.
    void MoveToRoot();
    // The handing-over steps of SetNextActiveAnimation.
    OXERROR ScheduleNext(OXAnimation* animation, uint32_t mode, float blendLength);
    void StartBlend(OXAnimation* active, OXAnimation* animation, uint32_t mode, float blendLength);
    void HandOverAtEnd(OXAnimation* active, OXAnimation* animation, uint32_t mode, float blendLength);
    // The steps of ProcessAnimation.
    void AdvanceActive(float deltaTime);
    void HandOverPastEnd(OXAnimation* active, float nextFrame);
    // Poses this character's body parts from the animation at its step.
    void PoseOwnParts(OXAnimation* animation);
    void PoseSecondaryParts();
    void ProcessSecondaryRecords(float deltaTime);
    // Answers whether the record was removed.
    bool ProcessPlayingRecord(int index, float deltaTime);
    bool BlendOutEndedRecord(int index);
    OXKeyedAnimation* GetOrCreatePrivateTransition(OXSecondaryAnimRecord& record);
    void RemoveSecondaryRecord(int index);
    int FindSecondaryRecord(OX_ID animation) const;
    // The animation takes over the body parts its object animations drive
    // (null releases those it held).
    void DriveBodyParts(OXAnimation* animation);
    void ReleaseBodyParts(OXAnimation* animation, OX_ID privateTransition);
    // f reduced below the active animation's length.
    float WrapToActiveLength(float frame);
    void LoadOlderLayout(OXStateChunk* chunk, OXFile* file);
    void LoadBodyParts(OXStateChunk* chunk);
    void LoadAnimations(OXStateChunk* chunk);
    OX_ID ReadReference(OXStateChunk* chunk, OX_CLASSID classId);
    void SetCharacterOfAnimation(OXAnimation* animation, OXCharacter* character);
    void SetCharacterOfBodyPart(OXBodyPart* part, OXCharacter* character);
    void ClearIdOfDeleted(OX_ID& id) const;

    XObjectPointerArray m_BodyParts;
    XObjectPointerArray m_Animations;
    // Sized to the capacity; the first m_SecondaryCount are in use.
    std::vector<OXSecondaryAnimRecord> m_SecondaryRecords;
    uint16_t m_SecondaryCount = 0;
    OX_ID m_RootBodyPart = 0;
    OX_ID m_ActiveAnimation = 0;
    OX_ID m_NextAnimation = 0;
    OX_ID m_TransitionAnimation = 0;
    float m_NextStartFrame = 0.0f;
    OX_ID m_FloorReference = 0;
    float m_AnimationLevelOfDetail = 1.0f;
    float m_TransitionPreviousFrame = 0.0f;
    OX_ID m_TransitionPreviousAnimation = 0;
    uint32_t m_TransitionMode = 0;
};
