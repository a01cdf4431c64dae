/*
 * Gives deformers a known starting point: original vertices, an original bounding box and a chosen
 * axis. DeformerCallback stores the box when the block is attached, and InitialBox reads it back
 * later from the same local, so both depend on InitialBoxLocal. RestoreMeshFromInitialValue picks
 * its source by the behaviour's version, and its older path goes through CopyVertexRecords.
 */
#include "MeshReset.h"

#include <algorithm>
#include <cstring>

#include "MeshAccess.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXScene.h"

namespace {

constexpr int VertexRecordSize = 12;
constexpr float WideBox = 1000000.0f;
constexpr int InitialBoxLocal = 1;

} // namespace

int CopyVertexRecords(const void* buffer, int bufferSize, void* vertices, unsigned stride, int count)
{
    if (!buffer || !vertices || bufferSize <= 0 || count <= 0)
        return 0;
    // The division drops an incomplete last record: 40 bytes hold 3 whole records, and with a
    // count of 2 only 2 are copied.
    const int records = std::min(bufferSize / VertexRecordSize, count);
    const auto* source = static_cast<const unsigned char*>(buffer);
    auto* destination = static_cast<unsigned char*>(vertices);
    for (int index = 0; index < records; ++index)
        std::memcpy(destination + static_cast<size_t>(index) * stride, source + index * VertexRecordSize,
                    VertexRecordSize);
    return records;
}

void RestoreMeshFromInitialValue(BlockAccess& block, OXMesh& mesh, int bufferLocal)
{
    if (block.Version() >= MeshBlockVersion2) {
        OXScene* scene = block.BehaviorContext().CurrentScene;
        // The context's current scene stands in when the behaviour context carries none.
        if (!scene && block.Context())
            scene = block.Context()->GetCurrentScene();
        if (OXStateChunk* initial = scene ? scene->GetObjectInitialValue(&mesh) : nullptr)
            mesh.LoadVertices(initial);
        return;
    }
    OXParameterLocal* local = block.Behavior().GetLocalParameter(bufferLocal);
    const void* buffer = local ? local->GetReadDataPtr(0) : nullptr;
    uint32_t stride = 0;
    void* vertices = mesh.GetEditableVertices(&stride);
    // Without the local, the size is 0 and nothing is copied.
    CopyVertexRecords(buffer, local ? local->GetDataSize() : 0, vertices, stride, mesh.GetEditableVertexCount());
}

int DeformerCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_ATTACH || !context.Behavior)
        return 0;
    BlockAccess block(context);
    OXMesh* mesh = TargetCurrentMesh(block);
    // Local 1 exists only from a count of 2 on; blocks with fewer locals are left alone.
    if (!mesh || block.Behavior().GetLocalParameterCount() <= InitialBoxLocal)
        return 0;
    if (const NuBbox* box = mesh->GetLocalBox())
        block.SetLocal(InitialBoxLocal, *box);
    return 0;
}

int AxisIndex(const NuVector& axis)
{
    // The first non-zero component wins whatever its size: (0.1, 5, 0) gives 0, and a zero vector
    // gives 2.
    if (axis.x != 0.0f)
        return 0;
    if (axis.y != 0.0f)
        return 1;
    return 2;
}

float AxisComponent(const NuVector& vector, int axis) { return axis == 0 ? vector.x : axis == 1 ? vector.y : vector.z; }

NuBbox InitialBox(const BlockAccess& block)
{
    return block.Local(InitialBoxLocal,
                       NuBbox(NuVector(-WideBox, -WideBox, -WideBox), NuVector(WideBox, WideBox, WideBox)));
}
