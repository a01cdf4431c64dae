// "Texture Displace" over an image and texture coordinates from the input:
// sizes down to nothing, corners and coordinates of any value, and the
// three versions' input layouts.
// Input: the version, width and height, the flags, the corners, the
// scales, then pixels and coordinates.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzBytes.h"
#include "MeshDeformFuzzEnvironment.h"
#include "Nu2DVector.h"
#include "OXMesh.h"
#include "OXTexture.h"

namespace {

constexpr OXGUID TextureDisplaceGuid(0x32145678, 0x32145678);
// Two triangles with no shared corner, so each face has texture coordinates of its own.
constexpr int Vertices = 6;

struct DisplaceEnvironment : MeshDeformFuzzEnvironment
{
    // Without a context the constructor returns early, m_Mesh and m_Texture stay null, and the
    // entry point returns before touching the block.
    DisplaceEnvironment() : MeshDeformFuzzEnvironment("TextureDisplaceFuzz", TextureDisplaceGuid)
    {
        if (!m_Context)
            return;
        m_Mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Mesh"));
        m_Mesh->SetVertexCount(Vertices);
        m_Mesh->SetFaceCount(2);
        m_Mesh->SetFaceVertexIndex(0, 0, 1, 2);
        m_Mesh->SetFaceVertexIndex(1, 3, 4, 5);
        m_Mesh->BuildNormals();
        m_Owner->SetCurrentMesh(m_Mesh, 1);
        m_Texture = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Texture"));
        const OX_ID id = m_Texture ? m_Texture->GetID() : 0;
        Source(0)->SetValue(&id, sizeof(id));
        // The returned sources are dropped here; the entry point asks for them again by index.
        for (int input = 1; input < m_Block->GetInputParameterCount(); ++input)
            Source(input);
    }

    OXMesh* m_Mesh = nullptr;
    OXTexture* m_Texture = nullptr;
};

DisplaceEnvironment& Environment()
{
    // Built on first use and kept for later inputs, so the mesh, the texture and the block carry
    // state from one input to the next.
    static DisplaceEnvironment environment;
    return environment;
}

// Copies the four bytes as they are, so NaN, infinities and denormals can occur: 0x3F800000 gives
// 1.0, where a conversion would give 1065353216.
float NextFloat(FuzzBytes& input)
{
    const int32_t bits = input.NextInt();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DisplaceEnvironment& environment = Environment();
    if (!environment.m_Mesh || !environment.m_Texture)
        return 0;
    FuzzBytes input(data, size);
    const uint32_t versions[] = { 0x10000, 0x20000, 0x30000 };
    environment.m_Block->SetVersion(versions[input.Next() % 3]);
    const int width = input.Next() % 9;
    const int height = input.Next() % 9;
    const uint8_t flags = input.Next();
    // With a side of 0 the texture keeps what an earlier input gave it, and the pixel loop below
    // writes nothing.
    if (width > 0 && height > 0)
        environment.m_Texture->Create(width, height, 32);
    // Corner 0 goes to inputs 5 and 3, corner 1 to inputs 6 and 4. The scale loop then writes four
    // bytes to inputs 1 to 4, so its order after this one matters.
    for (int corner = 0; corner < 2; ++corner) {
        const Nu2DVector value(NextFloat(input), NextFloat(input));
        environment.Source(5 + corner)->SetValue(&value, sizeof(value));
        environment.Source(3 + corner)->SetValue(&value, sizeof(value));
    }
    for (int channel = 1; channel <= 4; ++channel) {
        // The signed byte gives -1.28 to 1.27: byte 200 is read as -56 and becomes -0.56.
        const float scale = static_cast<int8_t>(input.Next()) * 0.01f;
        environment.Source(channel)->SetValue(&scale, sizeof(scale));
    }
    // Flags of 5 give reset 1, normals 0 and threeD 1.
    const int reset = flags & 1;
    const int normals = (flags >> 1) & 1;
    const int threeD = (flags >> 2) & 1;
    environment.Source(7)->SetValue(&reset, sizeof(reset));
    environment.Source(8)->SetValue(&normals, sizeof(normals));
    environment.m_Block->SetLocalParameterValue(0, &threeD, sizeof(threeD));
    for (int y = 0; y < height && width > 0; ++y)
        for (int x = 0; x < width; ++x)
            environment.m_Texture->SetPixel(x, y, static_cast<uint32_t>(input.NextInt()));
    for (int vertex = 0; vertex < Vertices; ++vertex) {
        const float u = NextFloat(input);
        const float v = NextFloat(input);
        environment.m_Mesh->SetVertexTextureCoordinates(vertex, u, v);
    }
    environment.m_Block->ActivateInput(0, 1);
    environment.m_Block->ExecuteFunction();
    return 0;
}
