/*
 * Changes the 32-bit texels of textures: it mixes two images, merges colour and alpha from
 * separate sources, applies a 3 by 3 kernel and steps a ripple simulation. The run functions fetch
 * parameters, lock surfaces and treat a texel as four byte channels. The filter path leads from
 * FilterTexture through ApplyTextureFilter and MakeFilterKernel to FilterTexels, which makes a
 * bordered copy from which FilterRows writes back into the texture. The ripple path alternates
 * between two surfaces of one texture, so its state lives in the texture itself. Working buffers
 * of both paths outlive the calls and grow only when a larger image comes.
 */
#include "TexturePixelBlocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "AddonTextures.h"
#include "BlockAccess.h"
#include "NuColor.h"
#include "NuImageDescEx.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"

namespace {

enum BlendParameters { BlendTexture1 = 0, BlendTexture2, BlendFactorParameter };
enum CombineParameters { ColorTextureParameter = 0, ColorFilterParameter, AlphaTextureParameter };
// FilterTexture reads the rows as MatrixRow1 + row, so the three row indices must stay consecutive
// and in the order of declaration.
enum FilterParameters { MatrixRow1 = 0, MatrixRow2, MatrixRow3, ScaleParameter };
enum WaterParameters { DampingParameter = 0, BorderColorParameter };

// Grown to the largest texture filtered and kept until the library goes.
std::vector<uint32_t>& FilterScratch()
{
    // There is one buffer for all calls and no lock around it, so ApplyTextureFilter must not run
    // on two threads at once. FilterTexels itself takes the buffer as an argument and can be given
    // another.
    static std::vector<uint32_t> scratch;
    return scratch;
}

int ClampByte(float value)
{
    // Written as a negated comparison so that not-a-number also gives 0 instead of reaching the
    // cast. Fractions are cut: 254.9 gives 254.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<int>(value);
}

// A colour component 0..1 as a byte: 0 at or below 0, 255 at or above 1.
uint32_t ComponentByte(float component)
{
    if (!(component > 0.0f))
        return 0;
    if (component >= 1.0f)
        return 255;
    return static_cast<uint32_t>(component * 255.0f);
}

uint32_t PackColor(const NuColor& color)
{
    // Packs alpha, red, green and blue from the top byte down, the order in which the texels are
    // stored: red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF7F00, as 127.5 is cut to 127.
    return ComponentByte(color.a) << 24 | ComponentByte(color.r) << 16 | ComponentByte(color.g) << 8 |
           ComponentByte(color.b);
}

// Towards zero, limited to the integers an int holds; 0 for not-a-number.
int TruncatedEntry(float value)
{
    if (!(value == value))
        return 0;
    // The largest float below 2^31. The maximum int itself would round up to 2^31 as a float, and
    // casting that to int is undefined.
    constexpr float Largest = 2147483520.0f;
    return static_cast<int>(std::clamp(value, -Largest, Largest));
}

// Zero sizes and depth when the texture describes nothing.
void SystemDesc(OXTexture& texture, NuImageDescEx& desc)
{
    // The result of the call is not looked at: a texture that describes nothing keeps a depth of
    // 0, which the callers turn away because it is not 32.
    desc = NuImageDescEx();
    desc.Size = sizeof(NuImageDescEx);
    texture.GetSystemTextureDesc(desc);
}

int BlendTextures(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* target = AddonTexture(block.TargetObject());
    if (!target)
        return BlockAccess::Done;
    block.Switch();
    OXTexture* first = AddonTexture(block.ObjectInput(BlendTexture1));
    OXTexture* second = AddonTexture(block.ObjectInput(BlendTexture2));
    const float factor = block.Input<float>(BlendFactorParameter, 0.5f);
    if (!first || !second)
        return BlockAccess::Done;
    NuImageDescEx targetDesc, firstDesc, secondDesc;
    SystemDesc(*target, targetDesc);
    SystemDesc(*first, firstDesc);
    SystemDesc(*second, secondDesc);
    // The product is formed in 64 bits, as two int sizes multiplied as int could overflow.
    const int64_t count = static_cast<int64_t>(targetDesc.Width) * targetDesc.Height;
    if (targetDesc.BitsPerPixel != 32 || count != static_cast<int64_t>(firstDesc.Width) * firstDesc.Height ||
        count != static_cast<int64_t>(secondDesc.Width) * secondDesc.Height)
        return BlockAccess::Done;
    auto* out = reinterpret_cast<uint32_t*>(target->LockSurfacePtr());
    const auto* one = reinterpret_cast<const uint32_t*>(first->LockSurfacePtr());
    const auto* two = reinterpret_cast<const uint32_t*>(second->LockSurfacePtr());
    if (!out || !one || !two)
        return BlockAccess::Done;
    // Factor 0 keeps texture 1 and factor 1 gives texture 2; alpha is blended like the colours.
    // Bytes 100 and 200 at factor 0.25 give 100 * 0.75 + 200 * 0.25 = 125. A factor outside 0..1
    // extrapolates, and ClampByte holds the result within a byte.
    const float keep = 1.0f - factor;
    for (int64_t texel = 0; texel < count; ++texel) {
        uint32_t blended = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = static_cast<float>((one[texel] >> shift) & 0xFF);
            const float b = static_cast<float>((two[texel] >> shift) & 0xFF);
            blended |= static_cast<uint32_t>(ClampByte(a * keep + b * factor)) << shift;
        }
        out[texel] = blended;
    }
    target->ReleaseSurfacePtr();
    return BlockAccess::Done;
}

int CombineTexture(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXTexture* target = AddonTexture(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    const int64_t count = static_cast<int64_t>(width) * height;
    auto* out = reinterpret_cast<uint32_t*>(target->LockSurfacePtr());
    if (!out)
        return BlockAccess::Done;
    const NuColor filter = block.Input<NuColor>(ColorFilterParameter, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    OXTexture* color = AddonTexture(block.ObjectInput(ColorTextureParameter));
    // Colour and alpha are independent: a texture that is absent or of another size skips its own
    // pass, and the other pass still runs.
    if (color && color->GetWidth() == width && color->GetHeight() == height) {
        const int slot = color->GetCurrentSlot();
        if (const auto* source = reinterpret_cast<const uint32_t*>(color->LockSurfacePtr(slot))) {
            if (filter.r == 1.0f && filter.g == 1.0f && filter.b == 1.0f && filter.a == 1.0f) {
                // With full weight in every channel the mix would just reproduce the source, so
                // the texels are copied whole. memmove allows the colour texture to be the target
                // itself, where memcpy would have overlapping ranges.
                std::memmove(out, source, static_cast<size_t>(count) * sizeof(uint32_t));
            } else {
                // Ordered from the lowest byte up, blue, green, red, alpha, so that the channel
                // number gives both the weight and the shift.
                const float weights[4] = { filter.b, filter.g, filter.r, filter.a };
                for (int64_t texel = 0; texel < count; ++texel) {
                    uint32_t mixed = 0;
                    for (int channel = 0; channel < 4; ++channel) {
                        const int shift = channel * 8;
                        const float mine = static_cast<float>((out[texel] >> shift) & 0xFF);
                        const float theirs = static_cast<float>((source[texel] >> shift) & 0xFF);
                        const float weight = weights[channel];
                        // Weight 0 keeps the target's byte and weight 1 takes the source's: 200 in
                        // the target and 100 in the source at weight 0.25 give 175.
                        mixed |= static_cast<uint32_t>(ClampByte(mine * (1.0f - weight) + theirs * weight)) << shift;
                    }
                    out[texel] = mixed;
                }
            }
            color->ReleaseSurfacePtr(slot);
        }
    }
    // The alpha pass must follow the colour pass, which writes all four channels and would
    // overwrite the new alpha. The lowest byte of the alpha texture, its blue, becomes the alpha:
    // 0x80112233 with 0x00445566 gives 0x66112233.
    OXTexture* alpha = AddonTexture(block.ObjectInput(AlphaTextureParameter));
    if (alpha && alpha->GetWidth() == width && alpha->GetHeight() == height) {
        const int slot = alpha->GetCurrentSlot();
        if (const auto* source = reinterpret_cast<const uint32_t*>(alpha->LockSurfacePtr(slot))) {
            for (int64_t texel = 0; texel < count; ++texel)
                out[texel] = (out[texel] & 0x00FFFFFFu) | (source[texel] & 0xFFu) << 24;
            alpha->ReleaseSurfacePtr(slot);
        }
    }
    target->ReleaseSurfacePtr();
    return BlockAccess::Done;
}

int FilterTexture(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    int matrix[3][3];
    for (int row = 0; row < 3; ++row) {
        const NuVector entries = block.Input<NuVector>(MatrixRow1 + row, NuVector(0.0f, 0.0f, 0.0f));
        // Entries are cut to whole numbers, so 1.9 counts as 1; fractional weights have to be
        // expressed through larger entries and the scale.
        matrix[row][0] = TruncatedEntry(entries.x);
        matrix[row][1] = TruncatedEntry(entries.y);
        matrix[row][2] = TruncatedEntry(entries.z);
    }
    // The target is not tested here because ApplyTextureFilter accepts null and does nothing.
    ApplyTextureFilter(AddonTexture(block.TargetObject()), matrix, block.Input<int>(ScaleParameter, 0));
    return BlockAccess::Done;
}

int WaterTexture(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* target = AddonTexture(block.TargetObject());
    if (!target)
        return BlockAccess::Done;
    block.Switch();
    const int damping = block.Input<int>(DampingParameter, 8);
    const uint32_t border = PackColor(block.Input<NuColor>(BorderColorParameter, NuColor(0.0f, 0.0f, 0.0f, 0.0f)));
    NuImageDescEx desc;
    SystemDesc(*target, desc);
    if (desc.BitsPerPixel != 32)
        return BlockAccess::Done;
    const int current = target->GetCurrentSlot();
    // Alternates between surfaces 0 and 1: from 0, -1 & 1 gives 1, and from 1 it gives 0.
    const int other = (current - 1) & 1;
    const auto* now = reinterpret_cast<const uint32_t*>(target->LockSurfacePtr(current));
    auto* next = reinterpret_cast<uint32_t*>(target->LockSurfacePtr(other));
    // The two surfaces must be distinct, because the step still reads neighbours from one while it
    // writes the other.
    if (!now || !next || now == next)
        return BlockAccess::Done;
    WaterTextureStep(now, next, std::min(desc.Width, target->GetWidth()), std::min(desc.Height, target->GetHeight()),
                     border, damping);
    target->ReleaseSurfacePtr(other);
    target->ReleaseSurfacePtr(current);
    // The surface just written becomes the current one. The next run reads it as the present state
    // and finds the state before it in the other surface, which the step needs as its old values.
    target->SetCurrentSlot(other);
    return BlockAccess::Done;
}

int WaterTextureCallback(const OXBehaviorContext& context)
{
    OXTexture* target = AddonTexture(context.Behavior->GetTarget());
    if (!target)
        return OX_OK;
    if (context.CallbackMessage == OXCB_PRESAVE) {
        // Saved flat: the ripples start again from a still surface.
        const size_t bytes = static_cast<size_t>(std::max(target->GetWidth(), 0)) * 4 *
                             static_cast<size_t>(std::max(target->GetHeight(), 0));
        // Both surfaces are cleared because a step uses one as the present state and the other as
        // the older one; ripples left in either would show up again in the next step.
        for (int slot = 0; slot < 2; ++slot)
            if (uint8_t* texels = target->LockSurfacePtr(slot))
                std::memset(texels, 0, bytes);
    } else if (context.CallbackMessage == OXCB_ATTACH && target->GetSlotCount() < 2) {
        // The step needs a second surface to write to, and WaterTexture accepts only 32-bit
        // texels, so the texture is created again at its own size with that depth.
        target->SetSlotCount(2);
        target->Create(target->GetWidth(), target->GetHeight(), 32, 1);
    }
    return OX_OK;
}

// Answers each message sent to "Blend Textures" with success and changes nothing.
int IgnoreMessages(const OXBehaviorContext&) { return OX_OK; }


// The pins shared by the four blocks. Parameters are declared by each Create function, in the
// order of the matching enum.
void DeclareTextureBlock(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
}

// Sums of up to nine 32-bit coefficients times bytes need 64 bits; most
// kernels fit 32, which the hot loop prefers. A texel's channels are its
// four bytes, so a row is filtered byte by byte with the neighbours four
// bytes apart, which the compiler vectorises.
template <class Sum>
void FilterRows(uint32_t* texels, int width, int height, const FilterKernel& kernel, const uint32_t* bordered)
{
    const size_t stride = static_cast<size_t>(width) + 2;
    const size_t bytes = static_cast<size_t>(width) * 4;
    // The coefficients are copied into the type of the sum, so that the products are formed in it
    // too; with int64_t a large coefficient times a byte cannot overflow 32 bits.
    Sum k[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            k[row][column] = kernel.K[row][column];
    for (int y = 0; y < height; ++y) {
        // Row y of the image is row y + 1 of the bordered copy, so the row above it starts at
        // bordered row y. Likewise index + 4 is the texel itself, with index and index + 8 its
        // left and right neighbours. Reading from the copy lets the result overwrite the texture
        // without disturbing later texels.
        const auto* above = reinterpret_cast<const uint8_t*>(bordered + static_cast<size_t>(y) * stride);
        const uint8_t* middle = above + stride * 4;
        const uint8_t* below = middle + stride * 4;
        auto* out = reinterpret_cast<uint8_t*>(texels + static_cast<size_t>(y) * width);
        for (size_t index = 0; index < bytes; ++index) {
            const Sum sum = k[0][0] * above[index] + k[0][1] * above[index + 4] + k[0][2] * above[index + 8] +
                            k[1][0] * middle[index] + k[1][1] * middle[index + 4] + k[1][2] * middle[index + 8] +
                            k[2][0] * below[index] + k[2][1] * below[index + 4] + k[2][2] * below[index + 8];
            // The shift removes the factor 256 that MakeFilterKernel put into the coefficients.
            // Negative sums, possible with negative entries, become 0, and large ones stop at 255
            // instead of wrapping round in the byte.
            const Sum value = sum < 0 ? 0 : (sum >> 8);
            out[index] = static_cast<uint8_t>(value > 255 ? 255 : value);
        }
    }
}

// One channel of the ripple step.
inline uint8_t Ripple(int up, int down, int left, int right, int old, int damping)
{
    // Half the sum of the four neighbours, made even, less the channel's value two states back.
    // Neighbours 100, 60, 80 and 70 add up to 310, halved to 155 and made even as 154; an old
    // value of 50 leaves 104.
    int value = ((up + down + left + right) >> 1 & ~1) - old;
    value = value < 0 ? 0 : (value > 255 ? 255 : value);
    // Takes off a fraction of 1/2^damping: 104 at damping 4 loses 6 and becomes 98. From 8 upwards
    // nothing is lost, as a byte shifted that far is 0.
    return static_cast<uint8_t>(value - (value >> damping));
}

} // namespace

FilterKernel MakeFilterKernel(const int (&matrix)[3][3], int scale)
{
    // Held in 64 bits because the sum of nine ints may not fit an int.
    int64_t divisor = scale;
    if (divisor == 0) {
        for (const auto& row : matrix)
            for (int entry : row)
                divisor += entry;
        // Entries that cancel out, such as 8 in the middle and -1 around it, sum to 0; dividing by
        // 1 then uses them as they stand and avoids a division by zero.
        if (divisor == 0)
            divisor = 1;
    }
    FilterKernel kernel;
    constexpr int64_t Low = std::numeric_limits<int32_t>::min();
    constexpr int64_t High = std::numeric_limits<int32_t>::max();
    // Coefficients are fixed point, in 256ths. Rows 1,2,1 / 2,8,2 / 1,2,1 with scale 0 have the
    // divisor 20, so 1, 2 and 8 become 12, 25 and 102. The clamp keeps huge entries within 32 bits
    // instead of letting the cast wrap them.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            kernel.K[row][column] =
                static_cast<int32_t>(std::clamp(static_cast<int64_t>(matrix[row][column]) * 256 / divisor, Low, High));
    return kernel;
}

void FilterTexels(uint32_t* texels, int width, int height, const FilterKernel& kernel,
                  std::vector<uint32_t>& scratch)
{
    if (!texels || width < 1 || height < 1)
        return;
    // One extra texel on each side gives every image texel eight neighbours, so FilterRows needs
    // no edge cases. An image of 3 by 2 takes 5 by 4, or 20 texels.
    const size_t stride = static_cast<size_t>(width) + 2;
    const size_t needed = stride * (static_cast<size_t>(height) + 2);
    if (scratch.size() < needed)
        scratch.resize(needed);
    uint32_t* bordered = scratch.data();
    for (int y = 0; y < height + 2; ++y) {
        // Edge texels are repeated outwards, corners included: with height 2, the bordered rows 0
        // to 3 come from the image rows 0, 0, 1 and 1.
        const int source = std::clamp(y - 1, 0, height - 1);
        const uint32_t* in = texels + static_cast<size_t>(source) * width;
        uint32_t* row = bordered + static_cast<size_t>(y) * stride;
        row[0] = in[0];
        std::memcpy(row + 1, in, static_cast<size_t>(width) * sizeof(uint32_t));
        row[width + 1] = in[width - 1];
    }
    // The sum of the absolute coefficients times 255 bounds every partial sum, whatever the signs
    // and texels. The absolute value is taken in 64 bits because the lowest 32-bit integer has no
    // positive counterpart in 32 bits.
    int64_t largest = 0;
    for (const auto& row : kernel.K)
        for (int32_t entry : row)
            largest += std::abs(static_cast<int64_t>(entry));
    if (largest * 255 <= std::numeric_limits<int32_t>::max())
        FilterRows<int32_t>(texels, width, height, kernel, bordered);
    else
        FilterRows<int64_t>(texels, width, height, kernel, bordered);
}

void ApplyTextureFilter(OXTexture* texture, const int (&matrix)[3][3], int scale)
{
    if (!texture)
        return;
    const FilterKernel kernel = MakeFilterKernel(matrix, scale);
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    if (width < 1 || height < 1)
        return;
    // The pointer is used only between this lock and the release below, so the filtering has to
    // finish before the surface is given back.
    auto* texels = reinterpret_cast<uint32_t*>(texture->LockSurfacePtr());
    if (!texels)
        return;
    FilterTexels(texels, width, height, kernel, FilterScratch());
    texture->ReleaseSurfacePtr();
}

void WaterTextureStep(const uint32_t* current, uint32_t* other, int width, int height, uint32_t border,
                      int damping)
{
    if (!current || !other || width < 1 || height < 1)
        return;
    // A shift of 31 or more would be undefined; 31 leaves every byte whole.
    const int shift = damping >= 1 && damping <= 30 ? damping : 31;
    // Rows above the first and below the last are the border colour.
    static thread_local std::vector<uint32_t> borderRow;
    // The row is filled with a single colour throughout, so its first element tells the colour of
    // all. An empty row is always shorter than the width, which keeps borderRow[0] from being
    // read. Refilling at the larger of both sizes keeps a wide row for later calls.
    if (borderRow.size() < static_cast<size_t>(width) || borderRow[0] != border)
        borderRow.assign(static_cast<size_t>(std::max<size_t>(width, borderRow.size())), border);
    uint8_t edge[4];
    // The border colour is taken apart in memory order, to match the byte-wise access to the rows.
    std::memcpy(edge, &border, 4);
    const size_t bytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = current + static_cast<size_t>(y) * width;
        const auto* up = reinterpret_cast<const uint8_t*>(y > 0 ? row - width : borderRow.data());
        const auto* down = reinterpret_cast<const uint8_t*>(y + 1 < height ? row + width : borderRow.data());
        const auto* here = reinterpret_cast<const uint8_t*>(row);
        auto* out = reinterpret_cast<uint8_t*>(other + static_cast<size_t>(y) * width);
        // A single column has the border on both sides; the general code below would read
        // here[index + 4] beyond the row.
        if (width == 1) {
            for (int channel = 0; channel < 4; ++channel)
                out[channel] = Ripple(up[channel], down[channel], edge[channel], edge[channel], out[channel], shift);
            continue;
        }
        // The first and last texels stand apart because one side neighbour is the border; between
        // them the loop needs no test. Each byte of out is read as the old value just before it is
        // replaced, so the other surface serves as both input and output.
        for (size_t index = 0; index < 4; ++index)
            out[index] = Ripple(up[index], down[index], edge[index], here[index + 4], out[index], shift);
        for (size_t index = 4; index + 4 < bytes; ++index)
            out[index] = Ripple(up[index], down[index], here[index - 4], here[index + 4], out[index], shift);
        // At width 2 the middle loop runs zero times and this one handles bytes 4 to 7, with edge
        // indexed from 0 to 3.
        for (size_t index = bytes - 4; index < bytes; ++index)
            out[index] = Ripple(up[index], down[index], here[index - 4], edge[index - (bytes - 4)], out[index], shift);
    }
}

OXERROR CreateBlendTexturesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Blend Textures", [](OXBehaviorPrototype& prototype) {
        DeclareTextureBlock(prototype);
        prototype.DeclareInParameter("Texture 1", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Texture 2", OXTYPE_TEXTURE);
        // Declared without a default text; BlendTextures passes 0.5 as its own fallback.
        prototype.DeclareInParameter("Blend Factor", OXTYPE_PERCENTAGE);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(BlendTextures);
        prototype.SetBehaviorCallbackFct(IgnoreMessages, AllCallbackMessages);
    });
}

OXERROR CreateCombineTexturePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Combine Texture", [](OXBehaviorPrototype& prototype) {
        DeclareTextureBlock(prototype);
        prototype.DeclareInParameter("Color Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Color Filter", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("Alpha Texture", OXTYPE_TEXTURE);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(CombineTexture);
    });
}

OXERROR CreateFilterTexturePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Filter Texture", [](OXBehaviorPrototype& prototype) {
        DeclareTextureBlock(prototype);
        prototype.DeclareInParameter("Matrix Row 1", OXTYPE_VECTOR, "1,2,1");
        prototype.DeclareInParameter("Matrix Row 2", OXTYPE_VECTOR, "2,8,2");
        prototype.DeclareInParameter("Matrix Row 3", OXTYPE_VECTOR, "1,2,1");
        // Scale 0 stands for the sum of the entries, 20 for these rows, so the default smooths the
        // image without brightening it.
        prototype.DeclareInParameter("Scale", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(FilterTexture);
    });
}

OXERROR CreateWaterTexturePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Water Texture", [](OXBehaviorPrototype& prototype) {
        DeclareTextureBlock(prototype);
        // The default of 8 takes nothing off a byte; lower values make the ripples fade faster,
        // with 1 removing about half at each step.
        prototype.DeclareInParameter("Damping", OXTYPE_INT, "8");
        prototype.DeclareInParameter("Border Color", OXTYPE_COLOR, "0,0,0,0");
        prototype.SetFunction(WaterTexture);
        prototype.SetBehaviorCallbackFct(WaterTextureCallback, AllCallbackMessages);
    });
}
