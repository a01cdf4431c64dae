/*
 * Declares an animation that holds its object animations in one pointer list, reached by index, by
 * entity or through a cached root entry. The cached root is a plain pointer beside the list, so it
 * is good only while its entry remains there; the private lookup exists to check that, while the
 * public accessor returns the pointer as it stands. A merged flag, a merge factor and a centre
 * offset complete the state, and separate chunk identifiers mark the saved sections.
 */
#pragma once
// An animation made of one object animation per animated entity of a
// character, with merging and transition building.
#include "NuVector.h"
#include "OXKeyedAnimation.h"
#include "ROXAnimation.h"
#include "XSObjectPointerArray.h"

#include <cstdint>

// The interface is a virtual base, so a pointer to OXKeyedAnimation cannot be brought down to this
// class with static_cast.
class ROXKeyedAnimation : public ROXAnimation, public virtual OXKeyedAnimation
{
public:
    explicit ROXKeyedAnimation(OXContext* context, const char* name = nullptr);
    ~ROXKeyedAnimation() override;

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

    OX3dEntity* GetRootEntity() override;
    void CenterAnimation(float frame) override;
    OXAnimation* MergeAnimations(OXAnimation* other, int commonEntitiesOnly = 0) override;
    float BuildTransition(OXAnimation* a, OXAnimation* b, uint32_t transitionMode, float length,
                          float frame) override;

    int AddObjectAnimation(OXObjectAnimation* animation) override;
    int RemoveObjectAnimation(OXObjectAnimation* animation) override;
    // Counts every slot of the list, including one for which At gives null, so a loop up to this
    // count has to check each pointer.
    int GetObjectAnimationCount() override { return m_ObjectAnimations.Size(); }
    OXObjectAnimation* GetObjectAnimation(int index) override;
    OXObjectAnimation* FindObjectAnimation(OX3dEntity* entity) override;
    int ClearObjectAnimations() override;

    // The root entity's object animation, when known.
    OXObjectAnimation* GetRootAnimation() const { return m_RootAnimation; }
    // Returns a reference into this object, so a caller that needs the offset beyond the
    // animation's lifetime must copy it.
    const NuVector& GetCenterOffset() const { return m_CenterOffset; }
    float GetMergeFactor() const { return m_MergeFactor; }
    int IsMerged() const { return m_Merged; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Keyed Animation"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXKeyedAnimation* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 18;

    static constexpr uint32_t ObjectAnimationsIdentifier = 0x1000;
    static constexpr uint32_t MergeIdentifier = 0x100000;
    static constexpr uint32_t SubChunksIdentifier = 0x200000;

private:
    // Null for an entry that is not an object animation.
    OXObjectAnimation* At(int index) const;
    void ComputeRootEntity();
    // The cached root animation while it is still in the list.
    OXObjectAnimation* KnownRootAnimation();
    void ListChanged();
    void LoadSubChunks(OXStateChunk* chunk);
    void AdoptObjectAnimations();
    OXObjectAnimation* CopyForMerge(OXObjectAnimation* animation, int dynamic);
    void PrepareTransitionList(OXKeyedAnimation* a);

    XSObjectPointerArray m_ObjectAnimations;
    int32_t m_Merged = 0;
    float m_MergeFactor = 0.5f;
    // Null until a root is known; callers of GetRootAnimation must expect that.
    OXObjectAnimation* m_RootAnimation = nullptr;
    NuVector m_CenterOffset;
};
