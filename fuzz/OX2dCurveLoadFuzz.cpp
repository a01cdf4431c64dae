// A 2D curve read from a hostile chunk buffer, in the current and the oldest
// point formats, then evaluated and written back. Input: a chunk in its
// buffer form.
#include <cstddef>
#include <cstdint>

#include "FuzzChunkInput.h"
#include "OX2dCurve.h"
#include "OXStateChunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXStateChunk chunk;
    if (!ChunkFromFuzzInput(data, size, chunk))
        return 0;

    OX2dCurve curve;
    curve.Read(&chunk);
    Nu2DVector position;
    for (float at : {-1.0f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 2.0f}) {
        curve.GetY(at);
        curve.GetPos(at, &position);
    }

    OXStateChunk* dumped = curve.Dump();
    OX2dCurve copy;
    copy.Read(dumped);
    DeleteOXStateChunk(dumped);
    return 0;
}
