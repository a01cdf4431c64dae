// "Write In Texture" with coordinates of any value (not numbers, infinities,
// huge values), any size and write mode, on images and pens of any size
// down to none: every write stays inside the image and the pen.
// Input: the image's width and height, the pen's (0: no pen), a flag byte,
// the coordinates, the colour, the size and the write mode, then pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzBytes.h"
#include "MaterialsFuzzEnvironment.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "OXTexture.h"

namespace {

constexpr OXGUID WriteInTextureGuid(0x1D57024D, 0x7C064238);
enum WriteParameters { UVInput = 0, ColorInput, SizeInput, PenInput, ModeInput };

struct WriteEnvironment : MaterialsFuzzEnvironment
{
    WriteEnvironment() : MaterialsFuzzEnvironment("WriteInTextureFuzz")
    {
        if (!m_Context)
            return;
        m_Image = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Image"));
        m_Pen = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Pen"));
        m_Block = BlockOn(m_Image, WriteInTextureGuid);
    }

    OXTexture* m_Image = nullptr;
    OXTexture* m_Pen = nullptr;
    OXBehavior* m_Block = nullptr;
};

WriteEnvironment& Environment()
{
    static WriteEnvironment environment;
    return environment;
}

float NextFloat(FuzzBytes& input)
{
    const int32_t bits = input.NextInt();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// An image of the size, or none for a side of 0.
void Shape(OXTexture* texture, int width, int height, FuzzBytes& input)
{
    texture->SetSlotCount(0);
    if (width == 0 || height == 0)
        return;
    texture->SetSlotCount(1);
    texture->Create(width, height, 32, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture->SetPixel(x, y, static_cast<uint32_t>(input.NextInt()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteEnvironment& environment = Environment();
    if (!environment.m_Image || !environment.m_Pen || !environment.m_Block)
        return 0;
    FuzzBytes input(data, size);
    OXBehavior* block = environment.m_Block;
    const int width = input.Next() % 17;
    const int height = input.Next() % 17;
    const int penWidth = input.Next() % 17;
    const int penHeight = input.Next() % 17;
    const uint8_t flags = input.Next();
    const Nu2DVector uv(NextFloat(input), NextFloat(input));
    const NuColor color(NextFloat(input), NextFloat(input), NextFloat(input), NextFloat(input));
    const int32_t paintSize = input.NextInt();
    const int32_t mode = input.NextInt();
    Shape(environment.m_Image, width, height, input);
    Shape(environment.m_Pen, penWidth, penHeight, input);
    environment.Feed(block, UVInput, uv);
    environment.Feed(block, ColorInput, color);
    environment.Feed(block, SizeInput, (flags & 4) ? paintSize : paintSize % 8);
    environment.Feed(block, ModeInput, mode);
    OXTexture* pen = (flags & 1) ? ((flags & 2) ? environment.m_Image : environment.m_Pen) : nullptr;
    const OX_ID penId = pen ? pen->GetID() : 0;
    environment.Feed(block, PenInput, penId);
    block->ActivateInput(0, 1);
    block->ExecuteFunction();
    return 0;
}
