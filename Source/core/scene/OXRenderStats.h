/*
 * Plain record of 32-bit counters and floats, all starting at zero, which a caller passes by
 * pointer to OXRenderContext::GetStats.
 */
#pragma once
// A render context's statistics of the frame being drawn.
#include <cstdint>

struct OXRenderStats
{
    int32_t NbTrianglesDrawn = 0;
    int32_t NbPointsDrawn = 0;
    int32_t NbLinesDrawn = 0;
    int32_t NbVerticesProcessed = 0;
    int32_t NbObjectDrawn = 0;
    float SmoothedFps = 0.0f;
    int32_t RenderStateCacheHit = 0;
    int32_t RenderStateCacheMiss = 0;
    float DevicePreCallbacks = 0.0f;
    float SceneTraversalTime = 0.0f;
    float TransparentObjectsSortTime = 0.0f;
    float ObjectsRenderTime = 0.0f;
    float ObjectsCallbacksTime = 0.0f;
    float SkinTime = 0.0f;
    float SpriteTime = 0.0f;
    float SpriteCallbacksTime = 0.0f;
    float DevicePostCallbacks = 0.0f;
};
// Seventeen 4-byte fields make 68 bytes, so adding or widening a field stops the build here.
static_assert(sizeof(OXRenderStats) == 68);
