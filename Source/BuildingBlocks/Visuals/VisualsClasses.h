#pragma once
// The scene classes and the parameter types of the engine that the visual
// blocks name by number: class ids, and the GUIDs under which the render
// engine and the core register their object and value types.
#include "OXCamera.h"
#include "OXCurve.h"
#include "OXDefines.h"
#include "OXLight.h"
#include "OX3dObject.h"
#include "OXSprite3D.h"
#include "ObjectClasses.h"

constexpr OX_CLASSID Entity2DClass = 27;
constexpr OX_CLASSID SpriteClass = OXCID_SPRITE;

// Object types of the render engine's classes.
constexpr OXGUID OXTYPE_2DENTITY(0x181671E3, 0x1BDC1503);
constexpr OXGUID OXTYPE_SPRITE(0x577E2EA8, 0x5B901969);
constexpr OXGUID OXTYPE_LIGHT(0x4B6D412F, 0x5D1E1416);
constexpr OXGUID OXTYPE_CAMERA(0x3CF24D6F, 0x216204F9);
constexpr OXGUID OXTYPE_SPRITE3D(0x23C8061B, 0x70033A27);
// Value types of the core.
constexpr OXGUID OXTYPE_FILTER(0x4A5D4963, 0x4D28883F);
constexpr OXGUID OXTYPE_BLENDFACTOR(0x089E28D4, 0x2EF031D2);
constexpr OXGUID OXTYPE_FILTERMODE(0x2BD753B3, 0x563E5165);
constexpr OXGUID OXTYPE_GLOBALSHADEMODE(0x0259699F, 0x6EDA4960);
constexpr OXGUID OXTYPE_3DSPRITEMODE(0x1D1A3403, 0x535E7252);
constexpr OXGUID OXTYPE_RENDEROPTIONS(0x745655A9, 0x61BB29A1);

// Callback messages that no part of the engine sends but hosts may.
constexpr uint32_t CallbackDelete = 2;
constexpr uint32_t CallbackCreate = 7;

