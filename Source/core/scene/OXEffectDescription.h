#pragma once
// A material effect the render manager offers: the textures it takes and
// the parameter that tunes it.
#include "OXGUID.h"
#include "XString.h"

#include <cstdint>

class OXRenderContext;
class OXMaterial;

// Returns the effect flags of the set-up.
using OXEffectSetupCallback = uint32_t (*)(OXRenderContext* renderContext, OXMaterial* material, int textureStage,
                                           void* argument);

struct OXEffectDescription {
    int32_t EffectIndex = 0;
    XString Name;
    XString Description;
    XString SummaryBitmap;
    int32_t MaxTextureCount = 0;
    int32_t NeededTextureCount = 0;
    XString Tex1Description;
    XString Tex2Description;
    XString Tex3Description;
    OXEffectSetupCallback SetCallback = nullptr;
    void* SetCallbackArgument = nullptr;
    OXGUID ParameterType; // {0, 0}: the effect takes no parameter
    // The parameter's name, or its structure's member names.
    XString ParameterDescription;
    // The parameter's value as text.
    XString ParameterDefaultValue;
};
