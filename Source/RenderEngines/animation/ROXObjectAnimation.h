#pragma once
// Keys that move one 3D entity. The keys live in a reference-counted record
// that several object animations may share; the owner saves them, the others
// save a reference to the owner.
#include "NuVector.h"
#include "OXObjectAnimation.h"

#include <cstdint>
#include <memory>

class OXAnimController;
class OXKeyedAnimation;
class OXMorphController;
struct NuMatrix;
struct OXMorphKey;

// One set of keys. Destroying the record destroys its controllers.
struct ROXAnimationKeyData {
    OXAnimController* PositionController = nullptr;
    OXAnimController* ScaleController = nullptr;
    OXAnimController* RotationController = nullptr;
    OXAnimController* ScaleAxisController = nullptr;
    OXMorphController* MorphController = nullptr;
    float Length = 100.0f;
    int32_t ReferenceCount = 1;
    OXObjectAnimation* DataOwner = nullptr;

    explicit ROXAnimationKeyData(OXObjectAnimation* owner) : DataOwner(owner) {}
    ~ROXAnimationKeyData();
    ROXAnimationKeyData(const ROXAnimationKeyData&) = delete;
    ROXAnimationKeyData& operator=(const ROXAnimationKeyData&) = delete;

    // A new empty controller of a known type code, with this record's length.
    OXAnimController* CreateAnimController(uint32_t type) const;
    // The slot of a channel (low byte of a type code); null for no channel.
    OXAnimController** Slot(uint32_t channel);
    void DestroyControllers();
};

class ROXObjectAnimation : public virtual OXObjectAnimation
{
public:
    explicit ROXObjectAnimation(OXContext* context, const char* name = nullptr);
    ~ROXObjectAnimation() override;
    ROXObjectAnimation(const ROXObjectAnimation&) = delete;
    ROXObjectAnimation& operator=(const ROXObjectAnimation&) = delete;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    OXAnimController* CreateController(uint32_t type) override;
    int DeleteController(uint32_t type) override;
    OXAnimController* GetPositionController() override;
    OXAnimController* GetScaleController() override;
    OXAnimController* GetRotationController() override;
    OXAnimController* GetScaleAxisController() override;
    OXMorphController* GetMorphController() override;

    int EvaluatePosition(float frame, NuVector* position) override;
    int EvaluateScale(float frame, NuVector* scale) override;
    int EvaluateRotation(float frame, NuQuaternion* rotation) override;
    int EvaluateScaleAxis(float frame, NuQuaternion* scaleAxis) override;
    int EvaluateMorphTarget(float frame, int count, void* positions, uint32_t stride,
                            NuCompressedVector* normals) override;
    int EvaluateKeys(float step, NuQuaternion* rotation, NuVector* position, NuVector* scale,
                     NuQuaternion* scaleAxis = nullptr) override;
    int HasMorphNormals() override;
    int HasMorph() override;
    int HasScale() override;
    int HasPosition() override;
    int HasRotation() override;
    int HasScaleAxis() override;
    void AddPositionKey(float frame, NuVector* position) override;
    void AddRotationKey(float frame, NuQuaternion* rotation) override;
    void AddScaleKey(float frame, NuVector* scale) override;
    void AddScaleAxisKey(float frame, NuQuaternion* scaleAxis) override;
    int Compare(OXObjectAnimation* other, float threshold = 0.0f) override;

    int ShareDataFrom(OXObjectAnimation* source) override;
    OXObjectAnimation* GetDataOwner() override;

    void SetFlags(uint32_t flags) override { m_Flags = flags; }
    uint32_t GetFlags() override { return m_Flags; }
    void Reset() override;
    void ClearAll() override;
    float GetMergeFactor() override { return m_MergeFactor; }
    void SetMergeFactor(float factor) override { m_MergeFactor = factor; }
    int IsMerged() override { return (m_Flags & OX_OBJECTANIMATION_MERGED) ? 1 : 0; }
    OXObjectAnimation* CreateMergedAnimation(OXObjectAnimation* other) override;
    void SetLength(float frames) override;
    float GetLength() override;
    void GetVelocity(float step, NuVector* velocity) override;

    OXERROR SetStep(float step, OXAnimation* animation = nullptr, int unused = 0) override;
    OXERROR SetFrame(float frame, OXAnimation* animation = nullptr, int unused = 0) override;
    float GetCurrentStep() override { return m_CurrentStep; }
    void SetEntity(OX3dEntity* entity) override;
    OX3dEntity* GetEntity() override { return m_Entity; }
    int GetMorphVertexCount() override;
    void BuildTransition(float length, OXObjectAnimation* from, float fromStep, OXObjectAnimation* to,
                         float toStep) override;
    void Clone(OXObjectAnimation* source) override;

    // Called by the 3D entity after loading: keys that rotate without a
    // scale channel get a linear scale channel holding the entity's scale.
    void EnsureScaleController(const NuVector& scale);
    // The keyed animation this one belongs to, found by id.
    OXKeyedAnimation* GetParentAnimation();
    void SetParentAnimation(OXKeyedAnimation* animation);
    ROXAnimationKeyData* GetKeyData() { return m_KeyData; }
    // Hands over the center offset that Load attached as application data;
    // 0 when there is none.
    int TakeLoadedCenterOffset(NuVector& offset);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "ObjectAnimation"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXObjectAnimation* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 15;

private:
    void ReleaseKeyData();
    void EmptyKeyData();
    OXAnimController* ChannelController(uint32_t channel);
    int HasChannel(uint32_t channel);
    void PoseEntity(float frame);
    void MorphEntityMesh(float frame);
    // A frame of this animation as a frame of one of its merge sources.
    float MergedFrame(OXObjectAnimation* source, float frame);
    int EvaluateMergedVector(uint32_t channel, float frame, NuVector* value);
    int EvaluateMergedQuaternion(uint32_t channel, float frame, NuQuaternion* value);
    int EvaluateMergedMorph(float frame, int count, void* positions, uint32_t stride, NuCompressedVector* normals);
    void BuildMorphTransition(float length, OXObjectAnimation* from, float fromFrame, OXObjectAnimation* to,
                              float toFrame);
    void FillKeyFromMesh(OXMorphKey& key, int vertices, int packNormals);
    void ReleaseCenterOffsetData();

    NuVector GetSavedCenterOffset();
    void WriteHeader(OXStateChunk* chunk, const NuVector& center);
    void WriteMergeValues(OXStateChunk* chunk);
    void WriteControllers(OXStateChunk* chunk);
    void ReadHeader(OXStateChunk* chunk, NuVector& center);
    void ReadMergeValues(OXStateChunk* chunk);
    void LoadReference(OXStateChunk* chunk, NuVector& center);
    void LoadKeys(OXStateChunk* chunk, NuVector& center);
    void LoadOlderKeys(OXStateChunk* chunk, NuVector& center);
    void LoadOldestLayout(OXStateChunk* chunk, NuVector& center);
    void ReadOldKeys(OXStateChunk* chunk, uint32_t type, int recordSize, int deleteWhenEmpty);
    void ReadOldScaleAxisKeys(OXStateChunk* chunk);
    void ReadOldMorphKeys(OXStateChunk* chunk, int keyCount, int vertexCount);
    void ReadOldMorphNormals(OXStateChunk* chunk, int wordsPerNormal);

    ROXAnimationKeyData* m_KeyData = nullptr;
    uint32_t m_Flags = 0;
    OX3dEntity* m_Entity = nullptr;
    float m_CurrentStep = 0.0f;
    float m_MergeFactor = 0.5f;
    OXObjectAnimation* m_FirstMerged = nullptr;
    OXObjectAnimation* m_SecondMerged = nullptr;
    // An id: keyed animations send no deletion notice to their object animations.
    OX_ID m_ParentAnimation = 0;
    // Set while a walk through merge sources runs.
    bool m_InMergeWalk = false;
    // A center offset read by Load, attached as application data until the
    // keyed animation takes it.
    std::unique_ptr<NuVector> m_LoadedCenterOffset;
};
