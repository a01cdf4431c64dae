#pragma once
// The parameter types, class ids and values of the render engine that the
// toolbox's effect blocks name by number.
#include <cstdint>

#include "OXClassRegistry.h"
#include "OXDefines.h"
#include "OXMaterial.h"
#include "OXObject.h"
#include "OXTexture.h"
#include "ObjectClasses.h"

// Object types of the render engine's classes.
constexpr OXGUID OXTYPE_LIGHT(0x4B6D412F, 0x5D1E1416);
constexpr OXGUID OXTYPE_2DENTITY(0x181671E3, 0x1BDC1503);
// Value types of the core.
constexpr OXGUID OXTYPE_BLENDFACTOR(0x089E28D4, 0x2EF031D2);

constexpr OX_CLASSID SpriteObjectClass = 28;

// Values of "Blend Factor".
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendSourceColor = 3;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;

// A callback message hosts send when a block is deleted.
constexpr uint32_t CallbackDelete = 2;

struct TextureCoordinates
{
    float U = 0.0f;
    float V = 0.0f;
};

