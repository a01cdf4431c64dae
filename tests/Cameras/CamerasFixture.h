#pragma once
// The block harness over the camera library, with the input manager made
// in the test over its input layer: keys, mouse motion and the joystick
// reach it through its injection and state setters, frame by frame, on a
// clock the test drives.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "DInputKeyboardKeyType.h"
#include "DInputManager.h"
#include "InputTestSupport.h"
#include "OXCamera.h"
#include "OXParameterLocal.h"

namespace camerastest {

constexpr OXGUID DollyGuid(0xB98B83BB, 0x87787878);
constexpr OXGUID OrthographicZoomGuid(0x0A125555, 0x0EEE5488);
constexpr OXGUID SetCameraTargetGuid(0x74123741, 0x4563FFFF);
constexpr OXGUID SetClippingPlanesGuid(0x652316A2, 0x01AA09A9);
constexpr OXGUID SetFovGuid(0xAAAACCCC, 0xAAAACCCC);
constexpr OXGUID SetProjectionGuid(0xE444E666, 0x4EEE6EEE);
constexpr OXGUID SetZoomGuid(0x40540A0D, 0x000AAAAA);
constexpr OXGUID CameraColorFilterGuid(0x00CD010B, 0x00DD010B);
constexpr OXGUID VertigoGuid(0xB00D010A, 0xC00D010A);
constexpr OXGUID GetCurrentCameraGuid(0x368F22B1, 0x222957E4);
constexpr OXGUID SetAsActiveCameraGuid(0x368F0AB1, 0x2D8957E4);
constexpr OXGUID CameraOrbitGuid(0x777D999E, 0xDEF777D8);
constexpr OXGUID KeyboardCameraOrbitGuid(0x07610F4D, 0x69747B9D);
constexpr OXGUID MouseCameraOrbitGuid(0x2356342F, 0x9542674F);
constexpr OXGUID JoystickCameraOrbitGuid(0x400F0E6F, 0x72822162);
constexpr OXGUID GenericCameraOrbitGuid(0x104D0913, 0x766563DD);

// Key codes of the arrows and the page keys.
constexpr unsigned LeftKey = 203;
constexpr unsigned RightKey = 205;
constexpr unsigned UpKey = 200;
constexpr unsigned DownKey = 208;
constexpr unsigned PageUpKey = 201;
constexpr unsigned RightShiftKey = 54;

constexpr float Pi = 3.14159265f;

// What one frame of a block did: its result and the outputs it fired.
struct Frame
{
    int Result = -1;
    std::set<int> Fired;
};

class CamerasTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { CAMERAS_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterKeyboardKeyType(context), OX_OK);
        input = new DInputManager(context);
        input->OnOXPlay();
    }

    // A block made from its prototype, its inputs fed with their defaults,
    // and the callback's Create as an authoring host sends it.
    OXBehavior* Made(OXGUID guid, OXBeObject* on = nullptr)
    {
        OXBehavior* block = on ? Block(guid, Script(on)) : Block(guid);
        if (block) {
            FeedDefaults(block);
            block->CallCallbackFunction(7);
        }
        return block;
    }

    OXCamera* Camera(const char* name, const NuVector& position = NuVector(), OX_CLASSID classId = OXCID_CAMERA)
    {
        return OXCamera::Cast(Entity(name, position, classId));
    }

    // One frame: the manager reads its events, what the test sets goes in,
    // the block runs with the given pins active and its outputs clear, and
    // the manager retires what was released.
    Frame Step(OXBehavior* block, std::initializer_list<int> activeInputs = {},
               const std::function<void()>& between = {})
    {
        input->PreProcess();
        if (between)
            between();
        for (int pin : activeInputs)
            block->ActivateInput(pin, 1);
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        Frame frame;
        frame.Result = block->ExecuteFunction();
        for (int output = 0; output < block->GetOutputCount(); ++output)
            if (block->IsOutputActive(output))
                frame.Fired.insert(output);
        input->PostProcess();
        clock.Advance(static_cast<uint32_t>(context->GetBehaviorContext().DeltaTime));
        return frame;
    }

    template <class T>
    T Local(OXBehavior* block, int index)
    {
        T value{};
        OXParameterLocal* local = block->GetLocalParameter(index);
        EXPECT_NE(local, nullptr);
        if (local)
            local->GetValue(&value);
        return value;
    }

    NuVector PositionOf(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position;
    }

    inputtest::SdlInput sdl;
    inputtest::FakeClock clock;
    DInputManager* input = nullptr;
};

} // namespace camerastest
