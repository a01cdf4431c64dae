// What the input manager's plug-in registers beside the manager: the
// "Keyboard Key" type with its text form, and the mouse operations, with
// and without a player render context.
#include "DInputManagerFixture.h"
#include "NuKeyboard.h"
#include "NuWindow.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterManager.h"
#include "OXParameterIn.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "StubRenderContext.h"

#include <cstring>
#include <string>

using namespace inputtest;

namespace {

// Tests the key type and the mouse operations through the parameter system, finding each by its
// GUID, as a graph would. Run builds an operation, wires in a Boolean operand if one is given,
// executes it and returns the result parameter, which Position and Coordinate read out.
// PlaceCursor sets the position on the manager, so CreateManager has to come first. No frame is
// polled in these tests, so nothing replaces that position before it is read. The second fixture
// repeats the position test with a real render context on a window.
constexpr OXGUID getMouseXGuid(0x53C51ABE, 0x0EBA68DE);
constexpr OXGUID getMouseYGuid(0x27AF3C9F, 0x0DBC4EB3);
constexpr OXGUID getMousePositionGuid(0x06EA0201, 0x680E3A62);

class DInputParameterTest : public DInputManagerTest
{
protected:
    // Creates a parameter and gives it its type before any value is set, since the type decides
    // how a value is stored and turned into text.
    OXParameterOut* Out(OXGUID type)
    {
        OXParameterOut* parameter = OXParameterOut::Cast(m_Context->CreateObject(OXCID_PARAMETEROUT));
        EXPECT_NE(parameter, nullptr);
        parameter->SetGUID(type);
        return parameter;
    }

    // The operation run once, with a Boolean operand when one is given.
    OXParameterOut* Run(OXGUID operation, OXGUID result, const int* flag = nullptr)
    {
        auto* object = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
        EXPECT_NE(object, nullptr);
        // Without a flag the first operand has no type at all, which is a different case from
        // passing a false Boolean.
        object->Reconstruct(nullptr, operation, result, flag ? OXTYPE_BOOL : OXTYPE_NONE, OXTYPE_NONE);
        if (flag) {
            OXParameterOut* source = Out(OXTYPE_BOOL);
            source->SetValue(flag);
            // The operand pulls its value from this source when the operation runs, so it has to
            // be connected before DoOperation.
            object->GetFirstOperand()->SetDirectSource(source);
        }
        EXPECT_EQ(object->DoOperation(), OX_OK);
        return object->GetResult();
    }

    Nu2DVector Position(const int* flag = nullptr)
    {
        // Starts at -7, which no test expects, so a read that delivers nothing cannot pass for a
        // position of 0.
        Nu2DVector position(-7.0f, -7.0f);
        Run(getMousePositionGuid, OXTYPE_2DVECTOR, flag)->GetValue(&position);
        return position;
    }

    int Coordinate(OXGUID operation)
    {
        int value = -7;
        Run(operation, OXTYPE_INT)->GetValue(&value);
        return value;
    }

    void PlaceCursor(float x, float y)
    {
        const Nu2DVector position(x, y);
        // Only the position is given; null stands for the button states and the motion.
        m_Manager->SetMouseState(&position, nullptr, nullptr);
    }
};

TEST_F(DInputParameterTest, KeyboardKeyIsAnIntegerWrittenAsTheKeyName)
{
    CreateManager();
    OXParameterManager* parameters = m_Context->GetParameterManager();
    const int type = parameters->ParameterGuidToType(OXTYPE_KEYBOARDKEY);
    ASSERT_GE(type, 0);
    EXPECT_TRUE(parameters->IsDerivedFrom(type, parameters->ParameterGuidToType(OXTYPE_INT)));
    EXPECT_STREQ(parameters->GetParameterTypeDescription(OXTYPE_KEYBOARDKEY)->TypeName.CStr(), "Keyboard Key");

    OXParameterOut* key = Out(OXTYPE_KEYBOARDKEY);
    EXPECT_EQ(key->GetDataSize(), 4);
    // Counts the codes that have a name. The check after the loop keeps the test from passing when
    // nearly all codes take the short branch for unnamed keys.
    int named = 0;
    for (int code = 0; code < 256; ++code) {
        char expected[32] = "";
        const int size = NuScanCodeToName(static_cast<unsigned>(code), expected);
        key->SetValue(&code);
        char text[64] = "unchanged";
        // With a null buffer the call only reports the size, terminator included. A size of 1 or
        // less means the key has no name, and the type reports that as 0.
        EXPECT_EQ(key->GetStringValue(nullptr), size > 1 ? size : 0) << code;
        if (size <= 1) {
            EXPECT_EQ(key->GetStringValue(text), 0) << code;
            EXPECT_STREQ(text, "unchanged") << "a key without a name writes nothing";
            continue;
        }
        ++named;
        ASSERT_EQ(key->GetStringValue(text), size) << code;
        EXPECT_STREQ(text, expected) << code;
        // The stored code is overwritten with -1 before the text is parsed, so a parse that did
        // nothing would be noticed. Getting the same code back for every named key also requires
        // that no two keys share a name.
        int back = -1;
        key->SetValue(&back);
        key->SetStringValue(text);
        key->GetValue(&back);
        EXPECT_EQ(back, code) << text;
    }
    EXPECT_GT(named, 100);

    int value = -1;
    key->SetStringValue("No Such Key");
    key->GetValue(&value);
    // An unknown name gives 256, one past the last key code, the same answer the manager's
    // GetKeyFromName gives.
    EXPECT_EQ(value, 256);
    key->SetStringValue("");
    key->GetValue(&value);
    EXPECT_EQ(value, 0);
}

TEST_F(DInputParameterTest, MouseOperationsGiveTheScreenPositionWithoutARenderContext)
{
    CreateManager();
    PlaceCursor(12.75f, 34.5f);
    // The integer operations drop the fraction, 12.75 to 12 and 34.5 to 34, while the vector
    // operation below keeps it.
    EXPECT_EQ(Coordinate(getMouseXGuid), 12);
    EXPECT_EQ(Coordinate(getMouseYGuid), 34);
    const Nu2DVector screen = Position();
    EXPECT_EQ(screen.x, 12.75f);
    EXPECT_EQ(screen.y, 34.5f);
    const int yes = 1;
    const Nu2DVector asked = Position(&yes);
    EXPECT_EQ(asked.x, 12.75f) << "no render context to convert to";
    EXPECT_EQ(asked.y, 34.5f);
}

TEST_F(DInputParameterTest, MouseOperationsWithoutAManagerWriteNothing)
{
    // Built by hand instead of through Run, because the result has to be filled with 7 before the
    // operation runs and its return code is not part of the test.
    auto* object = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
    ASSERT_NE(object, nullptr);
    object->Reconstruct(nullptr, getMouseXGuid, OXTYPE_INT, OXTYPE_NONE, OXTYPE_NONE);
    const int untouched = 7;
    object->GetResult()->SetValue(&untouched);
    object->DoOperation();
    int value = -1;
    object->GetResult()->GetValue(&value);
    EXPECT_EQ(value, untouched);
}

// A render context of its own without a window or size: the position is held
// at its corner.
TEST_F(DInputParameterTest, MousePositionInAStubRenderContextIsHeldAtItsCorner)
{
    CreateManager();
    auto* renderContext = new StubRenderContext(m_Context, "Stub");
    // Constructing the stub is enough to make it the player's render context, and the operation
    // converts to that one.
    ASSERT_EQ(m_Context->GetPlayerRenderContext(), renderContext);
    PlaceCursor(50.0f, 60.0f);
    const int yes = 1;
    const int no = 0;
    // With no size to move in, the position is clamped to 0 on both axes, whatever the cursor's
    // place.
    EXPECT_EQ(Position(&yes).x, 0.0f);
    EXPECT_EQ(Position(&yes).y, 0.0f);
    EXPECT_EQ(Position(&no).x, 50.0f) << "a false operand asks for the screen position";
    Nu2DVector relative;
    // The manager's own conversion does not clamp, and without a window there is no offset to
    // subtract, so 50 comes back unchanged.
    m_Manager->GetMousePosition(&relative, 0);
    EXPECT_EQ(relative.x, 50.0f);
    delete renderContext;
}

// The render engine's render context over the null rasterizer, on a window.
class DInputRenderWindowTest : public DInputParameterTest
{
protected:
    // Exactly one plug-in must be found in the render engines' directory, or the test stops before
    // any context is made.
    void LoadPlugins() override { ASSERT_EQ(OXGetPluginManager()->ParsePlugins(OX_RENDER_ENGINES_DIR), 1); }
    void TearDown() override
    {
        // The render context goes first, while the render manager still exists, and the window
        // goes last, because the context was created on it. Both are checked for null since a
        // failed assertion can end the test before they are made.
        if (m_RenderContext)
            m_Context->GetRenderManager()->DestroyRenderContext(m_RenderContext);
        DInputParameterTest::TearDown();
        if (m_Window)
            NuDestroyWindow(m_Window);
    }

    OXRenderContext* m_RenderContext = nullptr;
    void* m_Window = nullptr;
};

TEST_F(DInputRenderWindowTest, MousePositionIsClampedIntoThePlayerRenderWindow)
{
    CreateManager();
    m_Window = NuCreateWindow("render", 100, 80, 320, 240);
    ASSERT_NE(m_Window, nullptr);
    OXRenderManager* renderManager = m_Context->GetRenderManager();
    ASSERT_NE(renderManager, nullptr);
    OXRECT rectangle = {0, 0, 320, 240};
    m_RenderContext = renderManager->CreateRenderContext(m_Window, 0, &rectangle);
    ASSERT_NE(m_RenderContext, nullptr);
    ASSERT_EQ(m_Context->GetPlayerRenderContext(), m_RenderContext);
    OXPOINT origin = {0, 0};
    // The screen position of the client area's corner is asked for, not taken as 100, 80, because
    // a frame or the window system may shift it.
    ASSERT_TRUE(NuClientToScreen(m_Window, &origin));

    const int yes = 1;
    const struct {
        int x, y;
        float expectedX, expectedY;
    } cases[] = {
        {50, 30, 50.0f, 30.0f},
        {-5, 30, 0.0f, 30.0f},
        {400, 300, 319.0f, 239.0f},
        {10, -40, 10.0f, 0.0f},
    };
    for (const auto& row : cases) {
        // The cases are given relative to the window, so the origin is added to get the screen
        // position the manager takes.
        PlaceCursor(static_cast<float>(origin.x + row.x), static_cast<float>(origin.y + row.y));
        const Nu2DVector position = Position(&yes);
        EXPECT_EQ(position.x, row.expectedX) << row.x << "," << row.y;
        EXPECT_EQ(position.y, row.expectedY) << row.x << "," << row.y;
    }
    PlaceCursor(static_cast<float>(origin.x - 5), static_cast<float>(origin.y + 7));
    Nu2DVector relative;
    m_Manager->GetMousePosition(&relative, 0);
    // The screen position less the window's origin: (origin.x - 5) - origin.x = -5, outside the
    // window and left that way.
    EXPECT_EQ(relative.x, -5.0f) << "the manager's own relative position is not clamped";
    EXPECT_EQ(relative.y, 7.0f);
}

} // namespace
