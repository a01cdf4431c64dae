// "Set Euler Orientation" and "Get Euler Orientation" against rotations
// composed with Eigen, and the reshaping of the setting "Merge Angles
// Params".
#include <Eigen/Geometry>

#include <cmath>

#include "OXBuiltinParameterTypes.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// The rotation about Z, then Y, then X, as the engine's rows (the images of
// the X, Y and Z axes) are the columns of Eigen's matrix.
Eigen::Matrix3d EulerRotation(double x, double y, double z)
{
    // Eigen turns column vectors, so the rightmost factor acts first: X, Y, Z about fixed axes is
    // the same turn as Z, Y, X about the carried axes. For (0, 90°, 0) the image of the X axis is
    // (0, 0, -1).
    return (Eigen::AngleAxisd(z, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(y, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(x, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

void ExpectRows(const NuMatrix& matrix, const Eigen::Matrix3d& rotation, double tolerance)
{
    // The indices are swapped on Eigen's side because a row here is a column there. Only the upper
    // three rows are compared, so a position in row 3 has no effect.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(matrix.Data[row][column], rotation(column, row), tolerance) << row << ", " << column;
}

class EulerBlocksTest : public TransformBlocksTest
{
protected:
    NuVector GetAngles()
    {
        // A non-fatal check is needed here: gtest's ASSERT macros return without a value and do
        // not compile in a function that returns a vector.
        OXBehavior* get = Block(GetEulerOrientationGuid);
        EXPECT_EQ(Run(get).Result, OXBR_OK);
        return NuVector(Output<float>(get, 0), Output<float>(get, 1), Output<float>(get, 2));
    }
};

TEST_F(EulerBlocksTest, AnglesSetAndReadBackRebuildTheSameRotation)
{
    // In degrees. Off the poles, X and Z stay within ±180 and Y within ±90, where one rotation has
    // one set of angles, so the values read back can be compared directly.
    const struct
    {
        float X;
        float Y;
        float Z;
    } cases[] = {
        { 0, 0, 0 },      { 30, 0, 0 },      { 0, 45, 0 },   { 0, 0, 60 },      { 10, 20, 30 },
        { -170, 80, 95 }, { 120, -35, -150 }, { 1e-8f, 0, 0 }, { 45, 90, 20 },    { 30, -90, 40 },
    };
    for (const auto& angles : cases) {
        SCOPED_TRACE(::testing::Message() << angles.X << ", " << angles.Y << ", " << angles.Z);
        const NuVector radians(Degrees(angles.X), Degrees(angles.Y), Degrees(angles.Z));
        OXBehavior* set = Block(SetEulerOrientationGuid);
        FeedDefaults(set);
        Feed(set, 0, radians);
        EXPECT_EQ(Run(set).Result, OXBR_OK);
        // The owner is not reset between cases, so this also shows that the block replaces the
        // earlier orientation instead of adding to it.
        ExpectRows(owner->GetWorldMatrix(), EulerRotation(radians.x, radians.y, radians.z), 1e-5);

        const NuVector read = GetAngles();
        ExpectRows(owner->GetWorldMatrix(), EulerRotation(read.x, read.y, read.z), 1e-5);
        // At Y = ±90° only one combination of X and Z is fixed: X - Z at 90, X + Z at -90. So (45,
        // 90, 20) reads as X = 25, Z = 0 and (30, -90, 40) as X = 70, Z = 0.
        if (std::fabs(angles.Y) < 89.0f) {
            EXPECT_NEAR(read.x, radians.x, 1e-5f);
            EXPECT_NEAR(read.y, radians.y, 1e-5f);
            EXPECT_NEAR(read.z, radians.z, 1e-5f);
        } else {
            // The X axis along ±Z: Z is taken as 0 and X carries the rest.
            EXPECT_EQ(read.z, 0.0f);
        }
    }
}

// A matrix whose X axis lies exactly along -Z, as a world matrix may hold it.
TEST_F(EulerBlocksTest, AnXAxisAlongZReadsWithoutATurnAboutZ)
{
    NuMatrix matrix;
    matrix.SetRow(0, NuVector(0, 0, -1), 0.0f);
    matrix.SetRow(1, NuVector(0.6f, 0.8f, 0), 0.0f);
    matrix.SetRow(2, NuVector(0.8f, -0.6f, 0), 0.0f);
    owner->SetWorldMatrix(matrix, 0);
    const NuVector read = GetAngles();
    EXPECT_EQ(read.z, 0.0f);
    EXPECT_NEAR(read.y, Degrees(90.0f), 1e-6f);
    // With Z = 0 and Y = 90° the row of the Y axis is (sin X, cos X, 0), here (0.6, 0.8, 0), which
    // makes X about 36.9°.
    EXPECT_NEAR(read.x, std::atan2(0.6f, 0.8f), 1e-6f);
    ExpectRows(matrix, EulerRotation(read.x, read.y, read.z), 1e-6);
}

TEST_F(EulerBlocksTest, NoAnglesGiveTheIdentityOrientation)
{
    OXBehavior* set = Block(SetEulerOrientationGuid);
    // Turned first, so that the identity found below cannot be left over from the start.
    const NuVector turned(0, 1, 0);
    owner->Rotate(&turned, 1.0f, nullptr, 0);
    Feed(set, 0, NuVector());
    Run(set);
    ExpectNear(owner->GetWorldMatrix(), NuMatrix());
    ExpectNear(GetAngles(), NuVector());
}

TEST_F(EulerBlocksTest, EulerAnglesAreGivenInTheReferentialsFrame)
{
    OX3dEntity* referential = Entity("Referential");
    const NuVector axis(1, 0, 0);
    referential->Rotate(&axis, Degrees(90.0f), nullptr, 0);
    OXBehavior* set = Block(SetEulerOrientationGuid);
    FeedDefaults(set);
    Feed(set, 0, NuVector(0, Degrees(90.0f), 0));
    FeedObject(set, 2, referential);
    Run(set);
    NuVector direction;
    NuVector inFrame;
    owner->GetOrientation(&direction, nullptr);
    owner->GetOrientation(&inFrame, nullptr, nullptr, referential);
    ExpectNear(inFrame, NuVector(1, 0, 0));
    ExpectNear(direction, NuVector(1, 0, 0));
    // The frame is turned about X, so its X axis is the world's and the direction reads the same
    // in both. The up axis tells them apart: it is the frame's Y, (0, 0, 1) in the world, and
    // would be (0, 1, 0) if the referential were ignored.
    NuVector up;
    owner->GetOrientation(nullptr, &up);
    ExpectNear(up, NuVector(0, 0, 1));
}

TEST_F(EulerBlocksTest, MergeAnglesParamsReshapesTheInputsBothWays)
{
    OXBehavior* set = Block(SetEulerOrientationGuid);
    using Names = std::vector<std::string>;
    ASSERT_EQ(InputParameterNames(set), (Names{ "Orientation", "Hierarchy", "Referential" }));
    SetLocal(set, 0, 0);
    // Writing the setting leaves the inputs as they are; this notification reshapes them.
    set->NotifySettingsEdition();
    ASSERT_EQ(InputParameterNames(set), (Names{ "X", "Y", "Z", "Hierarchy", "Referential" }));
    for (int angle = 0; angle < 3; ++angle)
        EXPECT_EQ(set->GetInputParameter(angle)->GetGUID(), OXTYPE_ANGLE);
    EXPECT_EQ(set->GetInputParameter(3)->GetGUID(), OXTYPE_BOOL);
    // Split, the three angles are read one by one.
    Feed(set, 0, Degrees(10.0f));
    Feed(set, 1, Degrees(20.0f));
    Feed(set, 2, Degrees(30.0f));
    Run(set);
    ExpectRows(owner->GetWorldMatrix(), EulerRotation(Degrees(10.0f), Degrees(20.0f), Degrees(30.0f)), 1e-5);
    // Edited again without a change of shape, nothing moves.
    set->NotifySettingsEdition();
    EXPECT_EQ(set->GetInputParameterCount(), 5);

    SetLocal(set, 0, 1);
    set->NotifySettingsEdition();
    ASSERT_EQ(InputParameterNames(set), (Names{ "Orientation", "Hierarchy", "Referential" }));
    EXPECT_EQ(set->GetInputParameter(0)->GetGUID(), OXTYPE_EULERANGLES);
    set->NotifySettingsEdition();
    EXPECT_EQ(set->GetInputParameterCount(), 3);
}

TEST_F(EulerBlocksTest, ThreeInputsAreReadMergedWhateverTheSetting)
{
    OXBehavior* set = Block(SetEulerOrientationGuid);
    // No notification follows, so the block still has its three inputs while the setting says
    // split. Input 0 must then be read as one vector.
    SetLocal(set, 0, 0);
    Feed(set, 0, NuVector(0, 0, Degrees(90.0f)));
    Run(set);
    ExpectRows(owner->GetWorldMatrix(), EulerRotation(0, 0, Degrees(90.0f)), 1e-5);
}

} // namespace
