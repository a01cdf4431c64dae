/*
 * Derives how a top-level window shows from its style bits; client rectangles pass through
 * unchanged.
 */
#include "OxWindowStyles.h"

namespace OxPlatform {

TopLevelStyle TopLevelStyleOf(uint32_t style)
{
    TopLevelStyle result;
    result.visible = (style & WindowStyle::Visible) != 0;
    // Caption is two bits and needs both: 0x80800000, a popup with just one, stays frameless.
    result.framed = (style & WindowStyle::Caption) == WindowStyle::Caption || (style & WindowStyle::Popup) == 0;
    result.resizable = (style & WindowStyle::SizingBorder) != 0;
    return result;
}

bool AdjustWindowRectangle(WindowRectangle& rectangle, uint32_t style, bool hasMenu)
{
    (void)rectangle;
    (void)style;
    (void)hasMenu; // windows of this layer have no menu bar
    return true;
}

} // namespace OxPlatform
