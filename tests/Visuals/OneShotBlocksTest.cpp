// The one-shot show, hide and setter blocks: hierarchies walked depth
// first, the hierarchical option on the target alone, objects without
// children shown alone, the cursor through the input manager, and each
// setter's rule without a target, its call, and the colour-key packing.
#include <gtest/gtest.h>

#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXInputManager.h"
#include "OXMaterial.h"
#include "OXSprite.h"
#include "OXSprite3D.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID HideGuid(0x31D97D82, 0x78D54D98);
constexpr OXGUID ShowGuid(0xA85A213A, 0xEF78D52A);
constexpr OXGUID HideHierarchyGuid(0x27447F6B, 0x22AA0C59);
constexpr OXGUID Hide2DGuid(0x13579753, 0x13579753);
constexpr OXGUID Show2DGuid(0xABABA123, 0x123ABABA);
constexpr OXGUID ShowCursorGuid(0x16F6368F, 0x506B60FC);
constexpr OXGUID Set2DMaterialGuid(0x3F7E5BFF, 0x02326A71);
constexpr OXGUID Set2DParentGuid(0x14C70F07, 0x4F2A100A);
constexpr OXGUID Set2DPositionGuid(0x32D30604, 0x23B163FC);
constexpr OXGUID Set3DSpriteModeGuid(0x0C5D0457, 0xC64C7000);
constexpr OXGUID SetColorKeyGuid(0x7BDA540C, 0x39782384);
constexpr OXGUID SetRectanglesGuid(0x3BCF7052, 0x59F40417);

// Reads the object's own visible flag and nothing of its parents, so a child below a
// hierarchically hidden root still counts as shown.
bool Shown(OXObject* object) { return (object->GetObjectFlags() & OX_OBJECT_VISIBLE) != 0; }

// Answers nothing but the cursor calls, which it counts.
class CursorInputManager : public OXInputManager
{
public:
    // Building the manager is enough to install it, since the constructor registers it with the
    // context. The test that makes it must also delete it.
    explicit CursorInputManager(OXContext* context) : OXInputManager(context, "Cursor Input")
    {
        context->RegisterNewManager(this);
    }

    // The overrides from here to Pause give fixed, idle answers. They exist so that the class can
    // be instantiated, and no test here depends on their values.
    void EnableKeyRepeat(int) override {}
    int IsKeyRepeatEnabled() override { return 0; }
    int IsKeyDown(unsigned int, int*) override { return 0; }
    int IsKeyUp(unsigned int) override { return 1; }
    int IsKeyReleased(unsigned int, int*) override { return 0; }
    int GetKeyName(unsigned int, char*) override { return 0; }
    unsigned int GetKeyFromName(const char*) override { return 256; }
    // Hands out the zeroed member array, so the pointer stays valid as long as the manager lives.
    unsigned char* GetKeyboardState() override { return m_Keys; }
    int IsKeyboardAttached() override { return 0; }
    int GetKeyBufferCount() override { return 0; }
    int GetKeyFromBuffer(int, int*, int*) override { return 0; }
    int IsMouseButtonDown(int) override { return 0; }
    int IsMouseClicked(int) override { return 0; }
    int IsMouseButtonReleased(int) override { return 0; }
    // The array belongs to the caller, so its four entries are written here rather than left as
    // they came.
    void GetMouseButtonsState(unsigned char states[4]) override { states[0] = states[1] = states[2] = states[3] = 0; }
    void GetMousePosition(Nu2DVector*, int) override {}
    void GetMouseRelativePosition(NuVector*) override {}
    int IsMouseAttached() override { return 0; }
    int IsJoystickAttached(int) override { return 0; }
    void GetJoystickPosition(int, NuVector*) override {}
    void GetJoystickRotation(int, NuVector*) override {}
    void GetJoystickSliders(int, Nu2DVector*) override {}
    void GetJoystickPointOfViewAngle(int, float*) override {}
    uint32_t GetJoystickButtonsState(int) override { return 0; }
    int IsJoystickButtonDown(int, int) override { return 0; }
    void Pause(int) override {}
    // Repeats are recorded too, which lets a test tell two equal calls from one.
    void ShowCursor(int show) override { Calls.push_back(show); }
    // Before the first ShowCursor call the cursor counts as visible. After that the last flag
    // passed is the answer.
    int GetCursorVisibility() override { return Calls.empty() ? 1 : Calls.back(); }
    int GetSystemCursor() override { return 1; }
    void SetSystemCursor(int) override {}

    // The flags in the order they came, public so that the test can compare the whole sequence.
    std::vector<int> Calls;

private:
    unsigned char m_Keys[256] = {};
};

class OneShotBlocksTest : public VisualsTest
{
protected:
    // A root with a child that has a child of its own, all shown.
    void Hierarchy()
    {
        // Three levels are needed: a walk that stopped at the direct children would pass with two.
        root = Entity("Root");
        child = Entity("Child");
        grandchild = Entity("Grandchild");
        child->SetParent(root);
        grandchild->SetParent(child);
    }

    // The default size serves tests that need just some sprite. Tests about rectangles or the
    // setters pass their own.
    OXSprite* Sprite(const char* name, int width = 8, int height = 4)
    {
        OXSprite* sprite = OXSprite::Cast(context->CreateObject(OXCID_SPRITE, name));
        // An ASSERT macro can't be used here because it needs a function that returns void, and
        // this one returns the sprite.
        EXPECT_NE(sprite, nullptr);
        sprite->CreateImage(width, height, 32, 0);
        return sprite;
    }

    // The owners of the blocks made for 2D entities, sprites and 3D sprites.
    OXBehavior* Block2D(OXGUID guid)
    {
        // The owner is made at the first call and shared by later blocks, so one test can put
        // several blocks on the same sprite.
        if (!owner2D)
            owner2D = Sprite("Owner 2D");
        return BlockOn(guid, owner2D);
    }
    OXBehavior* BlockOfSprite3D(OXGUID guid)
    {
        // The same reuse as in Block2D, with a 3D sprite as the owner.
        if (!owner3DSprite)
            owner3DSprite = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Owner 3D Sprite"));
        return BlockOn(guid, owner3DSprite);
    }

    // Null until Block2D or BlockOfSprite3D needs them. The null is what tells those helpers to
    // create the owner.
    OXSprite* owner2D = nullptr;
    OXSprite3D* owner3DSprite = nullptr;
    // Filled in by Hierarchy, and null in tests that do not call it.
    OX3dEntity* root = nullptr;
    OX3dEntity* child = nullptr;
    OX3dEntity* grandchild = nullptr;
};

TEST_F(OneShotBlocksTest, HideAndShowWithHierarchyReachEveryDescendantWhateverItsState)
{
    Hierarchy();
    OXBehavior* hide = Block(HideGuid);
    Aim(hide, root);
    // Input 0 is the "Hierarchy" option of both blocks: 1 walks the descendants, 0 stays with the
    // target.
    Feed(hide, 0, 1);
    const auto hidden = Run(hide);
    EXPECT_EQ(hidden.Result, 0);
    EXPECT_TRUE(hidden.OutActive);
    for (OX3dEntity* entity : { root, child, grandchild })
        EXPECT_FALSE(Shown(entity)) << entity->GetName();
    // Hidden with the plain option, not hierarchically.
    EXPECT_FALSE(root->GetObjectFlags() & OX_OBJECT_HIERARCHICALHIDE);

    // Leaves a mixed state: root hidden, child visible, grandchild hidden. A walk that stopped at
    // a child already in the wanted state would never reach the grandchild.
    child->Show(OX_SHOW);
    OXBehavior* show = Block(ShowGuid);
    Aim(show, root);
    Feed(show, 0, 1);
    EXPECT_EQ(Run(show).Result, 0);
    for (OX3dEntity* entity : { root, child, grandchild })
        EXPECT_TRUE(Shown(entity)) << entity->GetName();

    // Without "Hierarchy" only the target changes.
    Feed(hide, 0, 0);
    // All three were visible just before this run, so a child still shown proves that the walk did
    // not take place.
    Run(hide);
    EXPECT_FALSE(Shown(root));
    EXPECT_TRUE(Shown(child));
}

TEST_F(OneShotBlocksTest, HideHierarchyHidesTheTargetHierarchicallyAndLeavesTheChildrenFlags)
{
    Hierarchy();
    OXBehavior* hide = Block(HideHierarchyGuid);
    Aim(hide, root);
    EXPECT_EQ(Run(hide).Result, 0);
    // The hiding is recorded on the root as its own flag. The descendants' visible flags stay set,
    // which is why Shown is still true for them below.
    EXPECT_TRUE(root->GetObjectFlags() & OX_OBJECT_HIERARCHICALHIDE);
    EXPECT_TRUE(Shown(child));
    EXPECT_TRUE(Shown(grandchild));
}

TEST_F(OneShotBlocksTest, MeshesAndTwoDimensionalChildrenFollowTheirOwnKind)
{
    // A mesh has no children: it is hidden alone, even with "Hierarchy".
    OXMesh* mesh = Square("Mesh", 1.0f);
    OXBehavior* hide = Block(HideGuid);
    Aim(hide, mesh);
    Feed(hide, 0, 1);
    EXPECT_EQ(Run(hide).Result, 0);
    EXPECT_FALSE(Shown(mesh));
    // A 2D entity's children are walked through the 2D hierarchy.
    OXSprite* parent = Sprite("Parent");
    OXSprite* inner = Sprite("Inner");
    inner->SetParent(parent);
    // The same block is aimed anew and its "Hierarchy" input is still 1, so this run walks from
    // the parent to the inner sprite.
    Aim(hide, parent);
    Run(hide);
    EXPECT_FALSE(Shown(parent));
    EXPECT_FALSE(Shown(inner));
    OXBehavior* show = Block2D(Show2DGuid);
    // Aimed at the inner sprite, whose parent stays hidden: showing a child does not reach up the
    // hierarchy.
    Aim(show, inner);
    EXPECT_EQ(Run(show).Result, 0);
    EXPECT_TRUE(Shown(inner));
    EXPECT_FALSE(Shown(parent));
}

// Without a target the show and hide blocks have passed their activation on
// already; "Set 2D Position" and "Set Rectangles" end quietly without it,
// the other setters report it without it.
TEST_F(OneShotBlocksTest, WithoutATargetEachBlockFollowsItsRule)
{
    // One row per block. Result and Out are checked separately because a block can report a
    // missing target and still have activated its output.
    struct Case
    {
        // Used for the failure trace alone; the block is made from Guid.
        const char* Block;
        OXGUID Guid;
        int Result;
        bool Out;
        // Chooses the 2D sprite as the block's owner. The 3D sprite block is picked by its GUID
        // instead, so its row has false here.
        bool TwoD;
    };
    const Case cases[] = {
        { "Hide", HideGuid, BlockAccess::TargetError, true, false },
        { "Show", ShowGuid, BlockAccess::TargetError, true, false },
        { "Hide 2D Entity", Hide2DGuid, BlockAccess::TargetError, true, true },
        { "Show 2D Entity", Show2DGuid, BlockAccess::TargetError, true, true },
        { "Hide Hierarchy", HideHierarchyGuid, BlockAccess::TargetError, true, false },
        { "Set 2D Material", Set2DMaterialGuid, BlockAccess::TargetError, false, true },
        { "Set 2D Parent", Set2DParentGuid, BlockAccess::TargetError, false, true },
        { "Set 2D Position", Set2DPositionGuid, BlockAccess::Done, false, true },
        { "Set 3DSprite Mode", Set3DSpriteModeGuid, BlockAccess::TargetError, false, false },
        { "Set Color Key 2D", SetColorKeyGuid, BlockAccess::TargetError, false, true },
        { "Set Rectangles", SetRectanglesGuid, BlockAccess::Done, false, true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Block);
        // The owner has to suit the kind of entity the block is made for, hence three ways of
        // making it.
        OXBehavior* block =
            test.Guid == Set3DSpriteModeGuid ? BlockOfSprite3D(test.Guid) : (test.TwoD ? Block2D(test.Guid) : Block(test.Guid));
        ASSERT_NE(block, nullptr);
        // The target is set to null explicitly, so the outcome does not hang on what a new block
        // starts with.
        Aim(block, nullptr);
        const auto run = Run(block);
        EXPECT_EQ(run.Result, test.Result);
        EXPECT_EQ(run.OutActive, test.Out);
    }
}

TEST_F(OneShotBlocksTest, ShowMouseCursorPassesTheFlagToTheInputManager)
{
    OXBehavior* cursor = Block(ShowCursorGuid);
    // Without the manager the block only passes its activation on.
    const auto alone = Run(cursor);
    EXPECT_EQ(alone.Result, 0);
    EXPECT_TRUE(alone.OutActive);
    // Made after the first run on purpose, so that the run above meets a context without this
    // manager.
    auto* input = new CursorInputManager(context);
    Feed(cursor, 0, 1);
    Run(cursor);
    // A second run with an unchanged flag must reach the manager again, giving 1, 1 and not a
    // single 1. The block does not filter out repeated values.
    Run(cursor);
    Feed(cursor, 0, 0);
    Run(cursor);
    EXPECT_EQ(input->Calls, (std::vector<int>{ 1, 1, 0 }));
    // The test owns the manager, and it goes last because Calls is read from it just above.
    delete input;
}

TEST_F(OneShotBlocksTest, SettersPassTheirParametersToTheTarget)
{
    OXSprite* sprite = Sprite("Sprite", 64, 32);
    OXSprite* frame = Sprite("Frame", 100, 100);
    // The frame is moved away from the origin so that a position relative to it differs from an
    // absolute one.
    frame->SetPosition(Nu2DVector(10.0f, 20.0f), 0, 0, nullptr);

    OXBehavior* parent = Block2D(Set2DParentGuid);
    Aim(parent, sprite);
    FeedObject(parent, 0, frame);
    EXPECT_EQ(Run(parent).Result, 0);
    EXPECT_EQ(sprite->GetParent(), frame);

    OXBehavior* position = Block2D(Set2DPositionGuid);
    Aim(position, sprite);
    Feed(position, 0, Nu2DVector(3.0f, 4.0f));
    // With the frame as the reference, (3, 4) is counted from (10, 20), so the sprite must end at
    // (13, 24).
    FeedObject(position, 1, frame);
    const auto placed = Run(position);
    EXPECT_TRUE(placed.OutActive);
    Nu2DVector where;
    sprite->GetPosition(where, 0, nullptr);
    EXPECT_FLOAT_EQ(where.x, 13.0f);
    EXPECT_FLOAT_EQ(where.y, 24.0f);

    OXMaterial* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Skin"));
    OXBehavior* skin = Block2D(Set2DMaterialGuid);
    Aim(skin, sprite);
    FeedObject(skin, 0, material);
    Run(skin);
    EXPECT_EQ(sprite->GetMaterial(), material);
    // A null material is a valid value and not an error: it takes the material off the sprite
    // again.
    FeedObject(skin, 0, nullptr);
    Run(skin);
    EXPECT_EQ(sprite->GetMaterial(), nullptr);

    OXSprite3D* billboard = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Billboard"));
    OXBehavior* mode = BlockOfSprite3D(Set3DSpriteModeGuid);
    Aim(mode, billboard);
    // No mode is fed by hand, so the mode expected below pins the block's default value.
    FeedDefaults(mode);
    EXPECT_EQ(Run(mode).Result, 0);
    EXPECT_EQ(billboard->GetMode(), OX_SPRITE3D_XROTATE);
}

// Green 0.5 gives 127, not 128: each channel is truncated after x 255.
TEST_F(OneShotBlocksTest, ColorKeyPacksTheClampedTruncatedChannels)
{
    OXSprite* sprite = Sprite("Keyed");
    OXBehavior* key = Block2D(SetColorKeyGuid);
    Aim(key, sprite);
    Feed(key, 0, NuColor(1.5f, 0.5f, -2.0f, 1.0f));
    // Comes after the colour was fed, and the key expected below shows that the fed colour is
    // kept. The remaining input takes its default, which turns transparency on.
    FeedDefaults(key);
    EXPECT_EQ(Run(key).Result, 0);
    // Red 1.5 is clamped to 1 and gives FF, green 0.5 x 255 = 127.5 is cut to 7F, blue -2 is
    // clamped to 00, and alpha 1 gives FF.
    EXPECT_EQ(sprite->GetTransparentColor(), 0xFFFF7F00u);
    EXPECT_TRUE(sprite->IsTransparent());
}

TEST_F(OneShotBlocksTest, RectanglesAreSetOnlyWhenTheirParameterIsRead)
{
    OXSprite* sprite = Sprite("Cut", 64, 64);
    // Puts known values in the screen rectangle first, so that a run which should leave it alone
    // can be seen to do so.
    sprite->SetRect(NuRect(1, 2, 3, 4), 0);
    OXBehavior* rectangles = Block2D(SetRectanglesGuid);
    Aim(rectangles, sprite);
    // Input 1 is the source rectangle and input 0 the screen one. Input 0 has not been fed yet, so
    // left 1 and bottom 4 must survive the run.
    Feed(rectangles, 1, NuRect(0, 0, 16, 8));
    EXPECT_TRUE(Run(rectangles).OutActive);
    NuRect source;
    NuRect screen;
    sprite->GetRects(source, screen);
    EXPECT_EQ(source.right, 16.0f);
    EXPECT_EQ(source.bottom, 8.0f);
    EXPECT_EQ(screen.left, 1.0f);
    EXPECT_EQ(screen.bottom, 4.0f);
    // Now that input 0 has a value, the next run replaces the screen rectangle as well.
    Feed(rectangles, 0, NuRect(10, 10, 50, 30));
    Run(rectangles);
    sprite->GetRects(source, screen);
    EXPECT_EQ(screen.left, 10.0f);
    EXPECT_EQ(screen.bottom, 30.0f);
}

} // namespace
