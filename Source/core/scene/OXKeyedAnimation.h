#pragma once
// An animation made of one object animation per animated entity of a
// character. Its step is only recorded: it never poses the object
// animations it holds.
#include "OXAnimation.h"

class OXObjectAnimation;

class OXKeyedAnimation : public virtual OXAnimation
{
public:
    // Appends without a duplicate check; -1 for null.
    virtual int AddObjectAnimation(OXObjectAnimation* animation) = 0;
    virtual int RemoveObjectAnimation(OXObjectAnimation* animation) = 0;
    virtual int GetObjectAnimationCount() = 0;
    // The index must be below the count.
    virtual OXObjectAnimation* GetObjectAnimation(int index) = 0;
    virtual OXObjectAnimation* FindObjectAnimation(OX3dEntity* entity) = 0;
    virtual int ClearObjectAnimations() = 0;

    static OXKeyedAnimation* Cast(OXObject* object);
};
