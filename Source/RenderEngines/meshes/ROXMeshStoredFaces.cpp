#include "ROXMeshStoredFaces.h"

#include "ROXMesh.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Copies the stored faces as they lie (corners as the first six bytes of a
// face's words, materials mapped when they map) and answers whether every
// face names vertices below vertexCount (at least 1) and, unless the
// materials map, a material below the groups (at least 1): one pass, two
// faces at a time. When it answers false the caller parses every face again.
bool CopyStoredFacesInRange(const uint32_t* words, int faceCount, int vertexCount, const StoredMaterialMap& materials,
                            uint16_t* indices, OXMeshFace* faces, bool& outside)
{
    static_assert(std::endian::native == std::endian::little, "stored words are little-endian");
    const short lastVertex = static_cast<short>(std::min(vertexCount, 65536) - 1);
    const short lastGroup = materials.Maps ? short(-1) : static_cast<short>(std::min(materials.Groups, 65536u) - 1);
    // Per face: corners 0, 1 and 2, then the material.
    const __m128i last =
        _mm_setr_epi16(lastVertex, lastVertex, lastVertex, lastGroup, lastVertex, lastVertex, lastVertex, lastGroup);
    __m128i beyond = _mm_setzero_si128();
    const auto material = [&](int face) {
        const uint32_t value = words[2 * face + 1] >> 16;
        faces[face].MaterialIndex = materials.Maps ? materials.Group(value, outside) : static_cast<uint16_t>(value);
    };
    int face = 0;
    // Eight bytes a face, of which the next face's corners overwrite the last two.
    for (; face + 2 < faceCount; face += 2) {
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * face));
        beyond = _mm_or_si128(beyond, _mm_subs_epu16(pair, last));
        std::memcpy(indices + 3 * face, words + 2 * face, 8);
        std::memcpy(indices + 3 * face + 3, words + 2 * face + 2, 8);
        material(face);
        material(face + 1);
    }
    for (; face < faceCount; ++face) {
        beyond = _mm_or_si128(
            beyond, _mm_subs_epu16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + 2 * face)), last));
        std::memcpy(indices + 3 * face, words + 2 * face, face + 1 < faceCount ? 8 : 6);
        material(face);
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(beyond, _mm_setzero_si128())) == 0xFFFF;
}

} // namespace

StoredMaterialMap::StoredMaterialMap(const int32_t* entries, int entryCount, int groupCount)
    : Entries(entries), Mapped(entryCount >= 0 ? static_cast<uint32_t>(entryCount) : 0u),
      Groups(static_cast<uint32_t>(groupCount))
{
    for (int entry = 0; entry < entryCount && !Maps; ++entry)
        Maps = entries[entry] != entry;
}

bool ReadStoredFaces(const uint32_t* words, int stride, int faceCount, int vertexCount, const int32_t* entries,
                     int entryCount, int groupCount, uint16_t* indices, OXMeshFace* faces)
{
    const StoredMaterialMap materials(entries, entryCount, groupCount);
    const uint32_t vertices = static_cast<uint32_t>(vertexCount);
    bool outside = false;
    // Every corner in range (and every material, when they are not mapped):
    // the faces as copied stand.
    if (stride == 2 && faceCount > 0 && vertexCount > 0 && groupCount > 0 &&
        CopyStoredFacesInRange(words, faceCount, vertexCount, materials, indices, faces, outside))
        return outside;
    outside = false;
    for (int face = 0; face < faceCount; ++face) {
        const uint32_t first = words[stride * face];
        const uint32_t second = words[stride * face + 1];
        const uint32_t corner0 = first & 0xFFFF;
        const uint32_t corner1 = first >> 16;
        const uint32_t corner2 = second & 0xFFFF;
        outside |= (corner0 >= vertices) | (corner1 >= vertices) | (corner2 >= vertices);
        indices[3 * face] = static_cast<uint16_t>(corner0 < vertices ? corner0 : 0u);
        indices[3 * face + 1] = static_cast<uint16_t>(corner1 < vertices ? corner1 : 0u);
        indices[3 * face + 2] = static_cast<uint16_t>(corner2 < vertices ? corner2 : 0u);
        faces[face].MaterialIndex = materials.Group(second >> 16, outside);
    }
    return outside;
}
