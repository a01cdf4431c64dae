#pragma once
// A camera that the render context turns towards its target before every
// frame. It adds no operation: GetTarget and SetTarget of the camera serve.
#include "OXCamera.h"

class OXTargetCamera : public virtual OXCamera
{
public:
    static OXTargetCamera* Cast(OXObject* object);
};
