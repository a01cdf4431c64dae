// Sprites as tiles, each in a texture of its own, drawn as screen-space
// quads clipped to the source rectangle.
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"
#include "OXDX9SpriteSplit.h"
#include "OXDX9TextureDesc.h"
#include "OXDX9VertexBufferDesc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Creates sprites by cutting them into tiles with one texture each, and draws them as blended,
// pre-transformed quads. CreateSpriteObject splits width and height separately, crosses the pieces
// into a grid and creates a texture for each cell. DrawSprite has QuadsOf scale and clip the
// tiles, writes the quads into a dynamic vertex buffer, and draws them in runs that share a
// texture. It saves the listed render states and the viewport first and puts them back at the end,
// even when the buffer can't be locked.
constexpr int MinimumTileWidth = 8;
constexpr int TileCoordinateLimit = std::numeric_limits<int16_t>::max();
constexpr NU_VERTEX_FORMAT SpriteVertexFormat = static_cast<NU_VERTEX_FORMAT>(0x1C4); // rhw, diffuse, specular, uv
constexpr uint32_t SpriteVertexSize = 32;
constexpr uint32_t VerticesPerQuad = 4;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t NoSpecular = 0xFF000000; // alpha 1: no fog
constexpr uint32_t ClampAddress = 3;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t SelectTexture = 7;
constexpr uint32_t PointFilter = 1;
constexpr uint32_t SolidFill = 3;
constexpr uint32_t CullNone = 1;

// Render states a sprite draw changes and gives back.
constexpr int SavedStates[] = {NU_RS_ZENABLE,  NU_RS_ZWRITEENABLE,     NU_RS_LIGHTING, NU_RS_CULLMODE,
                               NU_RS_CLIPPING, NU_RS_ALPHABLENDENABLE, NU_RS_SRCBLEND, NU_RS_DESTBLEND};
// Derived from the list, so a state added there is saved and restored with no other change.
constexpr int SavedStateCount = static_cast<int>(sizeof(SavedStates) / sizeof(SavedStates[0]));

// Rounds down to a power of two: 2048 and 3000 both give 11. 0 and 1 give 0.
int FloorLog2(uint32_t value)
{
    int exponent = 0;
    while (value > 1) {
        value >>= 1;
        ++exponent;
    }
    return exponent;
}

// Every piece must be expressible in a tile's 16-bit fields.
bool FitsTiles(const OXDX9SpriteSplit& split)
{
    for (int index = 0; index < split.Count; ++index) {
        const OXDX9SpritePiece& piece = split.Pieces[index];
        // The far edge is tested, not only the start, and in 64 bits so the sum can't overflow.
        // Position 32000 with size 767 just fits the limit of 32767; size 768 is refused.
        if (piece.Position + static_cast<int64_t>(piece.Size) > TileCoordinateLimit ||
            piece.TextureSize > TileCoordinateLimit)
            return false;
    }
    return true;
}

// The device reads these bytes raw, so the field order must match SpriteVertexFormat: 16 bytes of
// position, 4 of diffuse, 4 of specular and 8 of texture coordinates, 32 in all.
struct SpriteVertex {
    float x, y, z, rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == SpriteVertexSize);

// One tile after scaling and clipping: its corners on the screen and the matching part of its
// texture. TextureIndex is a slot in the texture table and also the sort key.
struct SpriteQuad {
    int32_t TextureIndex;
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// The quads of the tiles that overlap the source, in tile order.
std::vector<SpriteQuad> QuadsOf(const OXSpriteDesc& sprite, const NuRect& source, const NuRect& destination)
{
    // The divisions rely on a source with positive width and height, which DrawSprite checks
    // before calling.
    const float scaleX = (destination.right - destination.left) / (source.right - source.left);
    const float scaleY = (destination.bottom - destination.top) / (source.bottom - source.top);
    std::vector<SpriteQuad> quads;
    quads.reserve(static_cast<size_t>(sprite.Tiles.Size()));
    for (const OXSpriteTile& tile : sprite.Tiles) {
        const float x = tile.x;
        const float y = tile.y;
        const float right = x + static_cast<float>(tile.Width);
        const float bottom = y + static_cast<float>(tile.Height);
        // The comparisons are strict, so a tile that merely touches the source's edge is kept and
        // yields a quad without area.
        if (x > source.right || y > source.bottom || right < source.left || bottom < source.top)
            continue;
        const float textureWidth = tile.TextureWidth;
        const float textureHeight = tile.TextureHeight;
        // Texture coordinates are divided by the texture's size, not the tile's, because the
        // texture may be larger: a tile 100 wide in a texture 128 wide ends at u = 0.78125,
        // leaving the unused rest out.
        SpriteQuad quad{tile.TextureIndex,
                        (x - source.left) * scaleX + destination.left,
                        (y - source.top) * scaleY + destination.top,
                        (right - source.left) * scaleX + destination.left,
                        (bottom - source.top) * scaleY + destination.top,
                        0.0f,
                        0.0f,
                        static_cast<float>(tile.Width) / textureWidth,
                        static_cast<float>(tile.Height) / textureHeight};
        // Corner and coordinate are cut together so the image keeps its scale. With source 0..100
        // drawn to 50..250, the scale is 2; a tile at x 60, 64 wide in a 64-wide texture, runs
        // from 170 to 250 and u1 becomes (100 - 60) / 64 = 0.625.
        if (right > source.right) {
            quad.x1 = (source.right - source.left) * scaleX + destination.left;
            quad.u1 = (source.right - x) / textureWidth;
        }
        if (bottom > source.bottom) {
            quad.y1 = (source.bottom - source.top) * scaleY + destination.top;
            quad.v1 = (source.bottom - y) / textureHeight;
        }
        // On the near sides the quad starts at the destination's edge and the texture further in:
        // a source starting at 16 over a tile at 0 with a 64-wide texture gives u0 = 0.25.
        if (x < source.left) {
            quad.u0 = (source.left - x) / textureWidth;
            quad.x0 = destination.left;
        }
        if (y < source.top) {
            quad.v0 = (source.top - y) / textureHeight;
            quad.y0 = destination.top;
        }
        quads.push_back(quad);
    }
    // Brings tiles with the same texture together, since DrawSprite sets a texture once per run of
    // equal indices. Being stable, the sort keeps tile order within a run.
    std::stable_sort(quads.begin(), quads.end(),
                     [](const SpriteQuad& a, const SpriteQuad& b) { return a.TextureIndex < b.TextureIndex; });
    return quads;
}

void WriteQuad(SpriteVertex* vertices, const SpriteQuad& quad)
{
    // The corners go round the edge: top left, bottom left, bottom right, top right. The triangle
    // fan depends on that order; a zigzag as for a strip would not cover the quad. Depth 0 and rhw
    // 1 suit vertices that are already in screen space.
    vertices[0] = SpriteVertex{quad.x0, quad.y0, 0.0f, 1.0f, OpaqueWhite, NoSpecular, quad.u0, quad.v0};
    vertices[1] = SpriteVertex{quad.x0, quad.y1, 0.0f, 1.0f, OpaqueWhite, NoSpecular, quad.u0, quad.v1};
    vertices[2] = SpriteVertex{quad.x1, quad.y1, 0.0f, 1.0f, OpaqueWhite, NoSpecular, quad.u1, quad.v1};
    vertices[3] = SpriteVertex{quad.x1, quad.y0, 0.0f, 1.0f, OpaqueWhite, NoSpecular, quad.u1, quad.v0};
}

} // namespace

int OXDX9RasterizerContext::CreateSpriteObject(int index, const OXTextureDesc* desc)
{
    OXRasterizer* rasterizer = GetRasterizer();
    if (!desc || !rasterizer || index < 0 || index >= m_Sprites.Size())
        return 0;
    const D3DCAPS9& caps = m_DX9Driver->m_Caps;
    const OX3DCapabilities& limits = m_DX9Driver->m_3DCaps;
    OXDX9SpriteSplit columns;
    OXDX9SpriteSplit rows;
    if (!columns.Split(desc->Format.Width, FloorLog2(caps.MaxTextureWidth),
                       std::max(static_cast<int>(limits.MinTextureWidth), MinimumTileWidth)))
        return 0;
    int heightMinimum = static_cast<int>(limits.MinTextureHeight);
    // A reported limit of 0 means no limit, and skipping it also avoids dividing by zero.
    // Otherwise the height may not fall too far below the first column's texture width: 256 with a
    // ratio of 8 asks for at least 32.
    if (caps.MaxTextureAspectRatio)
        heightMinimum = std::max(heightMinimum,
                                 columns.Pieces[0].TextureSize / static_cast<int>(caps.MaxTextureAspectRatio));
    // Every split and range check is done before the old object is deleted, so a refusal here
    // leaves the slot as it was.
    if (!rows.Split(desc->Format.Height, FloorLog2(caps.MaxTextureHeight), heightMinimum) || !FitsTiles(columns) ||
        !FitsTiles(rows))
        return 0;

    // The caller's descriptor describes every tile's texture in turn.
    OXTextureDesc tileDesc;
    tileDesc.Flags = desc->Flags;
    tileDesc.Format = desc->Format;
    tileDesc.MipMapCount = desc->MipMapCount;
    const int32_t spriteWidth = desc->Format.Width;
    const int32_t spriteHeight = desc->Format.Height;
    // desc is not read after this line; what is needed from it was copied above, which matters if
    // it points into the object being deleted.
    DeleteObject(index, OX_RASTERIZER_OBJ_SPRITE);
    auto* sprite = new OXSpriteDesc;
    sprite->Rasterizer = rasterizer;
    sprite->Tiles.Resize(columns.Count * rows.Count);
    m_Sprites[index] = sprite;
    const bool squareOnly = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    int tileIndex = 0;
    // Tiles are stored row by row, with the column changing fastest, so the first tile is the top
    // left one.
    for (int row = 0; row < rows.Count; ++row)
        for (int column = 0; column < columns.Count; ++column) {
            const OXDX9SpritePiece& across = columns.Pieces[column];
            const OXDX9SpritePiece& down = rows.Pieces[row];
            OXSpriteTile& tile = sprite->Tiles[tileIndex++];
            tile = OXSpriteTile{};
            tile.x = static_cast<int16_t>(across.Position);
            tile.y = static_cast<int16_t>(down.Position);
            tile.Width = static_cast<int16_t>(across.Size);
            tile.Height = static_cast<int16_t>(down.Size);
            int textureWidth = across.TextureSize;
            int textureHeight = down.TextureSize;
            // Only the texture grows, not the tile: a 128x32 piece gets a 128x128 texture while
            // its Width and Height stay 128 and 32.
            if (squareOnly)
                textureWidth = textureHeight = std::max(textureWidth, textureHeight);
            tile.TextureWidth = static_cast<int16_t>(textureWidth);
            tile.TextureHeight = static_cast<int16_t>(textureHeight);
            // The index comes from the rasterizer, while the texture itself is created in this
            // context under that index.
            tile.TextureIndex = rasterizer->CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE, 1);
            tileDesc.Format.Width = textureWidth;
            tileDesc.Format.Height = textureHeight;
            CreateObject(tile.TextureIndex, OX_RASTERIZER_OBJ_TEXTURE, &tileDesc);
        }
    sprite->MipMapCount = 0;
    // Format and flags are taken from the first texture as it was created, not from the request.
    // Its size is that of one tile, so the sprite's full width and height are written over it.
    const OXTextureDesc* first = m_Textures[sprite->Tiles[0].TextureIndex];
    if (!first)
        return 0;
    sprite->Format = first->Format;
    sprite->Flags = first->Flags;
    sprite->Format.Width = spriteWidth;
    sprite->Format.Height = spriteHeight;
    return 1;
}

int OXDX9RasterizerContext::DrawSprite(int sprite, NuRect* source, NuRect* destination)
{
    if (!m_Device || !source || !destination || sprite < 0 || sprite >= m_Sprites.Size() || !m_Sprites[sprite] ||
        m_Sprites[sprite]->Tiles.IsEmpty())
        return 0;
    const OXSpriteDesc& desc = *m_Sprites[sprite];
    const NuRect from = *source;
    const NuRect to = *destination;
    // Empty or reversed rectangles are turned away first, as QuadsOf divides by the source's size.
    if (from.right - from.left <= 0.0f || from.bottom - from.top <= 0.0f || to.right - to.left <= 0.0f ||
        to.bottom - to.top <= 0.0f)
        return 0;
    if (from.right < 0.0f || from.bottom < 0.0f || from.left >= static_cast<float>(desc.Format.Width) ||
        from.top >= static_cast<float>(desc.Format.Height))
        return 0;
    if (to.right < 0.0f || to.bottom < 0.0f || to.left >= static_cast<float>(m_Width) ||
        to.top >= static_cast<float>(m_Height))
        return 0;
    // All refusals come before any state is changed, so the returns up to here have nothing to
    // undo.
    if (!BeginScene())
        return 0;

    uint32_t saved[SavedStateCount];
    for (int index = 0; index < SavedStateCount; ++index)
        GetRenderState(SavedStates[index], &saved[index]);
    D3DVIEWPORT9 viewport{};
    const bool viewportSaved = SUCCEEDED(m_Device->GetViewport(&viewport));
    SetRenderState(NU_RS_ZENABLE, 0);
    SetRenderState(NU_RS_ZWRITEENABLE, 0);
    SetRenderState(NU_RS_LIGHTING, 0);
    SetRenderState(NU_RS_CULLMODE, CullNone);
    SetRenderState(NU_RS_CLIPPING, 0);
    SetRenderState(NU_RS_TEXTUREPERSPECTIVE, 0);
    SetRenderState(NU_RS_FILLMODE, SolidFill);
    SetRenderState(NU_RS_ALPHABLENDENABLE, 1);
    SetRenderState(NU_RS_SRCBLEND, BlendSourceAlpha);
    SetRenderState(NU_RS_DESTBLEND, BlendInverseSourceAlpha);
    // The quads are in screen coordinates, so the viewport is widened to the full screen in place
    // of the one the scene was using.
    const D3DVIEWPORT9 screen{0, 0, static_cast<DWORD>(m_Width), static_cast<DWORD>(m_Height), 0.0f, 1.0f};
    m_Device->SetViewport(&screen);
    // Left as they are afterwards: the next material sets its own.
    SetTextureStageState(0, NU_TSS_TEXTUREBLENDMODE, SelectTexture);
    SetTextureStageState(0, NU_TSS_MINFILTER, PointFilter);
    SetTextureStageState(0, NU_TSS_MAGFILTER, PointFilter);
    SetTextureStageState(0, NU_TSS_ADDRESSU, ClampAddress);
    SetTextureStageState(0, NU_TSS_ADDRESSV, ClampAddress);

    const std::vector<SpriteQuad> quads = QuadsOf(desc, from, to);
    const auto vertexCount = static_cast<uint32_t>(quads.size()) * VerticesPerQuad;
    // Stays 1 when no tile overlaps the source: having nothing to draw is not a failure.
    int drawn = 1;
    if (!quads.empty()) {
        const int slot = GetDynamicVertexBuffer(SpriteVertexFormat, vertexCount, SpriteVertexSize, 1);
        auto* buffer = static_cast<OXDX9VertexBufferDesc*>(GetVertexBufferData(slot));
        // Receives the vertex at which the locked range begins in the shared buffer; the draw
        // calls below must add it.
        uint32_t start = 0;
        auto* vertices = buffer && buffer->Buffer
                             ? static_cast<SpriteVertex*>(LockDynamic(*buffer, vertexCount, SpriteVertexSize, start))
                             : nullptr;
        if (!vertices) {
            // No early return here, because the viewport and render states below still have to be
            // put back.
            drawn = 0;
        } else {
            for (size_t index = 0; index < quads.size(); ++index)
                WriteQuad(vertices + index * VerticesPerQuad, quads[index]);
            buffer->Buffer->Unlock();
            SetupVertexStreams(buffer->Buffer, SpriteVertexFormat, 0, SpriteVertexSize);
            // Each pass handles one run of equal textures: indices 5, 5, 7 give a run of two quads
            // and then a run of one.
            for (size_t first = 0; first < quads.size();) {
                size_t last = first;
                while (last < quads.size() && quads[last].TextureIndex == quads[first].TextureIndex)
                    ++last;
                const OXDX9TextureDesc* texture = TextureOf(quads[first].TextureIndex);
                // A missing texture skips only its own run. Separate fans can't be joined in one
                // call, so each quad is drawn alone as two triangles: with start 100, quad 3
                // begins at vertex 112.
                if (texture && SUCCEEDED(m_Device->SetTexture(0, texture->Texture)))
                    for (size_t quad = first; quad < last; ++quad)
                        m_Device->DrawPrimitive(D3DPT_TRIANGLEFAN,
                                                start + static_cast<UINT>(quad) * VerticesPerQuad, 2);
                first = last;
            }
            // Unbinding makes the device let go of the sprite's last texture and of the vertex
            // buffer.
            m_Device->SetTexture(0, nullptr);
            m_Device->SetStreamSource(0, nullptr, 0, 0);
            // The next draw must bind its stream again.
            m_CurrentStream = nullptr;
            m_CurrentStride = 0;
        }
    }
    // Restored only if it could be read; otherwise the zeroed structure would be set as the
    // viewport.
    if (viewportSaved)
        m_Device->SetViewport(&viewport);
    for (int index = 0; index < SavedStateCount; ++index)
        SetRenderState(SavedStates[index], saved[index]);
    return drawn;
}
