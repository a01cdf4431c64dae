// The results: one atlas per object packed from its group lightmaps, their
// lifetime, and the chunk they are saved in.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "LightmapGenerator.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXTexture.h"

namespace {

constexpr size_t AtlasNameSize = 64;
// Destroying a consumed group lightmap also drops what depends on it.
constexpr uint32_t DestroyWithDependencies = 3;
constexpr uint32_t DestroyAlone = 1;

// The top-left corner, in whole texels, of a spot on the atlas that is still free.
struct Placement
{
    float X;
    float Y;
};

// Returns a copy so that the lock is already released when KeepTopLeft recreates the same texture.
// The copy is empty when the surface cannot be locked, which callers notice by its size. Rows are
// taken as packed, four bytes per texel.
std::vector<uint32_t> CopyTexels(OXTexture& texture)
{
    std::vector<uint32_t> copy;
    const int width = texture.GetWidth();
    const int height = texture.GetHeight();
    if (const uint8_t* texels = texture.LockSurfacePtr(0)) {
        copy.assign(reinterpret_cast<const uint32_t*>(texels),
                    reinterpret_cast<const uint32_t*>(texels) + static_cast<size_t>(width) * height);
        texture.ReleaseSurfacePtr(0);
    }
    return copy;
}

// The image becomes width × height holding the top-left part of what it
// held (rows of the old width).
void KeepTopLeft(OXTexture& texture, int width, int height)
{
    // Width and texels have to be read before Create replaces the image. The new width must not
    // exceed the old one, or each row would run on into the next; rows past the old data become 0.
    const int oldWidth = texture.GetWidth();
    const std::vector<uint32_t> old = CopyTexels(texture);
    if (!texture.Create(width, height, 32, 0))
        return;
    uint8_t* texels = texture.LockSurfacePtr(0);
    if (!texels)
        return;
    auto* target = reinterpret_cast<uint32_t*>(texels);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t from = static_cast<size_t>(row) * oldWidth + column;
            target[row * width + column] = from < old.size() ? old[from] : 0;
        }
    texture.ReleaseSurfacePtr(0);
}

} // namespace

// Records hold ids instead of pointers, so each use looks the texture up again and has to expect
// null: for an id of 0, for a lookup that finds nothing, and for an object that is not a texture.
OXTexture* LightmapGenerator::TextureOf(OX_ID id) const
{
    return (m_Context && id) ? dynamic_cast<OXTexture*>(m_Context->GetObjectA(id)) : nullptr;
}

void LightmapGenerator::DestroyTexture(OX_ID id, uint32_t options) const
{
    if (OXTexture* texture = TextureOf(id))
        m_Context->DestroyObject(texture, options);
}

void LightmapGenerator::AddToLevelAndScene(OXObject* object) const
{
    OXLevel* level = m_Context ? m_Context->GetCurrentLevel() : nullptr;
    if (!object || !level)
        return;
    level->AddObject(object);
    OXScene* scene = level->GetCurrentScene();
    auto* sceneObject = dynamic_cast<OXSceneObject*>(object);
    if (scene && sceneObject && scene != level->GetLevelScene())
        scene->AddObjectToScene(sceneObject, 0);
}

void LightmapGenerator::PackObjectLightmaps(LightmapObjectRecord& record)
{
    if (record.Patches.empty())
        return;
    if (record.Patches.size() == 1) {
        AddToLevelAndScene(TextureOf(record.Patches.front().Texture));
        return;
    }
    int64_t area = 0;
    int widest = 0;
    for (const LightmapPatch& patch : record.Patches)
        if (OXTexture* texture = TextureOf(patch.Texture)) {
            area += static_cast<int64_t>(texture->GetWidth()) * texture->GetHeight();
            widest = std::max(widest, texture->GetWidth());
        }
    // The truncated root of the total area, rounded up to a power of two, can be one step short.
    // For 64 × 64 plus 8 × 8 the area is 4160 and the root 64, but 64 × 64 holds only 4096, so the
    // side doubles to 128.
    int side = area < 1 ? 0 : LightmapPowerOfTwo(static_cast<int>(std::sqrt(static_cast<double>(area))));
    if (static_cast<int64_t>(side) * side < area)
        side *= 2;
    // Long narrow patches can need more width than their area suggests: two of 256 × 4 give a side
    // of 64 but need an atlas 256 wide.
    const int atlasSide = std::max(widest, side);

    OXObject* entity = m_Context->GetObjectA(record.Object);
    char name[AtlasNameSize];
    std::snprintf(name, sizeof(name), "LightMap %s", (entity && entity->GetName()) ? entity->GetName() : "");
    OXTexture* atlas = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, name, OX_CREATE_NOCHECK));
    if (!atlas || !atlas->Create(atlasSide, atlasSide, 32, 0)) {
        if (atlas)
            m_Context->DestroyObject(atlas, DestroyAlone);
        throw std::bad_alloc();
    }
    if (uint8_t* texels = atlas->LockSurfacePtr(0)) {
        std::memset(texels, 0, static_cast<size_t>(atlasSide) * atlasSide * 4);
        atlas->ReleaseSurfacePtr(0);
    }
    AddToLevelAndScene(atlas);

    // Wider patches go first, so that narrower ones can use the space they leave; a missing
    // texture sorts last. Equal sizes keep their order, but the patches as a whole no longer
    // follow the order of the face groups.
    std::stable_sort(record.Patches.begin(), record.Patches.end(),
                     [this](const LightmapPatch& a, const LightmapPatch& b) {
                         const auto key = [this](const LightmapPatch& patch) {
                             OXTexture* texture = TextureOf(patch.Texture);
                             return texture ? texture->GetWidth() * 256 + texture->GetHeight() : 0;
                         };
                         return key(a) > key(b);
                     });
    LightmapPatch combined = MergePlacedPatches(record, *atlas, atlasSide);
    if (combined.Vertices.empty() && combined.Indices.empty()) {
        // Nothing fitted: every patch keeps its own texture.
        m_Context->DestroyObject(atlas, DestroyAlone);
        for (const LightmapPatch& patch : record.Patches)
            AddToLevelAndScene(TextureOf(patch.Texture));
        return;
    }
    // MergePlacedPatches has set the texture id of each merged patch to 0. The others have to be
    // moved out before the list is cleared, and return behind the combined patch with their own
    // textures.
    std::vector<LightmapPatch> left;
    for (LightmapPatch& patch : record.Patches) {
        if (patch.Texture == 0)
            continue;
        AddToLevelAndScene(TextureOf(patch.Texture));
        left.push_back(std::move(patch));
    }
    record.Patches.clear();
    record.Patches.push_back(std::move(combined));
    for (LightmapPatch& patch : left)
        record.Patches.push_back(std::move(patch));
}

// Places the patches in their order on the atlas; the placed ones are
// merged into the returned patch, their textures destroyed and their ids
// cleared. The atlas is then trimmed to the placed area.
LightmapPatch LightmapGenerator::MergePlacedPatches(LightmapObjectRecord& record, OXTexture& atlas, int side)
{
    LightmapPatch combined;
    combined.Texture = atlas.GetID();
    // Used as a stack: a patch takes the last corner, and the corner below is pushed after the one
    // to the right, so the atlas fills downward first. On a side of 128, four patches of 64 × 64
    // land at (0,0), (0,64), (64,0) and (64,64).
    std::vector<Placement> free = { { 0.0f, 0.0f } };
    int right = 0;
    int bottom = 0;
    const float sideF = static_cast<float>(side);
    uint32_t* target = reinterpret_cast<uint32_t*>(atlas.LockSurfacePtr(0));
    std::vector<OX_ID> consumed;
    for (LightmapPatch& patch : record.Patches) {
        if (free.empty())
            break;
        OXTexture* texture = TextureOf(patch.Texture);
        if (!texture)
            continue;
        const int width = texture->GetWidth();
        const int height = texture->GetHeight();
        const Placement at = free.back();
        free.pop_back();
        // A spot that is too small is used up all the same: the patch keeps its own texture, and
        // the next patch tries the next spot.
        if (!(at.X + width <= sideF && at.Y + height <= sideF))
            continue;
        const int x = static_cast<int>(at.X);
        const int y = static_cast<int>(at.Y);
        const std::vector<uint32_t> texels = CopyTexels(*texture);
        if (target)
            for (int row = 0; row < height && static_cast<size_t>(row * width) < texels.size(); ++row)
                std::memcpy(target + static_cast<size_t>(y + row) * side + x, texels.data() + row * width,
                            static_cast<size_t>(width) * 4);
        // Has to be taken before this patch's vertices are appended: with 24 vertices already
        // merged, its index 5 becomes 29.
        const uint16_t base = static_cast<uint16_t>(combined.Vertices.size());
        for (const uint16_t index : patch.Indices)
            combined.Indices.push_back(static_cast<uint16_t>(index + base));
        combined.SourceFaces.insert(combined.SourceFaces.end(), patch.SourceFaces.begin(), patch.SourceFaces.end());
        for (LightmapVertex vertex : patch.Vertices) {
            // Shrinks the patch's range to its share of the atlas and shifts it into place. For a
            // patch 64 wide at X = 64 on a side of 256, U = 0.5 becomes 0.25 × 0.5 + 0.25 = 0.375,
            // which is texel 96.
            vertex.U = (width / sideF) * vertex.U + at.X / sideF;
            vertex.V = (height / sideF) * vertex.V + at.Y / sideF;
            combined.Vertices.push_back(vertex);
        }
        right = std::max(right, x + width);
        bottom = std::max(bottom, y + height);
        // The corner to the right is offered only when it lies left of all remaining ones. With
        // (64,0) still free, a 64-wide patch at (0,64) does not offer (64,64), because patches
        // stacked down from (64,0) will reach it.
        const bool rightIsFree = std::all_of(free.begin(), free.end(), [&](const Placement& other) {
            return x + width < static_cast<int>(other.X);
        });
        if (x + width < side && rightIsFree)
            free.push_back({ static_cast<float>(x + width), static_cast<float>(y) });
        if (y + height < side)
            free.push_back({ static_cast<float>(x), static_cast<float>(y + height) });
        consumed.push_back(patch.Texture);
        // The cleared id tells PackObjectLightmaps that the patch was merged, so the list above
        // has to keep the id for destroying the texture later.
        patch.Texture = 0;
    }
    // Released before the trimming, because KeepTopLeft locks the atlas again.
    if (target)
        atlas.ReleaseSurfacePtr(0);
    if (combined.Vertices.empty() && combined.Indices.empty())
        return combined;

    // The cut takes away only space to the right and below, so texels stay put and coordinates
    // grow by the factor the side shrinks. With 64 × 64 and 8 × 8 on a side of 128, right is 64
    // and bottom 72: the width halves and U doubles, while the height rounds up to 128 and stays.
    const int trimmedWidth = LightmapPowerOfTwo(right);
    if (trimmedWidth < side) {
        KeepTopLeft(atlas, trimmedWidth, side);
        for (LightmapVertex& vertex : combined.Vertices)
            vertex.U = vertex.U * side / trimmedWidth;
    }
    const int trimmedHeight = LightmapPowerOfTwo(bottom);
    if (trimmedHeight < side) {
        KeepTopLeft(atlas, atlas.GetWidth(), trimmedHeight);
        for (LightmapVertex& vertex : combined.Vertices)
            vertex.V = vertex.V * side / trimmedHeight;
    }
    for (const OX_ID id : consumed)
        DestroyTexture(id, DestroyWithDependencies);
    return combined;
}

void LightmapGenerator::ClearResults(bool destroyTextures)
{
    // Without destruction only the ids are forgotten. ReleaseLightmapGenerators clears that way
    // before deleting a generator, since the destructor's own call would destroy the textures.
    if (destroyTextures)
        for (const LightmapObjectRecord& record : m_Records)
            for (const LightmapPatch& patch : record.Patches)
                DestroyTexture(patch.Texture, DestroyAlone);
    m_Records.clear();
}

void LightmapGenerator::SetTexturesNotSaved(int notSaved)
{
    for (const LightmapObjectRecord& record : m_Records)
        for (const LightmapPatch& patch : record.Patches)
            if (OXTexture* texture = TextureOf(patch.Texture))
                texture->ModifyObjectFlags(notSaved ? OX_OBJECT_NOTTOBESAVED : 0,
                                           notSaved ? 0 : OX_OBJECT_NOTTOBESAVED);
}

void LightmapGenerator::SaveResults(OXStateChunk& chunk) const
{
    // LoadResults reads in exactly this order: identifier and object count; per object its id and
    // patch count; per patch the texture reference, index count, indices, vertex count and
    // vertices. A change here has to be made there too.
    chunk.StartWrite();
    chunk.WriteIdentifier(LightmapResultsIdentifier);
    chunk.WriteInt(static_cast<int>(m_Records.size()));
    for (const LightmapObjectRecord& record : m_Records) {
        chunk.WriteObjectID(record.Object);
        chunk.WriteInt(static_cast<int>(record.Patches.size()));
        for (const LightmapPatch& patch : record.Patches) {
            chunk.WriteObject(TextureOf(patch.Texture));
            chunk.WriteInt(static_cast<int>(patch.Indices.size()));
            chunk.WriteBufferNoSize_LEndian16(static_cast<int>(patch.Indices.size() * sizeof(uint16_t)),
                                              patch.Indices.data());
            chunk.WriteInt(static_cast<int>(patch.Vertices.size()));
            chunk.WriteBufferNoSize_LEndian(static_cast<int>(patch.Vertices.size() * sizeof(LightmapVertex)),
                                            patch.Vertices.data());
        }
    }
    chunk.CloseChunk();
}

namespace {

// Reads a count of items of the given size that the rest of the chunk can
// hold; false (nothing to trust after it) otherwise.
bool ReadBoundedCount(OXStateChunk& chunk, int itemBytes, int& count)
{
    // The position counts 32-bit words, the size counts bytes. With 100 bytes and position 20, 20
    // bytes are left and 16 after the count itself, so for items of 12 bytes a count of 1 passes
    // and 2 does not. The product is formed in 64 bits because a damaged count could overflow an
    // int.
    const int64_t left = static_cast<int64_t>(chunk.GetDataSize()) - static_cast<int64_t>(chunk.GetCurrentPos()) * 4;
    if (left < 4)
        return false;
    count = chunk.ReadInt();
    const int64_t rest = left - 4;
    return count >= 0 && static_cast<int64_t>(count) * itemBytes <= rest;
}

} // namespace

void LightmapGenerator::LoadResults(OXStateChunk& chunk)
{
    // Done before the identifier is looked for, so a chunk without results leaves the generator
    // empty.
    ClearResults(true);
    chunk.StartRead();
    if (!chunk.SeekIdentifier(LightmapResultsIdentifier))
        return;
    // The smallest object is its id and patch count; the smallest patch
    // its reference and two counts.
    constexpr int SmallestObject = 8;
    constexpr int SmallestPatch = 12;
    int objects = 0;
    if (!ReadBoundedCount(chunk, SmallestObject, objects))
        return;
    for (int object = 0; object < objects; ++object) {
        LightmapObjectRecord record;
        record.Object = chunk.ReadObjectID();
        int patches = 0;
        bool whole = ReadBoundedCount(chunk, SmallestPatch, patches);
        for (int index = 0; whole && index < patches; ++index) {
            LightmapPatch patch;
            OXObject* texture = chunk.ReadObjectOfClass(m_Context, OXCID_TEXTURE);
            patch.Texture = texture ? texture->GetID() : 0;
            int indexCount = 0;
            int vertexCount = 0;
            whole = ReadBoundedCount(chunk, static_cast<int>(sizeof(uint16_t)), indexCount);
            if (whole) {
                patch.Indices.resize(static_cast<size_t>(indexCount));
                chunk.ReadAndFillBuffer_LEndian16(indexCount * static_cast<int>(sizeof(uint16_t)),
                                                  patch.Indices.data());
                whole = ReadBoundedCount(chunk, static_cast<int>(sizeof(LightmapVertex)), vertexCount);
            }
            // The patch that was cut short is discarded, while the earlier ones of this object
            // survive, because the record is still stored below.
            if (!whole)
                break;
            patch.Vertices.resize(static_cast<size_t>(vertexCount));
            chunk.ReadAndFillBuffer_LEndian(vertexCount * static_cast<int>(sizeof(LightmapVertex)),
                                            patch.Vertices.data());
            const bool indicesFit = std::all_of(patch.Indices.begin(), patch.Indices.end(),
                                                [vertexCount](uint16_t value) { return value < vertexCount; });
            // Checked only after the whole patch has been read, so that dropping it leaves the
            // chunk positioned at the next one. Indices without any vertices fail the test, while
            // an empty index list passes.
            if (patch.Texture && indicesFit && patch.Indices.size() % 3 == 0)
                record.Patches.push_back(std::move(patch));
        }
        m_Records.push_back(std::move(record));
        if (!whole)
            return;
    }
}
