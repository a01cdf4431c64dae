// Curves held against a Hermite evaluation of the test's own in double
// precision with glm: positions and tangents by the curve's arc-length
// parameter, the Kochanek-Bartels tangents and the length of a circle.
#include "ROXRenderManagerFixture.h"

#include "ROXCurve.h"
#include "ROXCurvePoint.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/spline.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

glm::dvec3 ToModel(const NuVector& v) { return glm::dvec3(v.x, v.y, v.z); }

// The curve as the test computes it: control points with their tangents in
// the curve's frame, segment lengths as 100 chords each.
struct ModelCurve {
    std::vector<glm::dvec3> Points;
    std::vector<glm::dvec3> In;
    std::vector<glm::dvec3> Out;
    bool Open = true;
    // Length from the first point to each point along the curve, so entry 0 stays 0 and the
    // entries never decrease. Evaluate searches them in that order.
    std::vector<double> Lengths;
    double Total = 0.0;

    // An open curve of 6 points has 5 segments; a closed one has a sixth that runs from the last
    // point back to the first.
    int SegmentCount() const { return static_cast<int>(Points.size()) - (Open ? 1 : 0); }
    int Next(int index) const { return (index + 1) % static_cast<int>(Points.size()); }
    glm::dvec3 At(int segment, double t) const
    {
        const int end = Next(segment);
        return glm::hermite(Points[segment], Out[segment], Points[end], In[end], t);
    }
    // Has to run after the points and tangents are filled in and before Evaluate, which reads both
    // Lengths and Total.
    void Measure()
    {
        Lengths.assign(Points.size(), 0.0);
        Total = 0.0;
        for (int segment = 0; segment < SegmentCount(); ++segment) {
            double length = 0.0;
            for (int chord = 0; chord < 100; ++chord)
                length += glm::length(At(segment, (chord + 1) / 100.0) - At(segment, chord / 100.0));
            Total += length;
            // The closing segment of a closed curve adds to Total but gets no entry: it ends at
            // point 0, whose length must stay 0 for the search.
            if (segment + 1 < static_cast<int>(Points.size()))
                Lengths[static_cast<size_t>(segment + 1)] = Total;
        }
    }
    // The position and unit tangent at a parameter along the length.
    void Evaluate(double parameter, glm::dvec3& position, glm::dvec3& tangent) const
    {
        double u = parameter;
        // Open curves stop at their ends and closed ones wrap: -3.75 becomes 0 on an open curve
        // and 0.25 on a closed one.
        if (Open)
            u = std::clamp(u, 0.0, 1.0);
        else
            u -= std::floor(u);
        double s = u * Total;
        const int count = static_cast<int>(Points.size());
        // The segment is named by its end, the first point whose length reaches s. A parameter
        // that falls exactly on a point therefore belongs to the segment arriving there.
        int end = -1;
        for (int index = 0; index < count && end < 0; ++index)
            if (Lengths[static_cast<size_t>(index)] >= s)
                end = index;
        // No point reaches s either on the closing segment of a closed curve, which ends at point
        // 0, or when rounding puts s just past the last point of an open one.
        if (end < 0)
            end = Open ? count - 1 : 0;
        // At s = 0 the search stops at point 0, but an open curve has no segment arriving there,
        // so the first segment is used.
        if (Open && end == 0)
            end = 1;
        const int start = end > 0 ? end - 1 : count - 1;
        const double startLength = Lengths[static_cast<size_t>(start)];
        const double endLength = end == 0 ? Total : Lengths[static_cast<size_t>(end)];
        // On a closed curve s = 0 also finds point 0, which selects the closing segment. Moving s
        // to Total gives t = 1, the end of that segment and thus the first point, instead of a
        // negative t.
        if (!Open && end == 0 && s < startLength)
            s = Total;
        // Within a segment t is the share of its length, not a true arc-length inversion, so the
        // spline parameter is only exact at the ends of a segment. A segment of no length gives t
        // = 0 instead of a division by zero.
        const double t = endLength != startLength ? (s - startLength) / (endLength - startLength) : 0.0;
        position = At(start, t);
        // The tangent is a forward difference over a step of 0.01, not the derivative. Near t = 1
        // it runs past the segment's end, where the cubic simply continues. The curve is held to
        // this within 1e-3, so the step matters.
        tangent = glm::normalize(At(start, t + 0.01) - position);
    }
};

class ROXCurveReferenceTest : public ROXRenderManagerFixture
{
protected:
    // With tcb set the model's tangents are left unused and the curve derives them from the
    // neighbouring points. Otherwise they are stored in the points as given. A new curve is taken
    // to be open, so only the closed case needs a call.
    ROXCurve* NewCurve(const ModelCurve& model, bool tcb)
    {
        auto* curve = ROXCurve::Cast(m_Context->CreateObject(ROXCurve::m_ClassID, "curve"));
        EXPECT_NE(curve, nullptr);
        for (size_t index = 0; index < model.Points.size(); ++index) {
            auto* point = ROXCurvePoint::Cast(m_Context->CreateObject(ROXCurvePoint::m_ClassID, "point"));
            const glm::dvec3& p = model.Points[index];
            point->SetPosition(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
            point->SetTCBMode(tcb ? 1 : 0);
            if (!tcb) {
                NuVector in(static_cast<float>(model.In[index].x), static_cast<float>(model.In[index].y),
                            static_cast<float>(model.In[index].z));
                NuVector out(static_cast<float>(model.Out[index].x), static_cast<float>(model.Out[index].y),
                             static_cast<float>(model.Out[index].z));
                point->SetTangents(&in, &out);
            }
            curve->AddControlPoint(point);
        }
        if (!model.Open)
            curve->Close();
        return curve;
    }

    static void ExpectNear(const NuVector& actual, const glm::dvec3& expected, double tolerance, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    }
};

TEST_F(ROXCurveReferenceTest, PositionsAndTangentsFollowTheHermiteSegmentsByLength)
{
    // The seed is fixed, so each run sees the same curves and a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-5.0, 5.0);
    const auto vector = [&] { return glm::dvec3(value(random), value(random), value(random)); };
    const float parameters[] = {-3.75f, -0.5f, 0.0f, 0.1f, 0.25f, 0.5f, 0.625f, 0.999f, 1.0f, 1.25f, 7.5f, 1e6f, -1e6f};
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        ModelCurve model;
        model.Open = open;
        for (int index = 0; index < 6; ++index) {
            model.Points.push_back(vector() + glm::dvec3(4.0 * index, 0.0, 0.0));
            model.In.push_back(vector());
            model.Out.push_back(vector());
        }
        model.Measure();
        ROXCurve* curve = NewCurve(model, false);
        // The curve's frame turned and moved, its points with it: positions
        // are asked in world space too.
        curve->SetPosition(1.0f, 2.0f, 3.0f, nullptr, 0);
        curve->Rotate(0.0f, 1.0f, 0.0f, 0.6f, nullptr, 0);
        EXPECT_NEAR(curve->GetLength(), model.Total, 1e-4 * model.Total);
        // make_mat4 takes each four consecutive floats as a column, so the rows of Data become the
        // columns that glm multiplies with a column vector.
        const glm::dmat4 frame = glm::dmat4(glm::make_mat4(&curve->GetWorldMatrix().Data[0][0]));
        for (float parameter : parameters) {
            SCOPED_TRACE(parameter);
            glm::dvec3 position, tangent;
            model.Evaluate(parameter, position, tangent);
            NuVector local, localTangent;
            ASSERT_EQ(curve->GetLocalPos(parameter, &local, &localTangent), OX_OK);
            ExpectNear(local, position, 1e-3, "local position");
            ExpectNear(localTangent, tangent, 1e-3, "local tangent");
            NuVector world, worldTangent;
            ASSERT_EQ(curve->GetPos(parameter, &world, &worldTangent), OX_OK);
            ExpectNear(world, glm::dvec3(frame * glm::dvec4(position, 1.0)), 1e-3, "world position");
            // The 3x3 part leaves the translation out, since a direction turns with the frame but
            // does not move with it.
            ExpectNear(worldTangent, glm::normalize(glm::dmat3(frame) * tangent), 1e-3, "world tangent");
        }
        // Not a number has no place on the curve; nor has infinity on a closed one.
        NuVector untouched(9.0f, 9.0f, 9.0f);
        // A refused parameter must leave the output alone, which the nines show after both calls.
        EXPECT_EQ(curve->GetLocalPos(std::numeric_limits<float>::quiet_NaN(), &untouched), OXERR_INVALIDPARAMETER);
        EXPECT_EQ(curve->GetPos(std::numeric_limits<float>::quiet_NaN(), &untouched), OXERR_INVALIDPARAMETER);
        EXPECT_EQ(untouched, NuVector(9.0f, 9.0f, 9.0f));
        const OXERROR infinite = curve->GetLocalPos(std::numeric_limits<float>::infinity(), &untouched);
        EXPECT_EQ(infinite, open ? OX_OK : OXERR_INVALIDPARAMETER);
        if (open)
            ExpectNear(untouched, model.Points.back(), 1e-4, "infinity clamps to the end");
    }
}

TEST_F(ROXCurveReferenceTest, KochanekBartelsTangentsAtTheirExtremes)
{
    ModelCurve model;
    model.Points = {{0, 0, 0}, {2, 1, 0}, {3, 4, 1}, {6, 4, -1}, {8, 0, 0}};
    ROXCurve* curve = NewCurve(model, true);
    const double extremes[] = {-1.0, 0.0, 1.0};
    for (double tension : extremes)
        for (double continuity : extremes)
            for (double bias : extremes) {
                SCOPED_TRACE(testing::Message() << tension << " " << continuity << " " << bias);
                // Point 2 has a neighbour on both sides, so both differences in the formula are
                // nonzero.
                auto* point = ROXCurvePoint::Cast(curve->GetControlPoint(2));
                point->SetTension(static_cast<float>(tension));
                point->SetContinuity(static_cast<float>(continuity));
                point->SetBias(static_cast<float>(bias));
                // Changing the three settings outdates the curve; asking for its length makes it
                // compute the tangents that are read below.
                curve->GetLength();
                const glm::dvec3 d0 = model.Points[2] - model.Points[1];
                const glm::dvec3 d1 = model.Points[3] - model.Points[2];
                // With all three settings at 0 both tangents are half of d0 + d1: d0 = (1, 3, 1)
                // and d1 = (3, 0, -2) give (2, 1.5, -0.5). At tension 1 this factor is 0 and both
                // tangents vanish.
                const double t = 1.0 - tension;
                const glm::dvec3 out =
                    0.5 * (t * (1 + continuity) * (1 + bias) * d0 + t * (1 - continuity) * (1 - bias) * d1);
                const glm::dvec3 in =
                    0.5 * (t * (1 - continuity) * (1 + bias) * d0 + t * (1 + continuity) * (1 - bias) * d1);
                NuVector actualIn, actualOut;
                ASSERT_EQ(curve->GetTangentsByIndex(2, &actualIn, &actualOut), OX_OK);
                ExpectNear(actualIn, in, 1e-5, "in");
                ExpectNear(actualOut, out, 1e-5, "out");
            }
}

TEST_F(ROXCurveReferenceTest, ClosedCurveThroughCirclePointsMeasuresTheCircumference)
{
    for (int count : {12, 16, 32}) {
        SCOPED_TRACE(count);
        ModelCurve model;
        model.Open = false;
        const double radius = 10.0;
        for (int index = 0; index < count; ++index) {
            const double angle = 2.0 * Pi * index / count;
            model.Points.push_back(glm::dvec3(radius * std::cos(angle), 0.0, radius * std::sin(angle)));
        }
        ROXCurve* curve = NewCurve(model, true);
        const double circumference = 2.0 * Pi * radius;
        // Straight chords would miss this tolerance of 0.1 percent: 12 points on radius 10 give a
        // polygon of about 62.12 against a circumference of 62.83, over 1 percent short. Even 32
        // points stay about 0.16 percent short, so the curved segments are really tested.
        EXPECT_NEAR(curve->GetLength(), circumference, 1e-3 * circumference);
        // Every point of the curve lies near the circle, a quarter round lies a quarter on.
        for (float parameter = 0.0f; parameter < 1.0f; parameter += 0.01f) {
            NuVector position;
            ASSERT_EQ(curve->GetPos(parameter, &position), OX_OK);
            EXPECT_NEAR(glm::length(ToModel(position)), radius, 2e-3 * radius) << parameter;
        }
        NuVector quarter;
        // All three counts divide by 4 and the segments are alike, so a quarter of the length
        // falls on a control point, such as point 3 of 12, at (0, 0, 10).
        ASSERT_EQ(curve->GetPos(0.25f, &quarter), OX_OK);
        ExpectNear(quarter, glm::dvec3(0.0, 0.0, radius), 2e-2, "a quarter round");
    }
}

} // namespace
