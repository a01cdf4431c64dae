#pragma once
// What the deformers share: the reset of a mesh to the vertices it had when
// the scene started, the initial box a deformer keeps from its attach, and
// the axis index of an "Axis" input.
#include "NuBbox.h"
#include "NuVector.h"

class BlockAccess;
class OXMesh;

// Behaviours of version 0x00020000 and above reload the vertices from the
// mesh's initial value in the current scene; older ones copy back the x, y,
// z records of their vertex-buffer local, as many as it holds.
void RestoreMeshFromInitialValue(BlockAccess& block, OXMesh& mesh, int bufferLocal);

// Copies whole 12-byte records of a buffer into strided vertex positions,
// no more than count; the number copied.
int CopyVertexRecords(const void* buffer, int bufferSize, void* vertices, unsigned stride, int count);

// On Attach, stores the target's current local box in local 1 of blocks
// that have one.
int DeformerCallback(const struct OXBehaviorContext& context);

// 0 (X) when x is not zero, else 1 (Y) when y is not zero, else 2 (Z).
int AxisIndex(const NuVector& axis);
float AxisComponent(const NuVector& vector, int axis);

// The box of local 1, or the wide default box when it cannot be read.
NuBbox InitialBox(const BlockAccess& block);
