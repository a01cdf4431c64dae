/*
 * Exercises a curve point on its own, as a member of a curve's list, and when it merely names a
 * curve that does not list it. The signal used for changes is the curve's up-to-date state:
 * GetLength brings the curve up to date, a setter on the point then outdates it, and GetLength
 * resets it for the next change. The remaining tests follow the point's link to its curve through
 * destruction, copying, and saving and loading by chunk. Loaded values are read after the chunk is
 * deleted, so the point has to hold its own copies.
 */
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "OXStateChunk.h"
#include "ROXCurve.h"
#include "ROXCurvePoint.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Compares each component by itself, so a failure names the axis that is off. The checks do not
// stop the calling test.
void ExpectVector(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ROXCurvePointTest : public ROXRenderManagerFixture
{
protected:
    ROXCurve* NewCurve() { return ROXCurve::Cast(m_Context->CreateObject(ROXCurve::m_ClassID, "curve")); }
    ROXCurvePoint* NewPoint()
    {
        return ROXCurvePoint::Cast(m_Context->CreateObject(ROXCurvePoint::m_ClassID, "point"));
    }
};

TEST_F(ROXCurvePointTest, EveryChangeButTheTCBSwitchOutdatesTheCurve)
{
    ROXCurve* curve = NewCurve();
    ROXCurvePoint* point = NewPoint();
    ASSERT_TRUE(curve && point);
    ASSERT_EQ(curve->AddControlPoint(point), OX_OK);
    EXPECT_EQ(point->GetCurve(), static_cast<OXCurve*>(curve));
    EXPECT_EQ(point->GetParent(), static_cast<OX3dEntity*>(curve));

    const NuVector vector(1.0f, 2.0f, 3.0f);
    const NuQuaternion quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    NuMatrix matrix;
    matrix.SetPosition(vector);
    // One row per way of changing the point. The rows act on the same point one after another, so
    // their effects pile up; only the curve's state is judged, not the resulting position or
    // tangents.
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool outdates;
    };
    const std::vector<Change> changes = {
        {"SetBias", [&] { point->SetBias(0.5f); }, true},
        {"SetTension", [&] { point->SetTension(0.5f); }, true},
        {"SetContinuity", [&] { point->SetContinuity(0.5f); }, true},
        {"SetLinear", [&] { point->SetLinear(1); }, true},
        {"SetTangents with only in", [&] { point->SetTangents(&vector, nullptr); }, true},
        {"SetPosition by components", [&] { point->SetPosition(4.0f, 5.0f, 6.0f); }, true},
        {"Translate by components", [&] { point->Translate(1.0f, 0.0f, 0.0f); }, true},
        {"Rotate by components", [&] { point->Rotate(0.0f, 0.0f, 1.0f, 0.5f); }, true},
        {"SetScale by components", [&] { point->SetScale(2.0f, 2.0f, 2.0f); }, true},
        {"AddScale by components", [&] { point->AddScale(1.5f, 1.0f, 1.0f); }, true},
        {"SetQuaternion", [&] { point->SetQuaternion(&quaternion); }, true},
        {"SetOrientation", [&] { point->SetOrientation(&NuVector::axisZ(), &NuVector::axisY()); }, true},
        {"ConstructWorldMatrix", [&] { point->ConstructWorldMatrix(&vector, &vector, &quaternion); }, true},
        {"ConstructLocalMatrix", [&] { point->ConstructLocalMatrix(&vector, &vector, &quaternion); }, true},
        {"SetWorldMatrix", [&] { point->SetWorldMatrix(matrix); }, true},
        {"SetLocalMatrix", [&] { point->SetLocalMatrix(matrix); }, true},
        {"SetTCBMode", [&] { point->SetTCBMode(1); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Brings the curve up to date again after the previous row. Without it the first outdating
        // change would make the later rows pass whatever they do, and the assertion below would
        // stop the loop.
        curve->GetLength();
        ASSERT_TRUE(curve->IsUpToDate());
        change.apply();
        EXPECT_EQ(curve->IsUpToDate() == 0, change.outdates);
    }
    // The TCB switch leaves the curve up to date, so this makes sure that its row did change the
    // mode and was not simply ignored.
    EXPECT_EQ(point->IsTCBMode(), 1);
}

TEST_F(ROXCurvePointTest, TangentsCopyOnlyThroughGivenPointers)
{
    ROXCurvePoint* point = NewPoint();
    ASSERT_NE(point, nullptr);
    // No curve: every setter is accepted and notifies nobody.
    const NuVector in(1.0f, 0.0f, 0.0f);
    const NuVector out(0.0f, 2.0f, 0.0f);
    point->SetTangents(&in, &out);
    // Replaces the outgoing tangent alone: out goes from (0, 2, 0) to (1, 0, 0), while the null
    // first argument leaves the incoming one at (1, 0, 0). Both reads below therefore expect the
    // value of in.
    point->SetTangents(nullptr, &in);
    NuVector readOut;
    point->GetTangents(nullptr, &readOut);
    ExpectVector(readOut, in);
    NuVector readIn;
    point->GetTangents(&readIn, nullptr);
    ExpectVector(readIn, in);
    point->NotifyUpdate();
    EXPECT_EQ(point->GetCurve(), nullptr);
}

TEST_F(ROXCurvePointTest, ForgetsACurveThatWasDestroyed)
{
    ROXCurve* curve = NewCurve();
    ROXCurvePoint* point = NewPoint();
    ASSERT_TRUE(curve && point);
    // As a copy of a point does: naming the curve without being in its list,
    // so that the point outlives it.
    point->SetCurve(curve);
    EXPECT_EQ(point->GetCurve(), static_cast<OXCurve*>(curve));
    const OX_ID id = curve->GetID();
    // Lets the curve's id be handed out again once the curve is gone, which the second half of
    // this test depends on.
    curve->ModifyObjectFlags(OX_OBJECT_REUSEID, 0);
    m_Context->DestroyObject(curve);
    EXPECT_EQ(point->GetCurve(), nullptr);
    // A curve that takes the freed id is not the point's curve either.
    const bool reused = NewCurve()->GetID() == id;
    // If the new curve had got another id, the check below would pass without proving that the
    // point tells the two curves apart.
    ASSERT_TRUE(reused);
    EXPECT_EQ(point->GetCurve(), nullptr);
    // These setters notify the curve when there is one. Here they have to cope with a curve that
    // was destroyed while the point still named it.
    point->SetBias(1.0f);
    point->SetPosition(1.0f, 1.0f, 1.0f);
}

TEST_F(ROXCurvePointTest, SaveWritesItsSectionOnlyWhenAskedFor)
{
    ROXCurve* curve = NewCurve();
    ROXCurvePoint* point = NewPoint();
    ASSERT_TRUE(curve && point);
    curve->AddControlPoint(point);
    point->SetTCBMode(1);
    point->SetLinear(1);
    point->SetTension(0.25f);
    point->SetContinuity(-0.5f);
    point->SetBias(0.75f);
    const NuVector in(1.0f, 2.0f, 3.0f);
    const NuVector out(-1.0f, -2.0f, -3.0f);
    point->SetTangents(&in, &out);

    // This mask does not ask for the point's own section, so what comes back is the plain entity
    // chunk and carries the entity's class id instead of the point's.
    OXStateChunk* entityOnly = point->Save(nullptr, 0x3FFFFF);
    ASSERT_NE(entityOnly, nullptr);
    EXPECT_EQ(entityOnly->GetChunkClassID(), ROX3dEntity::m_ClassID);
    DeleteOXStateChunk(entityOnly);

    OXStateChunk* chunk = point->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), ROXCurvePoint::m_ClassID);
    ROXCurvePoint* loaded = NewPoint();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // The chunk holds a reference to the curve, which still exists in the same context, so loading
    // without a file finds the same object again.
    EXPECT_EQ(loaded->GetCurve(), static_cast<OXCurve*>(curve));
    EXPECT_EQ(loaded->IsTCBMode(), 1);
    EXPECT_EQ(loaded->IsLinear(), 1);
    EXPECT_FLOAT_EQ(loaded->GetTension(), 0.25f);
    EXPECT_FLOAT_EQ(loaded->GetContinuity(), -0.5f);
    EXPECT_FLOAT_EQ(loaded->GetBias(), 0.75f);
    NuVector loadedIn;
    NuVector loadedOut;
    loaded->GetTangents(&loadedIn, &loadedOut);
    ExpectVector(loadedIn, in);
    ExpectVector(loadedOut, out);
}

TEST_F(ROXCurvePointTest, CopyKeepsTheCurveAndAFreePointItsParent)
{
    ROXCurve* curve = NewCurve();
    ROXCurvePoint* member = NewPoint();
    ROXCurvePoint* loose = NewPoint();
    ROX3dEntity* holder = ROX3dEntity::Cast(m_Context->CreateObject(ROX3dEntity::m_ClassID, "holder"));
    ASSERT_TRUE(curve && member && loose && holder);
    curve->AddControlPoint(member);
    member->SetTension(0.5f);
    // The loose point has a parent but no curve, which separates the two links: its copy must keep
    // the holder as parent and still report no curve.
    loose->SetParent(holder);

    ROXCurvePoint* memberCopy = ROXCurvePoint::Cast(m_Context->CopyObject(member));
    ROXCurvePoint* looseCopy = ROXCurvePoint::Cast(m_Context->CopyObject(loose));
    ASSERT_TRUE(memberCopy && looseCopy);
    // The copy refers to the same curve but is not in its list.
    EXPECT_EQ(memberCopy->GetCurve(), static_cast<OXCurve*>(curve));
    EXPECT_EQ(memberCopy->GetParent(), static_cast<OX3dEntity*>(curve));
    EXPECT_EQ(curve->GetControlPointCount(), 1);
    EXPECT_FLOAT_EQ(memberCopy->GetTension(), 0.5f);
    EXPECT_EQ(looseCopy->GetCurve(), nullptr);
    EXPECT_EQ(looseCopy->GetParent(), static_cast<OX3dEntity*>(holder));
}

TEST_F(ROXCurvePointTest, OlderChunkPlacesThePointWhileLoading)
{
    ROXCurvePoint* source = NewPoint();
    ASSERT_NE(source, nullptr);
    OXStateChunk* chunk = CreateOXStateChunk(ROXCurvePoint::m_ClassID, nullptr);
    ASSERT_NE(chunk, nullptr);
    chunk->StartWrite();
    // The qualified call goes past the point's own Save, so just the entity part is nested here.
    // The source point was never moved, so the position expected after loading cannot come from
    // this part.
    chunk->AddChunkAndDelete(source->ROX3dEntity::Save(nullptr, 0xFFFFFFFF));
    // The first section holds the curve reference, two integers and the position. The reference is
    // null, and the integer 1 comes back as the TCB mode.
    chunk->WriteIdentifier(0x10000000);
    chunk->WriteObject(nullptr);
    chunk->WriteInt(1);
    chunk->WriteInt(0);
    chunk->WriteVector(NuVector(7.0f, 8.0f, 9.0f));
    // Three floats follow in the order tension, continuity, bias: 0.1 is read back as the tension
    // and 0.3 as the bias.
    chunk->WriteIdentifier(0x20000000);
    chunk->WriteFloat(0.1f);
    chunk->WriteFloat(0.2f);
    chunk->WriteFloat(0.3f);
    chunk->WriteIdentifier(0x40000000);
    // Six loose floats make up the two tangents: 1, 2, 3 are the incoming one and 4, 5, 6 the
    // outgoing one.
    for (float value : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        chunk->WriteFloat(value);
    chunk->SetDataVersion(4);
    chunk->CloseChunk();

    ROXCurvePoint* point = NewPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    NuVector position;
    point->GetPosition(&position);
    ExpectVector(position, NuVector(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(point->IsTCBMode(), 1);
    EXPECT_FLOAT_EQ(point->GetTension(), 0.1f);
    EXPECT_FLOAT_EQ(point->GetBias(), 0.3f);
    NuVector in;
    NuVector out;
    point->GetTangents(&in, &out);
    ExpectVector(in, NuVector(1.0f, 2.0f, 3.0f));
    ExpectVector(out, NuVector(4.0f, 5.0f, 6.0f));
}

} // namespace
