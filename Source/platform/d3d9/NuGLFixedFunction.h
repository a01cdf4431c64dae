#pragma once
// Direct3D's fixed-function pipeline as GLSL programs. The states that
// change the shape of the computation (vertex layout, lighting and light
// types, material sources, fog modes, the texture stages' operations and
// arguments, coordinate generation, alpha test) are packed into a key; one
// program is generated per key and kept in a hash map. Everything else
// (matrices, colours, light values, fog distances, factors) is a uniform.
#include "NuGL.h"
#include "NuGLDeviceState.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

struct NuGLShaderKey {
    enum PositionKind : uint8_t { Position3 = 0, Position4 = 1, Pretransformed = 2 };
    enum InputBits : uint8_t { HasNormal = 1, HasDiffuse = 2, HasSpecular = 4 };
    enum LightingBits : uint8_t { Lit = 1, LocalViewer = 2, Normalize = 4, SpecularLight = 8 };
    enum TextureKind : uint8_t { NoTexture = 0, Texture2D = 1, TextureCube = 2 };
    // VertexFog values past the Direct3D fog modes.
    static constexpr uint8_t FogFromSpecularAlpha = 4;
    static constexpr uint8_t RangeFog = 8;

    struct Stage {
        uint8_t ColorOp;
        uint8_t ColorArgs[3]; // arguments 0, 1 and 2
        uint8_t AlphaOp;
        uint8_t AlphaArgs[3];
        uint8_t CoordinateSet;
        uint8_t CoordinateGeneration; // TCI mode >> 16
        uint8_t TransformCount;
        uint8_t Projected; // divided by the last of the TransformCount coordinates
        uint8_t Texture;
    };

    uint8_t Position;
    uint8_t Inputs;
    uint8_t TexCoordSizes[NuGLStageCount]; // floats of input set n, 0 when absent
    uint8_t Lighting;
    uint8_t LightTypes[NuGLActiveLightCount];
    uint8_t MaterialSources[4]; // diffuse, specular, ambient, emissive: 0 material, 1 diffuse input, 2 specular input
    uint8_t VertexFog;
    uint8_t TableFog;
    uint8_t FogEnabled;
    uint8_t Flat;
    uint8_t AlphaTest; // comparison function, 0 when off
    uint8_t SpecularAdd;
    uint8_t ClipPlanes; // enabled user clip planes, none for pretransformed vertices
    uint8_t Padding[2];
    Stage Stages[NuGLStageCount];

    bool operator==(const NuGLShaderKey& other) const;
};
static_assert(sizeof(NuGLShaderKey) % 8 == 0);

struct NuGLShaderKeyHash {
    size_t operator()(const NuGLShaderKey& key) const;
};

// The key of the current state. Stages past the first disabled one, and
// arguments an operation does not read, are cleared so that they never
// tell two programs apart.
NuGLShaderKey NuGLBuildShaderKey(const NuGLDeviceState& state, const NuGLVertexLayout& layout);

// Uniforms come in groups; a group is uploaded to a program when its
// version differs from the one that program last received.
enum NuGLUniformGroup {
    NuGLTransformGroup,
    NuGLViewportGroup,
    NuGLLightGroup,
    NuGLMaterialGroup,
    NuGLFogGroup,
    NuGLPixelGroup,
    NuGLTextureMatrixGroup,
    NuGLClipPlaneGroup,
    NuGLUniformGroupCount
};

struct NuGLProgram {
    GLuint Name = 0;
    GLint WorldView = -1;
    GLint Projection = -1;
    GLint World = -1;
    GLint NormalMatrix = -1;
    GLint Viewport = -1;
    GLint DepthRange = -1;
    GLint ClipPlanes = -1;
    GLint TextureMatrices = -1;
    GLint Material = -1;
    GLint Power = -1;
    GLint Ambient = -1;
    GLint LightDiffuse = -1;
    GLint LightSpecular = -1;
    GLint LightAmbient = -1;
    GLint LightPosition = -1;
    GLint LightDirection = -1;
    GLint LightAttenuation = -1;
    GLint LightSpot = -1;
    GLint FogParameters = -1;
    GLint FogColor = -1;
    GLint TextureFactor = -1;
    GLint BumpMatrices = -1;
    GLint BumpLuminance = -1;
    GLint AlphaReference = -1;
    uint64_t Versions[NuGLUniformGroupCount] = {};
};

class NuGLProgramCache
{
public:
    NuGLProgramCache() = default;
    NuGLProgramCache(const NuGLProgramCache&) = delete;
    NuGLProgramCache& operator=(const NuGLProgramCache&) = delete;
    ~NuGLProgramCache();

    // The program of a key, generated on the first request; null when it
    // does not compile. Needs the device's context current.
    NuGLProgram* Find(const NuGLShaderKey& key);
    size_t Count() const { return m_Programs.size(); }
    // Deletes the programs (the context current) or forgets them (context gone).
    void Clear(bool deleteNames);

    static std::string VertexSource(const NuGLShaderKey& key);
    static std::string FragmentSource(const NuGLShaderKey& key);

private:
    std::unordered_map<NuGLShaderKey, std::unique_ptr<NuGLProgram>, NuGLShaderKeyHash> m_Programs;
};
