#pragma once
// Squared distances between points, lines, rays and segments, all given as
// NuRay records (a segment runs from Origin to Origin + Direction). Every
// parameter is in units of its own Direction; null parameter pointers are
// skipped.

struct NuVector;
struct NuRay;

class NuDistance
{
public:
    static float PointLineSquareDistance(const NuVector& point, const NuRay& line, float* t = nullptr);
    static float PointRaySquareDistance(const NuVector& point, const NuRay& ray, float* t = nullptr);
    static float PointSegmentSquareDistance(const NuVector& point, const NuRay& segment, float* t = nullptr);

    static float LineLineSquareDistance(const NuRay& line0, const NuRay& line1, float* s = nullptr, float* t = nullptr);
    static float LineRaySquareDistance(const NuRay& line, const NuRay& ray, float* s = nullptr, float* t = nullptr);
    static float LineSegmentSquareDistance(const NuRay& line, const NuRay& segment, float* s = nullptr,
                                           float* t = nullptr);
    static float RayRaySquareDistance(const NuRay& ray0, const NuRay& ray1, float* s = nullptr, float* t = nullptr);
    static float RaySegmentSquareDistance(const NuRay& ray, const NuRay& segment, float* s = nullptr,
                                          float* t = nullptr);
    static float SegmentSegmentSquareDistance(const NuRay& segment0, const NuRay& segment1, float* s = nullptr,
                                              float* t = nullptr);
};
