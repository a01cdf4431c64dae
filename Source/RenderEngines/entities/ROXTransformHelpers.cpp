/*
 * Multiplies arrays of points by a matrix as row vectors. Packed arrays go through a local block
 * in groups of four, while leftovers and any other stride go one point at a time. Both ways read a
 * point completely before writing it, which is what allows the output to overwrite the input.
 */
#include "ROXTransformHelpers.h"

#include <cstddef>

namespace {

inline void TransformPoint(float* out, const NuMatrix& m, const float* in)
{
    // The inputs are copied first because out may be in: writing out[0] would otherwise destroy
    // the x that the next two sums need.
    const float x = in[0];
    const float y = in[1];
    const float z = in[2];
    out[0] = x * m.Data[0][0] + y * m.Data[1][0] + z * m.Data[2][0] + m.Data[3][0];
    out[1] = x * m.Data[0][1] + y * m.Data[1][1] + z * m.Data[2][1] + m.Data[3][1];
    out[2] = x * m.Data[0][2] + y * m.Data[1][2] + z * m.Data[2][2] + m.Data[3][2];
}

} // namespace

void TransformVectorArray(NuVector* out, const NuMatrix& m, const NuVector* in, int count, int stride)
{
    if (!out || !in || count <= 0)
        return;
    auto* target = reinterpret_cast<unsigned char*>(out);
    const auto* source = reinterpret_cast<const unsigned char*>(in);
    const std::ptrdiff_t step = stride;
    // Shared by both loops: of 10 packed points the first loop handles 0 to 7 and the second
    // finishes 8 and 9.
    int index = 0;
    if (stride == static_cast<int>(sizeof(NuVector))) {
        // Tightly packed points go four at a time.
        for (; index + 4 <= count; index += 4) {
            float block[4][3];
            const auto* points = reinterpret_cast<const float*>(source + index * step);
            for (int k = 0; k < 4; ++k)
                TransformPoint(block[k], m, points + 3 * k);
            auto* results = reinterpret_cast<float*>(target + index * step);
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c)
                    results[3 * k + c] = block[k][c];
        }
    }
    for (; index < count; ++index)
        TransformPoint(reinterpret_cast<float*>(target + index * step), m,
                       reinterpret_cast<const float*>(source + index * step));
}
