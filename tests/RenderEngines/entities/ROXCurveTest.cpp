#include "ROXRenderManagerFixture.h"

#include "NuColor.h"
#include "NuMatrix.h"
#include "OXMesh.h"
#include "OXStateChunk.h"
#include "ROXChunkRoundTrip.h"
#include "ROXCurve.h"
#include "ROXCurvePoint.h"

#include <cstring>
#include <initializer_list>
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
    ROXCurvePoint* NewPoint(const NuVector& position, int linear)
    {
        ROXCurvePoint* point = ROXCurvePoint::Cast(m_Context->CreateObject(ROXCurvePoint::m_ClassID, "point"));
        if (point) {
            point->SetPosition(&position);
            point->SetLinear(linear);
        }
        return point;
    }

    ROXCurve* NewCurve(std::initializer_list<NuVector> positions, int linear = 1)
    {
        ROXCurve* curve = ROXCurve::Cast(m_Context->CreateObject(ROXCurve::m_ClassID, "curve"));
        if (!curve)
            return nullptr;
        for (const NuVector& position : positions)
            curve->AddControlPoint(NewPoint(position, linear));
        return curve;
    }

    ROXCurvePoint* Point(ROXCurve* curve, int index) { return dynamic_cast<ROXCurvePoint*>(curve->GetControlPoint(index)); }

    static std::vector<NuVector> MeshPositions(OXMesh* mesh)
    {
        std::vector<NuVector> positions;
        uint32_t stride = 0;
        const auto* bytes = static_cast<const uint8_t*>(mesh->GetPositionsPtr(&stride));
        for (int index = 0; bytes && index < mesh->GetVertexCount(); ++index) {
            NuVector position;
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
    EXPECT_EQ(curve->InsertControlPoint(a, b), OX_OK);
    // A "before" point that is not in the list appends.
    EXPECT_EQ(curve->InsertControlPoint(stranger, c), OX_OK);
    EXPECT_EQ(curve->InsertControlPoint(nullptr, c), OXERR_ALREADYPRESENT);
    ASSERT_EQ(curve->GetControlPointCount(), 3);
    EXPECT_EQ(curve->GetControlPoint(0), static_cast<OXCurvePoint*>(b));
    EXPECT_EQ(curve->GetControlPoint(1), static_cast<OXCurvePoint*>(a));
    EXPECT_EQ(curve->GetControlPoint(2), static_cast<OXCurvePoint*>(c));
    EXPECT_EQ(curve->GetControlPoint(-1), nullptr);
    EXPECT_EQ(curve->GetControlPoint(3), nullptr);
    EXPECT_EQ(c->GetParent(), static_cast<OX3dEntity*>(curve));

    // Removing a point the list lacks still lets it go from its own curve.
    other->AddControlPoint(stranger);
    EXPECT_EQ(curve->RemoveControlPoint(stranger), OX_OK);
    EXPECT_EQ(stranger->GetCurve(), nullptr);
    EXPECT_EQ(other->GetControlPointCount(), 1);

    EXPECT_EQ(curve->RemoveControlPoint(a), OX_OK);
    EXPECT_EQ(curve->GetControlPointCount(), 2);
    EXPECT_EQ(a->GetCurve(), nullptr);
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
    const auto outdates = [&](auto change) {
        curve->GetLength();
        if (!curve->IsUpToDate())
            return false;
        change();
        return curve->IsUpToDate() == 0;
    };
    EXPECT_TRUE(outdates([&] { curve->Close(); }));
    EXPECT_FALSE(outdates([&] { curve->Close(); }));
    EXPECT_TRUE(outdates([&] { curve->Open(); }));
    EXPECT_FALSE(outdates([&] { curve->Open(); }));
    EXPECT_TRUE(outdates([&] { curve->SetStepCount(7); }));
    EXPECT_TRUE(outdates([&] { curve->SetFittingCoeff(0.5f); }));
    EXPECT_TRUE(outdates([&] { curve->AddControlPoint(NewPoint(NuVector(2.0f, 0.0f, 0.0f), 1)); }));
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
    EXPECT_FLOAT_EQ(Point(curve, 0)->GetLength(), 0.0f);
    EXPECT_FLOAT_EQ(Point(curve, 1)->GetLength(), 3.0f);
    EXPECT_FLOAT_EQ(Point(curve, 2)->GetLength(), 7.0f);

    struct Case {
        float parameter;
        NuVector position;
        NuVector tangent;
    };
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
    ExpectVector(position, NuVector(6.0f, 3.0f, 0.0f));
    ExpectVector(tangent, NuVector(-1.0f, 0.0f, 0.0f));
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
    EXPECT_LT(tangent.y, 0.0f);
    EXPECT_NEAR(tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z, 1.0f, 1e-4f);
}

TEST_F(ROXCurveTest, TCBTangentsComeFromTheNeighbours)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(2.0f, 0.0f, 0.0f), NuVector(2.0f, 2.0f, 0.0f)}, 0);
    ASSERT_NE(curve, nullptr);
    ROXCurvePoint* first = Point(curve, 0);
    ROXCurvePoint* middle = Point(curve, 1);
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
    ExpectVector(out, NuVector(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(curve->GetTangentsByIndex(3, nullptr, &out), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(curve->GetTangents(nullptr, nullptr, &out), OXERR_INVALIDPARAMETER);

    // Setting TCB tangents solves for the bias along the axis of the
    // largest difference of D0 and D1 (x here).
    middle->SetTension(0.0f);
    NuVector unit(1.0f, 0.0f, 0.0f);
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
    ExpectVector(position, NuVector(2.0f, 2.0f, 0.0f));
    ASSERT_EQ(curve->GetLocalPos(1.0f, &position), OX_OK);
    ExpectVector(position, NuVector(2.0f, 4.0f, 0.0f));
}

TEST_F(ROXCurveTest, CurveOfOnePointHasNoPosition)
{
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
    NuColor color(1.5f, -0.2f, 0.5f, 1.0f);
    EXPECT_EQ(curve->SetColor(&color), OX_OK);
    NuColor read;
    EXPECT_EQ(curve->GetColor(&read), &read);
    EXPECT_EQ(read.ToARGB(), 0xFFFF007Fu);
    EXPECT_FLOAT_EQ(read.b, 127.0f * 0.003921569f);
    OXMesh* mesh = curve->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexColor(0), 0xFFFF007Fu);
}

TEST_F(ROXCurveTest, LineMeshDrawsEachSegment)
{
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(3.0f, 0.0f, 0.0f), NuVector(3.0f, 4.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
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
    const std::vector<NuVector> samples = MeshPositions(mesh);
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_EQ(mesh->GetLineCount(), 9);
    ExpectVector(samples[4], NuVector(3.0f, 0.0f, 0.0f));
    ExpectVector(samples[9], NuVector(3.0f, 4.0f, 0.0f));

    // A hidden curve leaves its mesh as it was.
    curve->Show(OX_HIDE);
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
    curve->IsInViewFrustum(nullptr);
    EXPECT_TRUE(curve->IsUpToDate());
    ASSERT_NE(curve->GetCurrentMesh(), nullptr);
    EXPECT_EQ(curve->GetCurrentMesh()->GetVertexCount(), 3);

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
    m_Context->SetInterfaceMode(1);
    struct Case {
        ROXCurve* curve;
        int steps;
        int vertices;
    };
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
    OXStateChunk* entityOnly = curve->Save(nullptr, 0x3FFFFF);
    ASSERT_NE(entityOnly, nullptr);
    EXPECT_EQ(entityOnly->GetChunkClassID(), ROX3dEntity::m_ClassID);
    DeleteOXStateChunk(entityOnly);
    OXStateChunk* chunk = curve->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(chunk, nullptr);

    curve->Close();
    curve->SetFittingCoeff(0.0f);
    curve->SetStepCount(3);
    Point(curve, 1)->SetTension(-1.0f);
    ROXCurvePoint* removed = Point(curve, 0);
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
    EXPECT_FLOAT_EQ(Point(curve, 1)->GetTension(), 0.5f);
    EXPECT_FALSE(curve->IsUpToDate());
}

} // namespace

TEST_F(ROXCurveTest, ChunkReferencesOfAnotherClassAreIgnored)
{
    // A point's curve: the id it saved now names a plain entity.
    ROXCurve* curve = NewCurve({NuVector(0.0f, 0.0f, 0.0f), NuVector(5.0f, 0.0f, 0.0f)});
    ASSERT_NE(curve, nullptr);
    ROXCurvePoint* point = Point(curve, 1);
    OXStateChunk* curveChunk = curve->Save(nullptr, 0xFFFFFFFF);
    ROXCurve* other = NewCurve({});
    ROXCurvePoint* loose = NewPoint(NuVector(1.0f, 0.0f, 0.0f), 0);
    loose->SetCurve(other);
    OXStateChunk* namesEntity = loose->Save(nullptr, 0xFFFFFFFF);
    TakeOverId(m_Context, other, [&] { return m_Context->CreateObject(OXCID_3DENTITY); });
    namesEntity->StartRead();
    ROXCurvePoint* loaded = NewPoint(NuVector(), 0);
    ASSERT_EQ(loaded->Load(namesEntity, nullptr), OX_OK);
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
    first->SetPosition(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(curve->GetObjectFlags() & OX_OBJECT_UPTODATE);
}
