#pragma once
// A state-recording render context for the toolbox's effect blocks: its
// size, stencil depth, attached camera, the screen position it gives every
// point and the object its picks find are the test's to set.
#include "StateRecordingRenderContext.h"

class EffectRenderContext : public StateRecordingRenderContext
{
public:
    explicit EffectRenderContext(OXContext* context) : StateRecordingRenderContext(context) {}

    NU_PIXELFORMAT GetPixelFormat(int* bpp, int* zbpp, int* stencilBpp) override
    {
        if (bpp)
            *bpp = 32;
        if (zbpp)
            *zbpp = 24;
        if (stencilBpp)
            *stencilBpp = StencilBits;
        return NU_PIXELFORMAT{};
    }
    int GetWidth() override { return Width; }
    int GetHeight() override { return Height; }
    void GetViewRect(NuRect* rect) override
    {
        *rect = NuRect(0.0f, 0.0f, static_cast<float>(Width), static_cast<float>(Height));
    }
    void Transform(float* screen, NuVector*, OX3dEntity*) override
    {
        screen[0] = ScreenX;
        screen[1] = ScreenY;
        screen[2] = 0.5f;
        WorldAtTransform = World;
    }
    OX3dEntity* Pick(float, float, OXPickResult*, int) override { return Picked; }
    OXCamera* GetAttachedCamera() override { return Camera; }

    int StencilBits = 8;
    int Width = 640;
    int Height = 480;
    float ScreenX = 320.0f;
    float ScreenY = 240.0f;
    OX3dEntity* Picked = nullptr;
    OXCamera* Camera = nullptr;
    // The world matrix points were projected with.
    NuMatrix WorldAtTransform;
};
