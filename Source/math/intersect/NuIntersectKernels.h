#pragma once
// Kernel tables of NuIntersect. Each exists as a reference variant (scalar
// code) and a vector variant (SSE code) with the same entries in the same
// order; the current variant follows the effective SIMD back end and is the
// reference one until the first selection.
#include <atomic>

struct NuVector;
struct NuRay;
struct NuBbox;
struct NuOBB;
struct NuPlane;
struct NuMatrix;
struct NuSphere;
struct NuFrustum;

struct NuBoxQueryKernels
{
    int (*RayBox)(const NuRay& ray, const NuBbox& box);
    int (*RayBoxPoints)(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint, NuVector* inNormal,
                        NuVector* outNormal);
    int (*SegmentBox)(const NuRay& segment, const NuBbox& box);
    int (*SegmentBoxPoints)(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                            NuVector* inNormal, NuVector* outNormal);
    int (*LineBox)(const NuRay& line, const NuBbox& box);
    int (*LineBoxPoints)(const NuRay& line, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                         NuVector* inNormal, NuVector* outNormal);
    int (*AABBAABB)(const NuBbox& box0, const NuBbox& box1);
    int (*AABBOBB)(const NuBbox& box, const NuOBB& obb);
    int (*OBBOBB)(const NuOBB& obb0, const NuOBB& obb1);
    int (*AABBFace)(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                    const NuVector& normal);
};

struct NuPlaneQueryKernels
{
    int (*RayPlane)(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist);
    int (*RayPlaneCulled)(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist);
    int (*SegmentPlane)(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist);
    int (*SegmentPlaneCulled)(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist);
    int (*LinePlane)(const NuRay& line, const NuPlane& plane, NuVector& point, float& dist);
    int (*BoxPlane)(const NuBbox& box, const NuPlane& plane);
    int (*TransformedBoxPlane)(const NuBbox& box, const NuMatrix& matrix, const NuPlane& plane);
    int (*Planes)(const NuPlane& plane1, const NuPlane& plane2, const NuPlane& plane3, NuVector& point);
};

struct NuFaceQueryKernels
{
    int (*PointInFace)(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                       const NuVector& normal, int& i1, int& i2);
    void (*GetPointCoefficients)(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                                 int i1, int i2, float& c0, float& c1, float& c2);
    int (*FaceFace)(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                    const NuVector& qt0, const NuVector& qt1, const NuVector& qt2, const NuVector& normal1);
};

struct NuFrustumQueryKernels
{
    int (*FrustumFace)(const NuFrustum& frustum, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2);
    int (*FrustumOBB)(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix);
    int (*FrustumBox)(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix);
};

struct NuSphereQueryKernels
{
    int (*SphereSphere)(const NuSphere& sphere0, const NuVector& end0, const NuSphere& sphere1, const NuVector& end1,
                        float* t0, float* t1);
    int (*RaySphere)(const NuRay& ray, const NuSphere& sphere, NuVector* p1, NuVector* p2);
    int (*SphereAABB)(const NuSphere& sphere, const NuBbox& box);
};

extern const NuBoxQueryKernels NuBoxQueryKernelsReference;
extern const NuBoxQueryKernels NuBoxQueryKernelsVector;
extern const NuPlaneQueryKernels NuPlaneQueryKernelsReference;
extern const NuPlaneQueryKernels NuPlaneQueryKernelsVector;
extern const NuFaceQueryKernels NuFaceQueryKernelsReference;
extern const NuFaceQueryKernels NuFaceQueryKernelsVector;
extern const NuFrustumQueryKernels NuFrustumQueryKernelsReference;
extern const NuFrustumQueryKernels NuFrustumQueryKernelsVector;
extern const NuSphereQueryKernels NuSphereQueryKernelsReference;
extern const NuSphereQueryKernels NuSphereQueryKernelsVector;

// The current variants, read once per query (a plain load on x86).
extern std::atomic<const NuBoxQueryKernels*> NuBoxQueryKernelsSelected;
extern std::atomic<const NuPlaneQueryKernels*> NuPlaneQueryKernelsSelected;
extern std::atomic<const NuFaceQueryKernels*> NuFaceQueryKernelsSelected;
extern std::atomic<const NuFrustumQueryKernels*> NuFrustumQueryKernelsSelected;
extern std::atomic<const NuSphereQueryKernels*> NuSphereQueryKernelsSelected;

inline const NuBoxQueryKernels& NuBoxQueryKernelsCurrent()
{
    return *NuBoxQueryKernelsSelected.load(std::memory_order_relaxed);
}
inline const NuPlaneQueryKernels& NuPlaneQueryKernelsCurrent()
{
    return *NuPlaneQueryKernelsSelected.load(std::memory_order_relaxed);
}
inline const NuFaceQueryKernels& NuFaceQueryKernelsCurrent()
{
    return *NuFaceQueryKernelsSelected.load(std::memory_order_relaxed);
}
inline const NuFrustumQueryKernels& NuFrustumQueryKernelsCurrent()
{
    return *NuFrustumQueryKernelsSelected.load(std::memory_order_relaxed);
}
inline const NuSphereQueryKernels& NuSphereQueryKernelsCurrent()
{
    return *NuSphereQueryKernelsSelected.load(std::memory_order_relaxed);
}

// Selector of NuKernelModule::Intersection: the box table follows the back
// end (reference for 1, "none"), then the plane, sphere, frustum and face
// tables are switched with a flag that is true when the back end is not 1.
void NuSelectIntersectionKernels(int effectiveBackend);
void NuSelectPlaneKernels(bool useVector);
void NuSelectSphereKernels(bool useVector);
void NuSelectFrustumKernels(bool useVector);
void NuSelectFaceKernels(bool useVector);

// Shared by both variants of the face table.
namespace NuFaceQueries {
// The coordinates kept when projecting along the largest |component| of the
// normal; ties drop the earlier coordinate.
void ProjectionAxes(const NuVector& normal, int& i1, int& i2);
// The point's coefficients from the edges e1 = pt1 - pt0, e2 = pt2 - pt0 and
// p = point - pt0 in the projection (u, v); false, leaving them untouched,
// when the projection has no area or a coefficient is not finite.
bool EdgeCoefficients(const NuVector& e1, const NuVector& e2, const NuVector& p, int u, int v, float& c0, float& c1,
                      float& c2);
// Coefficients of a triangle whose projection has no area: the point's
// coefficients on the longest projected edge (clamped to it), or (1, 0, 0)
// when all three vertices project to one point.
void DegenerateCoefficients(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                            int i1, int i2, float& c0, float& c1, float& c2);
// The coplanar step of the triangle-triangle test.
int CoplanarFaceFace(const NuVector& normal0, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                     const NuVector& qt0, const NuVector& qt1, const NuVector& qt2);
// Steps after the distances of the triangle-triangle test: the intervals on
// the line common to the two planes (direction normal0 x normal1), or the
// coplanar test. distances0 are those of pt0..pt2 to the plane of the second
// triangle, distances1 those of qt0..qt2 to the plane of the first.
int FaceFaceOnCommonLine(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                         const float (&distances0)[3], const NuVector& qt0, const NuVector& qt1, const NuVector& qt2,
                         const float (&distances1)[3], const NuVector& direction);
} // namespace NuFaceQueries

// Shared by both variants of the box table.
namespace NuBoxFaceQuery {
// Outside bits of a vertex: x 2 below Min / 1 at or above Max, y 8 / 4,
// z 0x10 / 0x20. A point on a Max face counts as outside, on a Min face as
// inside.
unsigned Outcode(const NuBbox& box, const NuVector& v);
// The steps after the outcodes: the three edges against the box (current
// variant), then a main diagonal of the box against the face.
int EdgesOrDiagonal(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                    const NuVector& normal);
} // namespace NuBoxFaceQuery

// Shared by both variants of the sphere table.
namespace NuSphereQueries {
// a t^2 + b t + c = 0 solved in double precision, roots stored as float; false
// (both roots 0) without a real root.
bool SolveQuadratic(float a, float b, float c, float& root0, float& root1);
// The ordered roots t0 <= t1; 1 when 0 <= t0 <= 1.
int FirstContact(float a, float b, float c, float& t0, float& t1);
} // namespace NuSphereQueries
