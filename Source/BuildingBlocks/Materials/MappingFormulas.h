#pragma once
// The formulas of the mapping blocks over the mesh's strided arrays:
// positions (three floats), texture coordinates (two floats) and normals
// (three floats), each with the stride in bytes the mesh gives.
#include <cstdint>
#include <vector>

#include "NuMatrix.h"
#include "NuVector.h"

class OXMesh;

template <class Element, class Byte>
struct Strided
{
    Byte* Data = nullptr;
    uint32_t Stride = 0;

    explicit operator bool() const { return Data != nullptr; }
    Element& operator[](int index) const
    {
        return *reinterpret_cast<Element*>(Data + static_cast<int64_t>(index) * Stride);
    }
};

struct TextureCoordinate
{
    float U;
    float V;
};
static_assert(sizeof(TextureCoordinate) == 8);

using StridedVectors = Strided<const NuVector, const unsigned char>;
using StridedCoordinates = Strided<TextureCoordinate, unsigned char>;

// The mesh's arrays: the texture coordinates of a channel (-1: its own),
// the vertex positions and the vertex normals; empty when it has none.
StridedCoordinates CoordinatesOf(OXMesh& mesh, int channel);
StridedVectors PositionsOf(OXMesh& mesh);
StridedVectors NormalsOf(OXMesh& mesh);

// Each position p = (x, y, z) as x R0 + y R1 + z R2 + R3, rows of the matrix.
std::vector<NuVector> TransformPositions(const NuMatrix& matrix, StridedVectors positions, int count);

// The matrix that maps a position straight to (u, v, w) of the planar
// projection along the frame's Z axis: u = 0.5 + tu / 2 X, v = 0.5 - tv / 2 Y,
// w = Z.
NuMatrix PlanarMatrix(const NuMatrix& frame, float tileU, float tileV);

// The u of a direction seen about the Y axis: (pi/2 - atan2(X, Z)) scaled so
// that a full turn spans the tile, made its fraction (sign kept) with wrap
// correction.
float AroundY(const NuVector& direction, float tileU, bool wrapCorrection);

// u about the cylinder's Y axis, v = 0.5 - tv / 2 Y.
TextureCoordinate CylindricalCoordinate(NuVector projected, float tileU, float tileV, bool wrapCorrection);

// u as the cylinder's, v = (pi/2 - asin(Y)) tv / pi of the normalised
// direction: the +Y pole at 0, the -Y pole at tv.
TextureCoordinate SphericalCoordinate(NuVector projected, float tileU, float tileV, bool wrapCorrection);

// The reflection of e about the normal n: e - 2 (n . e) n.
NuVector Reflect(const NuVector& e, const NuVector& n);
