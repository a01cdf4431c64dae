/*
 * Looks up the sizes of Direct3D formats in one table and translates vertex layouts between FVF
 * codes and element declarations. Row pitch, row count and the compression test go through the
 * table, while the depth test compares codes directly. Both FVF directions follow the same fixed
 * order (position, blend weights, blend indices, normal, point size, colours, texture coordinates)
 * and add up offsets with NuD3D9ElementSize, so a change to one direction needs its counterpart in
 * the other.
 */
#include "NuD3D9Formats.h"

namespace {

// Lookups return pointers into this table, so it must keep static storage. In each row exactly one
// of BytesPerPixel and BlockBytes is nonzero, and NuD3D9RowPitch picks its formula by that.
constexpr NuD3D9FormatInfo formats[] = {
    {D3DFMT_R8G8B8, 3, 0, false},        {D3DFMT_A8R8G8B8, 4, 0, true},     {D3DFMT_X8R8G8B8, 4, 0, false},
    {D3DFMT_R5G6B5, 2, 0, false},        {D3DFMT_X1R5G5B5, 2, 0, false},    {D3DFMT_A1R5G5B5, 2, 0, true},
    {D3DFMT_A4R4G4B4, 2, 0, true},       {D3DFMT_R3G3B2, 1, 0, false},      {D3DFMT_A8B8G8R8, 4, 0, true},
    {D3DFMT_X8B8G8R8, 4, 0, false},      {D3DFMT_A2R10G10B10, 4, 0, true},  {D3DFMT_V8U8, 2, 0, false},
    {D3DFMT_X8L8V8U8, 4, 0, false},      {D3DFMT_DXT1, 0, 8, true},         {D3DFMT_DXT3, 0, 16, true},
    {D3DFMT_DXT5, 0, 16, true},          {D3DFMT_D16_LOCKABLE, 2, 0, false}, {D3DFMT_D32, 4, 0, false},
    {D3DFMT_D24S8, 4, 0, false},         {D3DFMT_D24X8, 4, 0, false},       {D3DFMT_D16, 2, 0, false},
};

// Bytes of the FVF texture-coordinate size codes 0 to 3.
constexpr BYTE texCoordTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};

// Writes tightly packed elements of stream 0: m_Offset grows by the size of each added type, so
// FLOAT3, FLOAT3, FLOAT2 land at 0, 12 and 24. Add does not check for the end of the array; the
// FVF path adds at most 15 elements.
class ElementList
{
public:
    explicit ElementList(D3DVERTEXELEMENT9 (&elements)[MAXD3DDECLLENGTH + 1]) : m_Elements(elements) {}
    void Add(BYTE type, BYTE usage, BYTE usageIndex)
    {
        m_Elements[m_Count++] = D3DVERTEXELEMENT9{0, m_Offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
        m_Offset = static_cast<WORD>(m_Offset + NuD3D9ElementSize(type));
    }
    // Does not advance m_Count; the terminator takes the extra slot that the array has beyond
    // MAXD3DDECLLENGTH.
    void End() { m_Elements[m_Count] = D3DDECL_END; }

private:
    D3DVERTEXELEMENT9 (&m_Elements)[MAXD3DDECLLENGTH + 1];
    int m_Count = 0;
    WORD m_Offset = 0;
};

// Leaves Offset out, because the caller checks it against its own running total.
bool SameElement(const D3DVERTEXELEMENT9& element, BYTE type, BYTE usage, BYTE usageIndex)
{
    return element.Stream == 0 && element.Type == type && element.Method == D3DDECLMETHOD_DEFAULT &&
           element.Usage == usage && element.UsageIndex == usageIndex;
}

} // namespace

const NuD3D9FormatInfo* NuD3D9FindFormat(D3DFORMAT format)
{
    for (const NuD3D9FormatInfo& info : formats)
        if (info.Format == format)
            return &info;
    return nullptr;
}

bool NuD3D9IsCompressed(D3DFORMAT format)
{
    const NuD3D9FormatInfo* info = NuD3D9FindFormat(format);
    return info && info->BlockBytes != 0;
}

// Answers by code alone: D15S1 and D24X4S4 count as depth formats although NuD3D9FindFormat has no
// entry for them.
bool NuD3D9IsDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32 || format == D3DFMT_D15S1 ||
           format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D16;
}

UINT NuD3D9RowPitch(D3DFORMAT format, UINT width)
{
    const NuD3D9FormatInfo* info = NuD3D9FindFormat(format);
    if (!info)
        return 0;
    // Partial blocks count as whole ones: DXT1 at width 5 gives (5 + 3) / 4 = 2 blocks, 16 bytes.
    // Uncompressed rows get no padding, so R8G8B8 at width 5 is 15 bytes.
    if (info->BlockBytes)
        return (width + 3) / 4 * info->BlockBytes;
    return width * info->BytesPerPixel;
}

// Multiplied by NuD3D9RowPitch this gives the bytes of an image: DXT1 at 5 by 5 has 2 rows of 16
// bytes. A format outside the table keeps its height here, but its pitch is 0.
UINT NuD3D9RowCount(D3DFORMAT format, UINT height)
{
    return NuD3D9IsCompressed(format) ? (height + 3) / 4 : height;
}

UINT NuD3D9ElementSize(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
        return 4;
    default:
        return 0;
    }
}

// Validates the whole code first, then emits elements in FVF order. The array is only meaningful
// when the result is true.
bool NuD3D9DeclarationFromFVF(DWORD fvf, D3DVERTEXELEMENT9 (&elements)[MAXD3DDECLLENGTH + 1])
{
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                        D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | 0xFFFF0000;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    const DWORD setCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The blended positions run from XYZB1 (6) to XYZB5 (14) in steps of two, one step for each
    // beta.
    const bool blended = position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5 && (position & 1) == 0;
    if ((fvf & ~known) || setCount > 8 || (position != 0 && position != D3DFVF_XYZ && position != D3DFVF_XYZRHW && !blended))
        return false;
    if ((fvf & D3DFVF_LASTBETA_UBYTE4) && !blended)
        return false;
    // Size bits of sets beyond setCount must be clear: with one set, everything from bit 18 up has
    // to be zero. Eight sets use all 32 bits, and the test is skipped because a shift by 32 would
    // be undefined.
    if (setCount < 8 && (fvf >> (16 + 2 * setCount)) != 0)
        return false;

    ElementList list(elements);
    if (position == D3DFVF_XYZRHW) {
        list.Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    } else if (position != 0) {
        list.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        if (blended) {
            // The betas follow the position; with LASTBETA_UBYTE4 the last one
            // holds the four matrix indices.
            const DWORD betas = (position - 4) / 2;
            const bool indexed = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
            const DWORD weights = betas - (indexed ? 1 : 0);
            // XYZB5 has five betas, more than a FLOAT4 can hold, so it passes only when the last
            // one carries indices. At this point the position is already written, without a
            // terminator.
            if (weights > 4)
                return false;
            if (weights > 0)
                list.Add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
            if (indexed)
                list.Add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
        }
    }
    if (fvf & D3DFVF_NORMAL)
        list.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        list.Add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        list.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        list.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // Each set has a two-bit size code from bit 16 up; set 2 reads bits 20 and 21.
    for (DWORD set = 0; set < setCount; ++set)
        list.Add(texCoordTypes[(fvf >> (16 + 2 * set)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set));
    list.End();
    return true;
}

// Tries the elements in FVF order and sets one flag for each match. The output fvf is written only
// on success; a declaration with nothing before its end gives code 0.
bool NuD3D9FVFFromDeclaration(const D3DVERTEXELEMENT9* elements, DWORD& fvf)
{
    if (!elements)
        return false;
    DWORD code = 0;
    int index = 0;
    WORD offset = 0;
    // Consumes the current element only if it matches and starts exactly where the previous one
    // ended. On a mismatch index and offset stay put, so the next candidate is tried on the same
    // element, and index never moves past the terminator.
    auto take = [&](BYTE type, BYTE usage, BYTE usageIndex) {
        if (elements[index].Stream == 0xFF || !SameElement(elements[index], type, usage, usageIndex) ||
            elements[index].Offset != offset)
            return false;
        offset = static_cast<WORD>(offset + NuD3D9ElementSize(type));
        ++index;
        return true;
    };
    if (take(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0)) {
        code |= D3DFVF_XYZRHW;
    } else if (take(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0)) {
        DWORD betas = 0;
        // The float types have consecutive codes, so a FLOAT3 weight gives betas = 3.
        for (BYTE type = D3DDECLTYPE_FLOAT1; type <= D3DDECLTYPE_FLOAT4; ++type)
            if (take(type, D3DDECLUSAGE_BLENDWEIGHT, 0))
                betas = type - D3DDECLTYPE_FLOAT1 + 1u;
        if (take(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0)) {
            ++betas;
            code |= D3DFVF_LASTBETA_UBYTE4;
        }
        // Reverses the beta count of the other direction: 3 betas give 6 + 2 * 2 = 10, which is
        // XYZB3.
        code |= betas ? D3DFVF_XYZB1 + 2 * (betas - 1) : D3DFVF_XYZ;
    }
    if (take(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0))
        code |= D3DFVF_NORMAL;
    if (take(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0))
        code |= D3DFVF_PSIZE;
    if (take(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0))
        code |= D3DFVF_DIFFUSE;
    if (take(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1))
        code |= D3DFVF_SPECULAR;
    DWORD sets = 0;
    // Sets must be numbered from 0 without gaps; the first index that matches none of the four
    // sizes ends the count.
    for (; sets < 8; ++sets) {
        bool found = false;
        for (DWORD sizeCode = 0; sizeCode < 4 && !found; ++sizeCode)
            if (take(texCoordTypes[sizeCode], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(sets))) {
                code |= sizeCode << (16 + 2 * sets);
                found = true;
            }
        if (!found)
            break;
    }
    code |= sets << D3DFVF_TEXCOUNT_SHIFT;
    // An element left over is out of order, padded, in another stream or of a kind no FVF code
    // expresses.
    if (elements[index].Stream != 0xFF)
        return false;
    fvf = code;
    return true;
}

// Sums the generated elements: XYZ, NORMAL and one two-float texture set give 12 + 12 + 8 = 32
// bytes.
UINT NuD3D9VertexSize(DWORD fvf)
{
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
    if (!NuD3D9DeclarationFromFVF(fvf, elements))
        return 0;
    UINT size = 0;
    for (int index = 0; elements[index].Stream != 0xFF; ++index)
        size += NuD3D9ElementSize(elements[index].Type);
    return size;
}
