// Uploading a 1024 x 1024 32-bit image with its whole mip chain through the
// Direct3D 9 rasterizer on OpenGL (LoadTexture with level -1: conversion to
// the texture's format, the chain built from the image, every level handed
// to the device), beside raw OpenGL uploading the same converted bytes of
// level 0 and having the driver build the chain.
#include "BenchDX9Rasterizer.h"
#include "BenchRatio.h"
#include "NuBlitEngine.h"
#include "OXDX9TextureDesc.h"

#include "RawOpenGL.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ImageSize = 1024;
constexpr uint32_t MipMapCount = 10; // 1024 down to 1
constexpr int TextureIndex = 1;
constexpr int64_t ImageBytes = int64_t{ImageSize} * ImageSize * 4;
constexpr double TargetRatio = 1.0;

// A texture format of the rasterizer and how raw OpenGL holds the same bytes.
struct UploadFormat {
    const char* Name;
    NU_PIXELFORMAT PixelFormat;
    D3DFORMAT Direct3DFormat;
    GLenum InternalFormat, Format, Type;
};
constexpr UploadFormat Formats[] = {
    {"A8R8G8B8", _32_ARGB8888, D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {"R5G6B5", _16_RGB565, D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"A4R4G4B4", _16_ARGB4444, D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
};

// A photograph-like image: smooth gradients, some noise, varying alpha.
const std::vector<uint32_t>& SourcePixels()
{
    static const std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> all(static_cast<size_t>(ImageSize) * ImageSize);
        uint32_t noise = 12345;
        for (int y = 0; y < ImageSize; ++y)
            for (int x = 0; x < ImageSize; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const uint32_t grain = noise >> 28;
                all[static_cast<size_t>(y) * ImageSize + x] =
                    (static_cast<uint32_t>(x + y) >> 3 & 0xFF) << 24 | (((x >> 2) + grain) & 0xFF) << 16 |
                    (((y >> 2) + grain) & 0xFF) << 8 | ((x ^ y) >> 2 & 0xFF);
            }
        return all;
    }();
    return pixels;
}

NuImageDescEx SourceImage()
{
    NuImageDescEx image = NuArgb32ImageDesc(ImageSize, ImageSize);
    image.Image = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(SourcePixels().data()));
    return image;
}

void Counters(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * ImageBytes);
}

// The rasterizer and one context on OpenGL, holding one managed texture.
struct RasterizerUpload : BenchDX9Rasterizer {
    std::string Error;

    explicit RasterizerUpload(const UploadFormat& format) : BenchDX9Rasterizer(64)
    {
        if (!Context) {
            Error = "no OpenGL context";
            return;
        }
        OXTextureDesc desc;
        const uint32_t alpha = format.PixelFormat == _16_RGB565 ? 0u : uint32_t{OX_TEXTURE_ALPHA};
        desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | alpha;
        desc.MipMapCount = MipMapCount;
        NuPixelFormat2ImageDesc(format.PixelFormat, desc.Format);
        desc.Format.Width = desc.Format.Height = ImageSize;
        if (!Context->CreateObject(TextureIndex, OX_RASTERIZER_OBJ_TEXTURE, &desc)) {
            Error = "no texture";
            return;
        }
        auto* created = static_cast<OXDX9TextureDesc*>(Context->m_Textures[TextureIndex]);
        D3DSURFACE_DESC level{};
        static_cast<IDirect3DTexture9*>(created->Texture)->GetLevelDesc(0, &level);
        if (level.Format != format.Direct3DFormat || created->MipMapCount != MipMapCount)
            Error = "the driver made another format or chain";
    }
};

void BM_LoadTextureOnOpenGL(benchmark::State& state, const UploadFormat& format)
{
    RasterizerUpload upload(format);
    if (!upload.Error.empty()) {
        state.SkipWithError(upload.Error.c_str());
        return;
    }
    const NuImageDescEx image = SourceImage();
    for (auto _ : state) {
        if (!upload.Context->LoadTexture(TextureIndex, image, -1)) {
            state.SkipWithError("LoadTexture failed");
            return;
        }
        // The layer's context is current after the upload; the work counts once it is done.
        glFinish();
    }
    Counters(state);
}

// The same bytes already converted, uploaded as level 0 of a texture of
// the whole chain's storage, the chain made by the driver.
void BM_RawOpenGL(benchmark::State& state, const UploadFormat& format)
{
    RawOpenGL::RawContext context;
    context.MakeCurrent();
    const NuImageDescEx source = SourceImage();
    NuImageDescEx converted;
    NuPixelFormat2ImageDesc(format.PixelFormat, converted);
    converted.Width = converted.Height = ImageSize;
    converted.BytesPerLine = ImageSize * converted.BitsPerPixel / 8;
    std::vector<uint8_t> bytes(static_cast<size_t>(converted.BytesPerLine) * ImageSize);
    converted.Image = bytes.data();
    NuDoBlit(source, converted);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(MipMapCount + 1), format.InternalFormat, ImageSize, ImageSize);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (auto _ : state) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ImageSize, ImageSize, format.Format, format.Type, bytes.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glFinish();
    }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("OpenGL error");
    glDeleteTextures(1, &texture);
    Counters(state);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The rasterizer's runs first: each makes a device of its own.
    for (const auto& [prefix, function] : {std::pair{"BM_LoadTextureOnOpenGL/", &BM_LoadTextureOnOpenGL},
                                           std::pair{"BM_RawOpenGL/", &BM_RawOpenGL}})
        for (const UploadFormat& format : Formats)
            benchmark::RegisterBenchmark((prefix + std::string(format.Name)).c_str(), function, format)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->UseRealTime();
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const UploadFormat& format : Formats) {
        const std::string suffix = std::string("/") + format.Name + "/min_time:0.500/real_time";
        const std::string label =
            std::string("raw OpenGL uploading the same ") + format.Name + " bytes with its mip chain";
        BenchRatio::PrintRatio(("BM_LoadTextureOnOpenGL" + suffix).c_str(), ("BM_RawOpenGL" + suffix).c_str(),
                               label.c_str(), TargetRatio);
    }
    benchmark::Shutdown();
    return 0;
}
