#pragma once
// The deferred operation of "SetPhysicsForce": once the target has a body,
// attaches a force controller to it and keeps its handle in the block's
// "IVP_Handle" local.
#include "PhysicsCallback.h"

class PhysicsForceCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;

    int Execute() override;
};
