#pragma once
// Dialog 132, the configuration dialog, as its resource gives it: a centred
// modal dialog of 450 x 370 dialog units in "MS Shell Dlg" 8, its controls
// in order with the string each one shows.
#include "OxDialogTemplate.h"

#include <vector>

namespace ConfigControl {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Defaults = 2000;
constexpr int LogMode = 2001;
constexpr int Verbose = 2002;
constexpr int ManualSetup = 2003;
constexpr int Driver = 2101;
constexpr int BitsPerPixel = 2102;
constexpr int Width = 2103;
constexpr int Height = 2104;
constexpr int FullScreen = 2105;
constexpr int Antialias = 2113;
constexpr int DisableMipmap = 2114;
constexpr int VertexCache = 2118;
constexpr int TextureCacheManagement = 2119;
constexpr int TextureVideoFormat = 2121;
constexpr int SpriteVideoFormat = 2122;
constexpr int ChildWindowRendering = 2201;
constexpr int PositionX = 2205;
constexpr int PositionY = 2206;
constexpr int Language = 2301;
constexpr int SkipOpening = 2302;
constexpr int UiLanguage = 2501;
} // namespace ConfigControl

// One control of the dialog and the string it shows (0 for none).
struct ConfigDialogControl {
    OxPlatform::ControlKind Kind;
    int Id; // -1 for none
    unsigned TextId;
    int X;
    int Y;
    int Width;
    int Height;
    uint32_t Style;
};

const std::vector<ConfigDialogControl>& ConfigDialogControls();
// The template, with the English texts the resource holds.
const OxPlatform::DialogTemplate& ConfigDialogTemplate();
