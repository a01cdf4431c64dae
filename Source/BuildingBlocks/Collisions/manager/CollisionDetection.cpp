// Detection of an entity's move since the previous frame against the
// obstacles: the move is swept in steps, the first colliding step is
// bisected back towards a free placement, moving obstacles are swept over
// the same interval, and the impact record is filled as its flags ask.
#include <algorithm>
#include <cmath>

#include "CollisionManager.h"
#include "MatrixInterpolation.h"
#include "NuIntersect.h"
#include "NuRay.h"
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXTimeManager.h"
#include "XObjectPointerArray.h"

namespace {

// Compared with a squared length, so vectors shorter than about 0.000345 count as too short to
// normalize.
constexpr float NormalEpsilon = 1.1920929e-7f;
// A squared distance as well: the search over all vertices reaches about 3162 units.
constexpr float VertexSearchLimit = 10000000.0f;

NuMatrix Interpolated(float t, const NuMatrix& a, const NuMatrix& b)
{
    NuMatrix result;
    BuildingBlocksShared::InterpolateMatrix(t, result, a, b);
    return result;
}

// A vector too short to divide by its length comes back unchanged, so the result is not always of
// unit length.
NuVector NormalizedIfLong(const NuVector& vector)
{
    const float square = SquareMagnitude(vector);
    return square > NormalEpsilon ? vector / std::sqrt(square) : vector;
}

// A character whose active animation drives it goes one frame back with
// it, so that the free placement matches the pose shown.
void RecenterAnimation(OX3dEntity* entity, OXContext* context)
{
    if (!OXIsChildClassOf(entity, OXCID_CHARACTER))
        return;
    OXCharacter* character = OXCharacter::Cast(entity);
    if (!character || !character->IsAutomaticProcess())
        return;
    OXAnimation* animation = character->GetActiveAnimation();
    if (!animation)
        return;
    // The step is the position as a fraction of the length: 0.5 in an animation of 40 frames is
    // frame 20, and going back one frame gives 19. The result is held at 0 in the branch that is
    // not linked to the frame rate.
    const float step = animation->GetStep();
    float frame;
    if (animation->IsLinkedToFrameRate()) {
        OXTimeManager* time = context->GetTimeManager();
        frame = animation->GetNextFrame(-(time ? time->GetLastDeltaTime() : 0.0f));
    } else {
        // Such an animation advances one frame per process.
        frame = std::max(step * animation->GetLength() - 1.0f, 0.0f);
    }
    animation->SetFrame(frame);
    animation->CenterAnimation(frame);
    // The step read at the start is put back last, after the calls that set the earlier frame, so
    // only the pose goes back and not the animation's progress.
    animation->SetCurrentStep(step);
}

// The vertex of the mesh nearest to the point, given in the mesh's space,
// among all vertices (squared distances below the limit) or among the three
// of a face; -1 when none qualifies.
int NearestVertex(OXMesh& mesh, const NuVector& point, int face)
{
    const int vertexCount = mesh.GetVertexCount();
    int best = -1;
    if (face < 0) {
        float bestDistance = VertexSearchLimit;
        // The strict comparison keeps the lowest index among equally near vertices.
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            NuVector position;
            mesh.GetVertexPosition(vertex, &position);
            const float distance = SquareMagnitude(position - point);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = vertex;
            }
        }
        return best;
    }
    int corners[3];
    mesh.GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
    // Holds no meaning until a first corner is taken; the best < 0 test below accepts that corner
    // at whatever distance, so the search limit does not apply to a face.
    float bestDistance = 0.0f;
    for (int corner : corners) {
        if (corner < 0 || corner >= vertexCount)
            continue;
        NuVector position;
        mesh.GetVertexPosition(corner, &position);
        const float distance = SquareMagnitude(position - point);
        if (best < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = corner;
        }
    }
    return best;
}

// A face index usable on the mesh, its vertices included.
bool FaceUsable(OXMesh& mesh, int face)
{
    if (face < 0 || face >= mesh.GetFaceCount())
        return false;
    int corners[3];
    mesh.GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
    const int vertexCount = mesh.GetVertexCount();
    return std::all_of(corners, corners + 3, [&](int corner) { return corner >= 0 && corner < vertexCount; });
}

// The corners keep the order of the face, which FillImpact relies on when it takes normals from
// their cross products.
void WorldTriangle(OX3dEntity& entity, OXMesh& mesh, int face, NuVector (&corners)[3])
{
    for (int corner = 0; corner < 3; ++corner)
        entity.Transform(&corners[corner], mesh.GetFaceVertex(face, corner));
}

} // namespace

// Picks the collision test by which of the two sides is hierarchical. A hit sets part or
// subObstacle only for a side tested as a hierarchy, and exchanged tells FillImpact that the two
// face members have swapped roles.
int CollisionManager::TestPair(OX3dEntity* entity, int precision, int entityHierarchy, OX3dEntity* obstacle,
                               int obstaclePrecision, int obstacleHierarchy, OX3dEntity*& part,
                               OX3dEntity*& subObstacle, bool& exchanged)
{
    part = nullptr;
    subObstacle = nullptr;
    exchanged = false;
    if (entityHierarchy && obstacleHierarchy)
        return IsHierarchyInCollisionWithHierarchy(entity, precision, obstacle, obstaclePrecision, &part, &subObstacle);
    if (entityHierarchy) {
        // The obstacle goes first, so a face hit names its face first.
        exchanged = true;
        part = IsInCollisionWithHierarchy(obstacle, obstaclePrecision, entity, precision);
        return part ? 1 : 0;
    }
    if (obstacleHierarchy) {
        subObstacle = IsInCollisionWithHierarchy(entity, precision, obstacle, obstaclePrecision);
        return subObstacle ? 1 : 0;
    }
    return IsInCollision(entity, precision, obstacle, obstaclePrecision);
}

// Places the entity, and a moving obstacle with it, at successive points between their previous
// and current matrices and tests the pair at each. The first candidate found colliding ends the
// search, in the order of the query and not by time of contact. World matrices are changed on the
// way, so each exit after the loop starts must put the current ones back.
int CollisionManager::DetectCollision(OX3dEntity* entity, int geometryPrecision, int replacementPrecision,
                                      int detectionPrecision, int impactFlags, CollisionImpact* impact)
{
    if (!entity)
        return 0;
    // A precision of 3 gives four steps, at 0.25, 0.5, 0.75 and 1; zero or less gives one step,
    // which tests the current placement alone.
    const int steps = std::max(detectionPrecision, 0) + 1;
    const int halvings = std::max(replacementPrecision, 0);
    m_Index.GrowMovingBoxes();

    const NuMatrix current = entity->GetWorldMatrix();
    // Without a snapshot or a last-frame matrix the move has no length, and each step tests the
    // current placement.
    NuMatrix previous = current;
    // Used for an entity that is no obstacle itself, unless the caller gives a precision.
    int precision = OX_GEOMETRY_BOUNDINGBOX;
    XObjectPointerArray candidates;
    if (entity->HasAttribute(m_FixedAttribute) || entity->HasAttribute(m_MovingAttribute)) {
        precision = SettingsOf(entity).Precision;
        if (const MovingObstacleRecord* record = GetSnapshot(entity->GetID()))
            previous = record->WorldMatrix;
        // Copied into a separate array, so the loop below does not run over the query's own result
        // while it moves entities.
        for (OX3dEntity* candidate : m_Index.QueryEntity(entity))
            candidates.PushBack(candidate);
    } else {
        NuBbox box = entity->GetBoundingBox(0);
        if (entity->GetEntityFlags() & OX_3DENTITY_KEEPSLASTFRAMEMATRIX) {
            previous = entity->GetLastFrameMatrix();
            NuBbox before;
            // The local box put through the previous matrix is merged with the present one, so the
            // query covers both ends of the move.
            TransformBoxAABB(before, entity->GetBoundingBox(1), previous);
            box.Merge(before);
        }
        for (OX3dEntity* candidate : m_Index.QueryBox(box))
            candidates.PushBack(candidate);
    }
    // A nonzero precision from the caller overrides the settings of the entity here and of each
    // obstacle below.
    if (geometryPrecision)
        precision = geometryPrecision;
    if (candidates.Size() == 0)
        return 0;
    // -1 stands for no face. FillImpact reads both members after a hit, so values left from an
    // earlier call must not remain.
    m_TouchingFace = -1;
    m_TouchedFace = -1;
    const int entityHierarchy = (entity->GetEntityFlags() & OX_3DENTITY_HIERARCHICALOBSTACLE) ? 1 : 0;

    for (OXObject* object : candidates) {
        OX3dEntity* obstacle = OX3dEntity::Cast(object);
        if (!obstacle || obstacle == entity)
            continue;
        const bool moving = obstacle->HasAttribute(m_MovingAttribute) != 0;
        const NuMatrix obstacleCurrent = obstacle->GetWorldMatrix();
        // An obstacle that is not moving, or has no snapshot, keeps equal ends and so stands still
        // during the sweep.
        NuMatrix obstaclePrevious = obstacleCurrent;
        if (moving)
            if (const MovingObstacleRecord* record = GetSnapshot(obstacle->GetID()))
                obstaclePrevious = record->WorldMatrix;
        const int obstacleHierarchy = (obstacle->GetEntityFlags() & OX_3DENTITY_HIERARCHICALOBSTACLE) ? 1 : 0;

        // The previous placement is taken as free without a test, so a hit on the first step falls
        // back to it.
        NuMatrix lastFree = previous;
        const float increment = 1.0f / static_cast<float>(steps);
        float fraction = 0.0f;
        for (int step = 1; step <= steps; ++step) {
            fraction += increment;
            const bool last = step == steps;
            int obstaclePrecision = SettingsOf(obstacle).Precision;
            if (geometryPrecision)
                obstaclePrecision = geometryPrecision;
            // Fractions summed step by step can fall short of 1: the last
            // step is the current placement itself.
            const NuMatrix stepMatrix = last ? current : Interpolated(fraction, previous, current);
            const NuMatrix obstacleStep =
                last ? obstacleCurrent : Interpolated(fraction, obstaclePrevious, obstacleCurrent);
            // The tests take entities and not matrices, so both sides have to be placed at the
            // same fraction first.
            entity->SetWorldMatrix(stepMatrix);
            if (moving)
                obstacle->SetWorldMatrix(obstacleStep);
            OX3dEntity* part = nullptr;
            OX3dEntity* subObstacle = nullptr;
            bool exchanged = false;
            if (!TestPair(entity, precision, entityHierarchy, obstacle, obstaclePrecision, obstacleHierarchy, part,
                          subObstacle, exchanged)) {
                lastFree = stepMatrix;
                continue;
            }

            RecenterAnimation(entity, m_Context);
            NuMatrix result = lastFree;
            // A fraction of the way from the previous placement to the colliding step, not from
            // the last free one. The first try is 0.5; the second is 0.25 if that collided or 0.75
            // if it was free, with the width halved each time.
            float position = 1.0f;
            float width = 0.5f;
            bool colliding = true;
            // With no halvings the body is skipped, colliding stays true and the result is the
            // last free step.
            for (int halving = 0; halving < halvings; ++halving) {
                position = colliding ? position - width : position + width;
                const NuMatrix tried = Interpolated(position, previous, stepMatrix);
                entity->SetWorldMatrix(tried);
                if (moving)
                    obstacle->SetWorldMatrix(Interpolated(position, obstaclePrevious, obstacleStep));
                OX3dEntity* triedPart = nullptr;
                OX3dEntity* triedSub = nullptr;
                bool triedExchanged = false;
                colliding = TestPair(entity, precision, entityHierarchy, obstacle, obstaclePrecision, obstacleHierarchy,
                                     triedPart, triedSub, triedExchanged) != 0;
                if (colliding) {
                    // A free test names no parts: the latest hit keeps them.
                    part = triedPart;
                    subObstacle = triedSub;
                    exchanged = triedExchanged;
                } else {
                    result = tried;
                }
                width *= 0.5f;
            }
            if (colliding)
                result = lastFree;
            // Must come before the matrices are restored: the impact is worked out from the world
            // placements of the last test.
            FillImpact(impact, impactFlags, entity, part, obstacle, subObstacle, result, exchanged);
            // The entity is not left at the free placement; the caller gets that only through the
            // impact's world matrix.
            entity->SetWorldMatrix(current);
            if (moving)
                obstacle->SetWorldMatrix(obstacleCurrent);
            return 1;
        }
        if (moving)
            obstacle->SetWorldMatrix(obstacleCurrent);
    }
    entity->SetWorldMatrix(current);
    return 0;
}

// Writes the two entity ids and then only what the flags lead to, leaving other members as the
// caller passed them. The order matters: the point is found first, the vertex searches may start
// from it, and the projection further down needs the touching vertex.
void CollisionManager::FillImpact(CollisionImpact* impact, int flags, OX3dEntity* entity, OX3dEntity* part,
                                  OX3dEntity* obstacle, OX3dEntity* subObstacle, const NuMatrix& matrix, bool exchanged)
{
    // A null record makes the detection a plain yes or no test.
    if (!impact)
        return;
    impact->OwnerEntity = entity->GetID();
    impact->TouchedObstacle = obstacle->GetID();
    if (flags & IMPACT_TOUCHEDSUBOBSTACLE)
        impact->TouchedSubObstacle = subObstacle ? subObstacle->GetID() : 0;
    if (flags & IMPACT_OBJECTPART)
        impact->ObjectPart = part ? part->GetID() : 0;
    // For a hierarchy, the meshes and faces belong to the part that was hit and not to its root.
    OX3dEntity* touched = subObstacle ? subObstacle : obstacle;
    OX3dEntity* touching = part ? part : entity;
    OXMesh* touchedMesh = touched->GetCurrentMesh();
    OXMesh* touchingMesh = touching->GetCurrentMesh();
    // After an exchanged test the obstacle was the first argument, so its face is in the touching
    // member.
    const int touchedFace = exchanged ? m_TouchingFace : m_TouchedFace;
    const int touchingFace = exchanged ? m_TouchedFace : m_TouchingFace;
    if (flags & (IMPACT_TOUCHEDFACE | IMPACT_POINT | IMPACT_NORMAL))
        impact->TouchedFace = touchedFace;
    if (flags & IMPACT_TOUCHINGFACE)
        impact->TouchingFace = touchingFace;

    // Without a mesh on both sides, only the ids, the face indices and the world matrix can be
    // filled.
    if (touchedMesh && touchingMesh) {
        // Checked before a face or its corners are read, as an index may be -1 or beyond the mesh.
        const bool touchedUsable = FaceUsable(*touchedMesh, touchedFace);
        const bool touchingUsable = FaceUsable(*touchingMesh, touchingFace);
        if ((flags & IMPACT_POINT) && touchedFace >= 0 && touchingFace >= 0) {
            if (touchedUsable && touchingUsable) {
                NuVector first[3];
                NuVector second[3];
                WorldTriangle(*touched, *touchedMesh, touchedFace, first);
                WorldTriangle(*touching, *touchingMesh, touchingFace, second);
                // Taken from the world corners and left unnormalized.
                const NuVector firstNormal = CrossProduct(first[1] - first[0], first[2] - first[0]);
                const NuVector secondNormal = CrossProduct(second[1] - second[0], second[2] - second[0]);
                NuVector sum;
                int hits = 0;
                // Each edge of one triangle is tested against the other triangle, both ways, and
                // the crossings are averaged: hits at x = 1 and x = 3 give an impact point at x =
                // 2.
                for (int edge = 0; edge < 3; ++edge) {
                    const int next = (edge + 1) % 3;
                    NuVector hit;
                    float distance = 0.0f;
                    if (NuIntersect::SegmentFace(NuRay::FromPoints(first[edge], first[next]), second[0], second[1],
                                                 second[2], secondNormal, hit, distance)) {
                        sum += hit;
                        ++hits;
                    }
                    if (NuIntersect::SegmentFace(NuRay::FromPoints(second[edge], second[next]), first[0], first[1],
                                                 first[2], firstNormal, hit, distance)) {
                        sum += hit;
                        ++hits;
                    }
                }
                // When no edge crosses, the point is left as it was, which also avoids dividing by
                // zero.
                if (hits > 0)
                    impact->ImpactPoint = sum / static_cast<float>(hits);
            }
            // Cleared so that the vertex projection below does not replace this point, and the
            // touching vertex is not searched for the point's sake alone.
            flags &= ~IMPACT_POINT;
        }
        if (flags & IMPACT_TOUCHEDVERTEX) {
            NuVector point;
            // With no face known, the centre of the touching entity stands in for the contact, and
            // the search covers the whole mesh.
            if (touchedFace < 0) {
                NuVector center;
                touching->GetBaryCenter(&center);
                touched->InverseTransform(&point, &center);
            } else {
                touched->InverseTransform(&point, &impact->ImpactPoint);
            }
            impact->TouchedVertex =
                touchedFace < 0 || touchedUsable ? NearestVertex(*touchedMesh, point, touchedFace) : -1;
        }
        // A point still wanted here needs the touching vertex for its projection, so
        // TouchingVertex is then written even without its own flag.
        if (flags & (IMPACT_TOUCHINGVERTEX | IMPACT_POINT)) {
            NuVector point;
            if (touchingFace < 0) {
                NuVector center;
                touched->GetBaryCenter(&center);
                touching->InverseTransform(&point, &center);
            } else {
                touching->InverseTransform(&point, &impact->ImpactPoint);
            }
            impact->TouchingVertex =
                touchingFace < 0 || touchingUsable ? NearestVertex(*touchingMesh, point, touchingFace) : -1;
        }
        // Reached when the touched face is known but the touching one is not, since two known
        // faces have already cleared the flag. The point becomes the touching vertex dropped onto
        // the plane of the touched face.
        if ((flags & IMPACT_POINT) && touchedFace >= 0 && impact->TouchingVertex >= 0 &&
            impact->TouchingVertex < touchingMesh->GetVertexCount() && touchedUsable) {
            NuVector local;
            touchingMesh->GetVertexPosition(impact->TouchingVertex, &local);
            NuVector world;
            touching->Transform(&world, &local);
            NuVector point;
            touched->InverseTransform(&point, &world);
            // Needs unit length, because the dot product below serves as the distance from the
            // plane.
            const NuVector normal = NormalizedIfLong(*touchedMesh->GetFaceNormal(touchedFace));
            const NuVector origin = *touchedMesh->GetFaceVertex(touchedFace, 0);
            // With normal (0, 1, 0), an origin at y = 2 and a point at y = 5, the dot product is 3
            // and the point moves to y = 2. This happens in the touched entity's space, so it is
            // transformed back afterwards.
            point = point - normal * DotProduct(point - origin, normal);
            touched->Transform(&impact->ImpactPoint, &point);
        }
        if ((flags & IMPACT_NORMAL) && touchedUsable) {
            NuVector normal;
            touched->TransformVector(&normal, touchedMesh->GetFaceNormal(touchedFace));
            // Normalized after the transform, as a scaled entity changes the vector's length.
            impact->ImpactNormal = NormalizedIfLong(normal);
        }
    }
    // Outside the mesh block, so the free placement is reported for entities without a mesh too.
    if (flags & IMPACT_WORLDMATRIX)
        impact->ImpactWorldMatrix = matrix;
}
