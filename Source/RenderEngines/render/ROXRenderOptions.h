/*
 * Ties each option's position to its name and initial value: the enumerators count up from 0 and
 * RenderOptionDefaults lists its rows in the same order, so an option is added, moved or removed
 * in both places together.
 */
#pragma once
// The render options: settings of the whole render engine, read from
// "OX2_3D.ini" and changed by name.
#include "XString.h"

#include <cstdint>

struct OXRenderOption {
    int32_t Value = 0;
    XString Name;
};

// Positions in the render manager's option list.
enum ROX_RENDER_OPTION : int {
    ROX_OPTION_TEXTUREVIDEOFORMAT,
    ROX_OPTION_SPRITEVIDEOFORMAT,
    ROX_OPTION_ENABLESCREENDUMP,
    ROX_OPTION_ENABLEDEBUGMODE,
    ROX_OPTION_VERTEXCACHE,
    ROX_OPTION_SORTTRANSPARENTOBJECTS,
    ROX_OPTION_TEXTURECACHEMANAGEMENT,
    ROX_OPTION_USEINDEXBUFFERS,
    ROX_OPTION_FORCELINEARFOG,
    ROX_OPTION_ENSUREVERTEXSHADER,
    ROX_OPTION_FORCESOFTWARE,
    ROX_OPTION_DISABLEFILTER,
    ROX_OPTION_DISABLEDITHERING,
    ROX_OPTION_ANTIALIAS,
    ROX_OPTION_DISABLEMIPMAP,
    ROX_OPTION_DISABLESPECULAR,
    ROX_OPTION_DISABLEPERSPECTIVECORRECTION,
    // Stays last: its value, 17, is the number of options before it and sizes the table below.
    ROX_OPTION_COUNT
};

struct ROXRenderOptionDefault {
    const char* Name;
    int32_t Value;
};

// Row n belongs to enumerator n: ROX_OPTION_VERTEXCACHE is 4, and row 4 holds "VertexCache" with
// 16. A surplus row does not compile, but a forgotten one does, leaving a null Name and a zero
// Value at the end.
inline constexpr ROXRenderOptionDefault RenderOptionDefaults[ROX_OPTION_COUNT] = {
    {"TextureVideoFormat", 6},
    {"SpriteVideoFormat", 6},
    {"EnableScreenDump", 0},
    {"EnableDebugMode", 0},
    {"VertexCache", 16},
    {"SortTransparentObjects", 1},
    {"TextureCacheManagement", 1},
    {"UseIndexBuffers", 0},
    {"ForceLinearFog", 0},
    {"EnsureVertexShader", 0},
    {"ForceSoftware", 0},
    {"DisableFilter", 0},
    {"DisableDithering", 0},
    {"Antialias", 0},
    {"DisableMipmap", 0},
    {"DisableSpecular", 0},
    {"DisablePerspectiveCorrection", 0},
};
