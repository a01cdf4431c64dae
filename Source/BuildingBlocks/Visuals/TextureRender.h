#pragma once
// "Texture Render": the scene rendered into a texture instead of the
// screen, from a chosen camera with a background colour and texture of its
// own; into the six faces of a cube map from the camera's position, all in
// one activation or one face an activation. The render context, its
// background material and the camera are left as they were found.
//
// Behaviours of the first version render into a texture of their own
// ("RenderTexture") that their output holds.
#include "NuMatrix.h"
#include "OXBehaviorPrototype.h"

constexpr uint32_t TextureRenderCubeVersion = 0x00020000;
constexpr const char* OlderRenderTextureName = "RenderTexture";
constexpr int CubeFaceCount = 6;

OXERROR CreateTextureRenderPrototype(OXBehaviorPrototype** result);

// The camera's world matrix while the face is rendered: the face's axes at
// the position; the face is taken modulo 6.
NuMatrix CubeFaceMatrix(int face, const NuVector& position);
