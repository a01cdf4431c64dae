#pragma once
// A render context for the render-effect callbacks: it keeps every state as
// a rasterizer would (so a test can tell whether a callback left them as it
// found them), records draws, stencil clears and the callbacks registered,
// has a camera, a view and a window of 640 × 480, projects points through a
// plain perspective and answers picks with what the test sets.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "OXCamera.h"
#include "StateRecordingRenderContext.h"

namespace addontest {

class EffectRenderContext : public StateRecordingRenderContext
{
public:
    static constexpr int Width = 640;
    static constexpr int Height = 480;

    using StateRecordingRenderContext::StateRecordingRenderContext;

    // Positions four floats apart, as the render engine lends them, so that
    // pre-transformed vertices fit.
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int count) override
    {
        OXDrawPrimitiveData* data = StateRecordingRenderContext::GetDrawPrimitiveStructure(flags, count);
        m_WidePositions.assign(static_cast<size_t>(count < 0 ? 0 : count) * 4, 0.0f);
        data->PositionPtr = m_WidePositions.data();
        data->PositionStride = 16;
        return data;
    }
    OXCamera* GetAttachedCamera() override { return Camera; }
    void GetViewRect(NuRect* rect) override { *rect = NuRect(0, 0, Width, Height); }
    void GetWindowRect(NuRect* rect, int) override { *rect = NuRect(WindowLeft, WindowTop, WindowLeft + Width, WindowTop + Height); }
    int GetWidth() override { return Width; }
    int GetHeight() override { return Height; }
    NU_PIXELFORMAT GetPixelFormat(int*, int*, int* stencilBits) override
    {
        if (stencilBits)
            *stencilBits = StencilBits;
        return NU_PIXELFORMAT{};
    }
    OXERROR Clear(uint32_t options, uint32_t stencil) override
    {
        Clears.emplace_back(options, stencil);
        return OX_OK;
    }
    // A point in the camera's frame, seen through a 90° view.
    void Transform(float* screen, NuVector* point, OX3dEntity*) override
    {
        const float z = point->z != 0.0f ? point->z : 1e-6f;
        screen[0] = Width * 0.5f + point->x / z * Width * 0.5f;
        screen[1] = Height * 0.5f - point->y / z * Width * 0.5f;
        screen[2] = 0.5f;
    }
    OX3dEntity* Pick(OXPOINT point, OXPickResult* result, int) override
    {
        Picks.push_back(point);
        if (result && Picked)
            result->Distance = PickDistance;
        return Picked;
    }
    int AddPreRenderCallback(OXRenderContextCallback function, void* argument, int temporary) override
    {
        PreRender.push_back({ function, argument, temporary });
        return 1;
    }
    int AddPostRenderCallback(OXRenderContextCallback function, void* argument, int temporary, int) override
    {
        PostRender.push_back({ function, argument, temporary });
        return 1;
    }

    struct Callback
    {
        OXRenderContextCallback Function = nullptr;
        void* Argument = nullptr;
        int Temporary = 0;
    };

    OXCamera* Camera = nullptr;
    int StencilBits = 8;
    float WindowLeft = 0.0f;
    float WindowTop = 0.0f;
    std::vector<std::pair<uint32_t, uint32_t>> Clears;
    std::vector<OXPOINT> Picks;
    OX3dEntity* Picked = nullptr;
    float PickDistance = 0.0f;
    std::vector<Callback> PreRender;
    std::vector<Callback> PostRender;

private:
    std::vector<float> m_WidePositions;
};

} // namespace addontest
