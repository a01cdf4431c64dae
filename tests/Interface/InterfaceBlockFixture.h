#pragma once
// The block harness over the interface library linked into the test, so
// that its drawing functions and its font manager are the test's own; the
// composition reader; a current level; a recording render context as the
// player's, which also keeps its post-sprite callbacks, picks what the test
// says and records nested renders; and an input manager whose mouse the
// test moves.
#include <cstring>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceFixture.h"
#include "InterfacePlugin.h"
#include "OX2dEntity.h"
#include "OXBehavior.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXInputManager.h"
#include "OX3dEntity.h"
#include "OXLevel.h"
#include "OXRenderManager.h"
#include "OXSprite.h"
#include "RecordingRenderContext.h"

namespace interfacetest {

constexpr OXGUID Align2dGuid(0x03385BC3, 0x1034102F);
constexpr OXGUID Align3dGuid(0x0F384BC3, 0x1B34102F);
constexpr OXGUID CurveLayout2dGuid(0x2956342C, 0x95246746);
constexpr OXGUID CurveLayout3dGuid(0x2557342C, 0x15246746);
constexpr OXGUID FlowLayout2dGuid(0x295F342C, 0x95E467E6);
constexpr OXGUID FlowLayout3dGuid(0x245FB72C, 0xA5E437E6);
constexpr OXGUID GridLayout2dGuid(0x265F342C, 0x95E466E6);
constexpr OXGUID GridLayout3dGuid(0x665F342C, 0x9E1366E6);
constexpr OXGUID DragAndDropGuid(0x39C45869, 0x3DCF3FC1);
constexpr OXGUID PushButtonGuid(0x761B7E64, 0x2B4C6911);
constexpr OXGUID Text2dGuid(0x055B29FE, 0x662D5CA0);
constexpr OXGUID Text3dGuid(0x1F5B2FE7, 0x6D355175);
constexpr OXGUID SetCaretPositionGuid(0x0F760D6E, 0x7CE7589A);
constexpr OXGUID BitmapTextDisplayGuid(0x049D487B, 0x57565345);
constexpr OXGUID TextDisplayGuid(0xF22D010A, 0xF2CD010A);
constexpr OXGUID Picking2dGuid(0x1616120F, 0x5B2F48CE);
constexpr OXGUID AdditionalViewGuid(0x00CD159B, 0x164D010B);
constexpr OXGUID MouseCursorGuid(0x140C3EAC, 0x6E502A81);
constexpr OXGUID ResizeViewGuid(0x040E1FE8, 0x79ED7C9B);
constexpr OXGUID SetPickableGuid(0xF1499052, 0xEBE9BBF1);
constexpr OXGUID GetProportionalScreenPosGuid(0x671E53A2, 0x5BA16D62);
constexpr OXGUID GetScreenProportionalPosGuid(0x7BDF0404, 0x0F765834);
constexpr OXGUID CreateFontGuid(0x7D644088, 0x40DD0349);
constexpr OXGUID DeleteFontGuid(0x0153342C, 0xE543674F);
constexpr OXGUID SetFontPropertiesGuid(0xDACFBD61, 0x7A6E65E7);
constexpr OXGUID CreateSystemFontGuid(0x936334FC, 0xF243684F);
constexpr OXGUID MouseCursorSystemGuid(0x2483576D, 0x57C66324);
constexpr OXGUID DrawRectangleGuid(0x4095766F, 0x291161C1);

// The callback messages an authoring host sends.
constexpr uint32_t CreateMessage = 7;
constexpr uint32_t DeleteMessage = 2;

// An input manager whose mouse and cursor the test sets: positions in the
// render window, the window's screen origin added for absolute ones.
class MouseInput : public OXInputManager
{
public:
    explicit MouseInput(OXContext* context) : OXInputManager(context, "Mouse Input")
    {
        context->RegisterNewManager(this);
    }

    Nu2DVector Mouse;
    Nu2DVector WindowOrigin;
    bool Down = false;
    bool Clicked = false;
    int CursorShown = 1;
    int Cursor = 1;

    void EnableKeyRepeat(int) override {}
    int IsKeyRepeatEnabled() override { return 0; }
    int IsKeyDown(unsigned int, int* = nullptr) override { return 0; }
    int IsKeyUp(unsigned int) override { return 1; }
    int IsKeyReleased(unsigned int, int* = nullptr) override { return 0; }
    int GetKeyName(unsigned int, char* name) override
    {
        name[0] = 0;
        return 1;
    }
    unsigned int GetKeyFromName(const char*) override { return 256; }
    unsigned char* GetKeyboardState() override { return m_Keys; }
    int IsKeyboardAttached() override { return 1; }
    int GetKeyBufferCount() override { return 0; }
    int GetKeyFromBuffer(int, int*, int* = nullptr) override { return 0; }
    int IsMouseButtonDown(int button) override { return button == 0 && Down ? 1 : 0; }
    int IsMouseClicked(int button) override { return button == 0 && Clicked ? 1 : 0; }
    int IsMouseButtonReleased(int) override { return 0; }
    void GetMouseButtonsState(unsigned char states[4]) override { std::memset(states, 0, 4); }
    void GetMousePosition(Nu2DVector* position, int absolute = 1) override
    {
        *position = absolute ? Nu2DVector(Mouse.x + WindowOrigin.x, Mouse.y + WindowOrigin.y) : Mouse;
    }
    void GetMouseRelativePosition(NuVector* motion) override { *motion = NuVector(); }
    int IsMouseAttached() override { return 1; }
    int IsJoystickAttached(int) override { return 0; }
    void GetJoystickPosition(int, NuVector* position) override { *position = NuVector(); }
    void GetJoystickRotation(int, NuVector* rotation) override { *rotation = NuVector(); }
    void GetJoystickSliders(int, Nu2DVector* sliders) override { *sliders = Nu2DVector(); }
    void GetJoystickPointOfViewAngle(int, float* angle) override { *angle = -1.0f; }
    uint32_t GetJoystickButtonsState(int) override { return 0; }
    int IsJoystickButtonDown(int, int) override { return 0; }
    void Pause(int) override {}
    void ShowCursor(int show) override { CursorShown = show; }
    int GetCursorVisibility() override { return CursorShown; }
    int GetSystemCursor() override { return Cursor; }
    void SetSystemCursor(int kind) override { Cursor = kind; }

private:
    unsigned char m_Keys[256] = {};
};

// A sprite's source rectangle and rectangle each time it is drawn, recorded
// by a pre-render callback of the sprite.
struct SpriteDraw
{
    NuRect Source;
    NuRect Rect;
};

inline void RecordSpriteDraw(OXRenderContext*, OXRenderObject* object, void* draws)
{
    OX2dEntity* sprite = OX2dEntity::Cast(object);
    SpriteDraw draw;
    sprite->GetSourceRect(draw.Source);
    sprite->GetRect(draw.Rect);
    static_cast<std::vector<SpriteDraw>*>(draws)->push_back(draw);
}

// What a render of the render context was asked with.
struct RecordedRender
{
    uint32_t Options = 0;
    OXCamera* Camera = nullptr;
    NuRect View;
};

class InterfaceRenderContext : public RecordingRenderContext
{
public:
    using RecordingRenderContext::RecordingRenderContext;

    int AddPostSpriteRenderCallback(OXRenderContextCallback function, void* argument, int temporary) override
    {
        for (const RecordedCallback& callback : PostSpriteCallbacks)
            if (callback.Function == function && callback.Argument == argument)
                return 0;
        PostSpriteCallbacks.push_back({ function, argument, temporary, 0 });
        return 1;
    }
    int RemovePostSpriteRenderCallback(OXRenderContextCallback function, void* argument) override
    {
        const size_t before = PostSpriteCallbacks.size();
        std::erase_if(PostSpriteCallbacks, [&](const RecordedCallback& callback) {
            return callback.Function == function && callback.Argument == argument;
        });
        return PostSpriteCallbacks.size() != before ? 1 : 0;
    }
    // The frame's sprites are drawn: the callbacks run, then the temporary
    // ones go with the frame.
    void RunPostSpriteRenderCallbacks()
    {
        const std::vector<RecordedCallback> callbacks = PostSpriteCallbacks;
        for (const RecordedCallback& callback : callbacks)
            callback.Function(this, callback.Argument);
        std::erase_if(PostSpriteCallbacks, [](const RecordedCallback& callback) { return callback.Temporary; });
    }
    // A nested render runs this frame's post-sprite callbacks again.
    OXERROR Render(uint32_t options) override
    {
        NuRect view;
        GetViewRect(&view);
        Renders.push_back({ options, GetAttachedCamera(), view });
        const std::vector<RecordedCallback> callbacks = PostSpriteCallbacks;
        for (const RecordedCallback& callback : callbacks)
            callback.Function(this, callback.Argument);
        return OX_OK;
    }
    void DetachViewpointFromCamera() override { AttachedCamera = nullptr; }
    void UpdateFromAttachedCamera() override { ++CameraUpdates; }
    void SetCurrentRenderOptions(uint32_t options) override { Options = options; }
    uint32_t GetCurrentRenderOptions() override { return Options; }
    void ScreenToClient(OXPOINT* point) override
    {
        point->x -= ClientOrigin.x;
        point->y -= ClientOrigin.y;
    }
    OX3dEntity* Pick(OXPOINT point, OXPickResult* result, int) override
    {
        PickedAt.push_back(point);
        if (result)
            *result = PickResult;
        return PickedEntity;
    }
    OX2dEntity* Pick2D(const Nu2DVector&) override { return EntityUnder; }
    // A projection of the test's own: 10 pixels a unit about the window's
    // centre, Y up, the depth kept.
    void Transform(float* screen, NuVector* point, OX3dEntity* reference) override
    {
        NuVector world = *point;
        if (reference)
            reference->Transform(&world, point);
        screen[0] = 320.0f + 10.0f * world.x;
        screen[1] = 240.0f - 10.0f * world.y;
        screen[2] = world.z;
    }

    std::vector<RecordedCallback> PostSpriteCallbacks;
    std::vector<RecordedRender> Renders;
    std::vector<OXPOINT> PickedAt;
    uint32_t Options = 0;
    int CameraUpdates = 0;
    OXPOINT ClientOrigin{ 0, 0 };
    OX3dEntity* PickedEntity = nullptr;
    OXPickResult PickResult;
    OX2dEntity* EntityUnder = nullptr;
};

class InterfaceBlockTest : public blockharness::BlockHarness
{
protected:
    void RegisterLibraries(OXPluginManager& plugins) override
    {
        ASSERT_EQ(plugins.RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        ASSERT_EQ(plugins.RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                               nullptr, RegisterInterfaceDeclarations),
                  OX_OK);
    }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        manager = FontManagerOf(context);
        ASSERT_NE(manager, nullptr);
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        context->SetCurrentLevel(level);
        render = std::make_unique<InterfaceRenderContext>(context);
        context->SetPlayerRenderContext(render.get());
    }

    void TearDown() override
    {
        context->SetPlayerRenderContext(nullptr);
        if (view)
            context->GetRenderManager()->DestroyRenderContext(view);
        render.reset();
        BlockHarness::TearDown();
    }

    MouseInput& Mouse()
    {
        if (!mouse)
            mouse = new MouseInput(context);
        return *mouse;
    }

    // A render context of the render engine (320 x 240, no window), which
    // draws 2D entities with their render callbacks.
    OXRenderContext* EngineView()
    {
        if (!view) {
            OXRECT rect = { 0, 0, 320, 240 };
            view = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
            EXPECT_NE(view, nullptr);
        }
        return view;
    }

    // Every draw of the sprite, recorded from now on; the sprite is drawn
    // as the authoring interface's own.
    std::vector<SpriteDraw>& RecordDraws(OXSprite* sprite)
    {
        sprite->ModifyObjectFlags(OX_OBJECT_INTERFACEOBJ, 0);
        sprite->AddPreRenderCallback(RecordSpriteDraw, &spriteDraws, 0);
        return spriteDraws;
    }

    // The font manager's pick of this frame, as its PreProcess makes it.
    void PointAt(OX2dEntity* entity) { manager->EntityUnderMouse = entity; }

    int MakeFont(const char* name) { return MakeTestFont(*manager, context, level, name); }

    OX2dEntity* Frame(const char* name, const NuRect& rect)
    {
        OX2dEntity* entity = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, name));
        EXPECT_NE(entity, nullptr) << name;
        if (entity)
            entity->SetRect(rect);
        return entity;
    }

    // A sprite of the level whose pixels come from the function (ARGB).
    OXSprite* MakeSprite(const char* name, int width, int height, const std::function<uint32_t(int, int)>& pixel)
    {
        OXSprite* sprite = OXSprite::Cast(context->CreateObject(OXSprite::ClassID, name));
        EXPECT_NE(sprite, nullptr);
        if (!sprite)
            return nullptr;
        EXPECT_TRUE(sprite->CreateImage(width, height, 32, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sprite->SetPixel(x, y, pixel(x, y), -1);
        level->AddObject(sprite);
        return sprite;
    }

    OXGroup* Group(const char* name, std::initializer_list<OXBeObject*> members)
    {
        OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, name));
        EXPECT_NE(group, nullptr);
        for (OXBeObject* member : members)
            group->AddObject(member);
        return group;
    }

    // A block in a script of its own owner, for blocks that must sit on an
    // object of another class than the harness's owner.
    OXBehavior* BlockOn(OXBeObject* blockOwner, OXGUID guid) { return Block(guid, ScriptOf(blockOwner)); }

    // The block's draw or queue as the frame's render would call it.
    void* Argument(OXBehavior* block) { return BehaviorCallbackArgument(*block); }

    OXFontManager* manager = nullptr;
    OXLevel* level = nullptr;
    std::unique_ptr<InterfaceRenderContext> render;
    MouseInput* mouse = nullptr;
    OXRenderContext* view = nullptr;
    std::vector<SpriteDraw> spriteDraws;
};

} // namespace interfacetest
