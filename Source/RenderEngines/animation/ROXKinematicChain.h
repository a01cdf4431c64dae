#pragma once
// A chain of body parts solved together by inverse kinematics: damped
// least-squares passes over a Jacobian of the joints' active axes, with
// joints locked one at a time when a step breaks a limit. The effectors
// are remembered by id.
#include "NuMatrix.h"
#include "OXBodyPart.h"
#include "OXKinematicChain.h"

#include <cstdint>
#include <vector>

// One body of the chain while a position is being solved.
struct OXChainElement {
    OXJointDesc Joint;
    OXBodyPart* BodyPart = nullptr;
    NuMatrix SavedLocalMatrix;
    int Blocked = 0;
    int AtLimit = 0;
};

class ROXKinematicChain : public OXKinematicChain
{
public:
    explicit ROXKinematicChain(OXContext* context, const char* name = nullptr) : OXKinematicChain(context, name) {}
    ~ROXKinematicChain() override = default;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    float GetChainLength(OXBodyPart* end = nullptr) override;
    int GetChainBodyCount(OXBodyPart* end = nullptr) override;
    OXBodyPart* GetStartEffector() override;
    OXERROR SetStartEffector(OXBodyPart* start) override;
    OXBodyPart* GetElement(int position) override;
    OXBodyPart* GetEndEffector() override;
    OXERROR SetEndEffector(OXBodyPart* end) override;
    OXERROR SetEffectorWorldPosition(const NuVector* position, OX3dEntity* referential = nullptr,
                                     OXBodyPart* end = nullptr) override;

    int GetElementCount() const { return m_ElementCount; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Kinematic Chain"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXKinematicChain* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = OXCID_KINEMATICCHAIN;

    static constexpr uint32_t EffectorsIdentifier = 0xFF;

private:
    OXBodyPart* Lookup(OX_ID id) const;
    void BuildElements(OXBodyPart* end, int count);
    // The target pulled in to what the chain can reach; false for a zero
    // distance at a clamp.
    bool ClampToChainReach(NuVector& target, OXBodyPart* end, int count);
    bool FindFreeJoints(int& first, int& last) const;
    bool ClampToFreeReach(NuVector& target, OXBodyPart* end, int first, int last);
    OXERROR Solve(const NuVector& target, OXBodyPart* end);
    OXERROR SolveIKStep(const NuVector& error, OXBodyPart* end);
    // The steps of SolveIKStep over joints 0 to count - 2.
    void ApplyIncrements(const std::vector<OX3dEntity*>& bodies, const std::vector<char>& active,
                         const std::vector<float>& step);
    bool BreaksLimits(const std::vector<OX3dEntity*>& bodies, const std::vector<char>& active, int& farthest) const;
    void ClampToLimits(const std::vector<OX3dEntity*>& bodies);
    void RestoreLocalMatrices(const std::vector<OX3dEntity*>& bodies);
    void RestoreWorldMatrices(const std::vector<NuMatrix>& saved);

    OX_ID m_StartEffector = 0;
    OX_ID m_EndEffector = 0;
    int m_ElementCount = 0;
    std::vector<OXChainElement> m_Elements;
};
