#pragma once
// "Motion Blur": a moving 3D object drawn as a trail of translucent copies
// along the world matrices it held in its last frames. The block records
// one matrix a frame in the history its "Buffer" local holds, and replaces
// the object's drawing by a render callback that draws the current mesh
// once per recorded matrix, the older copies fading towards the oldest and
// the newer ones towards the current position.
//
// The callback names the behaviour by id and reads the history anew on each
// call; a history of another size is made again from the object's world
// matrix, and its count is kept to 1 to 30.
#include <cstdint>

#include "NuMatrix.h"
#include "OXBehaviorPrototype.h"

class OXBehavior;
class OXRenderContext;
class OXRenderObject;

constexpr int MotionBlurMatrixCount = 30;
constexpr int MotionBlurDefaultTrails = 10;

// The record of the "Int and Array of Matrix" local: the count of matrices
// in use, then the matrices, the newest first, 16 floats each row after row.
struct MotionBlurHistory
{
    int32_t Count = MotionBlurDefaultTrails;
    float Matrices[MotionBlurMatrixCount][16] = {};
};
static_assert(sizeof(MotionBlurHistory) == 1924, "the record is saved in compositions");

OXERROR CreateMotionBlurPrototype(OXBehaviorPrototype** result);

// The local's record when it has the record's size, its count kept to 1 to
// 30; otherwise a fresh one: count 10, every matrix the given one.
MotionBlurHistory ReadMotionBlurHistory(OXBehavior& behavior, const NuMatrix& fallback);
MotionBlurHistory FreshMotionBlurHistory(const NuMatrix& matrix);

// One copy of the trail: the history's matrix it is drawn at and the factor
// of the materials' alpha, in drawing order.
struct MotionBlurCopy
{
    int Matrix = 0;
    float AlphaFactor = 1.0f;
};
// The copies of a history of n matrices (1 to 30): the older part from
// matrix n/3 to the oldest, then the newer part down to the current one;
// one copy a matrix, so n of them.
int MotionBlurCopies(int count, MotionBlurCopy (&copies)[MotionBlurMatrixCount]);

// The object render callback; the argument names the behaviour by id.
void DrawMotionBlur(OXRenderContext* renderContext, OXRenderObject* object, void* argument);
