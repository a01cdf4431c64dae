#pragma once
// The six clip planes of a view-projection as world-space planes, for
// rejecting an entity's box without sending its world matrix and projecting
// its corners. A box is only called outside where the rasterizer's own
// corner test surely says so too: each plane keeps a bound of the magnitudes
// that test adds up, and a box counts as outside only when it lies beyond
// the plane by far more than that test can round. Everything closer (and
// anything not finite) is left to the rasterizer.
#include "NuBbox.h"
#include "NuMatrix.h"

#include <cmath>

struct OXCullPlanes {
    // Relative rounding allowed for: far above the few float roundings of
    // the rasterizer's matrix products and corner transforms.
    static constexpr float Tolerance = 1e-4f;

    // Plane bits, in the order of the rasterizer's clip flags.
    enum : unsigned { Left = 0x1, Right = 0x2, Top = 0x4, Bottom = 0x8, Near = 0x10, Far = 0x20 };

    // The planes every corner surely lies beyond, and those every corner
    // surely lies within; a plane in neither may go either way.
    struct Sides {
        unsigned Outside = 0;
        unsigned Inside = 0;
    };

    // Plane values are >= 0 inside: x + w, w - x, w - y, y + w, z, w - z
    // (left, right, top, bottom, near, far), as clip columns of view *
    // projection for row vectors. Magnitudes bound |view| * |projection|.
    float Plane[6][4] = {};
    float Magnitude[6][4] = {};

    void Build(const NuMatrix& view, const NuMatrix& projection)
    {
        float product[4][4];
        float magnitude[4][4];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                float sum = 0.0f;
                float bound = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    sum += view.Data[row][k] * projection.Data[k][column];
                    bound += std::fabs(view.Data[row][k]) * std::fabs(projection.Data[k][column]);
                }
                product[row][column] = sum;
                magnitude[row][column] = bound;
            }
        }
        // Column pairs (first + sign * second) of each plane; column 4 is none.
        static const int first[6] = {3, 3, 3, 3, 2, 3};
        static const int second[6] = {0, 0, 1, 1, 4, 2};
        static const float sign[6] = {1.0f, -1.0f, -1.0f, 1.0f, 0.0f, -1.0f};
        for (int plane = 0; plane < 6; ++plane) {
            for (int row = 0; row < 4; ++row) {
                const float other = second[plane] < 4 ? product[row][second[plane]] : 0.0f;
                const float otherBound = second[plane] < 4 ? magnitude[row][second[plane]] : 0.0f;
                Plane[plane][row] = product[row][first[plane]] + sign[plane] * other;
                Magnitude[plane][row] = magnitude[row][first[plane]] + otherBound;
            }
        }
    }

    // Where the local box lies under the world matrix (row vectors).
    Sides Test(const NuMatrix& world, const NuBbox& box) const
    {
        Sides sides;
        if (!(box.Min.x <= box.Max.x && box.Min.y <= box.Max.y && box.Min.z <= box.Max.z))
            return sides;
        const float centre[3] = {(box.Min.x + box.Max.x) * 0.5f, (box.Min.y + box.Max.y) * 0.5f,
                                 (box.Min.z + box.Max.z) * 0.5f};
        const float half[3] = {(box.Max.x - box.Min.x) * 0.5f, (box.Max.y - box.Min.y) * 0.5f,
                               (box.Max.z - box.Min.z) * 0.5f};
        const float absCentre[3] = {std::fabs(centre[0]), std::fabs(centre[1]), std::fabs(centre[2])};
        // The world box: its centre, half size, and a bound of the centre's terms.
        float worldCentre[3];
        float worldHalf[3];
        float worldBound[3];
        for (int axis = 0; axis < 3; ++axis) {
            float c = world.Data[3][axis];
            float h = 0.0f;
            float b = std::fabs(world.Data[3][axis]);
            for (int k = 0; k < 3; ++k) {
                const float element = world.Data[k][axis];
                c += centre[k] * element;
                h += half[k] * std::fabs(element);
                b += absCentre[k] * std::fabs(element);
            }
            worldCentre[axis] = c;
            worldHalf[axis] = h;
            worldBound[axis] = b + h;
        }
        for (int plane = 0; plane < 6; ++plane) {
            const float* p = Plane[plane];
            const float* m = Magnitude[plane];
            const float distance = p[0] * worldCentre[0] + p[1] * worldCentre[1] + p[2] * worldCentre[2] + p[3];
            const float reach =
                std::fabs(p[0]) * worldHalf[0] + std::fabs(p[1]) * worldHalf[1] + std::fabs(p[2]) * worldHalf[2];
            const float margin =
                Tolerance * (m[0] * worldBound[0] + m[1] * worldBound[1] + m[2] * worldBound[2] + m[3]);
            // Comparisons written so that a NaN anywhere answers neither.
            if (distance + reach < -margin)
                sides.Outside |= 1u << plane;
            if (distance - reach > margin)
                sides.Inside |= 1u << plane;
        }
        return sides;
    }
};
