#pragma once
// The six inputs with which a block makes a texture font from a texture
// holding a grid of glyph cells ("Create Font" of the interface library and
// "BF_CreateFontEx" of the game toolbox lay them out alike): name, texture,
// cell grid, proportional flag, font zone and first character, read with
// the fallbacks both blocks use.
#include "Nu2DVector.h"
#include "NuRect.h"

class BlockAccess;
class OXTexture;

namespace BuildingBlocksShared {

enum TextureFontInput {
    FontNameInput = 0,
    FontTextureInput,
    CharacterNumberInput,
    ProportionalInput,
    FontBoundsInput,
    FirstCharacterInput,
};

struct TextureFontInputs
{
    const char* Name = nullptr;
    OXTexture* Texture = nullptr;
    // Columns and rows.
    Nu2DVector CharacterNumber{ 16.0f, 8.0f };
    bool Fixed = false;
    // In pixels; the whole texture when the input cannot be read.
    NuRect Bounds;
    int FirstCharacter = 0;
};

enum class TextureFontInputsRead { Ready, NoName, NoTexture };

// Reads the inputs; without a name or a texture the rest is not read.
TextureFontInputsRead ReadTextureFontInputs(const BlockAccess& block, TextureFontInputs& inputs);

} // namespace BuildingBlocksShared
