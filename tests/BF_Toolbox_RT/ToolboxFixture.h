/*
 * Gives the toolbox tests a shared base: a fixture that loads the toolbox library, the GUIDs its
 * blocks are created by, and small helpers to run a block and read its values. A test creates a
 * block by GUID, sets locals and inputs, runs it, then reads outputs and locals back. Running
 * through Execute leaves activated pins for the test to check and reset. Tests of blocks that
 * write files keep a CurrentFolder alive around the run, which changes a setting of the whole
 * process and undoes it at the end of the scope.
 */
#pragma once
// The block harness over the toolbox library, with the GUIDs of its blocks.
#include <cmath>
#include <filesystem>

#include "BlockHarness.h"
#include "OXParameterOut.h"

namespace toolboxtest {

constexpr OXGUID HomingMissileGuid(0x44D43591, 0x28F91084);
constexpr OXGUID FollowCameraGuid(0x595B4723, 0x576C6749);
constexpr OXGUID ChronoGuid(0x325D722D, 0x3D9E16E9);
constexpr OXGUID ConvertTimeToStringGuid(0x69E34443, 0x459F23DB);
constexpr OXGUID GetTimeGuid(0x3E715746, 0x45CE3B5A);
constexpr OXGUID DebugOnGuid(0x3D00718F, 0x2C8B33A2);
constexpr OXGUID DebugOffGuid(0x70F65B3E, 0x2DC41372);
constexpr OXGUID DebugGuid(0x4A446C43, 0x66FA2375);
constexpr OXGUID CounterGuid(0x750F20FC, 0x3741186D);
constexpr OXGUID FindSubStringGuid(0x12F31E27, 0x4CEA0BF5);
constexpr OXGUID GetFullAngleGuid(0x7A18014D, 0x009D2E73);
constexpr OXGUID ChildrenIteratorGuid(0x78041C90, 0x16DE3CDE);
constexpr OXGUID BoundingSphereGuid(0x32A6308D, 0x1D3D0931);
constexpr OXGUID GroupBoundingBoxGuid(0x3CC07535, 0x037E351C);
constexpr OXGUID ConvertPixelHomogenGuid(0x18F96977, 0x18E20F83);
constexpr OXGUID CheckCurveCollisionGuid(0x7E9A4415, 0x199E4EB3);
constexpr OXGUID GetCurvePointGuid(0x50EB3A17, 0x015C5BF9);
constexpr OXGUID NearestCurvePositionGuid(0x04DB6E14, 0x2C151F73);
constexpr OXGUID SaveICGuid(0x30362F34, 0x1935316F);
constexpr OXGUID RestoreICGuid(0x7E0F2F58, 0x232D3109);
constexpr OXGUID RestoreDynamicICGuid(0x680269CB, 0x50814D03);
constexpr OXGUID ReplaceInputParameterGuid(0x54A776B7, 0x20FC1E7C);
constexpr OXGUID IsObjectActiveGuid(0x409F03D9, 0x7616062C);
constexpr OXGUID IsObjectVisibleGuid(0x39CF3DD3, 0x11A92281);
constexpr OXGUID IsScriptActiveGuid(0x66E06B8A, 0x57DB26D0);
constexpr OXGUID ParameterMapperGuid(0x033E30A1, 0x42F452FC);

class ToolboxTest : public blockharness::BlockHarness
{
protected:
    // A fixture that needs another library overrides this and has to name TOOLBOX_PATH again,
    // since its list takes the place of this one.
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH }; }

    // Runs the block once with the delta time, leaving its pins as they are.
    int Execute(OXBehavior* block, float deltaTime)
    {
        // The value stays in the behavior context after the call, so a later run that does not set
        // its own time sees this one.
        context->GetBehaviorContext().DeltaTime = deltaTime;
        return block->ExecuteFunction();
    }

    template <class T>
    T Local(OXBehavior* block, int index)
    {
        // Starts at zero, so a failed read reports the failure and still returns a defined value.
        // T must have the size of the local, because the value is copied into it by address.
        T value{};
        EXPECT_EQ(block->GetLocalParameterValue(index, &value), OX_OK);
        return value;
    }

    std::string OutputText(OXBehavior* block, int index)
    {
        const auto* text = static_cast<const char*>(block->GetOutputParameter(index)->GetReadDataPtr(1));
        // A null data pointer becomes an empty text, as a std::string may not be built from null.
        // The output at the index must exist and hold text.
        return text ? text : "";
    }
};

// Moves the process into a folder of its own for files a block writes in
// the current folder, since the suite's cases run side by side.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::string& name)
        : m_Previous(std::filesystem::current_path()), m_Folder(m_Previous / "ToolboxFiles" / name)
    {
        // Removes what an earlier run left, so a stale file can't make a test pass. The folder has
        // to exist before the process can move into it, which fixes the order of these three
        // steps. Names must differ between tests, as the folder is wiped.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        std::filesystem::current_path(m_Folder);
    }
    // Goes back, so the next folder made in this process is not nested in this one.
    ~CurrentFolder() { std::filesystem::current_path(m_Previous); }
    const std::filesystem::path& Path() const { return m_Folder; }

private:
    // Must stay declared before m_Folder: members are initialized in this order, and m_Folder is
    // built from this path.
    std::filesystem::path m_Previous;
    std::filesystem::path m_Folder;
};

// Checks each axis on its own with an absolute tolerance, so a failure names the component that is
// off.
inline void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace toolboxtest
