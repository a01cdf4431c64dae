// The camera library as the engine loads it: one info for every index, the
// sixteen declarations in the library's order with the prototypes they
// build, and the two enumerations each context registers and removes.
#include "CamerasFixture.h"
#include "DeclarationTable.h"
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXInputManager.h"
#include "OXParameterTypeDesc.h"
#include "OXSceneParameterTypes.h"

namespace {

using namespace camerastest;
using declarationtable::ExpectedBlock;

// Checks what the camera library shows to the engine. One test loads the library by hand and calls
// its two exported functions, while the other two use the plugin entry the engine already holds,
// found by its guid. The declarations are compared with a table written out here, in which the
// orbit blocks share their parameter lists. The last test ends the fixture's context and puts a
// new one in its place, so pointers taken from the first context must not be used after that.
constexpr OXGUID CamerasPluginGuid(0x12D94EBA, 0x47057415);
constexpr OXGUID ProjectionModeType(0x1EE22148, 0x602C1CA1);
constexpr OXGUID MouseButtonType(0x1FF24D5A, 0x122F2C1F);
constexpr OXGUID CameraType(0x3CF24D6F, 0x216204F9);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
// A default guid, given in the table for the blocks that name no manager; the five orbit blocks
// name the input manager instead.
constexpr OXGUID NoManager;
// Every row has this flag except Get Current Camera, which only reports a camera and has none to
// aim at.
constexpr uint32_t Targetable = 0x40000;
// Shared by the four orbit blocks that have "On" and "Off" inputs; the plain Camera Orbit has 0 in
// the same place.
constexpr uint32_t OrbitMask = 0xA40;

class CamerasPluginTest : public CamerasTest
{
protected:
    // The lookup can give null, so a caller that reads the entry itself has to check it first, as
    // the last test does.
    OXPluginEntry* Entry() { return OXGetPluginManager()->FindComponent(CamerasPluginGuid, OX_PLUGIN_BUILDINGBLOCKS); }
};

TEST_F(CamerasPluginTest, OffersOneBlockLibraryInfoForEveryIndex)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(CAMERAS_PATH));
    // The exports are looked up by plain name, and the casts must match the real signatures, as
    // neither the compiler nor the loader checks them.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    ASSERT_NE(first, nullptr);
    // Index 3 lies beyond the count of 1 and still gives the same pointer, so the index plays no
    // part in the answer.
    EXPECT_EQ(info(3), first);
    EXPECT_EQ(first->Guid, CamerasPluginGuid);
    EXPECT_STREQ(first->Description.CStr(), "Camera building blocks");
    EXPECT_STREQ(first->Summary.CStr(), "Cameras");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_NE(first->InitFunction, nullptr);
    EXPECT_NE(first->ExitFunction, nullptr);
    // The info and the functions it points to come from the library, so the release waits until
    // the last check on them.
    library.ReleaseLibrary();
}

TEST_F(CamerasPluginTest, DeclaresTheSixteenBlocksInTheLibrarysOrder)
{
    const OXGUID key = OXTYPE_KEYBOARDKEY;
    const OXGUID input = INPUT_MANAGER_GUID;
    // The four larger orbit blocks must agree on these eleven inputs in name, type, default and
    // order. Angles are written as text: "0:50" of Set FOV, for example, is the value the setter
    // test reads back as 50 degrees.
    const std::vector<declarationtable::ExpectedParameter> orbitParameters = {
        { "Target Position", OXTYPE_VECTOR },     { "Target Referential", OXTYPE_3DENTITY },
        { "Move Speed", OXTYPE_ANGLE, "0:100" },  { "Return Speed", OXTYPE_ANGLE, "0:200" },
        { "Min Horizontal", OXTYPE_ANGLE, "0:-180" }, { "Max Horizontal", OXTYPE_ANGLE, "0:180" },
        { "Min Vertical", OXTYPE_ANGLE, "0:-180" }, { "Max Vertical", OXTYPE_ANGLE, "0:180" },
        { "Zoom Speed", OXTYPE_FLOAT, "40" },     { "Zoom Min", OXTYPE_FLOAT, "-40" },
        { "Zoom Max", OXTYPE_FLOAT, "10" },
    };
    // These five come first in each of the four blocks, at indices 0 to 4. Locals are reached by
    // index, so putting one in between would shift all those after it.
    const std::vector<declarationtable::ExpectedParameter> orbitLocals = {
        { "Initial Angles & Radius", OXTYPE_VECTOR },
        { "Rotation Angles & Radius", OXTYPE_VECTOR },
        { "Stopping", OXTYPE_BOOL, "TRUE" },
        { "Limits", OXTYPE_BOOL, "TRUE", true },
        { "Returns", OXTYPE_BOOL, "TRUE", true },
    };
    // Works on a copy, so each row starts from the same five locals and adds its own behind them.
    // The keyboard block ends up with 5 + 6 = 11, the joystick block with 5 + 5 = 10, and
    // "Returning" of the generic block stands at index 5.
    const auto withLocals = [&](std::vector<declarationtable::ExpectedParameter> added) {
        std::vector<declarationtable::ExpectedParameter> locals = orbitLocals;
        locals.insert(locals.end(), added.begin(), added.end());
        return locals;
    };
    // Shared by the color filter and by the keyboard and joystick orbits. The mouse and generic
    // orbits write their inputs out because they have more than these two.
    const std::vector<const char*> onOff = { "On", "Off" };
    const std::vector<const char*> exits = { "Exit On", "Exit Off" };
    // The rows go by category: seven basic, two effects, two montage and five movement blocks. A
    // new block needs its row at the place where the library declares it. Two rows carry 0x20000,
    // Orthographic Zoom and Set Camera Target, whose older behaviour is reached by setting a lower
    // version. Only Dolly and Set FOV give a description at the end.
    const std::vector<ExpectedBlock> expected = {
        { "Dolly", DollyGuid, "Cameras/Basic", 0x10000, OXCID_TARGETCAMERA, NoManager, 1, Targetable, 0, { "In" },
          { "Out" }, { { "Translation Value", OXTYPE_FLOAT, "1.0" }, { "Hierarchy", OXTYPE_BOOL, "TRUE" } }, {}, {},
          "Keeps the projection plane at the same position while translating the camera on its Z local axis." },
        { "Orthographic Zoom", OrthographicZoomGuid, "Cameras/Basic", 0x20000, OXCID_CAMERA, NoManager, 1, Targetable,
          0, { "In" }, { "Out" }, { { "Zoom", OXTYPE_FLOAT, "1" } }, {}, {} },
        { "Set Camera Target", SetCameraTargetGuid, "Cameras/Basic", 0x20000, OXCID_TARGETCAMERA, NoManager, 1,
          Targetable, 0, { "In" }, { "Out" }, { { "Target", OXTYPE_3DENTITY } }, {}, {} },
        { "Set Clipping Planes", SetClippingPlanesGuid, "Cameras/Basic", 0x10000, OXCID_CAMERA, NoManager, 1,
          Targetable, 0, { "In" }, { "Out" },
          { { "Near Clip", OXTYPE_FLOAT, "0.1" }, { "Far Clip", OXTYPE_FLOAT, "200" } }, {}, {} },
        { "Set FOV", SetFovGuid, "Cameras/Basic", 0x10000, OXCID_CAMERA, NoManager, 1, Targetable, 0, { "In" },
          { "Out" }, { { "Angle", OXTYPE_ANGLE, "0:50" } }, {}, {}, "Sets the Field Of View of the camera" },
        { "Set Projection", SetProjectionGuid, "Cameras/Basic", 0x10000, OXCID_CAMERA, NoManager, 1, Targetable, 0,
          { "In" }, { "Out" }, { { "Projection Type", ProjectionModeType, "Orthographic" } }, {}, {} },
        { "Set Zoom", SetZoomGuid, "Cameras/Basic", 0x10000, OXCID_CAMERA, NoManager, 1, Targetable, 0, { "In" },
          { "Out" }, { { "Focal Length (mm)", OXTYPE_FLOAT, "50" } }, {}, {} },
        { "Camera Color Filter", CameraColorFilterGuid, "Cameras/FX", 0x10000, OXCID_CAMERA, NoManager, 1,
          Targetable, 0, onOff, exits,
          { { "Filter Color", OXTYPE_COLOR, "255,0,0,0" },
            { "Density", OXTYPE_PERCENTAGE, "20" },
            { "Hard Light", OXTYPE_BOOL, "FALSE" } },
          {}, {} },
        { "Vertigo", VertigoGuid, "Cameras/FX", 0x10000, OXCID_CAMERA, NoManager, 1, Targetable, 0,
          { "In", "Loop In" }, { "Out", "Loop Out" },
          { { "Focal Point", OXTYPE_3DENTITY },
            { "Number of Frames", OXTYPE_INT, "100" },
            { "Forward", OXTYPE_BOOL, "TRUE" },
            { "Distortion Amount", OXTYPE_PERCENTAGE, "50" },
            { "Progression Curve", OXTYPE_2DCURVE } },
          {},
          { { "", OXTYPE_INT }, { "", OXTYPE_FLOAT }, { "", OXTYPE_FLOAT }, { "", OXTYPE_FLOAT }, { "", OXTYPE_VECTOR } } },
        { "Get Current Camera", GetCurrentCameraGuid, "Cameras/Montage", 0x10000, OXCID_BEOBJECT, NoManager, 1, 0, 0,
          { "In" }, { "Out" }, {}, { { "Current Camera", CameraType } }, {} },
        { "Set As Active Camera", SetAsActiveCameraGuid, "Cameras/Montage", 0x10000, OXCID_CAMERA, NoManager, 1,
          Targetable, 0, { "In" }, { "Out" }, {}, {}, {} },
        { "Camera Orbit", CameraOrbitGuid, "Cameras/Movement", 0x10000, OXCID_3DENTITY, input, 1, Targetable, 0,
          { "In" }, { "Out" }, { { "Target", OXTYPE_3DENTITY } }, { { "Distance", OXTYPE_FLOAT } },
          { { "Key Zoom In", key, "Numpad -", true },
            { "Key Zoom Out", key, "Numpad +", true },
            { "Key Rotate Up", key, "Up Arrow", true },
            { "Key Rotate Down", key, "Down Arrow", true },
            { "Key Rotate Left", key, "Left Arrow", true },
            { "Key Rotate Right", key, "Right Arrow", true },
            { "Key Speed x2", key, "Right Shift", true } } },
        { "Keyboard Camera Orbit", KeyboardCameraOrbitGuid, "Cameras/Movement", 0x10000, OXCID_3DENTITY, input, 1,
          Targetable, OrbitMask, onOff, exits, orbitParameters, {},
          withLocals({ { "Key Rotate Left", key, "Left Arrow", true },
                       { "Key Rotate Right", key, "Right Arrow", true },
                       { "Key Rotate Up", key, "Up Arrow", true },
                       { "Key Rotate Down", key, "Down Arrow", true },
                       { "Key Zoom In", key, "PREVIOUS", true },
                       { "Key Zoom Out", key, "NEXT", true } }) },
        { "Mouse Camera Orbit", MouseCameraOrbitGuid, "Cameras/Movement", 0x10000, OXCID_3DENTITY, input, 1,
          Targetable, OrbitMask, { "On", "Off", "Resume" }, { "Exit On", "Exit Off", "Exit Resume" },
          orbitParameters, {}, orbitLocals },
        { "Joystick Camera Orbit", JoystickCameraOrbitGuid, "Cameras/Movement", 0x10000, OXCID_3DENTITY, input, 1,
          Targetable, OrbitMask, onOff, exits, orbitParameters, {},
          withLocals({ { "Joystick Number", OXTYPE_INT, "0", true },
                       { "Zoom In Button", OXTYPE_INT, "1", true },
                       { "Zoom Out Button", OXTYPE_INT, "2", true },
                       { "Inverse Up / Down", OXTYPE_BOOL, "FALSE", true },
                       { "Threshold", OXTYPE_FLOAT, "0.1", true } }) },
        { "Generic Camera Orbit", GenericCameraOrbitGuid, "Cameras/Movement", 0x10000, OXCID_3DENTITY, input, 1,
          Targetable, OrbitMask,
          { "On", "Off", "Move Left", "Move Right", "Move Up", "Move Down", "Zoom In", "Zoom Out" }, exits,
          orbitParameters, {}, withLocals({ { "Returning", OXTYPE_BOOL, "FALSE" } }) },
    };
    // The author's guid and name are passed once because they hold for all sixteen rows.
    declarationtable::ExpectDeclarations(Entry(), expected, LumivoreAuthor, "Lumivore");
}

// The exit callback removes both types, after which a "Projection Mode"
// parameter is no longer of a registered type; the next context has them.
TEST_F(CamerasPluginTest, EachContextRegistersTheEnumerationsAndItsEndRemovesThem)
{
    // This manager belongs to the context that is closed below, which is why the checks after that
    // ask the new context for its own.
    OXParameterManager* manager = context->GetParameterManager();
    const struct {
        OXGUID Guid;
        const char* Name;
        const char* Text;
        int Value;
    } types[] = { { ProjectionModeType, "Projection Mode", "Orthographic", 2 },
                  { MouseButtonType, "Mouse Button", "Middle", 2 } };
    // Each type is found by name, must be shown to users, and is then tried on a real parameter:
    // setting the text "Orthographic" or "Middle" must read back as the number 2. This proves the
    // names and values of the enumeration, not just its presence.
    for (const auto& type : types) {
        SCOPED_TRACE(type.Name);
        EXPECT_EQ(manager->ParameterNameToGuid(type.Name), type.Guid);
        EXPECT_TRUE(manager->IsParameterTypeToBeShown(type.Guid));
        OXParameterLocal* parameter = context->CreateOXParameterLocal("enum", type.Guid, 0);
        ASSERT_NE(parameter, nullptr);
        parameter->SetStringValue(type.Text);
        int value = 0;
        ASSERT_EQ(parameter->GetValue(&value), OX_OK);
        EXPECT_EQ(value, type.Value);
    }
    // The entry is checked before its info is taken, so a library that was not found fails the
    // assertion below instead of crashing the test.
    OXPluginInfo* info = Entry() ? &Entry()->Info : nullptr;
    ASSERT_NE(info, nullptr);
    // The exit function is called by hand while the context is still open. Closing the context
    // first would take away the manager in which the removal can be seen.
    ASSERT_EQ(info->ExitFunction(context), OX_OK);
    // A negative index means that the guid has no registered type; registered types start at 0,
    // hence the opposite checks at the end.
    EXPECT_LT(manager->ParameterGuidToType(ProjectionModeType), 0);
    EXPECT_LT(manager->ParameterGuidToType(MouseButtonType), 0);
    OXCloseContext(context);
    // Cleared first, so that a failed creation does not leave the fixture with a pointer to the
    // closed context.
    context = nullptr;
    // Nothing loads the library again here, so the types must come back through the creation of
    // the context alone.
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    EXPECT_GE(context->GetParameterManager()->ParameterGuidToType(ProjectionModeType), 0);
    EXPECT_GE(context->GetParameterManager()->ParameterGuidToType(MouseButtonType), 0);
}

} // namespace
