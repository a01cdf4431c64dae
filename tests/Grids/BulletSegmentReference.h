#pragma once
// Bullet's answer to the question the grid shape fill asks of each square:
// does a segment meet a front face of the triangles (those whose corners
// turn counter-clockwise seen from the segment's start)? The triangles go
// into a btBvhTriangleMeshShape once.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "NuVector.h"

class BulletSegmentReference
{
public:
    // Three positions per triangle.
    explicit BulletSegmentReference(const std::vector<NuVector>& corners)
    {
        for (size_t index = 0; index + 2 < corners.size(); index += 3)
            m_Mesh.addTriangle(Point(corners[index]), Point(corners[index + 1]), Point(corners[index + 2]));
        m_Shape = std::make_unique<btBvhTriangleMeshShape>(&m_Mesh, true);
    }

    bool MeetsFrontFace(const NuVector& from, const NuVector& to)
    {
        NearestHit hit(Point(from), Point(to), btTriangleRaycastCallback::kF_FilterBackfaces);
        m_Shape->performRaycast(&hit, Point(from), Point(to));
        return hit.Nearest < 1;
    }

private:
    struct NearestHit : btTriangleRaycastCallback
    {
        using btTriangleRaycastCallback::btTriangleRaycastCallback;
        btScalar reportHit(const btVector3&, btScalar fraction, int, int) override
        {
            Nearest = std::min(Nearest, fraction);
            return fraction;
        }
        btScalar Nearest = 2;
    };

    static btVector3 Point(const NuVector& point) { return btVector3(point.x, point.y, point.z); }

    btTriangleMesh m_Mesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_Shape;
};
