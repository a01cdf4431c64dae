// The flow, grid and curve layouts and the alignment blocks through the
// harness, with the positions worked out by hand from the layouts' rules;
// the frames the 3D curve layout gives its entities are checked against
// GLM's left-handed look-at frames.
#include <cmath>
#include <vector>

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "InterfaceBlockFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXRenderContext.h"

namespace interfacetest {
namespace {

// Runs one layout or alignment block at a time on a small scene and compares where its entities
// end up with expected numbers. A test builds panels, boxes, arrays or a curve with the fixture's
// helpers, attaches the block to its target, feeds inputs by index, runs it and reads result,
// output, positions and parents back. Where defaults are fed they go in first, because the values
// fed after them replace some of them. The 2D curve tests also depend on the render context, whose
// attached camera gives the depths.
constexpr OXGUID Vector2dType = OXTYPE_2DVECTOR;
enum FlowAlignment { FlowLeft = 1, FlowCenter = 2, FlowRight = 4 };
enum FlowDirection { LeftRight = 1, UpDown = 2, RearFront = 4 };
enum FlowSupport { Front = 1, In = 2, Rear = 4 };

Nu2DVector PositionOf(OX2dEntity* entity)
{
    Nu2DVector position;
    entity->GetPosition(position, 0);
    return position;
}

NuVector WorldPosition(OX3dEntity* entity)
{
    NuVector position;
    entity->GetPosition(&position);
    return position;
}

void ExpectAt(OX2dEntity* entity, float x, float y)
{
    const Nu2DVector at = PositionOf(entity);
    EXPECT_NEAR(at.x, x, 1e-3f) << entity->GetName();
    EXPECT_NEAR(at.y, y, 1e-3f) << entity->GetName();
}

void ExpectAt(OX3dEntity* entity, float x, float y, float z)
{
    const NuVector at = WorldPosition(entity);
    EXPECT_NEAR(at.x, x, 1e-4f) << entity->GetName();
    EXPECT_NEAR(at.y, y, 1e-4f) << entity->GetName();
    EXPECT_NEAR(at.z, z, 1e-4f) << entity->GetName();
}

class LayoutBlocksTest : public InterfaceBlockTest
{
protected:
    OX2dEntity* Panel(const char* name, float x, float y, float width, float height)
    {
        return Frame(name, NuRect(x, y, x + width, y + height));
    }

    // The tests take the scale as the box's half-extents: a model of scale (5, 3, 2) spans -5 to 5
    // in x.
    OX3dEntity* Box(const char* name, const NuVector& position, const NuVector& scale)
    {
        OX3dEntity* entity = Entity(name, position);
        entity->SetScale(&scale);
        return entity;
    }

    // An array of object columns whose rows hold the objects given.
    OXDataArray* Array(const char* name, const std::vector<std::vector<OXObject*>>& rows, int columns = -1)
    {
        OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name));
        // Without an explicit count the first row decides the number of columns, so an array
        // without rows needs the count given if it is to have columns.
        const int count = columns >= 0 ? columns : rows.empty() ? 0 : static_cast<int>(rows[0].size());
        // Columns go in before rows, so that a new row already has the cells the inner loop sets.
        for (int column = 0; column < count; ++column)
            array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Object");
        for (size_t row = 0; row < rows.size(); ++row) {
            array->AddRow();
            for (size_t column = 0; column < rows[row].size(); ++column)
                array->SetElementObject(static_cast<int>(row), static_cast<int>(column), rows[row][column]);
        }
        return array;
    }

    OXCurve* Curve(const std::vector<NuVector>& points)
    {
        OXCurve* curve = OXCurve::Cast(context->CreateObject(OXCID_CURVE, "Curve"));
        for (const NuVector& position : points) {
            OXCurvePoint* point = OXCurvePoint::Cast(context->CreateObject(36, "Point"));
            point->SetPosition(&position);
            // Linear points keep the segments straight, so a place on the curve is plain
            // interpolation: progress 0.3 from (0, 0, 0) to (0, 0, 10) is (0, 0, 3).
            point->SetLinear(1);
            curve->AddControlPoint(point);
        }
        curve->Update();
        return curve;
    }
};

// A frame at (100, 50), 200 by 100; members 20 by 10 and 30 by 15; a 3D
// entity in the group is skipped.
TEST_F(LayoutBlocksTest, FlowLayout2dPlacesMembersInGroupOrder)
{
    // The corners follow from an inset of 10 across and 5 down and a gap of 10. Left: 100 + 10 =
    // 110, then 110 + 20 + 10 = 140. Right: the first right edge is 300 - 10 = 290, so x is 270;
    // the next is 270 - 10 = 260, so x is 230. Centred: the row is 20 + 10 + 30 = 60 wide and
    // starts at 200 - 30 = 170. In a centred column each member straddles x = 200.
    struct Case {
        const char* Name;
        int Alignment;
        bool Horizontal;
        Nu2DVector First, Second;
    } cases[] = {
        { "left, horizontal", FlowLeft, true, { 110, 55 }, { 140, 55 } },
        { "right, horizontal: right edges at the running position", FlowRight, true, { 270, 55 }, { 230, 55 } },
        { "center, horizontal", FlowCenter, true, { 170, 55 }, { 200, 55 } },
        { "center, vertical", FlowCenter, false, { 190, 55 }, { 185, 75 } },
        { "left, vertical", FlowLeft, false, { 110, 55 }, { 110, 75 } },
    };
    // Frame and members are made afresh for every case, so a position left by an earlier layout
    // cannot satisfy a later expectation.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX2dEntity* frame = Panel("Frame", 100, 50, 200, 100);
        OX2dEntity* first = Panel("First", 0, 0, 20, 10);
        OX2dEntity* second = Panel("Second", 0, 0, 30, 15);
        OXBehavior* block = BlockOn(frame, FlowLayout2dGuid);
        FeedDefaults(block);
        FeedObject(block, 0, Group("Members", { first, Entity("Not 2D"), second }));
        Feed(block, 1, test.Alignment);
        Feed(block, 2, 5);
        Feed(block, 5, test.Horizontal ? 1 : 0);
        Feed(block, 6, 1);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        ExpectAt(first, test.First.x, test.First.y);
        ExpectAt(second, test.Second.x, test.Second.y);
        EXPECT_EQ(second->GetParent(), frame);
    }
}

TEST_F(LayoutBlocksTest, FlowLayout2dNeedsAFrameAndAGroup)
{
    OXBehavior* onEntity = Block(FlowLayout2dGuid);
    EXPECT_EQ(Run(onEntity).Result, OXBR_TARGETERROR);
    // This block has a frame but is fed no group: it still returns OK, and only the output left
    // off shows that nothing was laid out.
    const blockharness::BlockRun noGroup = Run(BlockOn(Panel("Frame", 0, 0, 10, 10), FlowLayout2dGuid));
    EXPECT_EQ(noGroup.Result, OXBR_OK);
    EXPECT_FALSE(noGroup.OutActive);
}

// A frame of 230 by 120 with margins and gaps of 10, two rows of three.
TEST_F(LayoutBlocksTest, GridLayout2dResizesCellsOrSizesColumnsByTheirWidestEntity)
{
    OX2dEntity* frame = Panel("Grid", 0, 0, 230, 120);
    std::vector<OX2dEntity*> cells;
    for (int cell = 0; cell < 6; ++cell)
        cells.push_back(Panel("Cell", 0, 0, 20.0f + static_cast<float>(cell), 12));
    OXBehavior* block = BlockOn(frame, GridLayout2dGuid);
    FeedDefaults(block);
    FeedObject(block, 0,
               Array("Cells", { { cells[0], cells[1], cells[2] }, { cells[3], cells[4], cells[5] } }));
    EXPECT_TRUE(Run(block).OutActive);
    // The columns share 230 - 20 - 20 = 190 pixels and the rows 120 - 20 - 10 = 90, so a cell is
    // 63.33 by 45. Cell 5, in row 1 and column 2, starts at y = 10 + 45 + 10 = 65.
    const float width = 190.0f / 3.0f;
    ExpectAt(cells[1], 10 + width + 10, 10);
    ExpectAt(cells[5], 10 + 2 * (width + 10), 65);
    Nu2DVector size;
    cells[5]->GetSize(size, 0);
    EXPECT_NEAR(size.x, width, 1e-3f);
    EXPECT_NEAR(size.y, 45.0f, 1e-3f);
    // Without resizing, a column holding no 2D entity is 0 wide.
    OX2dEntity* left = Panel("Left", 0, 0, 25.7f, 12);
    OX2dEntity* right = Panel("Right", 0, 0, 10, 31.5f);
    OXBehavior* fixed = BlockOn(frame, GridLayout2dGuid);
    FeedDefaults(fixed);
    // The middle column holds a 3D entity and a null, so both kinds of cell without a 2D entity
    // are covered.
    FeedObject(fixed, 0, Array("Mixed", { { left, Entity("Not 2D"), right }, { nullptr, nullptr, Panel("Low", 0, 0, 5, 5) } }));
    Feed(fixed, 4, 0);
    Run(fixed);
    ExpectAt(left, 10, 10);
    // The x is 55, not 55.7, as the width of 25.7 counts as 25. The empty column adds no width but
    // keeps the gap on either side of it.
    ExpectAt(right, 10 + 25 + 10 + 0 + 10, 10);
}

TEST_F(LayoutBlocksTest, GridLayout2dRefusesArraysItCannotLayOut)
{
    struct Case {
        const char* Name;
        OXDataArray* Components;
        const char* Console;
    } cases[] = {
        { "no row", Array("Empty", {}, 2), "Invalid target array : No row" },
        { "no column", Array("Columnless", { {} }), "Invalid target array : No row" },
        { "an integer column", nullptr, "Invalid target array : column type" },
    };
    // Array makes object columns only, so this array is completed after the table. Its first
    // column is of the accepted type; the one integer column is enough to have the whole array
    // refused.
    cases[2].Components = Array("Numbers", { { Panel("Cell", 0, 0, 5, 5) } });
    cases[2].Components->InsertColumn(-1, OX_ARRAYTYPE_INT, "Count");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // Two cases expect the same line; without clearing, the first case's message could satisfy
        // the second.
        console.clear();
        OXBehavior* block = BlockOn(Panel("Grid", 0, 0, 100, 100), GridLayout2dGuid);
        FeedObject(block, 0, test.Components);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
        EXPECT_FALSE(run.OutActive);
        EXPECT_TRUE(ConsoleLinesHold(console, test.Console));
    }
}

// A model at the origin of half-extents (5, 3, 2); members of half-extents
// (1, 1, 1) and (2, 1, 1).
TEST_F(LayoutBlocksTest, FlowLayout3dLaysBoxesAlongTheModelsBoxAndParentsThem)
{
    // Margins and gaps come to 0.5. Left to right, the first box's left edge is -5 + 0.5 = -4.5
    // and its centre -3.5; its right edge, -2.5, plus the gap starts the second box at -2, with
    // its centre at 0. The top edge, 3 - 0.5, gives y = 1.5. Downwards, the first box ends at 0.5,
    // so the second starts at 0 and is centred at -1. In z the centres lie on the model's face at
    // -2.
    struct Case {
        const char* Name;
        int Direction;
        int Alignment;
        NuVector First, Second;
    } cases[] = {
        { "left to right", LeftRight, FlowLeft, { -3.5f, 1.5f, -2.0f }, { 0.0f, 1.5f, -2.0f } },
        { "right to left", LeftRight, FlowRight, { 3.5f, 1.5f, -2.0f }, { 0.0f, 1.5f, -2.0f } },
        { "centred downwards keeps the model's x", UpDown, FlowCenter, { 0.0f, 1.5f, -2.0f }, { 0.0f, -1.0f, -2.0f } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX3dEntity* model = Box("Model", NuVector(), NuVector(5, 3, 2));
        OX3dEntity* first = Box("First", NuVector(20, 20, 20), NuVector(1, 1, 1));
        OX3dEntity* second = Box("Second", NuVector(20, 20, 20), NuVector(2, 1, 1));
        OXGroup* group = Group("Boxes", { first, second });
        // The group owns this block and the model is fed to it, the reverse of the 2D flow, where
        // the frame owns the block and the group is fed.
        OXBehavior* block = BlockOn(group, FlowLayout3dGuid);
        FeedDefaults(block);
        FeedObject(block, 0, model);
        Feed(block, 1, test.Direction);
        Feed(block, 2, test.Alignment);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        ExpectAt(first, test.First.x, test.First.y, test.First.z);
        ExpectAt(second, test.Second.x, test.Second.y, test.Second.z);
        EXPECT_EQ(first->GetParent(), model);
        EXPECT_EQ(second->GetParent(), model);
    }
}

// A model of half-extents 4 at the origin; the group holds an array of no
// row, then one of a row of two: the empty layer takes its depth.
TEST_F(LayoutBlocksTest, GridLayout3dGivesEveryArrayItsLayer)
{
    OX3dEntity* model = Box("Model", NuVector(), NuVector(4, 4, 4));
    OX3dEntity* left = Box("Left", NuVector(9, 9, 9), NuVector(1, 1, 1));
    OX3dEntity* right = Box("Right", NuVector(9, 9, 9), NuVector(1, 1, 1));
    // The empty array comes first, which makes the filled one the second layer; if the empty one
    // were dropped, the pair's depth would show it.
    OXGroup* layers = Group("Layers", { Array("Empty", {}, 2), Array("Second Layer", { { left, right } }) });
    OXBehavior* block = BlockOn(layers, GridLayout3dGuid);
    FeedDefaults(block);
    FeedObject(block, 0, model);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    ExpectAt(left, -1.625f, 0.0f, -2.125f);
    ExpectAt(right, 1.625f, 0.0f, -2.125f);
    EXPECT_EQ(right->GetParent(), model);
}

class CurveLayoutTest : public LayoutBlocksTest
{
protected:
    // A curve moved to (1, 0, 0), seen from (0, 0, -10) down the Z axis
    // through the recording render context's projection.
    OXCurve* ViewedCurve()
    {
        OXCamera* camera = OXCamera::Cast(Entity("Viewer", NuVector(0, 0, -10), OXCID_CAMERA));
        // The z orders come from this attached camera, so a test that wants none has to detach it
        // after calling this method.
        render->AttachViewpointToCamera(camera);
        OXCurve* curve = Curve({ NuVector(-2, 1, 0), NuVector(3, -1, 5.5f) });
        // The move sets the curve's own coordinates one unit apart from the world's, so a layout
        // that skipped the transformation would be 10 pixels out in x.
        curve->SetPosition(1.0f, 0.0f, 0.0f);
        return curve;
    }
};

TEST_F(CurveLayoutTest, CurveLayout2dPlacesOnTheProjectionAndOrdersByDepth)
{
    OXCurve* curve = ViewedCurve();
    OX2dEntity* near = Panel("Near", 0, 0, 10, 10);
    OX2dEntity* far = Panel("Far", 0, 0, 10, 10);
    OXDataArray* components = Array("Components", { { near }, { far } });
    // The size column is optional, as the one-row test lays out without it, but its type has to be
    // the 2D vector: another vector type is refused in a later test.
    components->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Size", Vector2dType);
    const Nu2DVector nearSize(10.0f, 10.0f);
    const Nu2DVector farSize(8.0f, 6.0f);
    components->SetElementValue(0, 1, &nearSize, static_cast<int>(sizeof(nearSize)));
    components->SetElementValue(1, 1, &farSize, static_cast<int>(sizeof(farSize)));
    OXBehavior* block = BlockOn(curve, CurveLayout2dGuid);
    FeedObject(block, 0, components);
    // With input 1 on, a panel is centred on its point, hence the half sizes taken off below; the
    // one-row test leaves it unfed and expects the panel's corner on the point.
    Feed(block, 1, 1);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    // (-2, 1, 0) and (3, -1, 5.5) of the curve are (-1, 1, 0) and (4, -1, 5.5).
    ExpectAt(near, 310.0f - 5.0f, 230.0f - 5.0f);
    // Both points fit 320 + 10 * x and 240 - 10 * y whatever their depth, so (4, -1) lands at
    // (360, 250). The far panel is centred by the 8 by 6 from the array, not by the 10 by 10 it
    // was made with.
    ExpectAt(far, 360.0f - 4.0f, 250.0f - 3.0f);
    Nu2DVector size;
    far->GetSize(size, 0);
    EXPECT_EQ(size.x, 8.0f);
    // The z order is the depth from the camera at z = -10: 0 + 10 here and 5.5 + 10 for the far
    // panel, so the nearer one gets the lower number.
    EXPECT_EQ(near->GetZOrder(), 10);
    EXPECT_EQ(far->GetZOrder(), 15) << "15.5 truncated";
}

TEST_F(CurveLayoutTest, CurveLayout2dWithOneRowStartsTheCurveAndWithoutCameraKeepsZOrders)
{
    OXCurve* curve = ViewedCurve();
    render->DetachViewpointFromCamera();
    OX2dEntity* only = Panel("Only", 0, 0, 10, 10);
    // With the camera attached the curve's start would give 10, so a surviving 7 shows that the
    // order was left alone.
    only->SetZOrder(7);
    OXBehavior* block = BlockOn(curve, CurveLayout2dGuid);
    FeedObject(block, 0, Array("One", { { only } }));
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    ExpectAt(only, 310.0f, 230.0f);
    EXPECT_EQ(only->GetZOrder(), 7);
}

TEST_F(CurveLayoutTest, CurveLayout2dRefusesWhatItCannotLayOut)
{
    OXCurve* curve = Curve({ NuVector(0, 0, 0), NuVector(1, 0, 0) });
    OXDataArray* sizes = Array("Sized", { { Panel("A", 0, 0, 1, 1) } });
    sizes->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Size", OXTYPE_VECTOR);
    struct Case {
        const char* Name;
        OXBeObject* Target;
        OXDataArray* Components;
        OXRenderContext* Render;
        // An array without rows is no error: the block returns OK and just leaves its output off,
        // unlike the other cases, which give error codes.
        int Result;
    } cases[] = {
        { "target not a curve", Panel("Panel", 0, 0, 1, 1), Array("Some", { { Panel("B", 0, 0, 1, 1) } }),
          render.get(), OXBR_PARAMETERERROR },
        { "no rows", curve, Array("None", {}, 1), render.get(), OXBR_OK },
        { "size column of another type", curve, sizes, render.get(), OXBR_PARAMETERERROR },
        { "no render context", curve, Array("Fine", { { Panel("C", 0, 0, 1, 1) } }), nullptr, OXBR_CONTEXTERROR },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        context->SetPlayerRenderContext(test.Render);
        OXBehavior* block = BlockOn(test.Target, CurveLayout2dGuid);
        FeedObject(block, 0, test.Components);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, test.Result);
        EXPECT_FALSE(run.OutActive);
    }
}

struct Frame3
{
    glm::vec3 Right, Up, Direction;
};

// glm::lookAtLH's rows: the right, up and forward axes of a left-handed frame.
Frame3 LookAtFrame(const glm::vec3& forward, const glm::vec3& up)
{
    // With the eye at the origin the looked-at point doubles as the direction. GLM indexes by
    // column first, so view[0][0], view[1][0], view[2][0] read across row 0. The up vector need
    // not be perpendicular to forward, as GLM straightens it, but must not be parallel to it.
    const glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f), forward, up);
    return { glm::vec3(view[0][0], view[1][0], view[2][0]), glm::vec3(view[0][1], view[1][1], view[2][1]),
             glm::vec3(view[0][2], view[1][2], view[2][2]) };
}

void ExpectAxis(const NuVector& axis, const glm::vec3& expected, const char* name)
{
    EXPECT_NEAR(axis.x, expected.x, 1e-4f) << name;
    EXPECT_NEAR(axis.y, expected.y, 1e-4f) << name;
    EXPECT_NEAR(axis.z, expected.z, 1e-4f) << name;
}

// Along a rising diagonal tangent: Z points the entity's direction along
// it, X its right axis, Y its up axis, each turned as a left-handed look-at
// turns a frame; "-Z" reverses the tangent.
TEST_F(LayoutBlocksTest, CurveLayout3dFramesMatchLookAtFrames)
{
    const glm::vec3 worldUp(0.0f, 1.0f, 0.0f);
    const glm::vec3 tangent = glm::normalize(glm::vec3(3.0f, 1.0f, 4.0f));
    // The X case uses a level curve: its tangent, (0.6, 0, 0.8), is perpendicular to the world's
    // up, so the right axis can follow it exactly.
    const glm::vec3 flat = glm::normalize(glm::vec3(3.0f, 0.0f, 4.0f));
    // X and Y need a forward vector built for them. For X, up cross tangent is (0.8, 0, -0.6); its
    // negative as forward has the right axis up cross forward = (0.6, 0, 0.8), the tangent again.
    // For Y the forward is perpendicular to the tangent, so the tangent passed as up comes through
    // unchanged.
    struct Case {
        const char* Name;
        int Direction;
        NuVector To;
        Frame3 Expected;
    } cases[] = {
        { "Z", 5, NuVector(3, 1, 4), LookAtFrame(tangent, worldUp) },
        { "-Z", 6, NuVector(3, 1, 4), LookAtFrame(-tangent, worldUp) },
        { "X", 1, NuVector(3, 0, 4), LookAtFrame(glm::cross(worldUp, flat) * -1.0f, worldUp) },
        { "Y", 3, NuVector(3, 1, 4), LookAtFrame(glm::cross(tangent, worldUp) * -1.0f, tangent) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX3dEntity* member = Box("Member", NuVector(), NuVector(2, 2, 2));
        OXBehavior* block = BlockOn(Group("Members", { member }), CurveLayout3dGuid);
        FeedDefaults(block);
        FeedObject(block, 0, Curve({ NuVector(0, 0, 0), test.To }));
        // Input 1 is the first member's place along the curve: 0.5 on the way to (3, 1, 4) is
        // (1.5, 0.5, 2).
        Feed(block, 1, 0.5f);
        Feed(block, 3, 1);
        Feed(block, 5, test.Direction);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        ExpectAt(member, test.To.x / 2.0f, test.To.y / 2.0f, test.To.z / 2.0f);
        NuVector direction;
        NuVector up;
        NuVector right;
        member->GetOrientation(&direction, &up, &right);
        ExpectAxis(direction, test.Expected.Direction, "direction");
        ExpectAxis(up, test.Expected.Up, "up");
        ExpectAxis(right, test.Expected.Right, "right");
        NuVector scale;
        member->GetScale(&scale);
        EXPECT_NEAR(scale.y, 2.0f, 1e-4f) << "the local scale is kept";
    }
}

TEST_F(LayoutBlocksTest, CurveLayout3dRollTurnsAboutTheFollowedAxisAndEqualEndsMeet)
{
    OX3dEntity* first = Box("First", NuVector(), NuVector(1, 1, 1));
    OX3dEntity* second = Box("Second", NuVector(), NuVector(1, 1, 1));
    OXBehavior* block = BlockOn(Group("Members", { first, second }), CurveLayout3dGuid);
    FeedDefaults(block);
    FeedObject(block, 0, Curve({ NuVector(0, 0, 0), NuVector(0, 0, 10) }));
    // Start and end are the same, so the members have no distance to share out and both land at
    // 0.3 * 10 = 3.
    Feed(block, 1, 0.3f);
    Feed(block, 2, 0.3f);
    Feed(block, 3, 1);
    // The roll is in radians, here pi / 2. The followed direction stays (0, 0, 1) while up swings
    // from the y axis to the x axis; the check's fabs leaves the sense of the turn open.
    Feed(block, 4, 1.5707964f);
    Run(block);
    ExpectAt(first, 0.0f, 0.0f, 3.0f);
    ExpectAt(second, 0.0f, 0.0f, 3.0f);
    NuVector direction;
    NuVector up;
    first->GetOrientation(&direction, &up);
    ExpectAxis(direction, glm::vec3(0, 0, 1), "direction");
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-4f) << "a quarter turn lays the up axis on the side";
}

TEST_F(LayoutBlocksTest, Align2dPlacesTheRectangleInTheShrunkModel)
{
    // The margins (10, 5, 20, 15) shrink the model from (100, 100)-(300, 200) to (110, 105)-(280,
    // 185). Bottom-right is 280 - 40 = 240 and 185 - 20 = 165. The middle, (195, 145), less half
    // of 40 by 20 is (175, 135). With no side named and centring off, the target stays at (3, 4).
    struct Case {
        const char* Name;
        int Alignment;
        bool Center;
        bool Model;
        Nu2DVector TopLeft;
    } cases[] = {
        { "top-left", ALIGN_LEFT | ALIGN_TOP, false, true, { 110, 105 } },
        { "bottom-right", ALIGN_RIGHT | ALIGN_BOTTOM, false, true, { 240, 165 } },
        { "center without centring", 0, false, true, { 3, 4 } },
        { "center with centring", 0, true, true, { 175, 135 } },
        { "top-right of the view", ALIGN_RIGHT | ALIGN_TOP, false, false, { 600 - 20, 5 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX2dEntity* target = Panel("Target", 3, 4, 40, 20);
        OXBehavior* block = BlockOn(target, Align2dGuid);
        FeedDefaults(block);
        // Without a model the block aligns to the view, whose right edge is at 640: 640 - 20 - 40
        // = 580.
        if (test.Model)
            FeedObject(block, 0, Panel("Model", 100, 100, 200, 100));
        Feed(block, 1, test.Alignment);
        Feed(block, 2, test.Center ? 1 : 0);
        Feed(block, 3, NuRect(10, 5, 20, 15));
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        NuRect rect;
        target->GetRect(rect);
        EXPECT_NEAR(rect.left, test.TopLeft.x, 1e-3f);
        EXPECT_NEAR(rect.top, test.TopLeft.y, 1e-3f);
        EXPECT_NEAR(rect.GetWidth(), 40.0f, 1e-3f);
    }
}

// A model of half-extents (5, 4, 3) at the origin; the target, of
// half-extent 1, starts at (9, 9, 9).
TEST_F(LayoutBlocksTest, Align3dSitsTheBoxInTheModelsBox)
{
    // A side is offset by the target's half-extent and its margin: left x is -5 + 1 + 0.5 = -3.5,
    // top y is 4 - 1 - 0.25 = 2.75. The pair fed to input 5 does the same in depth: front z is -3
    // + 1 + 0.1 = -1.9, rear z is 3 - 1 - 0.2 = 1.8.
    struct Case {
        const char* Name;
        int Alignment;
        int Support;
        bool Center;
        NuVector Expected;
    } cases[] = {
        { "top-left in front", ALIGN_LEFT | ALIGN_TOP, Front, false, { -4 + 0.5f, 3 - 0.25f, -2 + 0.1f } },
        { "bottom-right at the rear", ALIGN_RIGHT | ALIGN_BOTTOM, Rear, false, { 4 - 1, -3 + 2, 2 - 0.2f } },
        { "in, not centred: depth kept", ALIGN_LEFT | ALIGN_TOP, In, false, { -3.5f, 2.75f, 9 } },
        { "in, centred", 0, In, true, { 0, 0, 0 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        OX3dEntity* model = Box("Model", NuVector(), NuVector(5, 4, 3));
        OX3dEntity* target = Box("Target", NuVector(9, 9, 9), NuVector(1, 1, 1));
        OXBehavior* block = BlockOn(target, Align3dGuid);
        FeedDefaults(block);
        FeedObject(block, 0, model);
        Feed(block, 1, test.Alignment);
        Feed(block, 2, test.Support);
        // Centring uses the middle of the whole box, (0, 0, 0), in spite of the uneven margins,
        // whereas in the 2D test they shift the middle from (200, 150) to (195, 145).
        Feed(block, 3, test.Center ? 1 : 0);
        Feed(block, 4, NuRect(0.5f, 0.25f, 1.0f, 2.0f));
        Feed(block, 5, Nu2DVector(0.1f, 0.2f));
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        ExpectAt(target, test.Expected.x, test.Expected.y, test.Expected.z);
    }
}

} // namespace
} // namespace interfacetest
