#pragma once
// A behavioural object whose images live in system memory as bitmap data and
// are copied into a device texture on demand. The render engine implements
// it; the core and the building blocks see only this interface.
#include "NuImageDescEx.h"
#include "NuRect.h"
#include "OXBeObject.h"
#include "OXBitmapData.h"

class OXRenderContext;

class OXTexture : public OXBeObject, public OXBitmapData
{
public:
    explicit OXTexture(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    virtual int Create(int width, int height, int bitsPerPixel = 32, int slot = 0) = 0;
    virtual int LoadImage(const char* fileName, int slot = 0) = 0;
    virtual int LoadMovie(const char* fileName) = 0;
    // 0 without images, 2 when bound with the colour-key alpha test, else 1.
    virtual int SetAsCurrent(OXRenderContext* renderContext, int clamp = 0, int textureStage = 0) = 0;
    virtual int Restore(int clamp = 0) = 0;
    virtual int SystemToVideoMemory(OXRenderContext* renderContext, int clamp = 0) = 0;
    virtual int FreeVideoMemory() = 0;
    virtual int IsInVideoMemory() = 0;
    virtual int CopyContext(OXRenderContext* renderContext, NuRect* source, NuRect* destination,
                            int cubeFace = 0) = 0;
    virtual int UseMipmap(int on) = 0;
    virtual int GetMipmapCount() = 0;
    virtual int GetVideoTextureDesc(NuImageDescEx& desc) = 0;
    virtual NU_PIXELFORMAT GetVideoPixelFormat() = 0;
    virtual int GetSystemTextureDesc(NuImageDescEx& desc) = 0;
    virtual void SetDesiredVideoFormat(NU_PIXELFORMAT format) = 0;
    virtual NU_PIXELFORMAT GetDesiredVideoFormat() = 0;
    virtual int SetUserMipMapMode(int on) = 0;
    virtual int GetUserMipMapLevel(int level, NuImageDescEx& desc) = 0;
    virtual int GetRstTextureIndex() = 0;
};
