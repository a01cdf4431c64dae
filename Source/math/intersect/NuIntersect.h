#pragma once
// Intersection queries between boxes, oriented boxes, rays, lines, segments,
// planes, triangles (faces), frustums and spheres. Results are 0 for no
// intersection and 1 for an intersection; the box queries with points give
// -1 when the ray or segment starts inside the box. A NuRay serves as a ray
// (t >= 0), a line (any t) or a segment (t in [0, 1], Direction = end - start).
// Each export forwards to the current variant of its kernel table; the
// hit-only box tests and the ray and segment box tests with points run the
// vector variant inline when it is current.
#include "NuBoxHitSSE.h"
#include "NuIntersectKernels.h"

struct NuVector;
struct NuRay;
struct NuBbox;
struct NuOBB;
struct NuPlane;
struct NuMatrix;
struct NuSphere;
struct NuFrustum;

class NuIntersect
{
public:
    // Boxes, rays, lines and segments.
    static int RayBox(const NuRay& ray, const NuBbox& box);
    static int RayBox(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint = nullptr,
                      NuVector* inNormal = nullptr, NuVector* outNormal = nullptr);
    static int SegmentBox(const NuRay& segment, const NuBbox& box);
    static int SegmentBox(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint = nullptr,
                          NuVector* inNormal = nullptr, NuVector* outNormal = nullptr);
    static int LineBox(const NuRay& line, const NuBbox& box);
    static int LineBox(const NuRay& line, const NuBbox& box, NuVector& inPoint, NuVector* outPoint = nullptr,
                       NuVector* inNormal = nullptr, NuVector* outNormal = nullptr);
    static int AABBAABB(const NuBbox& box0, const NuBbox& box1);
    static int AABBOBB(const NuBbox& box, const NuOBB& obb);
    static int OBBOBB(const NuOBB& obb0, const NuOBB& obb1);
    static int AABBFace(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                        const NuVector& normal);

    // Planes; dist receives the parameter t of the hit.
    static int RayPlane(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist);
    static int RayPlaneCulled(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist);
    static int SegmentPlane(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist);
    static int SegmentPlaneCulled(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist);
    static int LinePlane(const NuRay& line, const NuPlane& plane, NuVector& point, float& dist);
    static int BoxPlane(const NuBbox& box, const NuPlane& plane);
    static int BoxPlane(const NuBbox& box, const NuMatrix& matrix, const NuPlane& plane);
    static int Planes(const NuPlane& plane1, const NuPlane& plane2, const NuPlane& plane3, NuVector& point);

    // Faces: a triangle pt0, pt1, pt2 with a normal of any length and either
    // orientation. i1 < i2 are the coordinates kept when the face is
    // projected along the largest component of its normal.
    static int PointInFace(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                           const NuVector& normal, int& i1, int& i2);
    static void GetPointCoefficients(const NuVector& point, const NuVector& pt0, const NuVector& pt1,
                                     const NuVector& pt2, int i1, int i2, float& c0, float& c1, float& c2);
    static int LineFace(const NuRay& line, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                        const NuVector& normal, NuVector& hit, float& dist);
    static int LineFace(const NuRay& line, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                        const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2);
    static int RayFace(const NuRay& ray, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                       const NuVector& normal, NuVector& hit, float& dist);
    static int RayFace(const NuRay& ray, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                       const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2);
    static int RayFaceCulled(const NuRay& ray, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                             const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2);
    static int SegmentFace(const NuRay& segment, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                           const NuVector& normal, NuVector& hit, float& dist);
    static int SegmentFace(const NuRay& segment, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                           const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2);
    static int SegmentFaceCulled(const NuRay& segment, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                                 const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2);
    static int FaceFace(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                        const NuVector& qt0, const NuVector& qt1, const NuVector& qt2, const NuVector& normal1);

    // Frustums (planes with outward normals, see NuFrustum).
    static int FrustumFace(const NuFrustum& frustum, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2);
    static int FrustumAABB(const NuFrustum& frustum, const NuBbox& box);
    static int FrustumOBB(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix);
    static int FrustumBox(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix);

    // Spheres. RaySphere counts the points where the ray's line meets the
    // sphere (0, 1 or 2); SphereSphere tests two spheres moving from their
    // centres to end0 and end1 during one unit of time.
    static int RaySphere(const NuRay& ray, const NuSphere& sphere, NuVector* p1 = nullptr, NuVector* p2 = nullptr);
    static int SphereAABB(const NuSphere& sphere, const NuBbox& box);
    static int SphereSphere(const NuSphere& sphere0, const NuVector& end0, const NuSphere& sphere1,
                            const NuVector& end1, float* t0 = nullptr, float* t1 = nullptr);

private:
    // The current table's kernels, for when the vector variant is not
    // current: out of line and cold, so that a caller's loop around the
    // inline vector tests keeps its constants in registers and calls
    // nothing on its hot path.
    [[gnu::pure, gnu::cold]] static int RayBoxByTable(const NuRay& ray, const NuBbox& box);
    [[gnu::pure, gnu::cold]] static int SegmentBoxByTable(const NuRay& segment, const NuBbox& box);
    [[gnu::pure, gnu::cold]] static int LineBoxByTable(const NuRay& line, const NuBbox& box);
    [[gnu::pure, gnu::cold]] static int AABBAABBByTable(const NuBbox& box0, const NuBbox& box1);
    [[gnu::cold]] static int RayBoxPointsByTable(const NuRay& ray, const NuBbox& box, NuVector& inPoint,
                                                 NuVector* outPoint, NuVector* inNormal, NuVector* outNormal);
    [[gnu::cold]] static int SegmentBoxPointsByTable(const NuRay& segment, const NuBbox& box, NuVector& inPoint,
                                                     NuVector* outPoint, NuVector* inNormal, NuVector* outNormal);
};

inline int NuIntersect::RayBox(const NuRay& ray, const NuBbox& box)
{
    const NuBoxQueryKernels& kernels = NuBoxQueryKernelsCurrent();
    return &kernels == &NuBoxQueryKernelsVector ? NuBoxHitSSE::RayBox(ray, box) : RayBoxByTable(ray, box);
}

inline int NuIntersect::SegmentBox(const NuRay& segment, const NuBbox& box)
{
    const NuBoxQueryKernels& kernels = NuBoxQueryKernelsCurrent();
    return &kernels == &NuBoxQueryKernelsVector ? NuBoxHitSSE::SegmentBox(segment, box)
                                                : SegmentBoxByTable(segment, box);
}

inline int NuIntersect::RayBox(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                               NuVector* inNormal, NuVector* outNormal)
{
    const NuBoxQueryKernels& kernels = NuBoxQueryKernelsCurrent();
    return &kernels == &NuBoxQueryKernelsVector
               ? NuBoxHitSSE::RayBoxPoints(ray, box, inPoint, outPoint, inNormal, outNormal)
               : RayBoxPointsByTable(ray, box, inPoint, outPoint, inNormal, outNormal);
}

inline int NuIntersect::SegmentBox(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                                   NuVector* inNormal, NuVector* outNormal)
{
    const NuBoxQueryKernels& kernels = NuBoxQueryKernelsCurrent();
    return &kernels == &NuBoxQueryKernelsVector
               ? NuBoxHitSSE::SegmentBoxPoints(segment, box, inPoint, outPoint, inNormal, outNormal)
               : SegmentBoxPointsByTable(segment, box, inPoint, outPoint, inNormal, outNormal);
}

inline int NuIntersect::LineBox(const NuRay& line, const NuBbox& box)
{
    const NuBoxQueryKernels& kernels = NuBoxQueryKernelsCurrent();
    return &kernels == &NuBoxQueryKernelsVector ? NuBoxHitSSE::LineBox(line, box) : LineBoxByTable(line, box);
}

inline int NuIntersect::AABBAABB(const NuBbox& box0, const NuBbox& box1)
{
    const NuBoxQueryKernels& kernels = NuBoxQueryKernelsCurrent();
    return &kernels == &NuBoxQueryKernelsVector ? NuBoxHitSSE::AABBAABB(box0, box1) : AABBAABBByTable(box0, box1);
}
