/*
 * Tests a curve as a whole: its list of control points, evaluation by length, derived tangents,
 * display mesh and chunks. The tests share one cycle: a change to the curve or to a listed point
 * outdates it, and GetLength, a position query or a frustum test brings it up to date, refreshing
 * the points' lengths and tangents and, unless the curve is hidden, its line mesh. State stored in
 * points or mesh is therefore read only after such a call. The last part holds positions against a
 * plain scalar evaluation, built from the same stored point data, and demands identical bits.
 */
#include "ROXRenderManagerFixture.h"

#include "NuColor.h"
#include "NuMatrix.h"
#include "OXMesh.h"
#include "OXStateChunk.h"
#include "ROXChunkRoundTrip.h"
#include "ROXCurve.h"
#include "ROXCurvePoint.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

void ExpectVector(const NuVector& actual, const NuVector& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ROXCurveTest : public ROXRenderManagerFixture
{
protected:
    // Gives the point its place before it joins a curve. The linear flag belongs to the segment
    // that starts at this point, so on the last point of an open curve it affects no segment.
    // Returns null when the object could not be made.
    ROXCurvePoint* NewPoint(const NuVector& position, int linear)
    {
        ROXCurvePoint* point = ROXCurvePoint::Cast(m_Context->CreateObject(ROXCurvePoint::m_ClassID, "point"));
        if (point) {
            point->SetPosition(&position);
            point->SetLinear(linear);
        }
        return point;
    }

    // Points are listed in the order given, with straight segments unless asked otherwise. The new
    // curve has not been moved, so the positions hold in its own frame as well as in the world.
    ROXCurve* NewCurve(std::initializer_list<NuVector> positions, int linear = 1)
    {
        ROXCurve* curve = ROXCurve::Cast(m_Context->CreateObject(ROXCurve::m_ClassID, "curve"));
        if (!curve)
            return nullptr;
        for (const NuVector& position : positions)
            curve->AddControlPoint(NewPoint(position, linear));
        return curve;
    }

    // Null for an index outside the list as well as for a point of another class, since
    // dynamic_cast passes null through.
    ROXCurvePoint* Point(ROXCurve* curve, int index) { return dynamic_cast<ROXCurvePoint*>(curve->GetControlPoint(index)); }

    // Copies the positions out, so a result still shows the old state after the mesh has been
    // rebuilt. The list is empty if the mesh gives no position data.
    static std::vector<NuVector> MeshPositions(OXMesh* mesh)
    {
        std::vector<NuVector> positions;
        uint32_t stride = 0;
        const auto* bytes = static_cast<const uint8_t*>(mesh->GetPositionsPtr(&stride));
        for (int index = 0; bytes && index < mesh->GetVertexCount(); ++index) {
            NuVector position;
            // Vertices lie stride bytes apart, which need not be the size of a vector, so the
            // address is computed in bytes.
            std::memcpy(&position, bytes + static_cast<size_t>(index) * stride, sizeof(position));
            positions.push_back(position);
        }
        return positions;
    }
};

TEST_F(ROXCurveTest, ControlPointListTakesEachPointOnce)
{
    ROXCurve* curve = NewCurve({});
    ROXCurve* other = NewCurve({});
    ROXCurvePoint* a = NewPoint(NuVector(), 0);
    ROXCurvePoint* b = NewPoint(NuVector(), 0);
    ROXCurvePoint* c = NewPoint(NuVector(), 0);
    ROXCurvePoint* stranger = NewPoint(NuVector(), 0);
    ASSERT_TRUE(curve && other && a && b && c && stranger);

    EXPECT_EQ(curve->AddControlPoint(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->InsertControlPoint(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->RemoveControlPoint(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->AddControlPoint(a), OX_OK);
    EXPECT_EQ(curve->AddControlPoint(a), OXERR_ALREADYPRESENT);
    // Puts b in front of a, so the list reads b, a, and then c is appended behind them.
    EXPECT_EQ(curve->InsertControlPoint(a, b), OX_OK);
    // A "before" point that is not in the list appends.
    EXPECT_EQ(curve->InsertControlPoint(stranger, c), OX_OK);
    // Inserting refuses a duplicate just as adding does, even though null as the "before" point is
    // no error in itself.
    EXPECT_EQ(curve->InsertControlPoint(nullptr, c), OXERR_ALREADYPRESENT);
    ASSERT_EQ(curve->GetControlPointCount(), 3);
    EXPECT_EQ(curve->GetControlPoint(0), static_cast<OXCurvePoint*>(b));
    EXPECT_EQ(curve->GetControlPoint(1), static_cast<OXCurvePoint*>(a));
    EXPECT_EQ(curve->GetControlPoint(2), static_cast<OXCurvePoint*>(c));
    EXPECT_EQ(curve->GetControlPoint(-1), nullptr);
    EXPECT_EQ(curve->GetControlPoint(3), nullptr);
    // Joining the list also makes the curve the point's parent, so the point moves with the curve.
    EXPECT_EQ(c->GetParent(), static_cast<OX3dEntity*>(curve));

    // Removing a point the list lacks still lets it go from its own curve.
    other->AddControlPoint(stranger);
    EXPECT_EQ(curve->RemoveControlPoint(stranger), OX_OK);
    EXPECT_EQ(stranger->GetCurve(), nullptr);
    EXPECT_EQ(other->GetControlPointCount(), 1);

    EXPECT_EQ(curve->RemoveControlPoint(a), OX_OK);
    EXPECT_EQ(curve->GetControlPointCount(), 2);
    EXPECT_EQ(a->GetCurve(), nullptr);
    // Removal ends the link to the curve but keeps the parent, so a released point still moves
    // with the curve.
    EXPECT_EQ(a->GetParent(), static_cast<OX3dEntity*>(curve));

    EXPECT_EQ(curve->RemoveAllControlPoints(), OX_OK);
    EXPECT_EQ(curve->GetControlPointCount(), 0);
    EXPECT_EQ(b->GetCurve(), nullptr);
    EXPECT_EQ(b->GetParent(), static_cast<OX3dEntity*>(curve));
}

TEST_F(ROXCurveTest, ListAndShapeChangesOutdateTheCurve)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    // Starts from a curve that is up to date, then reports whether the change outdated it. The
    // early return keeps a curve that was outdated all along from counting as a success.
    const auto outdates = [&](auto change) {
        curve->GetLength();
        if (!curve->IsUpToDate())
            return false;
        change();
        return curve->IsUpToDate() == 0;
    };
    EXPECT_TRUE(outdates([&] { curve->Close(); }));
    // Closing a curve that is already closed changes nothing and so costs no update; the same goes
    // for opening an open one below.
    EXPECT_FALSE(outdates([&] { curve->Close(); }));
    EXPECT_TRUE(outdates([&] { curve->Open(); }));
    EXPECT_FALSE(outdates([&] { curve->Open(); }));
    EXPECT_TRUE(outdates([&] { curve->SetStepCount(7); }));
    EXPECT_TRUE(outdates([&] { curve->SetFittingCoeff(0.5f); }));
    EXPECT_TRUE(outdates([&] { curve->AddControlPoint(NewPoint(NuVector(2.0f, 0.0f, 0.0f), 1)); }));
    // Destroying a listed point has to take it out of the list as well as outdate the curve: the
    // count falls from 3 back to 2.
    EXPECT_TRUE(outdates([&] { m_Context->DestroyObject(curve->GetControlPoint(2)); }));
    EXPECT_EQ(curve->GetControlPointCount(), 2);
    EXPECT_EQ(curve->GetStepCount(), 7);
    EXPECT_FLOAT_EQ(curve->GetFittingCoeff(), 0.5f);
}

TEST_F(ROXCurveTest, OpenCurveIsWalkedByArcLength)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(3.0f, 0.0f, 0.0f), NuVector(3.0f, 4.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    EXPECT_FLOAT_EQ(curve->GetLength(), 7.0f);
    // Each point holds the length from the start of the curve up to itself, here 0, 3 and 3 + 4 =
    // 7, not the length of its own segment.
    EXPECT_FLOAT_EQ(Point(curve, 0)->GetLength(), 0.0f);
    EXPECT_FLOAT_EQ(Point(curve, 1)->GetLength(), 3.0f);
    EXPECT_FLOAT_EQ(Point(curve, 2)->GetLength(), 7.0f);

    struct Case {
        float parameter;
        NuVector position;
        NuVector tangent;
    };
    // Parameters are shares of the total length of 7. For 5/7 the distance is 5, which is 2 into
    // the second segment of length 4 and gives (3, 2, 0). At 3/7 the corner itself is met, and the
    // tangent is still that of the segment arriving there. The values -1 and 2 clamp to the ends.
    const Case cases[] = {
        {0.0f, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f)},
        {3.0f / 7.0f, NuVector(3.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f)},
        {5.0f / 7.0f, NuVector(3.0f, 2.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f)},
        {1.0f, NuVector(3.0f, 4.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f)},
        {-1.0f, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f)},
        {2.0f, NuVector(3.0f, 4.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        NuVector position;
        NuVector tangent;
        ASSERT_EQ(curve->GetLocalPos(c.parameter, &position, &tangent), OX_OK);
        ExpectVector(position, c.position);
        ExpectVector(tangent, c.tangent);
    }
    EXPECT_EQ(curve->GetLocalPos(0.5f, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->GetPos(0.5f, nullptr), OXERR_INVALIDPARAMETER);

    // The points follow the curve, so the world answers move and turn with it.
    curve->Rotate(0.0f, 0.0f, 1.0f, 1.5707964f);
    curve->Translate(10.0f, 0.0f, 0.0f);
    NuVector position;
    NuVector tangent;
    ASSERT_EQ(curve->GetPos(1.0f, &position, &tangent), OX_OK);
    // The quarter turn about z takes the end (3, 4, 0) to (-4, 3, 0), and the move adds 10 to x.
    // The tangent (0, 1, 0) is turned to (-1, 0, 0) but not moved.
    ExpectVector(position, NuVector(6.0f, 3.0f, 0.0f));
    ExpectVector(tangent, NuVector(-1.0f, 0.0f, 0.0f));
    // The answer in the curve's own frame stays what it was before the curve moved.
    ASSERT_EQ(curve->GetLocalPos(1.0f, &position), OX_OK);
    ExpectVector(position, NuVector(3.0f, 4.0f, 0.0f));
}

TEST_F(ROXCurveTest, ClosedCurveWrapsItsParameter)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f), NuVector(1.0f, 1.0f, 0.0f),
                                NuVector(0.0f, 1.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    curve->Close();
    EXPECT_EQ(curve->IsOpen(), 0);
    EXPECT_FLOAT_EQ(curve->GetLength(), 4.0f);
    struct Case {
        float parameter;
        NuVector position;
    };
    // The square has a perimeter of 4, closing side included. For 0.875 the distance is 3.5, past
    // the last point at 3, so it lies halfway down the closing side at (0, 0.5, 0). The parameter
    // -0.25 wraps to 0.75, which is the last point itself.
    const Case cases[] = {
        {0.0f, NuVector(0.0f, 0.0f, 0.0f)},   {1.0f, NuVector(0.0f, 0.0f, 0.0f)},
        {2.0f, NuVector(0.0f, 0.0f, 0.0f)},   {-1.0f, NuVector(0.0f, 0.0f, 0.0f)},
        {0.25f, NuVector(1.0f, 0.0f, 0.0f)},  {1.25f, NuVector(1.0f, 0.0f, 0.0f)},
        {0.875f, NuVector(0.0f, 0.5f, 0.0f)}, {-0.25f, NuVector(0.0f, 1.0f, 0.0f)},
        // Far beyond what adding whole turns one by one could ever bring back.
        {-1e30f, NuVector(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        NuVector position;
        ASSERT_EQ(curve->GetLocalPos(c.parameter, &position), OX_OK);
        ExpectVector(position, c.position);
    }
}

TEST_F(ROXCurveTest, SplineSegmentFollowsItsTangentsUnscaled)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(10.0f, 0.0f, 0.0f)}, 0);
    ASSERT_NE(curve, nullptr);
    // Tangents equal to the chord make the cubic a straight line walked at even speed, so a
    // quarter of the length is at x = 2.5. If the tangents were scaled in any way, the speed would
    // vary and the point would shift.
    const NuVector along(10.0f, 0.0f, 0.0f);
    Point(curve, 0)->SetTangents(nullptr, &along);
    Point(curve, 1)->SetTangents(&along, nullptr);
    EXPECT_NEAR(curve->GetLength(), 10.0f, 1e-3f);
    NuVector position;
    ASSERT_EQ(curve->GetLocalPos(0.25f, &position), OX_OK);
    ExpectVector(position, NuVector(2.5f, 0.0f, 0.0f));

    // Sideways tangents bow the segment: longer than its chord, and at its
    // middle parameter the two tangent terms cancel.
    const NuVector side(0.0f, 10.0f, 0.0f);
    Point(curve, 0)->SetTangents(nullptr, &side);
    Point(curve, 1)->SetTangents(&side, nullptr);
    EXPECT_GT(curve->GetLength(), 10.5f);
    NuVector tangent;
    ASSERT_EQ(curve->GetLocalPos(0.5f, &position, &tangent), OX_OK);
    ExpectVector(position, NuVector(5.0f, 0.0f, 0.0f));
    // The segment rises first, crosses the chord at its middle and then runs below it, so at this
    // parameter it is heading downwards.
    EXPECT_LT(tangent.y, 0.0f);
    EXPECT_NEAR(tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z, 1.0f, 1e-4f);
}

TEST_F(ROXCurveTest, TCBTangentsComeFromTheNeighbours)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(2.0f, 0.0f, 0.0f), NuVector(2.0f, 2.0f, 0.0f)}, 0);
    ASSERT_NE(curve, nullptr);
    ROXCurvePoint* first = Point(curve, 0);
    ROXCurvePoint* middle = Point(curve, 1);
    // The last point is left in the stored-tangent mode, which the end of this test makes use of.
    first->SetTCBMode(1);
    middle->SetTCBMode(1);
    struct Case {
        float tension, continuity, bias;
        NuVector in, out;
    };
    // With D0 = (2, 0, 0) arriving at the middle point and D1 = (0, 2, 0) leaving it.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, NuVector(1.0f, 1.0f, 0.0f), NuVector(1.0f, 1.0f, 0.0f)},
        {1.0f, 0.0f, 0.0f, NuVector(0.0f, 0.0f, 0.0f), NuVector(0.0f, 0.0f, 0.0f)},
        {0.0f, 1.0f, 0.0f, NuVector(0.0f, 2.0f, 0.0f), NuVector(2.0f, 0.0f, 0.0f)},
        {0.0f, 0.0f, 1.0f, NuVector(2.0f, 0.0f, 0.0f), NuVector(2.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tension << " " << c.continuity << " " << c.bias);
        middle->SetTension(c.tension);
        middle->SetContinuity(c.continuity);
        middle->SetBias(c.bias);
        // The setters only outdate the curve; the tangents are computed when the length is asked
        // for.
        curve->GetLength();
        NuVector in;
        NuVector out;
        ASSERT_EQ(curve->GetTangents(middle, &in, &out), OX_OK);
        ExpectVector(in, c.in);
        ExpectVector(out, c.out);
        // The update stores what it computed in the point.
        middle->GetTangents(&in, &out);
        ExpectVector(in, c.in);
        ExpectVector(out, c.out);
    }
    // The first point of an open curve is its own previous neighbour.
    NuVector out;
    ASSERT_EQ(curve->GetTangentsByIndex(0, nullptr, &out), OX_OK);
    // With itself as the previous neighbour D0 is zero, so half of D1 = (2, 0, 0) is left.
    ExpectVector(out, NuVector(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(curve->GetTangentsByIndex(3, nullptr, &out), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->GetTangents(nullptr, nullptr, &out), OXERR_INVALIDPARAMETER);

    // Setting TCB tangents solves for the bias along the axis of the
    // largest difference of D0 and D1 (x here).
    middle->SetTension(0.0f);
    NuVector unit(1.0f, 0.0f, 0.0f);
    // A point in TCB mode needs both tangents, so a call with one of them missing is refused. The
    // stored-tangent point further down accepts a single one.
    EXPECT_EQ(curve->SetTangentsByIndex(1, &unit, nullptr), OXERR_INVALIDPARAMETER);
    ASSERT_EQ(curve->SetTangents(middle, &unit, &unit), OX_OK);
    EXPECT_FLOAT_EQ(middle->GetBias(), 2.0f);
    // At tension 1 the tangents are zero whatever the bias: it is kept.
    middle->SetTension(1.0f);
    ASSERT_EQ(curve->SetTangents(middle, &unit, &unit), OX_OK);
    EXPECT_FLOAT_EQ(middle->GetBias(), 2.0f);
    middle->SetTension(0.0f);
    // A point in the stored-tangent mode takes them as they are.
    ROXCurvePoint* last = Point(curve, 2);
    ASSERT_EQ(curve->SetTangentsByIndex(2, &unit, nullptr), OX_OK);
    NuVector in;
    last->GetTangents(&in, nullptr);
    ExpectVector(in, unit);
}

TEST_F(ROXCurveTest, FittingPullsPointsTowardsTheirNeighbours)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(0.0f, 4.0f, 0.0f), NuVector(4.0f, 4.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    curve->SetFittingCoeff(1.0f);
    // Ends move halfway to their one neighbour, the inner point onto the midpoint of its two.
    EXPECT_NEAR(curve->GetLength(), 4.0f, 1e-5f);
    NuVector position;
    ASSERT_EQ(curve->GetLocalPos(0.0f, &position), OX_OK);
    ExpectVector(position, NuVector(0.0f, 2.0f, 0.0f));
    ASSERT_EQ(curve->GetLocalPos(0.5f, &position), OX_OK);
    // The midpoint of (0, 0) and (4, 4), taken from the neighbours as they were placed. Had the
    // first end's fitted place (0, 2) been used, the result would be (2, 3).
    ExpectVector(position, NuVector(2.0f, 2.0f, 0.0f));
    ASSERT_EQ(curve->GetLocalPos(1.0f, &position), OX_OK);
    ExpectVector(position, NuVector(2.0f, 4.0f, 0.0f));
}

TEST_F(ROXCurveTest, CurveOfOnePointHasNoPosition)
{
    // A single point makes no segment, so there is nothing to evaluate. Asking for the length is
    // still allowed and gives 0.
    ROXCurve* curve = NewCurve({NuVector(1.0f, 2.0f, 3.0f)});
    ASSERT_NE(curve, nullptr);
    NuVector position;
    EXPECT_EQ(curve->GetPos(0.5f, &position), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->GetLocalPos(0.5f, &position), OXERR_INVALIDPARAMETER);
    EXPECT_FLOAT_EQ(curve->GetLength(), 0.0f);
}

TEST_F(ROXCurveTest, ColorIsPackedByTruncation)
{
    ROXCurve* curve = NewCurve({NuVector(), NuVector(1.0f, 0.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    // Covers both clamps and the truncation: 1.5 is held to 1 and packs to FF, -0.2 is held to 0,
    // and 0.5 * 255 = 127.5 is cut to 127, which is 7F.
    NuColor color(1.5f, -0.2f, 0.5f, 1.0f);
    EXPECT_EQ(curve->SetColor(&color), OX_OK);
    NuColor read;
    EXPECT_EQ(curve->GetColor(&read), &read);
    EXPECT_EQ(read.ToARGB(), 0xFFFF007Fu);
    // The colour is read back from its packed form, so blue returns as about 0.498 and not as the
    // 0.5 that was set.
    EXPECT_FLOAT_EQ(read.b, 127.0f * 0.003921569f);
    // Nothing has asked for the length here: setting the colour is enough to give the curve a mesh
    // whose vertices carry it.
    OXMesh* mesh = curve->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexColor(0), 0xFFFF007Fu);
}

TEST_F(ROXCurveTest, LineMeshDrawsEachSegment)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(3.0f, 0.0f, 0.0f), NuVector(3.0f, 4.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    // The mesh is not made together with the curve but at the first update, so until then there is
    // none.
    EXPECT_EQ(curve->GetCurrentMesh(), nullptr);
    curve->GetLength();
    OXMesh* mesh = curve->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "curveLineMesh");
    EXPECT_EQ(mesh->GetObjectFlags() & 0x23u, 0x23u);
    // Not in interface mode: kept up to date but hidden.
    EXPECT_FALSE(mesh->GetFlags() & OX_MESH_SHOWN);

    // Straight segments count one line each.
    const std::vector<NuVector> corners = MeshPositions(mesh);
    // Neighbouring segments share the vertex at their common point, so two segments need 3
    // vertices and not 4.
    ASSERT_EQ(corners.size(), 3u);
    ExpectVector(corners[1], NuVector(3.0f, 0.0f, 0.0f));
    ExpectVector(corners[2], NuVector(3.0f, 4.0f, 0.0f));
    ASSERT_EQ(mesh->GetLineCount(), 2);
    int a = -1;
    int b = -1;
    mesh->GetLine(1, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(mesh->GetVertexColor(2), 0xFFFFFFFFu);
    EXPECT_EQ(mesh->GetVertexSpecularColor(2), 0xFF000000u);

    // Spline segments share the step count by length, truncated: of 10
    // steps the segments of lengths 3 and 4 get 4 and 5 lines.
    curve->SetStepCount(10);
    for (int index = 0; index < 3; ++index)
        Point(curve, index)->SetLinear(0);
    curve->GetLength();
    // The mesh pointer from before is still used here, since an update refills the mesh instead of
    // replacing it.
    const std::vector<NuVector> samples = MeshPositions(mesh);
    // The shares are 10 * 3 / 7 = 4.28 and 10 * 4 / 7 = 5.71, cut to 4 and 5. That makes 9 lines
    // and 10 vertices, one fewer line than the step count, and puts the corner at vertex 4.
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_EQ(mesh->GetLineCount(), 9);
    ExpectVector(samples[4], NuVector(3.0f, 0.0f, 0.0f));
    ExpectVector(samples[9], NuVector(3.0f, 4.0f, 0.0f));

    // A hidden curve leaves its mesh as it was.
    curve->Show(OX_HIDE);
    // Moves the end of the curve while it is hidden; the last vertex must still show the old end
    // after the length has been asked for.
    Point(curve, 2)->SetPosition(9.0f, 9.0f, 9.0f);
    curve->GetLength();
    ExpectVector(MeshPositions(mesh)[9], NuVector(3.0f, 4.0f, 0.0f));
}

// A curve's display mesh is empty until the curve is brought up to date, and
// the scene walk tests the frustum before it draws: a curve nothing queried
// (one just loaded) would never be drawn, nor its render callbacks run.
TEST_F(ROXCurveTest, TheFrustumTestBringsAnOutdatedCurveUpToDate)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(3.0f, 0.0f, 0.0f), NuVector(3.0f, 4.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    ASSERT_FALSE(curve->IsUpToDate());
    // The update has to happen inside this call, whatever the test itself answers. The result is
    // ignored, since only the curve's state matters here.
    curve->IsInViewFrustum(nullptr);
    EXPECT_TRUE(curve->IsUpToDate());
    ASSERT_NE(curve->GetCurrentMesh(), nullptr);
    EXPECT_EQ(curve->GetCurrentMesh()->GetVertexCount(), 3);

    // Outdates the curve a second time, so that the hierarchic variant has to do its own update
    // and cannot rely on the one before.
    Point(curve, 2)->SetPosition(5.0f, 4.0f, 0.0f);
    ASSERT_FALSE(curve->IsUpToDate());
    curve->IsInViewFrustumHierarchic(nullptr);
    EXPECT_TRUE(curve->IsUpToDate());
    EXPECT_FLOAT_EQ(MeshPositions(curve->GetCurrentMesh())[2].x, 5.0f);
}

TEST_F(ROXCurveTest, LineMeshStaysWithinSixteenBitIndices)
{
    ROXCurve* lone = NewCurve({NuVector(1.0f, 1.0f, 1.0f)});
    ROXCurve* spline = NewCurve({NuVector(), NuVector(1.0f, 0.0f, 0.0f)}, 0);
    ASSERT_TRUE(lone && spline);
    // In interface mode the line mesh is shown, unlike in the test of its segments above. The mode
    // belongs to the context and not to the curve, so it is set back at the end.
    m_Context->SetInterfaceMode(1);
    struct Case {
        ROXCurve* curve;
        int steps;
        int vertices;
    };
    // A curve without a segment gets one vertex more than its steps: 5 gives 6, and -3 counts as 0
    // and gives 1. Huge counts stop at 65536 vertices, the number that indices from 0 to 65535 can
    // reach. A spline segment keeps at least one line, so 0 steps still give 2 vertices.
    const Case cases[] = {
        {lone, 5, 6}, {lone, -3, 1}, {lone, 1 << 30, 65536}, {spline, 1 << 30, 65536}, {spline, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        c.curve->SetStepCount(c.steps);
        c.curve->GetLength();
        OXMesh* mesh = c.curve->GetCurrentMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
        EXPECT_EQ(mesh->GetLineCount(), c.vertices - 1);
        EXPECT_TRUE(mesh->GetFlags() & OX_MESH_SHOWN);
    }
    // Without a segment every vertex lies at the origin.
    lone->SetStepCount(3);
    // The lone point was placed at (1, 1, 1), so vertices at the origin show that its position is
    // not used for the mesh.
    lone->GetLength();
    for (const NuVector& position : MeshPositions(lone->GetCurrentMesh()))
        ExpectVector(position, NuVector());
    m_Context->SetInterfaceMode(0);
}

TEST_F(ROXCurveTest, ChunkWithoutFileCarriesThePoints)
{
    ROXCurve* curve = NewCurve({NuVector(), NuVector(1.0f, 0.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    curve->SetFittingCoeff(0.25f);
    curve->SetStepCount(12);
    Point(curve, 1)->SetTension(0.5f);
    // With this mask neither the curve's settings nor its points are asked for, and the chunk has
    // the class id of a plain entity.
    OXStateChunk* entityOnly = curve->Save(nullptr, 0x3FFFFF);
    ASSERT_NE(entityOnly, nullptr);
    EXPECT_EQ(entityOnly->GetChunkClassID(), ROX3dEntity::m_ClassID);
    DeleteOXStateChunk(entityOnly);
    OXStateChunk* chunk = curve->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(chunk, nullptr);

    // From here on the saved state is undone piece by piece, so that each check after loading can
    // only pass if the chunk brought the value back.
    curve->Close();
    curve->SetFittingCoeff(0.0f);
    curve->SetStepCount(3);
    Point(curve, 1)->SetTension(-1.0f);
    ROXCurvePoint* removed = Point(curve, 0);
    // The removed point still exists in the context, so loading can find it and has to put it back
    // in first place.
    curve->RemoveControlPoint(removed);

    EXPECT_EQ(curve->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(curve->IsOpen(), 1);
    EXPECT_FLOAT_EQ(curve->GetFittingCoeff(), 0.25f);
    EXPECT_EQ(curve->GetStepCount(), 12);
    ASSERT_EQ(curve->GetControlPointCount(), 2);
    EXPECT_EQ(curve->GetControlPoint(0), static_cast<OXCurvePoint*>(removed));
    EXPECT_EQ(removed->GetCurve(), static_cast<OXCurve*>(curve));
    // The tension belongs to the point and not to the curve, so this value shows that the curve's
    // chunk carries the points' own data when no file is given.
    EXPECT_FLOAT_EQ(Point(curve, 1)->GetTension(), 0.5f);
    // Loading leaves the update to the next query, so lengths held by the points are not valid
    // until then.
    EXPECT_FALSE(curve->IsUpToDate());
}

} // namespace

TEST_F(ROXCurveTest, ChunkReferencesOfAnotherClassAreIgnored)
{
    // A point's curve: the id it saved now names a plain entity.
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(5.0f, 0.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    ROXCurvePoint* point = Point(curve, 1);
    // Saved while both references still name real points. The chunk is used in the second half,
    // after the id of the second point has changed hands.
    OXStateChunk* curveChunk = curve->Save(nullptr, 0xFFFFFFFF);
    ROXCurve* other = NewCurve({});
    ROXCurvePoint* loose = NewPoint(NuVector(1.0f, 0.0f, 0.0f), 0);
    // Naming the curve is enough for the point to save a reference to it; the point need not be in
    // the curve's list.
    loose->SetCurve(other);
    OXStateChunk* namesEntity = loose->Save(nullptr, 0xFFFFFFFF);
    TakeOverId(m_Context, other, [&] { return m_Context->CreateObject(OXCID_3DENTITY); });
    namesEntity->StartRead();
    ROXCurvePoint* loaded = NewPoint(NuVector(), 0);
    ASSERT_EQ(loaded->Load(namesEntity, nullptr), OX_OK);
    // The id resolves to an existing object, but that object is no curve, so the point must end up
    // with none.
    EXPECT_EQ(loaded->GetCurve(), nullptr);
    DeleteOXStateChunk(namesEntity);

    // A curve's point chunks go to curve points only: the id of the point
    // now names a plain entity, which keeps its place.
    auto* impostor =
        OX3dEntity::Cast(TakeOverId(m_Context, point, [&] { return m_Context->CreateObject(OXCID_3DENTITY); }));
    ASSERT_NE(impostor, nullptr);
    ROXCurve* restored = NewCurve({});
    curveChunk->StartRead();
    ASSERT_EQ(restored->Load(curveChunk, nullptr), OX_OK);
    NuVector position;
    impostor->GetPosition(&position);
    // The saved point stood at x = 5. Had its chunk been loaded into the entity that took over the
    // id, the entity would have moved there.
    ExpectVector(position, NuVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(restored->GetControlPoint(1), nullptr);
    DeleteOXStateChunk(curveChunk);
}

TEST_F(ROXCurveTest, PointsForgetACurveThatLetThemAllGo)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(5.0f, 0.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    ROXCurvePoint* first = Point(curve, 0);
    ASSERT_EQ(curve->RemoveAllControlPoints(), OX_OK);
    EXPECT_EQ(first->GetCurve(), nullptr);
    // Moving the released point leaves the curve up to date.
    EXPECT_NEAR(curve->GetLength(), 0.0f, 1e-6f);
    // The point is still a child of the curve, but it no longer has a curve to notify, so its move
    // must not outdate anything.
    first->SetPosition(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(curve->GetObjectFlags() & OX_OBJECT_UPTODATE);
}

namespace {

// The scalar place-finding and evaluation the curve answered with before it
// kept its last segment and worked lane by lane: a walk over the points for
// the first length reaching the parameter's, then Hermite and normalising
// element by element.
namespace scalar {

// The four weights give p0 at t = 0 and p1 at t = 1. The results are compared bit for bit, so the
// order of the operations is part of the reference: regrouping the terms would change the
// rounding.
NuVector Hermite(const NuVector& p0, const NuVector& t0, const NuVector& p1, const NuVector& t1, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (t3 - 2.0f * t2 + t) * t0 + (3.0f * t2 - 2.0f * t3) * p1 +
           (t3 - t2) * t1;
}

// Uses the library's fast reciprocal root because an exact one would round differently from the
// curve. A vector whose squared length does not exceed NuEpsilon is returned as it is, so the zero
// direction of a segment between repeated points stays zero and is never divided.
NuVector NormalizedOrUnchanged(const NuVector& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared > NuEpsilon)
        return v * NuFastReciprocalSquareRoot(squared);
    return v;
}

OXERROR LocalPos(ROXCurve& curve, float parameter, NuVector& position, NuVector& tangent)
{
    // Has to come first: it updates the curve, and everything read from the points below, their
    // lengths, fitted positions and tangents, comes from that update.
    const float length = curve.GetLength();
    const int count = curve.GetControlPointCount();
    const bool open = curve.IsOpen() != 0;
    auto point = [&](int index) { return dynamic_cast<ROXCurvePoint*>(curve.GetControlPoint(index)); };
    // Not a number is refused for both kinds of curve, infinity just for closed ones, since an
    // open curve clamps it to an end. The outputs are not written on this path.
    if (count < 2 || std::isnan(parameter) || (!open && std::isinf(parameter)))
        return OXERR_INVALIDPARAMETER;
    float u = parameter;
    if (open) {
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    } else {
        // Whole turns are dropped in one step: 1.25 becomes 0.25 and 1 becomes 0. Negative values
        // then go up by their floor, so -0.25 becomes 0.75.
        if (u >= 1.0f)
            u -= std::trunc(u);
        if (u < 0.0f)
            u -= std::floor(u);
    }
    float s = u * length;
    // Finds the first point whose length reaches s. Points at the same place have equal lengths,
    // and the first of them wins, which decides the segment when s falls on a repeated point.
    int end = -1;
    for (int index = 0; index < count && end < 0; ++index)
        if (point(index) && point(index)->GetLength() >= s)
            end = index;
    // Reached on the closing segment of a closed curve, which ends at point 0, or through rounding
    // at the far end of an open one.
    if (end < 0)
        end = open ? count - 1 : 0;
    // An open curve has no segment that ends at its first point, so a distance of 0 is placed on
    // the first segment.
    if (open && end == 0)
        end = 1;
    int start = end - 1;
    if (start < 0)
        start = open ? 0 : count - 1;
    ROXCurvePoint* startPoint = point(start);
    ROXCurvePoint* endPoint = point(end);
    if (!startPoint || !endPoint)
        return OXERR_INVALIDPARAMETER;
    const float startLength = startPoint->GetLength();
    // Point 0 holds length 0, so as the end of the closing segment it has to be given the whole
    // length; the span would be negative otherwise.
    const float endLength = end == 0 ? length : endPoint->GetLength();
    // A distance of 0 on a closed curve selects the closing segment. Taking the full length
    // instead gives t = 1, which is the first point reached from behind.
    if (!open && end == 0 && s < startLength)
        s = length;
    const float span = endLength - startLength;
    // Repeated points make a segment with no span, which is answered with its start.
    const float t = span != 0.0f ? (s - startLength) / span : 0.0f;
    const NuVector& p0 = startPoint->FittedPosition();
    const NuVector& p1 = endPoint->FittedPosition();
    NuVector direction;
    // The start point alone decides whether its segment is straight; the flag of the end point
    // counts for the next one.
    if (startPoint->IsLinear()) {
        position = p0 + t * (p1 - p0);
        direction = p1 - p0;
    } else {
        const NuVector& t0 = startPoint->OutTangent();
        const NuVector& t1 = endPoint->InTangent();
        position = Hermite(p0, t0, p1, t1, t);
        // The direction is the difference to a place 0.01 further on, also beyond t = 1. The step
        // has to equal the curve's own for the bits to agree.
        direction = Hermite(p0, t0, p1, t1, t + 0.01f) - position;
    }
    tangent = NormalizedOrUnchanged(direction);
    return OX_OK;
}

OXERROR Pos(ROXCurve& curve, float parameter, NuVector& position, NuVector& tangent)
{
    NuVector local, localTangent;
    const OXERROR error = LocalPos(curve, parameter, local, localTangent);
    if (error != OX_OK)
        return error;
    const NuMatrix& world = curve.GetWorldMatrix();
    position = NuMultiplyVector(world, local);
    // A direction takes the rotation and scale of the matrix but not its translation. The scale
    // can change its length, so it is normalised a second time.
    tangent = NormalizedOrUnchanged(NuRotateVector(world, localTangent));
    return OX_OK;
}

} // namespace scalar

// Bit for bit, or NaN in the same elements.
bool SameBits(const NuVector& a, const NuVector& b)
{
    for (int i = 0; i < 3; ++i) {
        // Comparing the bytes tells 0 from -0, which == would not. Two NaNs count as equal even if
        // their bits differ.
        if (std::isnan(a[i]) != std::isnan(b[i]) || (!std::isnan(a[i]) && std::memcmp(&a[i], &b[i], 4) != 0))
            return false;
    }
    return true;
}

} // namespace

// Random curves, open and closed, of mixed straight and spline segments,
// points repeated (segments of no length) and turned, scaled and moved
// frames: walked forward, back and at random, at the ends, outside them and
// at non-finite parameters, and again after the first point moves (every
// length after it changes), the curve answers what the scalar walk
// answers, bit for bit.
TEST_F(ROXCurveTest, PositionsAnswerWhatTheScalarWalkAnswers)
{
    std::mt19937 random(73);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        ROXCurve* curve = ROXCurve::Cast(m_Context->CreateObject(ROXCurve::m_ClassID, "curve"));
        ASSERT_NE(curve, nullptr);
        // Runs from 2 to 10 points, so the shortest curve that has a position is included.
        const int count = 2 + round % 9;
        NuVector previous;
        for (int index = 0; index < count; ++index) {
            // About one point in five repeats the one before it, which makes the segments of no
            // length.
            const NuVector position = index > 0 && random() % 5 == 0
                                          ? previous
                                          : NuVector(coordinate(random), coordinate(random), coordinate(random));
            ROXCurvePoint* point = NewPoint(position, static_cast<int>(random() % 3 == 0));
            point->SetTCBMode(static_cast<int>(random() % 2));
            curve->AddControlPoint(point);
            previous = position;
        }
        if (round % 2)
            curve->Close();
        // Every third round keeps the frame as created; the others get a turn, an uneven scale and
        // a move, so the second normalising of the tangent matters.
        if (round % 3) {
            curve->Rotate(0.3f, 1.0f, -0.5f, 0.1f * static_cast<float>(round));
            curve->SetScale(1.0f + 0.1f * static_cast<float>(round), 0.5f, 2.0f);
            curve->Translate(coordinate(random), coordinate(random), coordinate(random));
        }
        // These rounds are odd, so fitting is tried on closed curves here.
        if (round % 4 == 3)
            curve->SetFittingCoeff(0.3f);

        // Each pass starts and ends inside the curve, so that after the move the
        // first parameters meet the segment found before it.
        std::vector<float> parameters{0.5f, 0.52f};
        for (float u = -0.25f; u < 1.25f; u += 0.0137f)
            parameters.push_back(u);
        for (float u = 1.25f; u > -0.25f; u -= 0.0291f)
            parameters.push_back(u);
        std::uniform_real_distribution<float> anywhere(-3.0f, 3.0f);
        for (int i = 0; i < 100; ++i)
            parameters.push_back(anywhere(random));
        // The edges of the range: both zeros, the largest float below 1, a tiny positive value,
        // and the infinities and NaN, for which the error codes have to agree as well.
        for (float u : {0.0f, 1.0f, -0.0f, std::nextafter(1.0f, 0.0f), 1e-30f, INFINITY, -INFINITY, NAN})
            parameters.push_back(u);
        parameters.push_back(0.5f);

        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                NuVector moved(coordinate(random), coordinate(random), coordinate(random));
                // Moves the point all the lengths are counted from, so anything the curve
                // remembers about its last segment is out of date at the next query.
                Point(curve, 0)->SetPosition(&moved);
            }
            int wrong = 0;
            for (float u : parameters) {
                // The results start at -1, so a call that reports success without writing anything
                // would show up as a difference.
                NuVector position(-1, -1, -1), tangent(-1, -1, -1), expected, expectedTangent;
                // The curve is asked before the scalar walk, because the walk calls GetLength and
                // would bring the curve up to date. In this order the first query after the move
                // has to notice the change by itself.
                const OXERROR error = curve->GetPos(u, &position, &tangent);
                ASSERT_EQ(error, scalar::Pos(*curve, u, expected, expectedTangent)) << u;
                NuVector local(-1, -1, -1), localTangent(-1, -1, -1), expectedLocal, expectedLocalTangent;
                ASSERT_EQ(curve->GetLocalPos(u, &local, &localTangent),
                          scalar::LocalPos(*curve, u, expectedLocal, expectedLocalTangent));
                // A refused parameter has no position to compare; that both sides refused it was
                // checked above.
                if (error != OX_OK)
                    continue;
                const bool same = SameBits(position, expected) && SameBits(tangent, expectedTangent) &&
                                  SameBits(local, expectedLocal) && SameBits(localTangent, expectedLocalTangent);
                // Only the first three differences of a pass are printed, to keep the output
                // readable, but each one is counted for the check after the loop.
                if (!same && ++wrong <= 3)
                    ADD_FAILURE() << "pass " << pass << ", parameter " << u;
            }
            EXPECT_EQ(wrong, 0) << "pass " << pass;
        }
    }
}
