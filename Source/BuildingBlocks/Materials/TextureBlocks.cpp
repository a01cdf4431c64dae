// The blocks that work on a texture and its images: size, the pixel format
// wanted in video memory, user mipmap levels, mipmapping, the current slot,
// the colour key, and painting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "BlockAccess.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "MaterialsPlugin.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuImageDescEx.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "TexturePainting.h"

namespace {

// The order must match the two DeclareOutput calls of the Change Texture Video Format prototype,
// or success and failure trade places.
enum VideoFormatPins { SuccessOutput = 0, FailedOutput = 1 };
enum WriteParameters { UVParameter = 0, ColorParameter, SizeParameter, PenParameter, WriteModeParameter };

// Authors add inputs, the levels after the first.
constexpr uint32_t MipMapTextureFlags = 0x04000200;
// Larger sides could not be allocated anyway; it keeps the doubling in range.
constexpr float LargestSide = 1 << 30;

// The pixel formats of "Texture Video Format", by value.
constexpr NU_PIXELFORMAT VideoFormats[] = { _32_ARGB8888, _32_RGB888,   _24_RGB888,   _16_RGB565, _16_RGB555,
                                            _16_ARGB1555, _16_ARGB4444, _8_RGB332,    _8_ARGB2222, _DXT1,
                                            _DXT3,        _DXT5,        _16_V8U8,     _16_L6V5U5 };
// Counted from the table, so the bounds check in ChangeTextureVideoFormat follows when a format is
// added. With 14 entries the valid values are 0 to 13. A format is picked by position, so
// inserting one in the middle changes the meaning of the values after it.
constexpr uint32_t VideoFormatCount = sizeof(VideoFormats) / sizeof(VideoFormats[0]);

OXTexture* TargetTexture(const BlockAccess& block) { return AsTexture(block.TargetObject()); }

// Adds the pins, flags and function shared by the blocks with one input and one output. The caller
// declares the parameters itself, in the order in which its function reads them by index.
void DeclareOneShot(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.SetBehaviorFlags(TargetableBlock);
    prototype.SetFunction(function);
}

// From the lowest set bit of the side, doubled while below it: 0 stays 0,
// 3 gives 4, 64 stays 64.
int PowerOfTwoSide(float side)
{
    // The cap comes before the cast, because converting a float beyond the int64_t range is
    // undefined. It is itself a power of two, so the doubling stops at 2^30 at the latest and the
    // result fits an int.
    const auto truncated = static_cast<int64_t>(std::min(side, LargestSide));
    if (truncated <= 0)
        return 0;
    // Isolates the lowest set bit, a power of two no larger than the side. For 12 (binary 1100)
    // that is 4, doubled to 8 and then 16; for 100 it is 4 again, doubled up to 128.
    int64_t power = truncated & -truncated;
    while (power < truncated)
        power <<= 1;
    return static_cast<int>(power);
}

int ChangeTextureSize(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXTexture* texture = TargetTexture(block);
    if (!texture)
        return BlockAccess::TargetError;
    const Nu2DVector size = block.Input(0, Nu2DVector(64.0f, 64.0f));
    const bool clear = block.BoolInput(1, true);
    // The negated comparisons reject NaN as well as negative sides, because NaN fails every >=.
    // The test comes before FreeVideoMemory, so a refused size leaves the texture as it was.
    if (!(size.x >= 0.0f) || !(size.y >= 0.0f))
        return BlockAccess::ParameterError;
    texture->FreeVideoMemory();
    const int width = PowerOfTwoSide(size.x);
    const int height = PowerOfTwoSide(size.y);
    if (clear)
        texture->Create(width, height, 32, 0);
    else
        texture->ResizeImages(width, height);
    return BlockAccess::Done;
}

// Converts each texture format of the context's driver to a pixel format and compares it with the
// wanted one. A missing driver description counts as not offered.
bool DriverOffers(OXRenderManager& renderManager, OXRenderContext& renderContext, NU_PIXELFORMAT format)
{
    OXRenderDriverDesc* driver = renderManager.GetRenderDriverDescription(renderContext.GetDriverIndex());
    if (!driver)
        return false;
    for (int index = 0; index < driver->TextureFormats.Size(); ++index)
        if (NuImageDesc2PixelFormat(driver->TextureFormats[index]) == format)
            return true;
    return false;
}

// "Success" tells that the driver offers the format, which the texture then
// takes when it is uploaded again.
int ChangeTextureVideoFormat(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXRenderManager* renderManager = block.Context() ? block.Context()->GetRenderManager() : nullptr;
    OXRenderContext* renderContext = block.RenderContext();
    if (!block.Take(0)) {
        block.Fire(FailedOutput);
        return BlockAccess::Done;
    }
    // The cast turns a negative value into a huge one, so a single comparison catches both ends:
    // -1 becomes 4294967295, and 14 is the first positive value refused.
    const auto value = static_cast<uint32_t>(block.Input(0, 0));
    if (value >= VideoFormatCount) {
        block.Fire(FailedOutput);
        return BlockAccess::ParameterError;
    }
    OXTexture* texture = TargetTexture(block);
    if (!texture)
        return BlockAccess::ContextError;
    const NU_PIXELFORMAT format = VideoFormats[value];
    // A texture already in the format succeeds at once, with no upload and no need for a render
    // manager or context, which is why this comes before their null test.
    if (texture->GetVideoPixelFormat() == format) {
        block.Fire(SuccessOutput);
        return BlockAccess::Done;
    }
    if (!renderManager || !renderContext) {
        block.Fire(FailedOutput);
        return BlockAccess::Done;
    }
    // The format has to be set before the upload for the upload to use it. It stays set on the
    // texture even when the driver's list lacks it and the block fires Failed.
    texture->SetDesiredVideoFormat(format);
    texture->SystemToVideoMemory(renderContext, 0);
    block.Fire(DriverOffers(*renderManager, *renderContext, format) ? SuccessOutput : FailedOutput);
    return BlockAccess::Done;
}

// Falls back to an empty text because the result fills a %s in the console messages, where a null
// pointer must not arrive.
const char* InputName(const BlockAccess& block, int index)
{
    OXParameterIn* input = block.Behavior().GetInputParameter(index);
    const char* name = input ? input->GetName() : nullptr;
    return name ? name : "";
}

// One level of the full texture from the texture of input i: it must have
// the size of the level's halving and of the level itself.
int CopyMipMapLevel(BlockAccess& block, OXTexture& level, int input, int width, int height, int levelIndex,
                    OXTexture& full)
{
    OXContext* context = block.Context();
    // The supplied texture is checked against the halved size here, and the full texture's own
    // level against the same size further down. Only when both hold do source and destination have
    // the same shape.
    if (level.GetWidth() != width || level.GetHeight() != height) {
        context->OutputToConsoleEx("Wrong texture size for pIn: \"%s\", must be [%d,%d]", InputName(block, input),
                                   width, height);
        return BlockAccess::TargetError;
    }
    // GetUserMipMapLevel fills this in. Its Image points at the destination pixels, so the level
    // must exist before anything is copied.
    NuImageDescEx levelDesc;
    if (!full.GetUserMipMapLevel(levelIndex, levelDesc) || !levelDesc.Image) {
        context->OutputToConsoleEx("No mipmap level available for pIn: \"%s\".", InputName(block, input));
        return BlockAccess::ParameterError;
    }
    if (levelDesc.Width != width || levelDesc.Height != height) {
        context->OutputToConsoleEx("Wrong texture size for pIn: \"%s\", must be [%d,%d]", InputName(block, input),
                                   levelDesc.Width, levelDesc.Height);
        return BlockAccess::TargetError;
    }
    const uint8_t* pixels = level.LockSurfacePtr(-1);
    if (!pixels)
        return BlockAccess::TargetError;
    // Multiplied in 64 bits so that large sides cannot overflow an int. After the checks above
    // both counts are equal: 64 by 32 gives 2048 pixels, hence 8192 bytes.
    const int64_t levelPixels = static_cast<int64_t>(levelDesc.Width) * levelDesc.Height;
    const int64_t texturePixels = static_cast<int64_t>(level.GetWidth()) * level.GetHeight();
    std::memcpy(levelDesc.Image, pixels, static_cast<size_t>(std::min(levelPixels, texturePixels)) * 4);
    level.ReleaseSurfacePtr(-1);
    return BlockAccess::Done;
}

// Every input after the first holds the next level, half the size of the
// one before; the first input without a texture ends the list.
int SetMipMapTexture(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXTexture* full = AsTexture(block.ObjectInput(0));
    if (!full)
        return BlockAccess::TargetError;
    // User mipmap mode has to be on before CopyMipMapLevel asks the full texture for its levels.
    if (!full->SetUserMipMapMode(1)) {
        block.Context()->OutputToConsole("Failed to enable user mipmap mode on Full Size Texture.", 1);
        return BlockAccess::TargetError;
    }
    int width = full->GetWidth();
    int height = full->GetHeight();
    for (int input = 1; input < block.Behavior().GetInputParameterCount(); ++input) {
        OXTexture* level = AsTexture(block.ObjectInput(input));
        if (!level)
            return BlockAccess::Done;
        // Halved in step with the input index: a full texture of 256 by 128 expects 128 by 64 at
        // input 1, which is level 0, and 64 by 32 at input 2, which is level 1. An odd side rounds
        // down.
        width >>= 1;
        height >>= 1;
        const int result = CopyMipMapLevel(block, *level, input, width, height, input - 1, *full);
        if (result != BlockAccess::Done)
            return result;
    }
    full->FreeVideoMemory();
    return BlockAccess::Done;
}

// Edited: the inputs after the first become textures named by the size
// they stand for, "Size/2", "Size/4" and on.
int SetMipMapTextureCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (context.CallbackMessage != OXCB_EDITED || !behavior || behavior->GetInputParameterCount() <= 1)
        return 0;
    for (int input = 1; input < behavior->GetInputParameterCount(); ++input) {
        OXParameterIn* parameter = behavior->GetInputParameter(input);
        if (!parameter)
            continue;
        // Input 1 gives 2 and input 3 gives 8. The cap at 63 keeps the shift inside the 64-bit
        // value, as shifting by 64 or more is undefined.
        const std::string name = "Size/" + std::to_string(1ull << std::min(input, 63));
        parameter->SetGUID(OXTYPE_TEXTURE, 1, name.c_str());
    }
    return 0;
}

// A missing texture is passed over here: nothing changes and the block still answers Done.
int SetMipMapLevel(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    if (OXTexture* texture = TargetTexture(block))
        texture->UseMipmap(block.BoolInput(0, true) ? 1 : 0);
    return BlockAccess::Done;
}

int SetCurrentSlot(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXTexture* texture = TargetTexture(block);
    if (!texture)
        return BlockAccess::TargetError;
    texture->SetCurrentSlot(block.Input(0, 0));
    return BlockAccess::Done;
}

int SetColorKey(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* texture = TargetTexture(block);
    if (!texture)
        return BlockAccess::TargetError;
    // The key colour is stored even when transparency is then turned off. It is set first, so
    // turning transparency on applies to the new colour.
    texture->SetTransparentColor(block.Input(0, NuColor(0.0f, 0.0f, 0.0f, 1.0f)).ToARGB());
    texture->SetTransparent(block.BoolInput(1, true) ? 1 : 0);
    block.Switch();
    return BlockAccess::Done;
}

// A 32-bit image of the texture's current slot; empty when its pixels
// cannot be had or are of another depth.
PixelImage ImageOf(OXTexture& texture, uint8_t* pixels)
{
    NuImageDescEx desc;
    texture.GetSystemTextureDesc(desc);
    if (!pixels || desc.BitsPerPixel != 32)
        return {};
    // The image only borrows the pixels, so it may be used only between the caller's lock and
    // release.
    return { reinterpret_cast<uint32_t*>(pixels), desc.Width, desc.Height };
}

// The lock happens while the arguments are built and the release after PaintPen returns, so the
// pen's pixels stay locked while they are read. A pen that is not 32-bit paints nothing but is
// still released.
void PaintWithPen(const PixelImage& image, int x, int y, OXTexture& pen, WriteMode mode)
{
    PaintPen(image, x, y, ImageOf(pen, pen.LockSurfacePtr(-1)), mode);
    pen.ReleaseSurfacePtr(-1);
}

// Coordinates that are not finite numbers write nothing.
int WriteInTexture(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXTexture* texture = TargetTexture(block);
    if (!texture)
        return BlockAccess::TargetError;
    const Nu2DVector uv = block.Input(UVParameter, Nu2DVector(0.0f, 0.0f));
    const NuColor color = block.Input(ColorParameter, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    // Counts pixels to each side of the centre, except that 1 means a single pixel: 0 also paints
    // one pixel, 2 paints a 5 by 5 square, and a negative size paints nothing. With a pen, size
    // and colour go unused.
    const int size = block.Input(SizeParameter, 1);
    OXTexture* pen = AsTexture(block.ObjectInput(PenParameter));
    const WriteMode mode = WriteModeOf(static_cast<uint32_t>(block.Input(WriteModeParameter, 0)));
    // Leaves before the lock is taken, so there is nothing to release.
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
        return BlockAccess::Done;

    const PixelImage image = ImageOf(*texture, texture->LockSurfacePtr(-1));
    int x = 0;
    int y = 0;
    if (!image.IsEmpty() && PixelOfCoordinate(uv.x, image.Width, x) && PixelOfCoordinate(uv.y, image.Height, y)) {
        if (pen)
            PaintWithPen(image, x, y, *pen, mode);
        else if (size == 1)
            PaintPixel(image, x, y, color.ToARGB(), mode);
        else
            PaintSquare(image, x, y, size, color.ToARGB(), mode);
    }
    // Reached whether or not anything was painted, so the lock above is let go on both ways.
    texture->ReleaseSurfacePtr(-1);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateChangeTextureSizePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Change Texture Size", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Size", OXTYPE_2DVECTOR, "64,64");
        prototype.DeclareInParameter("Clear", OXTYPE_BOOL, "FALSE");
        DeclareOneShot(prototype, ChangeTextureSize);
    });
}

OXERROR CreateChangeTextureVideoFormatPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Change Texture Video Format", [](OXBehaviorPrototype& prototype) {
        // The pins are declared here because DeclareOneShot gives only one output.
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Success");
        prototype.DeclareOutput("Failed");
        prototype.DeclareInParameter("Desired Video Format", MATERIALS_TYPE_VIDEOFORMAT);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(ChangeTextureVideoFormat);
    });
}

OXERROR CreateSetMipMapTexturePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set MipMap Texture", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Full Size Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Size/2 Texture", OXTYPE_TEXTURE);
        // These flags stand in place of TargetableBlock: the texture comes from input 0, not from
        // a target, and authors can add inputs, which the callback then names.
        prototype.SetBehaviorFlags(MipMapTextureFlags);
        prototype.SetFunction(SetMipMapTexture);
        prototype.SetBehaviorCallbackFct(SetMipMapTextureCallback, AllCallbackMessages);
    });
}

OXERROR CreateSetMipMapLevelPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set MipMap Level", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Use MipMapping", OXTYPE_BOOL, "TRUE");
        DeclareOneShot(prototype, SetMipMapLevel);
    });
}

OXERROR CreateSetCurrentSlotPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Current Slot", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Slot Index", OXTYPE_INT, "0");
        DeclareOneShot(prototype, SetCurrentSlot);
    });
}

OXERROR CreateSetColorKeyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Color Key", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Translucent Color", OXTYPE_COLOR, "0,0,0,0");
        prototype.DeclareInParameter("Transparent", OXTYPE_BOOL, "TRUE");
        DeclareOneShot(prototype, SetColorKey);
    });
}

OXERROR CreateWriteInTexturePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Write In Texture", [](OXBehaviorPrototype& prototype) {
        // The order of these calls gives the indices in WriteParameters, so an input put in
        // between shifts those after it.
        prototype.DeclareInParameter("UV", OXTYPE_2DVECTOR);
        prototype.DeclareInParameter("Color", OXTYPE_COLOR);
        prototype.DeclareInParameter("Size", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Pen Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Write Mode", MATERIALS_TYPE_WRITEMODE);
        DeclareOneShot(prototype, WriteInTexture);
    });
}
