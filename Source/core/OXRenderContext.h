#pragma once
// Base of the render engine's render contexts. The first one made on a
// context becomes the context's player render context.
#include "OXObject.h"

class OXRenderContext : public OXObject
{
public:
    OXRenderContext(OXContext* context, const char* name = nullptr);
    ~OXRenderContext() override;

    static OXRenderContext* Cast(OXObject* object);
};
