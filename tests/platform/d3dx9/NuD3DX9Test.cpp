// The D3DX stand-in as the rasterizer uses it: looked up by name, its
// declarators against the engine's vertex formats, surface loads into
// compressed and plain textures, and texture files made by ImageMagick.
#include "D3D9TestSupport.h"
#include "NuD3D9Formats.h"
#include "NuD3DX9.h"
#include "NuD3DXImage.h"
#include "NuD3DXImageFile.h"
#include "NuDXTCodec.h"
#include "NuSharedLibrary.h"
#include "OXVertexFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Looked up one by one in the first test, so that a missing export is reported by its name.
const char* const exportNames[] = {"D3DXDeclaratorFromFVF",        "D3DXFVFFromDeclarator",
                                   "D3DXAssembleShader",           "D3DXDisassembleShader",
                                   "D3DXLoadSurfaceFromSurface",   "D3DXLoadSurfaceFromMemory",
                                   "D3DXCreateTextureFromFileExA"};

// Keeps the library loaded for as long as the object lives. Pointers from Get must not be called
// after that, since the destructor releases the library.
class D3DXModule
{
public:
    // As the rasterizer looks for it: in its folder first, by the engine's name.
    D3DXModule() { m_Library.Load(OX_RUNTIME_DIR "/d3dx9_43.dll"); }
    ~D3DXModule() { m_Library.ReleaseLibrary(); }
    // The cast checks nothing: the caller must name the function type that matches the export, and
    // test the pointer for null before calling it.
    template <class Function>
    Function Get(const char* name)
    {
        return reinterpret_cast<Function>(m_Library.GetFunctionPtr(name));
    }
    bool Loaded() const { return m_Library.GetModule() != nullptr; }

private:
    NuSharedLibrary m_Library;
};

} // namespace

TEST(NuD3DX9, ModuleIsFoundByNameWithAllSevenExports)
{
    D3DXModule module;
    ASSERT_TRUE(module.Loaded());
    for (const char* name : exportNames)
        EXPECT_NE(module.Get<void*>(name), nullptr) << name;
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // the failing call itself cleared the output.
    ID3DXBuffer* shader = reinterpret_cast<ID3DXBuffer*>(1);
    // The length 6 counts the characters of "vs_1_1" without the terminating zero.
    EXPECT_EQ(module.Get<D3DXAssembleShaderFunction>("D3DXAssembleShader")("vs_1_1", 6, nullptr, nullptr, 0, &shader, nullptr),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(shader, nullptr);
}

// Builds the expected element list from the bits of each FVF, compares it with the declarator the
// module returns, then converts that declarator back and expects the same FVF.
TEST(NuD3DX9, DeclaratorOfEveryEngineVertexFormatFollowsTheFVFOrder)
{
    D3DXModule module;
    auto declaratorFromFVF = module.Get<D3DXDeclaratorFromFVFFunction>("D3DXDeclaratorFromFVF");
    auto fvfFromDeclarator = module.Get<D3DXFVFFromDeclaratorFunction>("D3DXFVFFromDeclarator");
    ASSERT_TRUE(declaratorFromFVF && fvfFromDeclarator);
    // Every combination of the draw flags that choose the vertex format.
    for (uint32_t flags = 0; flags < 0x40000; flags += 0x200) {
        // The outer loop takes 512 values, every combination of the bits from 0x200 to 0x20000.
        // With the seven low values that makes 3584 formats.
        for (uint32_t low : {0u, 0x1u, 0x3u, 0x10u, 0x20u, 0x30u, 0x31u}) {
            uint32_t vertexSize = 0;
            // Besides the FVF this call gives the engine's own vertex size, which the summed
            // element sizes must match below.
            const DWORD fvf = static_cast<DWORD>(GetVertexFormatFromFlags(flags | low, vertexSize));
            D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
            ASSERT_EQ(declaratorFromFVF(fvf, elements), D3D_OK) << std::hex << fvf;
            // The table: position, normal, colours, then texture sets of two floats.
            std::vector<std::pair<BYTE, BYTE>> expected;
            // A transformed position carries a fourth float, so everything after it moves by four
            // bytes. The order of the pushes matters, because elements are compared index by
            // index.
            expected.push_back({(fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? D3DDECLTYPE_FLOAT4 : D3DDECLTYPE_FLOAT3,
                                D3DDECLUSAGE_POSITION});
            if (fvf & D3DFVF_NORMAL)
                expected.push_back({D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL});
            if (fvf & D3DFVF_DIFFUSE)
                expected.push_back({D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR});
            // Specular has the same type and usage as diffuse, so a vertex with both colours
            // expects two equal entries in a row.
            if (fvf & D3DFVF_SPECULAR)
                expected.push_back({D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR});
            // Bits 8 to 11 of an FVF hold the number of texture sets: 0x112 gives 1, 0x212 gives
            // 2.
            for (DWORD set = 0; set < ((fvf >> 8) & 0xF); ++set)
                expected.push_back({D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD});
            // Elements must be packed without gaps, each starting where the one before ended. For
            // FVF 0x112 the position is at 0, the normal at 12 and the texture set at 24, and the
            // offset ends at 32.
            WORD offset = 0;
            size_t index = 0;
            for (; index < expected.size(); ++index) {
                EXPECT_EQ(elements[index].Type, expected[index].first) << std::hex << fvf << " element " << index;
                EXPECT_EQ(elements[index].Usage, expected[index].second);
                EXPECT_EQ(elements[index].Offset, offset);
                offset = static_cast<WORD>(offset + NuD3D9ElementSize(elements[index].Type));
            }
            // The index now stands just past the last expected element, where stream 0xFF marks
            // the end of a declaration; a surplus element would fail here.
            EXPECT_EQ(elements[index].Stream, 0xFF);
            EXPECT_EQ(offset, vertexSize) << std::hex << fvf;
            DWORD back = 0;
            EXPECT_EQ(fvfFromDeclarator(elements, &back), D3D_OK);
            EXPECT_EQ(back, fvf);
        }
    }
}

namespace {

// Runs the command through the shell and returns its standard output as raw bytes. The result is
// empty when the pipe can't be opened or nothing is printed, and the exit status is not looked at,
// so callers must check for empty output.
std::vector<uint8_t> CommandOutput(const std::string& command)
{
    std::vector<uint8_t> output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    uint8_t buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.insert(output.end(), buffer, buffer + read);
    pclose(pipe);
    return output;
}

// Level 0 of a texture as A8R8G8B8 words.
std::vector<uint32_t> ReadLevel(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    std::vector<uint32_t> pixels;
    // A failed lock gives an empty vector, which the caller notices as a size that doesn't match.
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return pixels;
    // Rows are reached through the pitch, which may be larger than the width times four.
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            pixels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x]);
    texture->UnlockRect(0);
    return pixels;
}

} // namespace

// ImageMagick both writes each file and decodes it again; its decoded bytes are the reference for
// the texture's pixels.
TEST(NuD3DX9, ImageFilesLoadAsImageMagickDecodesThem)
{
    D3D9TestDevice device(8, 8);
    D3DXModule module;
    auto createTexture = module.Get<D3DXCreateTextureFromFileExAFunction>("D3DXCreateTextureFromFileExA");
    ASSERT_TRUE(createTexture);
    std::filesystem::create_directories("d3dx9-files");
    for (const char* extension : {"png", "bmp", "tga"}) {
        const std::string file = std::string("d3dx9-files/pattern.") + extension;
        // Only the PNG gets a translucent end colour; the other two formats are tested with opaque
        // pixels.
        const std::string alpha = std::string(extension) == "png" ? "rgba(255,0,0,0.25)" : "rgb(255,0,0)";
        // The 5x3 gradient runs from top to bottom; the rotation makes it 3 wide and 5 high and
        // lets it run across the columns. Unequal sides that are no powers of two show swapped
        // axes and unwanted rounding.
        std::system(("convert -size 5x3 gradient:'" + alpha + "'-'rgb(0,64,255)' -rotate 90 -depth 8 " + file).c_str());
        const std::vector<uint8_t> rgba = CommandOutput("convert " + file + " -depth 8 RGBA:-");
        ASSERT_FALSE(rgba.empty()) << "ImageMagick made no " << file;
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* texture = nullptr;
        // The NONPOW2 sizes keep the file's 3x5, and with no filter the texels are not resampled,
        // so they can be compared exactly.
        ASSERT_EQ(createTexture(device.Get(), file.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &info, nullptr,
                                &texture),
                  D3D_OK)
            << file;
        const std::vector<uint32_t> pixels = ReadLevel(texture);
        // This must stop the test on a mismatch, because the loop below indexes the reference by
        // the texture's pixel count.
        ASSERT_EQ(pixels.size() * 4, rgba.size()) << file;
        for (size_t index = 0; index < pixels.size(); ++index) {
            const uint8_t* expected = rgba.data() + index * 4;
            // The reference has its bytes in the order red, green, blue, alpha, while the texture
            // word has alpha on top. Opaque rgb(0,64,255) becomes 0xFF0040FF.
            const uint32_t word = static_cast<uint32_t>(expected[3]) << 24 | static_cast<uint32_t>(expected[0]) << 16 |
                                  static_cast<uint32_t>(expected[1]) << 8 | expected[2];
            EXPECT_EQ(pixels[index], word) << file << " pixel " << index;
        }
        texture->Release();
        // D3DX_DEFAULT rounds the size up to powers of two.
        ASSERT_EQ(createTexture(device.Get(), file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        // The file's width of 3 goes up to 4 and its height of 5 to 8.
        EXPECT_EQ(desc.Width, 4u) << file;
        EXPECT_EQ(desc.Height, 8u) << file;
        texture->Release();
    }
    // A file that doesn't exist gets the same answer as one with invalid data, and the pointer
    // stays null.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(createTexture(device.Get(), "d3dx9-files/missing.png", 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1, 1,
                            0, nullptr, nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
}

// Compresses a picture into each format, then compares what the device draws with what NuDecodeDXT
// makes of the same blocks. Compression loss is in both pictures, so it doesn't count as a
// difference.
TEST(NuD3DX9, CompressedTexturesDrawAsTheirBlocksDecode)
{
    D3DXModule module;
    auto loadFromMemory = module.Get<D3DXLoadSurfaceFromMemoryFunction>("D3DXLoadSurfaceFromMemory");
    auto loadFromSurface = module.Get<D3DXLoadSurfaceFromSurfaceFunction>("D3DXLoadSurfaceFromSurface");
    ASSERT_TRUE(loadFromMemory && loadFromSurface);
    std::vector<uint32_t> source(16 * 16);
    // Alpha and red grow with x, green with y, and blue follows x ^ y; the largest value, 15 * 16
    // = 240, fits a byte. The pixel at x 3, y 5 is 0x30305060.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            source[y * 16 + x] = static_cast<uint32_t>(x * 16) << 24 | static_cast<uint32_t>(x * 16) << 16 |
                                 static_cast<uint32_t>(y * 16) << 8 | static_cast<uint32_t>((x ^ y) * 16);
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        D3D9TestDevice device(16, 16);
        IDirect3DTexture9* texture = nullptr;
        // A level count of 0 asks for the whole mip chain, 16, 8, 4, 2 and 1, so level 1 exists
        // for the box filter below.
        ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* level0 = nullptr;
        IDirect3DSurface9* level1 = nullptr;
        texture->GetSurfaceLevel(0, &level0);
        texture->GetSurfaceLevel(1, &level1);
        // Plain memory has no size of its own, so the source rectangle is needed. The pitch of 64
        // is 16 pixels of four bytes.
        const RECT whole{0, 0, 16, 16};
        ASSERT_EQ(loadFromMemory(level0, nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8, 64, nullptr, &whole,
                                 D3DX_FILTER_LINEAR, 0),
                  D3D_OK);
        // Halves the compressed level 0 into the 8x8 level 1; only the result code is checked.
        EXPECT_EQ(loadFromSurface(level1, nullptr, nullptr, level0, nullptr, nullptr, D3DX_FILTER_BOX, 0), D3D_OK);
        level1->Release();
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(level0->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        D3D9Picture decoded;
        decoded.Width = 16;
        decoded.Height = 16;
        decoded.Pixels.resize(256);
        // Needs level 0 still locked, since it reads the blocks through the locked pointer and
        // pitch.
        NuDecodeDXT(format, static_cast<const uint8_t*>(locked.pBits), static_cast<UINT>(locked.Pitch), 16, 16,
                    decoded.Pixels.data(), 64);
        level0->UnlockRect();
        level0->Release();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        DrawTextureOneToOne(device.Get(), texture, 16, 16);
        texture->Release();
        const D3D9Picture drawn = device.ReadBackBuffer();
        SavePicture("DXT" + std::to_string(format & 0xFF), drawn);
        const PictureDifference difference = ComparePictures(drawn, decoded);
        // Decoders may round the two interpolated colours of a block differently.
        EXPECT_LE(difference.Worst, 3) << "format " << (format >> 24) - '0' << ": " << difference.Text();
    }
}

// Fills a 4x4 texture with one pixel value, draws it and expects a single colour over the whole
// back buffer.
TEST(NuD3DX9, EveryTextureFormatDrawsAsItsBitsExpand)
{
    struct Case {
        D3DFORMAT Format;
        uint32_t Pixel; // the bytes of one pixel, low byte first
        // The colour as an A8R8G8B8 word. For R5G6B5, 0x0841 has red 1, green 2 and blue 1: 255 /
        // 31 and 2 * 255 / 63 both round to 8, and the absent alpha counts as full, giving
        // 0xFF080808.
        uint32_t Expected;
    };
    // Expansion of n bits: v * 255 / (2^n - 1), rounded; signed bytes as v / 127 cut at 0.
    const Case cases[] = {
        {D3DFMT_R8G8B8, 0x203040, 0xFF203040},     {D3DFMT_A8R8G8B8, 0x80203040, 0x80203040},
        {D3DFMT_X8R8G8B8, 0x00203040, 0xFF203040}, {D3DFMT_R5G6B5, 0xF81F, 0xFFFF00FF},
        {D3DFMT_R5G6B5, 0x0841, 0xFF080808},       {D3DFMT_X1R5G5B5, 0x7C00, 0xFFFF0000},
        {D3DFMT_A1R5G5B5, 0x03E0, 0x0000FF00},     {D3DFMT_A4R4G4B4, 0x8F42, 0x88FF4422},
        {D3DFMT_R3G3B2, 0xE3, 0xFFFF0000 | 0x0000FF},  {D3DFMT_A8B8G8R8, 0x80403020, 0x80203040},
        {D3DFMT_X8B8G8R8, 0x00403020, 0xFF203040}, {D3DFMT_V8U8, 0x7F40, 0xFF81FFFF},
        {D3DFMT_X8L8V8U8, 0x00807F40, 0xFF81FF80},
    };
    for (const Case& test : cases) {
        D3D9TestDevice device(4, 4);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, test.Format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK)
            << test.Format;
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // The lookup result is used unchecked, so a format added to the cases must be known to
        // NuD3D9FindFormat. The copy takes that many of the low bytes of the pixel value: three
        // for R8G8B8.
        const UINT bytes = NuD3D9FindFormat(test.Format)->BytesPerPixel;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytes, &test.Pixel, bytes);
        texture->UnlockRect(0);
        // No expected value is 0, so a draw that leaves the cleared target untouched fails.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        DrawTextureOneToOne(device.Get(), texture, 4, 4);
        texture->Release();
        // Read back only to get a picture of the right size; its pixels are then overwritten with
        // the expected colour.
        D3D9Picture expected = device.ReadBackBuffer();
        std::fill(expected.Pixels.begin(), expected.Pixels.end(), test.Expected);
        const PictureDifference difference = ComparePictures(device.ReadBackBuffer(), expected, true);
        EXPECT_LE(difference.Worst, 1) << "format " << test.Format << ": " << difference.Text();
    }
}

// stb_image reads the bytes a file lacks as zeros, so a header of a few bytes
// could make it allocate a picture of gigabytes: such files decode to
// nothing, and files whose bytes can make their picture still decode.
TEST(NuD3DX9, HeadersClaimingMoreThanTheirBytesCanMakeDecodeToNothing)
{
    // Takes ints and casts them, so the tables can be written without a cast on each value.
    const auto bytes = [](std::initializer_list<int> values) {
        std::vector<uint8_t> file;
        for (const int value : values)
            file.push_back(static_cast<uint8_t>(value));
        return file;
    };
    // Appends the given number of data bytes, all 0x80, to the header text.
    const auto text = [](const std::string& header, size_t data) {
        std::vector<uint8_t> file(header.begin(), header.end());
        file.resize(file.size() + data, 0x80);
        return file;
    };
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> File;
        bool Decodes;
    };
    // The two PGM files carry the same 64 data bytes and differ in the size they claim: 8000 x
    // 8000 would need 64,000,000 bytes, while 8 x 8 needs exactly 64. The second guards against
    // refusing a file that is just long enough.
    const Case cases[] = {
        // A TGA of 9732 x 9696 from its 21-byte header, as a campaign found it.
        { "TGA header",
          bytes({ 0, 0, 2, 0, 0, 0x27, 0, 0, 0, 0x60, 0x60, 0, 4, 0x26, 0xE0, 0x25, 8, 8, 0x20, 2, 0 }), false },
        { "binary PGM of 8000 x 8000 from 64 bytes", text("P5\n8000 8000\n255\n", 64), false },
        { "binary PGM of 8 x 8 from its 64 bytes", text("P5\n8 8\n255\n", 64), true },
    };
    for (const Case& c : cases) {
        // The expectation below doesn't print the case, so the trace adds its name to a failure.
        SCOPED_TRACE(c.Name);
        NuD3DXImageFile file;
        EXPECT_EQ(NuD3DXDecodeImageFile(c.File.data(), c.File.size(), file), c.Decodes);
    }
}
