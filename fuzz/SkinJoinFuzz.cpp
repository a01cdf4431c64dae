// "Skin Join" moving a joint before its draw from a "Correspondance" buffer
// and meshes taken from the input, as a composition could carry them: the
// records may name objects past the list and vertices past the meshes.
// Input: the joint's and two joined meshes' vertex counts, their positions,
// then the correspondence bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "MeshDeformFuzzEnvironment.h"
#include "NuVector.h"
#include "OXMesh.h"
#include "SkinJoin.h"
#include "XObjectArray.h"

namespace {

constexpr OXGUID SkinJoinGuid(0x38677C72, 0x4F4715CB);
constexpr int MostVertices = 24;

struct SkinJoinEnvironment : MeshDeformFuzzEnvironment
{
    SkinJoinEnvironment() : MeshDeformFuzzEnvironment("SkinJoinFuzz", SkinJoinGuid)
    {
        if (!m_Context)
            return;
        m_Joint = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Joint"));
        m_Owner->SetCurrentMesh(m_Joint, 1);
        for (int index = 0; index < 2; ++index) {
            OX3dEntity* joined = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, "Joined"));
            m_Meshes[index] = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Joined mesh"));
            joined->SetCurrentMesh(m_Meshes[index], 1);
            const OX_ID id = joined->GetID();
            Source(1 + index)->SetValue(&id, sizeof(id));
        }
    }

    OXMesh* m_Joint = nullptr;
    OXMesh* m_Meshes[2] = {};
};

SkinJoinEnvironment& Environment()
{
    static SkinJoinEnvironment environment;
    return environment;
}

void Fill(OXMesh* mesh, int count, FuzzBytes& input)
{
    mesh->SetVertexCount(count);
    for (int index = 0; index < count; ++index) {
        const NuVector position(static_cast<int8_t>(input.Next()) * 0.25f, static_cast<int8_t>(input.Next()) * 0.25f,
                                static_cast<int8_t>(input.Next()) * 0.25f);
        mesh->SetVertexPosition(index, &position);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SkinJoinEnvironment& environment = Environment();
    if (!environment.m_Joint || !environment.m_Block)
        return 0;
    FuzzBytes input(data, size);
    const int jointCount = input.Next() % (MostVertices + 1);
    const int firstCount = input.Next() % (MostVertices + 1);
    const int secondCount = input.Next() % (MostVertices + 1);
    const uint8_t choices = input.Next();
    Fill(environment.m_Joint, jointCount, input);
    Fill(environment.m_Meshes[0], firstCount, input);
    Fill(environment.m_Meshes[1], secondCount, input);
    OXBehavior& block = *environment.m_Block;
    // The list as edited, or as a composition may have left it.
    if (choices & 1)
        BuildSkinCorrespondence(block);
    if (choices & 2) {
        const std::vector<uint8_t> records = input.Take(8 * (MostVertices + 4) + 7);
        block.SetLocalParameterValue(Correspondance, records.data(), static_cast<int>(records.size()));
    }
    if (choices & 4)
        environment.m_Meshes[1]->SetVertexCount(secondCount / 2);
    JoinSkin(block, *environment.m_Owner);
    return 0;
}
