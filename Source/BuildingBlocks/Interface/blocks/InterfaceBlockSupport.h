#pragma once
// What the interface blocks share: the managers they find by GUID, the
// behaviour carried by id into render callbacks (a callback whose behaviour
// is gone does nothing), the parameter types of the engine's classes that
// the declarations name, and small readers over BlockAccess.
#include <cstdint>

#include "BlockAccess.h"
#include "OXBehaviorContext.h"
#include "NuRect.h"
#include "OXDefines.h"
#include "ObjectClasses.h"

class OX2dEntity;
class OXFontManager;
class OXInputManager;
class OXMaterial;
class OXRenderContext;
class OXTextureFont;

// Types of the render engine's classes and the core's lists that no header
// of the core names.
constexpr OXGUID OXTYPE_2DENTITY(0x181671E3, 0x1BDC1503);
constexpr OXGUID OXTYPE_SPRITE(0x577E2EA8, 0x5B901969);
constexpr OXGUID OXTYPE_SPRITETEXT(0x5C2E69E3, 0xFE156F09);
constexpr OXGUID OXTYPE_CAMERA(0x3CF24D6F, 0x216204F9);
constexpr OXGUID OXTYPE_RENDEROBJECT(0x65706358, 0x63627B50);
constexpr OXGUID OXTYPE_RENDEROPTIONS(0x745655A9, 0x61BB29A1);
constexpr OXGUID OXTYPE_SPRITETEXTALIGNMENT(0x6E49509A, 0x2F067425);
// Registered by the visual-effect library, which is installed beside this one.
constexpr OXGUID OXTYPE_TEXTALIGNMENT(0x11223FAF, 0x1A9315F9);

// Callback messages the core leaves unnamed: an authoring host sends them.
constexpr uint32_t BlockDeleteMessage = 2;
constexpr uint32_t BlockCreateMessage = 7;

// Render states and texture-stage states by their Direct3D numbers.
constexpr int StateZEnable = 7;
constexpr int StateZWriteEnable = 14;
constexpr int StateSourceBlend = 19;
constexpr int StateDestinationBlend = 20;
constexpr int StateCullMode = 22;
constexpr int StateAlphaBlendEnable = 27;
constexpr int StateFogEnable = 28;
constexpr int StageTextureBlend = 39;
constexpr uint32_t CullNone = 1;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t TextureBlendModulate = 4;

// The version from which the texture fonts space their characters by the
// newer rule.
constexpr uint32_t RelativeSpacingVersion = 0x00020000;

OXFontManager* FontManagerOf(OXContext* context);
OXInputManager* InputManagerOf(OXContext* context);
// The font of the index in the manager, or null.
OXTextureFont* FontOf(OXFontManager* manager, int index);
// 1 for behaviours of version 2 and later, else 0.
void SetRelativeSpacing(OXFontManager& manager, uint32_t version);

// The argument of a render callback that finds its behaviour by id.
void* BehaviorCallbackArgument(const OXBehavior& behavior);
// The behaviour of that block function the argument names in the render
// context's context; null once it is gone, also when its id was given to
// another object since.
OXBehavior* BehaviorOfCallbackArgument(OXRenderContext* renderContext, void* argument, OXBehaviorFunction function);
// The record a block's drawing runs with, outside the behaviour's execution.
OXBehaviorContext DrawingRecord(OXBehavior& behavior, OXRenderContext* renderContext);

// Null for none or an object of another class.

// A viewport over the whole window, from the origin, for the time of a
// draw of an entity that does not clip to the camera.
class WindowViewport
{
public:
    WindowViewport(OXRenderContext& renderContext, bool active);
    ~WindowViewport();
    WindowViewport(const WindowViewport&) = delete;
    WindowViewport& operator=(const WindowViewport&) = delete;

private:
    OXRenderContext* m_RenderContext;
    NuRect m_Saved;
};
