#include "OXDX9VertexDeclaration.h"

namespace {

class ElementWriter
{
public:
    explicit ElementWriter(D3DVERTEXELEMENT9 (&elements)[OXDX9MaxDeclarationElements + 1]) : m_Elements(elements) {}

    void Add(BYTE type, BYTE usage, BYTE usageIndex, WORD size)
    {
        if (m_Count >= OXDX9MaxDeclarationElements)
            return;
        m_Elements[m_Count++] = D3DVERTEXELEMENT9{0, m_Offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
        m_Offset = static_cast<WORD>(m_Offset + size);
    }
    void End() { m_Elements[m_Count] = D3DDECL_END; }

private:
    D3DVERTEXELEMENT9 (&m_Elements)[OXDX9MaxDeclarationElements + 1];
    int m_Count = 0;
    WORD m_Offset = 0;
};

constexpr BYTE WeightTypes[] = {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4};
constexpr WORD WeightSizes[] = {4, 8, 12, 16};

// Texture-coordinate size codes 0 to 3: two, three, four and one floats.
constexpr BYTE TexCoordTypes[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
constexpr WORD TexCoordSizes[] = {8, 12, 16, 4};

} // namespace

void BuildVertexElementsFromFVF(uint32_t fvf, D3DVERTEXELEMENT9 (&elements)[OXDX9MaxDeclarationElements + 1])
{
    ElementWriter writer(elements);
    // The position is a field of the code, not a set of bits: XYZB1, XYZB3
    // and XYZB5 share bit 0x2 with XYZ, and XYZB4 bit 0x4 with XYZRHW.
    const uint32_t position = fvf & 0xE;
    if (position == D3DFVF_XYZ) {
        writer.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    } else if (position == D3DFVF_XYZRHW) {
        writer.Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
    } else if (position > D3DFVF_XYZRHW) {
        writer.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
        // With LASTBETA_UBYTE4 the last beta holds the matrix indices, so
        // only the others are weights.
        const bool indexed = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
        int weights = static_cast<int>(position - D3DFVF_XYZRHW) / 2 - (indexed ? 1 : 0);
        if (weights > 4)
            weights = 4;
        if (weights > 0)
            writer.Add(WeightTypes[weights - 1], D3DDECLUSAGE_BLENDWEIGHT, 0, WeightSizes[weights - 1]);
        if (indexed)
            writer.Add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    }
    if (fvf & D3DFVF_NORMAL)
        writer.Add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE)
        writer.Add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE)
        writer.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (fvf & D3DFVF_SPECULAR)
        writer.Add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (uint32_t set = 0; set < sets; ++set) {
        const uint32_t code = (fvf >> (16 + 2 * set)) & 3;
        writer.Add(TexCoordTypes[code], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set), TexCoordSizes[code]);
    }
    writer.End();
}
