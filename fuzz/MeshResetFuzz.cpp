// The reset of deformers of old versions from their saved vertex buffers:
// "Stretch" and "Vertex Translate" copying 12-byte records from a buffer of
// any size, as older compositions carry it, into meshes of any size.
// Input: the vertex count, the block, then the buffer bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "MeshDeformFuzzEnvironment.h"
#include "MeshReset.h"
#include "OXMesh.h"

namespace {

constexpr OXGUID StretchGuid(0x22D774F6, 0x4AC542C3);
constexpr int MostVertices = 40;

struct MeshResetEnvironment : MeshDeformFuzzEnvironment
{
    MeshResetEnvironment() : MeshDeformFuzzEnvironment("MeshResetFuzz", StretchGuid)
    {
        if (!m_Context)
            return;
        m_Mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Mesh"));
        m_Owner->SetCurrentMesh(m_Mesh, 1);
        m_Block->SetVersion(0x00010000);
        for (int input = 0; input < m_Block->GetInputParameterCount(); ++input)
            Source(input);
    }

    OXMesh* m_Mesh = nullptr;
};

MeshResetEnvironment& Environment()
{
    static MeshResetEnvironment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshResetEnvironment& environment = Environment();
    if (!environment.m_Mesh || !environment.m_Block)
        return 0;
    FuzzBytes input(data, size);
    const int count = input.Next() % (MostVertices + 1);
    environment.m_Mesh->SetVertexCount(count);
    const std::vector<uint8_t> buffer = input.Take(12 * (MostVertices + 2) + 11);
    // The records straight into strided positions, then through the block.
    std::vector<float> vertices(static_cast<size_t>(count) * 8);
    CopyVertexRecords(buffer.data(), static_cast<int>(buffer.size()), vertices.data(), 32, count);
    environment.m_Block->SetLocalParameterValue(0, buffer.data(), static_cast<int>(buffer.size()));
    environment.m_Block->ActivateInput(0, 1);
    environment.m_Block->ExecuteFunction();
    return 0;
}
