#pragma once
// The menu's texture font: one picture of 16 x 16 cells drawn by the tool,
// the printable ASCII characters in their own cells and the Chinese
// characters of the game's texts from cell 128 on. Texts shown in the font
// are written in that one-byte code.
#include <string>
#include <vector>

class OXTexture;

namespace compose {
class CompositionBuilder;
}

namespace game {

inline constexpr int FontColumns = 16;
inline constexpr int FontRows = 16;

// The text in the font's code: ASCII kept, each Chinese character the font
// holds as its cell, anything else as '?'.
std::string ScreenText(const char* utf8);

// The font's picture, white glyphs on transparent cells; nullptr, with a
// fault, when a face cannot be read.
OXTexture* DrawMenuFont(compose::CompositionBuilder& composition, std::vector<std::string>& faults);

} // namespace game
