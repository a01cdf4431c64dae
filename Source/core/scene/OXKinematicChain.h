#pragma once
// Names a start and an end body part of one hierarchy and moves the end one
// towards a world position by inverse kinematics, turning the joints in
// between within their active axes and limits. The render engine
// implements it.
#include "OXErrors.h"
#include "OXObject.h"

class OX3dEntity;
class OXBodyPart;
struct NuVector;

constexpr OX_CLASSID OXCID_KINEMATICCHAIN = 13;

class OXKinematicChain : public OXObject
{
public:
    explicit OXKinematicChain(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}

    // A null end stands for the end effector.
    virtual float GetChainLength(OXBodyPart* end = nullptr) = 0;
    virtual int GetChainBodyCount(OXBodyPart* end = nullptr) = 0;
    virtual OXBodyPart* GetStartEffector() = 0;
    virtual OXERROR SetStartEffector(OXBodyPart* start) = 0;
    // 0 is the start effector, count - 1 the end effector.
    virtual OXBodyPart* GetElement(int position) = 0;
    virtual OXBodyPart* GetEndEffector() = 0;
    virtual OXERROR SetEndEffector(OXBodyPart* end) = 0;
    // A null referential means world coordinates.
    virtual OXERROR SetEffectorWorldPosition(const NuVector* position, OX3dEntity* referential = nullptr,
                                             OXBodyPart* end = nullptr) = 0;

    static OXKinematicChain* Cast(OXObject* object);
};
