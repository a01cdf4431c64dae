#pragma once
// How a surface is drawn: its lighting colours, up to four textures with
// their filtering, addressing and blending, the frame-buffer blending, depth
// and alpha tests, culling, fill and shade modes, an optional effect and an
// optional user callback. The render engine implements it; the core and the
// building blocks see only this interface.
#include "NuColor.h"
#include "OXBeObject.h"

#include <cstdint>

class OXMaterial;
class OXParameter;
class OXRenderContext;
class OXTexture;

// Returns non-zero when it has set the rasterizer up itself.
using OX_MATERIALCALLBACK = int (*)(OXRenderContext* renderContext, OXMaterial* material, void* argument);

class OXMaterial : public OXBeObject
{
public:
    explicit OXMaterial(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    virtual float GetPower() = 0;
    virtual void SetPower(float power) = 0;
    virtual const NuColor& GetAmbient() = 0;
    virtual void SetAmbient(const NuColor& color) = 0;
    virtual const NuColor& GetDiffuse() = 0;
    virtual void SetDiffuse(const NuColor& color) = 0;
    virtual const NuColor& GetSpecular() = 0;
    virtual void SetSpecular(const NuColor& color) = 0;
    virtual const NuColor& GetEmissive() = 0;
    virtual void SetEmissive(const NuColor& color) = 0;
    virtual OXTexture* GetTexture(int index = 0) = 0;
    virtual int SetTexture(int index, OXTexture* texture) = 0;
    virtual void SetTexture0(OXTexture* texture) = 0;
    virtual void SetTextureBlendMode(int mode) = 0;
    virtual int GetTextureBlendMode() = 0;
    virtual void SetTextureMinMode(int mode) = 0;
    virtual int GetTextureMinMode() = 0;
    virtual void SetTextureMagMode(int mode) = 0;
    virtual int GetTextureMagMode() = 0;
    virtual void SetTextureAddressMode(int mode) = 0;
    virtual int GetTextureAddressMode() = 0;
    virtual void SetTextureBorderColor(uint32_t color) = 0;
    virtual uint32_t GetTextureBorderColor() = 0;
    virtual void SetSourceBlend(int blend) = 0;
    virtual void SetDestBlend(int blend) = 0;
    virtual int GetSourceBlend() = 0;
    virtual int GetDestBlend() = 0;
    virtual int IsTwoSided() = 0;
    virtual void SetTwoSided(int twoSided) = 0;
    virtual int ZWriteEnabled() = 0;
    virtual void EnableZWrite(int enable = 1) = 0;
    virtual int AlphaBlendEnabled() = 0;
    virtual void EnableAlphaBlend(int enable = 1) = 0;
    virtual int GetZFunc() = 0;
    virtual void SetZFunc(int comparison) = 0;
    virtual int PerspectiveCorrectionEnabled() = 0;
    virtual void EnablePerspectiveCorrection(int enable = 1) = 0;
    virtual void SetFillMode(int mode) = 0;
    virtual int GetFillMode() = 0;
    virtual void SetShadeMode(int mode) = 0;
    virtual int GetShadeMode() = 0;
    virtual int SetAsCurrent(OXRenderContext* renderContext, int lit = 1, int textureStage = 0) = 0;
    virtual int IsAlphaTransparent() = 0;
    virtual int AlphaTestEnabled() = 0;
    virtual void EnableAlphaTest(int enable = 1) = 0;
    virtual int GetAlphaFunc() = 0;
    virtual void SetAlphaFunc(int comparison) = 0;
    virtual uint8_t GetAlphaRef() = 0;
    virtual void SetAlphaRef(int reference) = 0;
    virtual void SetCallback(OX_MATERIALCALLBACK callback, void* argument) = 0;
    virtual OX_MATERIALCALLBACK GetCallback(void** argument = nullptr) = 0;
    virtual void SetEffect(int effect) = 0;
    virtual int GetEffect() = 0;
    virtual OXParameter* GetEffectParameter() = 0;
};
