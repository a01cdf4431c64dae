#pragma once
// The render engine's texture: decides when its device texture must be
// (re)created and uploaded, picks the device format, binds itself to a
// texture stage with the alpha test colour keys need, keeps optional
// user-made mip-map levels and saves all of it.
#include "NuImageDescEx.h"
#include "OXTexture.h"
#include "XArray.h"

class OXRasterizerContext;
class OXRasterizerDriver;
class OXTextureDesc;
class ROXRenderManager;

class ROXTexture : public OXTexture
{
public:
    explicit ROXTexture(OXContext* context, const char* name = nullptr);
    ~ROXTexture() override;
    ROXTexture(const ROXTexture&) = delete;
    ROXTexture& operator=(const ROXTexture&) = delete;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    int Create(int width, int height, int bitsPerPixel = 32, int slot = 0) override;
    int LoadImage(const char* fileName, int slot = 0) override;
    int LoadMovie(const char* fileName) override;
    int SetAsCurrent(OXRenderContext* renderContext, int clamp = 0, int textureStage = 0) override;
    int Restore(int clamp = 0) override;
    int SystemToVideoMemory(OXRenderContext* renderContext, int clamp = 0) override;
    int FreeVideoMemory() override;
    int IsInVideoMemory() override;
    int CopyContext(OXRenderContext* renderContext, NuRect* source, NuRect* destination, int cubeFace = 0) override;
    int UseMipmap(int on) override;
    int GetMipmapCount() override { return m_MipMapLevels; }
    int GetVideoTextureDesc(NuImageDescEx& desc) override;
    NU_PIXELFORMAT GetVideoPixelFormat() override;
    int GetSystemTextureDesc(NuImageDescEx& desc) override { return GetImageDesc(desc); }
    void SetDesiredVideoFormat(NU_PIXELFORMAT format) override;
    NU_PIXELFORMAT GetDesiredVideoFormat() override { return m_DesiredVideoFormat; }
    int SetUserMipMapMode(int on) override;
    int GetUserMipMapLevel(int level, NuImageDescEx& desc) override;
    int GetRstTextureIndex() override { return m_RstTextureIndex; }

    // The same operations for render-engine callers that already hold the
    // rasterizer context of a render context.
    int SetAsCurrentOn(OXRasterizerContext* rasterizerContext, int clamp, int textureStage);
    int SystemToVideoMemoryOn(OXRasterizerContext* rasterizerContext, int clamp);
    int CopyContextOn(OXRasterizerContext* rasterizerContext, NuRect* source, NuRect* destination, int cubeFace);

    // The rasterizer context whose device holds the texture, or null; the
    // render manager clears it when that context is destroyed.
    OXRasterizerContext* GetRasterizerContext() const { return m_RasterizerContext; }
    void SetRasterizerContext(OXRasterizerContext* context) { m_RasterizerContext = context; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Texture"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXTexture* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 31;

private:
    ROXRenderManager* RenderManager() const;
    OXRasterizerDriver* Driver() const;
    bool IsSquareCubeMap() const;
    void ChooseDeviceFormat(OXTextureDesc& desc, int clamp) const;
    int RestoreCubeMap();
    int UploadCurrentSlot(int clamp);
    void FreeUserMipMapLevels();
    void SaveSettings(OXStateChunk* chunk) const;
    void LoadOlderLayout(OXStateChunk* chunk);
    void LoadSettings(OXStateChunk* chunk);
    void LoadUserMipMapLevels(OXStateChunk* chunk);
    void LoadSaveFormat(OXStateChunk* chunk, bool apply);

    NU_PIXELFORMAT m_DesiredVideoFormat = _16_ARGB1555;
    OXRasterizerContext* m_RasterizerContext = nullptr;
    int m_MipMapLevels = 0; // 0 none, -1 a full chain the rasterizer builds
    int m_RstTextureIndex = 0;
    XArray<NuImageDescEx>* m_UserMipMapLevels = nullptr; // each level owns its pixels
};
