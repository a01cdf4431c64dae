#pragma once
// A light that the render context turns towards its target before every
// frame, unless it is a point light. It adds no operation.
#include "OXLight.h"

class OXTargetLight : public virtual OXLight
{
public:
    static OXTargetLight* Cast(OXObject* object);
};
