// "Motion Blur": the history its local keeps, one matrix a frame with its
// count held to 1 to 30, the render callback and the render-last flag that
// come and go with the blur, and the alpha ramps of the copies. What the
// copies look like in a real render context is the render test's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MotionBlur.h"
#include "OXParameterLocal.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID MotionBlurGuid(0x06D0B04B, 0x1D4EA106);
constexpr uint32_t RenderLast = 0x10000;

class MotionBlurTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        mover = Object("Mover", NuVector(0.0f, 0.0f, 0.0f), Box("Mover", NuVector(0.5f, 0.5f, 0.5f)));
        blur = BlockOn(MotionBlurGuid, mover);
    }

    MotionBlurHistory History() { return ReadMotionBlurHistory(*blur, NuMatrix()); }
    int LocalSize() { return blur->GetLocalParameter(0)->GetDataSize(); }
    bool Blurring()
    {
        int blurring = 0;
        blur->GetLocalParameterValue(1, &blurring);
        return blurring != 0;
    }
    static float X(const MotionBlurHistory& history, int matrix) { return history.Matrices[matrix][12]; }

    OX3dEntity* mover = nullptr;
    OXBehavior* blur = nullptr;
};

TEST_F(MotionBlurTest, TheCopiesFadeTowardsTheOldestAndTowardsTheCurrentPosition)
{
    MotionBlurCopy copies[MotionBlurMatrixCount];
    ASSERT_EQ(MotionBlurCopies(10, copies), 10);
    const int matrices[10] = { 3, 4, 5, 6, 7, 8, 9, 2, 1, 0 };
    const float factors[10] = { 1.0f,        6.0f / 7.0f, 5.0f / 7.0f, 4.0f / 7.0f, 3.0f / 7.0f,
                                2.0f / 7.0f, 1.0f / 7.0f, 3.0f / 4.0f, 2.0f / 4.0f, 1.0f / 4.0f };
    for (int copy = 0; copy < 10; ++copy) {
        EXPECT_EQ(copies[copy].Matrix, matrices[copy]) << copy;
        EXPECT_FLOAT_EQ(copies[copy].AlphaFactor, factors[copy]) << copy;
    }
    // Short and held histories: every matrix once, the count kept to 1 to 30.
    struct Case
    {
        int Count;
        int Copies;
        int FirstMatrix;
    };
    for (const Case& test : { Case{ 1, 1, 0 }, Case{ 2, 2, 0 }, Case{ 3, 3, 1 }, Case{ 45, 30, 10 }, Case{ -3, 1, 0 } }) {
        SCOPED_TRACE(test.Count);
        EXPECT_EQ(MotionBlurCopies(test.Count, copies), test.Copies);
        EXPECT_EQ(copies[0].Matrix, test.FirstMatrix);
        EXPECT_FLOAT_EQ(copies[0].AlphaFactor, 1.0f);
    }
}

TEST_F(MotionBlurTest, TheFirstRunInstallsTheCallbackAndEachRunRecordsTheNewestMatrix)
{
    const auto first = RunWith(blur, { 0 });
    EXPECT_EQ(first.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(first.Outputs[0]);
    EXPECT_TRUE(Blurring());
    EXPECT_TRUE(mover->GetStateFlags() & RenderLast);
    EXPECT_EQ(LocalSize(), 1924);
    for (int frame = 1; frame <= 12; ++frame) {
        mover->SetPosition(static_cast<float>(frame), 0.0f, 0.0f);
        EXPECT_EQ(RunWith(blur, {}).Result, BlockAccess::ActivateNextFrame);
    }
    const MotionBlurHistory history = History();
    EXPECT_EQ(history.Count, 10);
    for (int matrix = 0; matrix < 10; ++matrix)
        EXPECT_FLOAT_EQ(X(history, matrix), static_cast<float>(12 - matrix)) << matrix;
    EXPECT_FLOAT_EQ(X(history, 10), 0.0f) << "beyond the count the start stays";

    const auto off = RunWith(blur, { 1 });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_FALSE(Blurring());
    EXPECT_FALSE(mover->GetStateFlags() & RenderLast);
}

// 45 trails behave as 30 and -3 as 1.
TEST_F(MotionBlurTest, TheNumberOfTrailsIsHeldToOneToThirty)
{
    for (const auto& [trails, count] : { std::pair{ 45, 30 }, { -3, 1 }, { 0, 1 }, { 20, 20 } }) {
        SCOPED_TRACE(trails);
        Feed(blur, 0, trails);
        RunWith(blur, {});
        EXPECT_EQ(History().Count, count);
    }
}

// A record of another size, or a count out of range, as a composition or a
// resize may leave them: the history is made again, the count held.
TEST_F(MotionBlurTest, AStoredHistoryIsNeverTrustedBeyondItsSizeAndCount)
{
    RunWith(blur, { 0 });
    const char shortRecord[7] = { 1, 2, 3, 4, 5, 6, 7 };
    blur->SetLocalParameterValue(0, shortRecord, static_cast<int>(sizeof(shortRecord)));
    mover->SetPosition(3.0f, 0.0f, 0.0f);
    RunWith(blur, {});
    EXPECT_EQ(LocalSize(), 1924);
    EXPECT_FLOAT_EQ(X(History(), 0), 3.0f);

    MotionBlurHistory wild = History();
    wild.Count = 100000;
    blur->SetLocalParameterValue(0, &wild, static_cast<int>(sizeof(wild)));
    EXPECT_EQ(History().Count, 30);
    wild.Count = -7;
    blur->SetLocalParameterValue(0, &wild, static_cast<int>(sizeof(wild)));
    EXPECT_EQ(History().Count, 1);
    RunWith(blur, {});
    EXPECT_EQ(History().Count, 10);
}

TEST_F(MotionBlurTest, TheMessagesStopTheBlurAndCreateAndLoadForgetIt)
{
    for (uint32_t message : { OXCB_DETACH, OXCB_PAUSE, OXCB_RESET, OXCB_DEACTIVATESCRIPT }) {
        SCOPED_TRACE(message);
        RunWith(blur, {});
        ASSERT_TRUE(Blurring());
        blur->CallCallbackFunction(message);
        EXPECT_FALSE(Blurring());
        EXPECT_FALSE(mover->GetStateFlags() & RenderLast);
    }
    RunWith(blur, {});
    blur->CallCallbackFunction(OXCB_LOAD);
    EXPECT_FALSE(Blurring()) << "started again on the next run";
    RunWith(blur, {});
    EXPECT_TRUE(Blurring());
    // A new scene without the script stops the blur and leaves the object
    // drawn last.
    blur->CallCallbackFunction(OXCB_NEWSCENE);
    EXPECT_FALSE(Blurring());
    EXPECT_TRUE(mover->GetStateFlags() & RenderLast);
}

TEST_F(MotionBlurTest, WithoutATargetNothingStarts)
{
    OXBehavior* orphan = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    ASSERT_EQ(orphan->InitFromGuid(MotionBlurGuid), OX_OK);
    EXPECT_EQ(RunWith(orphan, { 0 }).Result, BlockAccess::TargetError);
}

} // namespace
