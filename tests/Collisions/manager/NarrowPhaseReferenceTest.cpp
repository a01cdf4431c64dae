// The exact tests against references: triangle/triangle, segment/triangle
// and segment/box against CGAL's exact predicates; the box/face and
// face/face tests on random mesh pairs against FCL's mesh collision; the
// oriented box test against Bullet's box/box detector. Random cases whose
// answer changes within a small shift of one side are too close to call in
// floats (and within the face tests' 0.001 enlargement): they are counted,
// not compared. Touching and coplanar cases are checked on their own.
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btDiscreteCollisionDetectorInterface.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <fcl/narrowphase/collision.h>

#include <functional>
#include <random>

#include "CollisionManagerFixture.h"
#include "NuIntersect.h"
#include "NuRay.h"

namespace {

using collisionstest::CollisionManagerTest;
using collisionstest::Triangle;
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;

// Each test builds the same shapes twice, as entities for the manager and in the form of a
// reference library, and compares the two yes or no answers. In the random tests Clear asks the
// reference again under small shifts, Tally drops the cases whose answer wavers and counts the
// rest, and ExpectMeaningful finally checks that enough cases of both answers were left. Exact
// passes a point to CGAL without rounding, as every finite float has an exact value there. The
// conversions for FCL and Bullet turn the row layout of NuMatrix into the column layout of those
// libraries.
Kernel::Point_3 Exact(const NuVector& point) { return Kernel::Point_3(point.x, point.y, point.z); }

// No shift, then one step each way along the three axes. Clear scales these unit steps by its
// length.
const NuVector Shifts[] = { NuVector(),         NuVector(1, 0, 0), NuVector(-1, 0, 0), NuVector(0, 1, 0),
                            NuVector(0, -1, 0), NuVector(0, 0, 1), NuVector(0, 0, -1) };

// The reference's answer when it holds under every shift of the given
// length, else -1.
int Clear(float shift, const std::function<bool(const NuVector&)>& reference)
{
    // The answer in place is the one that every shift has to repeat. Two shapes overlapping by
    // 0.0005 along x alone, for example, come apart under a shift of 0.001 and give -1.
    const bool answer = reference(NuVector());
    for (const NuVector& direction : Shifts)
        if (reference(direction * shift) != answer)
            return -1;
    return answer ? 1 : 0;
}

// The counts of one kind of comparison over a test. Compared and Skipped add up to the calls of
// Check, and Hits is the part of Compared where the reference found a meeting.
struct Tally
{
    int Compared = 0;
    int Hits = 0;
    int Skipped = 0;

    // Takes the result of Clear as reference: -1, 0 or 1. Our own result may be any number, as
    // just zero or nonzero matters.
    void Check(int reference, int ours, const char* what, int index)
    {
        if (reference < 0) {
            ++Skipped;
            return;
        }
        ++Compared;
        // The -1 has returned above, so this adds 0 or 1.
        Hits += reference;
        // An EXPECT lets the remaining cases run, and the index tells which one differed.
        EXPECT_EQ(ours != 0, reference != 0) << what << " case " << index;
    }

    // Guards against a test that passes because nearly all cases were skipped or had the same
    // answer. Of 1000 cases more than 800 must be compared; with 850 compared, the hits must lie
    // between 86 and 764. Changing the ranges of the random shapes can push the shares out of
    // these limits.
    void ExpectMeaningful(int cases) const
    {
        EXPECT_GT(Compared, cases * 8 / 10);
        EXPECT_GT(Hits, Compared / 10);
        EXPECT_LT(Hits, Compared * 9 / 10);
    }
};

class NarrowPhaseReferenceTest : public CollisionManagerTest
{
protected:
    // The face and line tests work on the entity's current mesh, so each shape needs an entity
    // that shows it.
    OX3dEntity* Shown(OXMesh* mesh)
    {
        OX3dEntity* entity = Entity("shown");
        entity->SetCurrentMesh(mesh, 1);
        return entity;
    }

    // Taking the array by reference fixes its length at three in the parameter's type.
    OXMesh* TriangleMesh(const NuVector (&corners)[3])
    {
        return Mesh({ corners[0], corners[1], corners[2] }, { Triangle{ 0, 1, 2 } });
    }

    // A mesh with one line and no faces, so that FaceFaceIntersection has a line to test against
    // the other entity's triangle.
    OXMesh* SegmentMesh(const NuVector& start, const NuVector& end)
    {
        OXMesh* mesh = Mesh({ start, end }, {});
        mesh->SetLineCount(1);
        mesh->SetLine(0, 0, 1);
        return mesh;
    }

    // The seed is fixed and the test framework builds a new fixture for each test, so the draws of
    // one test do not depend on which others ran. Adding a draw inside a test changes all the
    // cases after it.
    std::mt19937 random{ 11 };
};

TEST_F(NarrowPhaseReferenceTest, TrianglesAndSegmentsAgreeWithExactPredicates)
{
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    auto point = [&] { return NuVector(coordinate(random), coordinate(random), coordinate(random)); };
    constexpr int Cases = 1000;
    Tally triangles;
    Tally segments;
    Tally boxes;
    for (int index = 0; index < Cases; ++index) {
        NuVector first[3] = { point(), point(), point() };
        NuVector second[3] = { point(), point(), point() };
        OXMesh* firstMesh = TriangleMesh(first);
        OXMesh* secondMesh = TriangleMesh(second);
        OX3dEntity* a = Shown(firstMesh);
        OX3dEntity* b = Shown(secondMesh);
        const Kernel::Triangle_3 exactFirst(Exact(first[0]), Exact(first[1]), Exact(first[2]));
        // Just the second triangle is shifted, as only the position of one relative to the other
        // matters.
        triangles.Check(Clear(1e-3f,
                              [&](const NuVector& shift) {
                                  return CGAL::do_intersect(exactFirst, Kernel::Triangle_3(Exact(second[0] + shift),
                                                                                           Exact(second[1] + shift),
                                                                                           Exact(second[2] + shift)));
                              }),
                        collisions->FaceFaceIntersection(a, b), "triangles", index);

        const NuVector start = point() * 1.5f;
        // The end lies roughly opposite the start: their middle is a quarter of a random point, so
        // within 0.25 of the origin on each axis. The segment thus passes near the middle of the
        // shapes, which keeps the hits frequent enough for ExpectMeaningful.
        const NuVector end = point() * 0.5f - start;
        OX3dEntity* segment = Shown(SegmentMesh(start, end));
        const int segmentReference = Clear(1e-3f, [&](const NuVector& shift) {
            return CGAL::do_intersect(Kernel::Segment_3(Exact(start + shift), Exact(end + shift)), exactFirst);
        });
        segments.Check(segmentReference, collisions->FaceFaceIntersection(a, segment), "segment", index);

        // The box test finds segments that cross the box's surface: one
        // wholly inside is left to the vertex tests that come first.
        const NuVector center = point() * 0.5f;
        const NuBbox box(center - NuVector(0.3f, 0.3f, 0.3f), center + NuVector(0.3f, 0.3f, 0.3f));
        boxes.Check(Clear(1e-3f,
                          [&](const NuVector& shift) {
                              const Kernel::Iso_cuboid_3 cuboid(Exact(box.Min), Exact(box.Max));
                              const Kernel::Point_3 from = Exact(start + shift);
                              const Kernel::Point_3 to = Exact(end + shift);
                              // CGAL takes the cuboid as solid and says yes to a segment within
                              // it, so the second condition removes those. It asks for both ends
                              // strictly inside: an end on the surface still leaves a hit.
                              return CGAL::do_intersect(Kernel::Segment_3(from, to), cuboid) &&
                                     !(cuboid.has_on_bounded_side(from) && cuboid.has_on_bounded_side(to));
                          }),
                    NuIntersect::SegmentBox(NuRay::FromPoints(start, end), box), "segment/box", index);
        // Destroyed in every round so that a thousand rounds do not pile up five objects each; the
        // entities go before the meshes they show. The casts give the list one element type.
        for (OXObject* object : { static_cast<OXObject*>(a), static_cast<OXObject*>(b), static_cast<OXObject*>(segment),
                                  static_cast<OXObject*>(firstMesh), static_cast<OXObject*>(secondMesh) })
            context->DestroyObject(object);
    }
    triangles.ExpectMeaningful(Cases);
    segments.ExpectMeaningful(Cases);
    boxes.ExpectMeaningful(Cases);
}

TEST_F(NarrowPhaseReferenceTest, TouchingAndCoplanarTriangles)
{
    const NuVector base[3] = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) };
    OX3dEntity* a = Shown(TriangleMesh(base));
    // Each case is set against the right triangle at z = 0 with its corners at the origin, (1, 0,
    // 0) and (0, 1, 0). The parallel one lies 0.01 above it, ten times the enlargement of the face
    // tests, so it must count as apart.
    const struct
    {
        const char* Name;
        NuVector Corners[3];
    } cases[] = {
        { "sharing a vertex", { NuVector(0, 0, 0), NuVector(-1, 0, 1), NuVector(0, -1, 1) } },
        { "vertex on the face", { NuVector(0.25f, 0.25f, 0), NuVector(0.25f, 0.25f, 1), NuVector(0.5f, 0, 1) } },
        { "edge across the face", { NuVector(0.2f, -1, 0), NuVector(0.2f, 2, 0), NuVector(0.2f, 0, 1) } },
        { "coplanar overlapping", { NuVector(0.2f, 0.2f, 0), NuVector(2, 0.2f, 0), NuVector(0.2f, 2, 0) } },
        { "coplanar disjoint", { NuVector(2, 2, 0), NuVector(3, 2, 0), NuVector(2, 3, 0) } },
        { "parallel above", { NuVector(0, 0, 0.01f), NuVector(1, 0, 0.01f), NuVector(0, 1, 0.01f) } },
    };
    const Kernel::Triangle_3 exactBase(Exact(base[0]), Exact(base[1]), Exact(base[2]));
    for (const auto& test : cases) {
        // Asked directly and not through Clear: a shift would part triangles that merely touch,
        // and the very cases meant here would be skipped.
        const bool reference = CGAL::do_intersect(
            exactBase, Kernel::Triangle_3(Exact(test.Corners[0]), Exact(test.Corners[1]), Exact(test.Corners[2])));
        OX3dEntity* b = Shown(TriangleMesh(test.Corners));
        EXPECT_EQ(collisions->FaceFaceIntersection(a, b) != 0, reference) << test.Name;
    }
}

// A random soup of triangles in the unit box.
std::vector<NuVector> Soup(std::mt19937& random, int triangles)
{
    // Each three vertices in a row make one triangle and no vertex is shared, so 6 triangles take
    // 18 vertices. The face list of the mesh test and FclMesh both count on this order.
    std::uniform_real_distribution<float> coordinate(-0.5f, 0.5f);
    std::vector<NuVector> vertices;
    for (int vertex = 0; vertex < triangles * 3; ++vertex)
        vertices.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    return vertices;
}

NuMatrix Placement(std::mt19937& random, float reach)
{
    // Gives a turn and a move without scale, since the transforms of FCL and Bullet used here
    // stand for rigid placements. The position reaches at most the given distance along each axis;
    // a larger reach makes meetings rarer.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    NuMatrix matrix;
    MatrixFromAxisAngle(matrix, NuVector(unit(random), unit(random), unit(random)), 3.0f * unit(random));
    matrix.SetPosition(NuVector(unit(random), unit(random), unit(random)) * reach);
    return matrix;
}

fcl::Transform3d ToFcl(const NuMatrix& matrix, const NuVector& shift = NuVector())
{
    fcl::Transform3d transform = fcl::Transform3d::Identity();
    // NuMatrix holds the axes in its rows and the position in row 3, while FCL multiplies column
    // vectors, so the turn is transposed: Data[0][1] goes to (1, 0). Copied straight, it would
    // turn the other way.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            transform.linear()(column, row) = matrix.Data[row][column];
    // The shift is added to the world position, after the turn, so it moves along the world axes
    // whatever the placement.
    transform.translation() =
        fcl::Vector3d(matrix.Data[3][0] + shift.x, matrix.Data[3][1] + shift.y, matrix.Data[3][2] + shift.z);
    return transform;
}

std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> FclMesh(const std::vector<NuVector>& vertices)
{
    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    std::vector<fcl::Vector3d> points;
    std::vector<fcl::Triangle> triangles;
    for (const NuVector& vertex : vertices)
        points.emplace_back(vertex.x, vertex.y, vertex.z);
    // Steps by whole triangles, so the number of vertices has to be a multiple of three.
    for (size_t first = 0; first < vertices.size(); first += 3)
        triangles.emplace_back(first, first + 1, first + 2);
    // FCL takes geometry only between these two calls, and endModel builds the tree of boxes that
    // the collision query walks.
    model->beginModel();
    model->addSubModel(points, triangles);
    model->endModel();
    return model;
}

bool FclCollide(const std::shared_ptr<fcl::CollisionGeometryd>& first, const fcl::Transform3d& firstPlace,
                const std::shared_ptr<fcl::CollisionGeometryd>& second, const fcl::Transform3d& secondPlace)
{
    fcl::CollisionObjectd a(first, firstPlace);
    fcl::CollisionObjectd b(second, secondPlace);
    // The default request is enough, as just the presence of a contact is asked for, not where it
    // lies or how many there are.
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    return fcl::collide(&a, &b, request, result) > 0;
}

TEST_F(NarrowPhaseReferenceTest, MeshPairsAgreeWithMeshCollision)
{
    constexpr int Pairs = 1000;
    // Four times the 0.001 by which the face tests enlarge, so a pair that meets merely through
    // the enlargement is skipped and not reported as a difference.
    constexpr float Shift = 0.004f;
    Tally faces;
    Tally boxes;
    for (int index = 0; index < Pairs; ++index) {
        const std::vector<NuVector> first = Soup(random, 6);
        const std::vector<NuVector> second = Soup(random, 6);
        // Names the vertices in the same threes as FclMesh, so that both sides see the same
        // triangles.
        std::vector<Triangle> faceList;
        for (int face = 0; face < 6; ++face)
            faceList.push_back(Triangle{ face * 3, face * 3 + 1, face * 3 + 2 });
        OXMesh* firstMesh = Mesh(first, faceList);
        OXMesh* secondMesh = Mesh(second, faceList);
        OX3dEntity* a = Shown(firstMesh);
        OX3dEntity* b = Shown(secondMesh);
        const NuMatrix placeA = Placement(random, 0.6f);
        const NuMatrix placeB = Placement(random, 0.6f);
        // The same matrices go to the entities here and to FCL below; the vertices stay in local
        // space on both sides.
        a->SetWorldMatrix(placeA);
        b->SetWorldMatrix(placeB);
        const auto meshA = FclMesh(first);
        const auto meshB = FclMesh(second);
        faces.Check(
            Clear(Shift,
                  [&](const NuVector& shift) { return FclCollide(meshA, ToFcl(placeA), meshB, ToFcl(placeB, shift)); }),
            collisions->FaceFaceIntersection(a, b), "faces", index);

        // a's local box as a solid box against b's triangles.
        const NuBbox local = a->GetBoundingBox(1);
        const NuVector size = local.Max - local.Min;
        // FCL's box is centred on its own origin and takes whole side lengths, not halves. Being
        // solid, it also meets triangles that lie wholly inside, as BoxFaceIntersection does.
        auto solid = std::make_shared<fcl::Boxd>(size.x, size.y, size.z);
        NuMatrix boxPlace = placeA;
        // The local box is seldom centred on the entity's origin, so the placement moves to the
        // world position of its centre. If it runs from -0.5 to 0.3 in x, the side is 0.8 and the
        // centre -0.1.
        boxPlace.SetPosition(NuMultiplyVector(placeA, local.GetCenter()));
        boxes.Check(Clear(Shift,
                          [&](const NuVector& shift) {
                              return FclCollide(solid, ToFcl(boxPlace), meshB, ToFcl(placeB, shift));
                          }),
                    collisions->BoxFaceIntersection(a, 0, 1, b), "box/faces", index);
        for (OXObject* object : { static_cast<OXObject*>(a), static_cast<OXObject*>(b),
                                  static_cast<OXObject*>(firstMesh), static_cast<OXObject*>(secondMesh) })
            context->DestroyObject(object);
    }
    faces.ExpectMeaningful(Pairs);
    boxes.ExpectMeaningful(Pairs);
}

// Bullet's detector returns nothing itself but reports each contact to an object like this one. It
// remembers whether a contact touched, so a new one is needed for every query.
struct DepthResult : btDiscreteCollisionDetectorInterface::Result
{
    bool Touching = false;
    // These two are required by the interface; the answer does not depend on which parts of the
    // shapes met.
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
    {
        // The depth is a signed distance, negative when the boxes overlap, so a reported point
        // with a gap left does not count.
        if (depth <= 0)
            Touching = true;
    }
};

btTransform ToBullet(const NuMatrix& matrix)
{
    btMatrix3x3 basis;
    // Transposed for the same reason as in ToFcl: the first index of a btMatrix3x3 is the row, and
    // Bullet multiplies column vectors.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            basis[column][row] = matrix.Data[row][column];
    return btTransform(basis, btVector3(matrix.Data[3][0], matrix.Data[3][1], matrix.Data[3][2]));
}

TEST_F(NarrowPhaseReferenceTest, OrientedBoxesAgreeWithBoxBoxDetection)
{
    std::uniform_real_distribution<float> half(0.1f, 1.0f);
    constexpr int Cases = 1000;
    Tally tally;
    // One pair of entities serves all cases. Both box and matrix are set anew in each round, so
    // nothing carries over from the last one.
    OX3dEntity* a = Entity("a");
    OX3dEntity* b = Entity("b");
    for (int index = 0; index < Cases; ++index) {
        const NuVector halfA(half(random), half(random), half(random));
        const NuVector halfB(half(random), half(random), half(random));
        // Centred on the origin because btBoxShape is, so the placements can be used unchanged on
        // both sides.
        const NuBbox boxA(-halfA, halfA);
        const NuBbox boxB(-halfB, halfB);
        a->SetBoundingBox(&boxA, 1);
        b->SetBoundingBox(&boxB, 1);
        const NuMatrix placeA = Placement(random, 1.0f);
        const NuMatrix placeB = Placement(random, 1.0f);
        a->SetWorldMatrix(placeA);
        b->SetWorldMatrix(placeB);
        const int reference = Clear(2e-3f, [&](const NuVector& shift) {
            // Bullet's box shape takes half sides, unlike the FCL box above.
            btBoxShape first(btVector3(halfA.x, halfA.y, halfA.z));
            btBoxShape second(btVector3(halfB.x, halfB.y, halfB.z));
            btBoxBoxDetector detector(&first, &second);
            btDiscreteCollisionDetectorInterface::ClosestPointInput input;
            input.m_transformA = ToBullet(placeA);
            NuMatrix shifted = placeB;
            // Moves the second box alone, along the world axes, and keeps its turn. The copy
            // leaves placeB as it is for the next shift.
            shifted.SetPosition(placeB.GetRow(3) + shift);
            input.m_transformB = ToBullet(shifted);
            DepthResult result;
            detector.getClosestPoints(input, result, nullptr);
            return result.Touching;
        });
        tally.Check(reference, collisions->BoxBoxIntersection(a, 0, 1, b, 0, 1), "oriented boxes", index);
    }
    tally.ExpectMeaningful(Cases);
}

} // namespace
