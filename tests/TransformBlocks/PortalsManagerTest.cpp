// The portal manager's pre-render pass on five rooms in a row: the places
// the traversal reaches at each depth with their clip rectangles, open and
// inactive links, cameras in two places and in none, debug cameras and
// TransPlace groups; occlusion by a wall; objects destroyed between
// frames; portals generated between touching places.
#include "PortalsFixture.h"

namespace {

using namespace transformtest;

enum PortalManagementOutput { CurrentPlaces = 0, RenderedPlaces = 1, RenderedTransPlace = 2 };
enum PortalManagementInput { DebugCameras = 0, TransPlaceObjects = 2 };

using NameList = std::vector<std::string>;

class PortalsManagerTest : public PortalsTest
{
protected:
    NuRect Clip(int room) { return *rooms[room]->GetClipRect(); }

    static bool Contains(const NuRect& outer, const NuRect& inner)
    {
        return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    }

    OXGroup* Group(const char* name, std::initializer_list<OXBeObject*> members)
    {
        OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, name));
        for (OXBeObject* member : members)
            group->AddObject(member);
        return group;
    }
};

// From room 1 looking down the row: depth 1 is the room itself, depth 2 its
// neighbour too, depth 0 as far as the doorways are seen; room 0 behind the
// camera stays hidden. Each room further on sees the row through a smaller
// rectangle inside the one before.
TEST_F(PortalsManagerTest, TheDepthLimitsHowFarTheTraversalGoes)
{
    const struct
    {
        int Depth;
        NameList Rendered;
    } cases[] = {
        { 1, { "Room 1" } },
        { 2, { "Room 1", "Room 2" } },
        { 0, { "Room 1", "Room 2", "Room 3", "Room 4" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Depth);
        Frame(entry.Depth);
        EXPECT_EQ(Names(CurrentPlaces), (NameList{ "Room 1" }));
        EXPECT_EQ(Names(RenderedPlaces), entry.Rendered);
        EXPECT_EQ(VisibleRooms(), entry.Rendered);
        EXPECT_EQ(Clip(0), NuRect());
        EXPECT_EQ(Clip(1), NuRect(0, 0, 1, 1));
    }
    for (int room = 2; room < RoomCount; ++room) {
        SCOPED_TRACE(room);
        EXPECT_FALSE(Clip(room).IsEmpty());
        EXPECT_TRUE(Contains(Clip(room - 1), Clip(room)));
        EXPECT_NE(Clip(room), Clip(room - 1));
        EXPECT_LT(Clip(room).left, 0.5f);
        EXPECT_GT(Clip(room).right, 0.5f);
    }
}

// An open link passes the rectangle on unchanged; a portal entity that is
// not active in the scene closes its link.
TEST_F(PortalsManagerTest, OpenLinksPassAndInactivePortalsClose)
{
    rooms[2]->RemovePortal(rooms[3], doors[2]);
    rooms[2]->AddPortal(rooms[3], nullptr);
    Frame(0);
    EXPECT_EQ(VisibleRooms(), (NameList{ "Room 1", "Room 2", "Room 3", "Room 4" }));
    EXPECT_EQ(Clip(3), Clip(2));
    context->GetCurrentScene()->DeActivate(doors[1]);
    Frame(0);
    EXPECT_EQ(VisibleRooms(), (NameList{ "Room 1" }));
    EXPECT_EQ(Names(RenderedPlaces), (NameList{ "Room 1" }));
}

// A camera in two places starts from each; a place reached along two paths
// is listed once, with the union of the rectangles.
TEST_F(PortalsManagerTest, ACameraInTwoPlacesStartsFromBoth)
{
    OXPlace* hall = Room("Hall", NuVector(12, 0, -1), NuVector(14, 3, 1));
    hall->AddPortal(rooms[4], nullptr);
    Frame(0);
    EXPECT_EQ(Sorted(Names(CurrentPlaces)), (NameList{ "Hall", "Room 1" }));
    const NameList rendered = Names(RenderedPlaces);
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), "Room 4"), 1);
    EXPECT_EQ(Sorted(rendered), (NameList{ "Hall", "Room 1", "Room 2", "Room 3", "Room 4" }));
    EXPECT_EQ(Clip(4), NuRect(0, 0, 1, 1));
}

// Open links are never clipped: following every path through a grid of
// them would never end. Each place is entered again only through a larger
// rectangle or with more depth left.
TEST_F(PortalsManagerTest, AGridOfOpenLinksIsWalkedOncePerPlace)
{
    constexpr int Side = 8;
    std::vector<OXPlace*> grid;
    for (int row = 0; row < Side; ++row)
        for (int column = 0; column < Side; ++column)
            grid.push_back(Room("Cell " + std::to_string(row) + "," + std::to_string(column),
                                NuVector(200.0f + 10 * column, 0, 10.0f * row),
                                NuVector(210.0f + 10 * column, 4, 10.0f * row + 10)));
    for (int row = 0; row < Side; ++row)
        for (int column = 0; column < Side; ++column) {
            if (column + 1 < Side)
                grid[row * Side + column]->AddPortal(grid[row * Side + column + 1], nullptr);
            if (row + 1 < Side)
                grid[row * Side + column]->AddPortal(grid[(row + 1) * Side + column], nullptr);
        }
    Aim(NuVector(205, 2, 5), NuVector(1, 0, 1));
    Frame(0);
    EXPECT_EQ(Names(RenderedPlaces).size(), static_cast<size_t>(Side * Side));
    for (OXPlace* cell : grid) {
        EXPECT_TRUE(cell->IsVisible());
        EXPECT_EQ(*cell->GetClipRect(), NuRect(0, 0, 1, 1));
    }
    // The depth still counts along each path.
    Frame(3);
    int shown = 0;
    for (OXPlace* cell : grid)
        shown += cell->IsVisible();
    EXPECT_EQ(shown, 6);
}

// Outside every place nothing is left out: all places with portals and all
// TransPlace objects are shown and listed.
TEST_F(PortalsManagerTest, ACameraInNoPlaceShowsEverything)
{
    OX3dEntity* lamp = Box("Lamp", NuVector(34, 1, 0), NuVector(35, 2, 1));
    FeedObject(management, TransPlaceObjects, Group("TransPlace", { lamp }));
    Aim(NuVector(60, 2, 0), NuVector(-1, 0, 0));
    Frame(0);
    EXPECT_TRUE(Names(CurrentPlaces).empty());
    EXPECT_EQ(Names(RenderedPlaces), (NameList{ "Room 0", "Room 1", "Room 2", "Room 3", "Room 4" }));
    EXPECT_EQ(VisibleRooms().size(), 5u);
    EXPECT_EQ(Names(RenderedTransPlace), (NameList{ "Lamp" }));
    EXPECT_TRUE(lamp->IsVisible());
}

// A TransPlace object shows when a visited place holds its box and the
// rectangle it is seen through meets its own; else it stays hidden.
TEST_F(PortalsManagerTest, TransPlaceObjectsShowWhereTheyAreSeen)
{
    OX3dEntity* seen = Box("Seen", NuVector(24, 1.5f, -0.5f), NuVector(25, 2.5f, 0.5f));
    OX3dEntity* behind = Box("Behind", NuVector(4, 1, -1), NuVector(5, 2, 1));
    FeedObject(management, TransPlaceObjects, Group("TransPlace", { seen, behind }));
    Frame(0);
    EXPECT_TRUE(seen->IsVisible());
    EXPECT_FALSE(behind->IsVisible());
    EXPECT_EQ(Names(RenderedTransPlace), (NameList{ "Seen" }));
}

// A group holding an object that is no 3D entity is ignored for the frame,
// with a word on the console.
TEST_F(PortalsManagerTest, AnInvalidTransPlaceGroupIsIgnored)
{
    OX3dEntity* lamp = Box("Lamp", NuVector(24, 1, 0), NuVector(25, 2, 1));
    lamp->Show(OX_HIDE);
    OXBeObject* other = OXBeObject::Cast(context->CreateObject(OXCID_MESH, "Not An Entity"));
    FeedObject(management, TransPlaceObjects, Group("TransPlace", { lamp, other }));
    console.clear();
    Frame(0);
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console.back().find("The TransPlace Group passed to the building block \"Portal Management\" contain "
                                  "invalid objects"),
              std::string::npos);
    EXPECT_FALSE(lamp->IsVisible());
    EXPECT_TRUE(Names(RenderedTransPlace).empty());
    // A valid group hides with the places what the traversal does not show.
    lamp->Show(OX_SHOW);
    Aim(NuVector(3, 2, 0), NuVector(-1, 0, 0));
    FeedObject(management, TransPlaceObjects, Group("Valid", { lamp }));
    Frame(0);
    EXPECT_FALSE(lamp->IsVisible());
}

// Objects of the group that are no cameras are skipped; the places' clip
// rectangles stay empty with debug cameras.
TEST_F(PortalsManagerTest, DebugCamerasTraverseWithoutClipRectangles)
{
    OXCamera* watcher = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Watcher"));
    watcher->SetNearClip(0.1f);
    watcher->SetFov(1.2f);
    const NuVector position(33, 2, 0), direction(1, 0, 0), up(0, 1, 0);
    watcher->SetPosition(&position);
    watcher->SetOrientation(&direction, &up, nullptr);
    OX3dEntity* stranger = Entity("Stranger", NuVector(3, 2, 0));
    FeedObject(management, DebugCameras, Group("Debug", { stranger, watcher }));
    Frame(0);
    EXPECT_EQ(Names(CurrentPlaces), (NameList{ "Room 3" }));
    EXPECT_EQ(VisibleRooms(), (NameList{ "Room 3", "Room 4" }));
    for (int room = 0; room < RoomCount; ++room)
        EXPECT_EQ(Clip(room), NuRect());
}

TEST_F(PortalsManagerTest, SwitchingOffPausingAndResettingShowThePlacesAgain)
{
    Frame(2);
    ASSERT_FALSE(rooms[4]->IsVisible());
    manager->OnOXPause();
    EXPECT_EQ(VisibleRooms().size(), 5u);
    EXPECT_EQ(Clip(1), NuRect());
    EXPECT_TRUE(manager->IsActive());
    Frame(2);
    RunWith(management, { 1 });
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(VisibleRooms().size(), 5u);
    Frame(2);
    manager->OnOXReset();
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(manager->GetTraversalDepth(), 0);
    EXPECT_EQ(VisibleRooms().size(), 5u);
    // Not playing: occlusion only.
    context->Pause();
    RunWith(management, { 0 });
    manager->OnPreRender(renderContext);
    EXPECT_EQ(VisibleRooms().size(), 5u);
}

// Scripts may destroy what the manager was handed between two frames: the
// next frames go on without what is gone. A debug group left without its
// camera traverses from nothing; without the group the player's camera
// traverses again. The manager keeps traversing with what its block last
// gave it after the block goes, until a reset.
TEST_F(PortalsManagerTest, ObjectsDestroyedBetweenFramesAreSkipped)
{
    const NameList row{ "Room 1", "Room 2", "Room 3", "Room 4" };
    OX3dEntity* lamp = Box("Lamp", NuVector(24, 1, 0), NuVector(25, 2, 1));
    OXGroup* transPlace = Group("TransPlace", { lamp });
    OXCamera* watcher = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Watcher"));
    const NuVector behind(3, 2, 0), backwards(-1, 0, 0), up(0, 1, 0);
    watcher->SetPosition(&behind);
    watcher->SetOrientation(&backwards, &up, nullptr);
    OXGroup* debug = Group("Debug", { watcher });
    FeedObject(management, TransPlaceObjects, transPlace);
    FeedObject(management, DebugCameras, debug);
    Frame(0);
    EXPECT_EQ(Names(CurrentPlaces), (NameList{ "Room 0" }));
    EXPECT_EQ(VisibleRooms(), (NameList{ "Room 0" }));
    EXPECT_TRUE(Names(RenderedTransPlace).empty());

    context->DestroyObject(watcher);
    context->DestroyObject(lamp);
    manager->OnPreRender(renderContext);
    EXPECT_TRUE(Names(CurrentPlaces).empty());
    EXPECT_TRUE(VisibleRooms().empty());
    EXPECT_TRUE(Names(RenderedTransPlace).empty());

    context->DestroyObject(debug);
    context->DestroyObject(transPlace);
    manager->OnPreRender(renderContext);
    EXPECT_EQ(Names(CurrentPlaces), (NameList{ "Room 1" }));
    EXPECT_EQ(VisibleRooms(), row);

    manager->OnOXPause();
    EXPECT_EQ(VisibleRooms().size(), 5u);
    context->DestroyObject(management);
    manager->OnPreRender(renderContext);
    EXPECT_TRUE(manager->IsActive());
    EXPECT_EQ(VisibleRooms(), row);
    manager->OnOXReset();
    EXPECT_FALSE(manager->IsActive());
    manager->OnPreRender(renderContext);
    EXPECT_EQ(VisibleRooms().size(), 5u);
}

// Places whose boxes touch get a portal fitted to the geometry they share;
// places already linked and places apart get none.
TEST_F(PortalsManagerTest, PortalsAreGeneratedBetweenTouchingPlaces)
{
    OXPlace* west = Room("West", NuVector(100, 0, -5), NuVector(110, 4, 5));
    OXPlace* east = Room("East", NuVector(110, 0, -5), NuVector(120, 4, 5));
    SetLocal(management, 0, 1);
    Frame(0);
    ASSERT_EQ(west->GetPortalCount(), 1);
    OX3dEntity* portal = nullptr;
    EXPECT_EQ(west->GetPortal(0, &portal), east);
    ASSERT_NE(portal, nullptr);
    EXPECT_STREQ(portal->GetName(), "Portal West-East");
    EXPECT_TRUE(portal->GetEntityFlags() & OX_3DENTITY_PORTAL);
    EXPECT_TRUE(portal->IsActiveInCurrentScene());
    ASSERT_EQ(east->GetPortalCount(), 1);
    EXPECT_EQ(east->GetPortal(0, nullptr), west);
    // The unit cube of the portal covers the shared wall.
    NuVector centre;
    portal->GetPosition(&centre);
    ExpectNear(centre, NuVector(110, 2, 0), 1e-3f);
    for (int room = 0; room < RoomCount; ++room)
        EXPECT_EQ(rooms[room]->GetPortalCount(), room == 0 || room == RoomCount - 1 ? 1 : 2);
}

// ---------------------------------------------------------------------------

// A wall occluder in front of the camera, a cube behind it and one beside.
class OcclusionTest : public PortalsManagerTest
{
protected:
    void SetUp() override
    {
        PortalsManagerTest::SetUp();
        wall = Box("Wall", NuVector(18, 0.5f, -3), NuVector(18.2f, 3.5f, 3));
        wall->SetAttribute(manager->GetOccluderAttribute());
        hidden = Box("Hidden Cube", NuVector(25, 1.5f, -0.5f), NuVector(26, 2.5f, 0.5f));
        beside = Box("Side Cube", NuVector(25, 1.5f, 8), NuVector(26, 2.5f, 9));
    }

    OX3dEntity* wall = nullptr;
    OX3dEntity* hidden = nullptr;
    OX3dEntity* beside = nullptr;
};

// The rooms further on lie wholly in the wall's shadow too.
TEST_F(OcclusionTest, AWallHidesWhatIsBehindItForOneFrame)
{
    auto recorded = [&](OX3dEntity* entity) { return manager->GetHiddenObjects().IsHere(entity->GetID()); };
    manager->OnPreRender(renderContext);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(beside->IsVisible());
    EXPECT_TRUE(wall->IsVisible());
    EXPECT_TRUE(recorded(hidden));
    EXPECT_FALSE(recorded(beside));
    EXPECT_FALSE(recorded(wall));
    // The next pass shows it first; seen from beside the wall it stays.
    Aim(NuVector(13, 2, 20), NuVector(1, 0, 0));
    manager->OnPreRender(renderContext);
    EXPECT_TRUE(hidden->IsVisible());
    EXPECT_FALSE(recorded(hidden));
    // Even when something else hid it in the meantime.
    Aim(NuVector(13, 2, 0), NuVector(1, 0, 0));
    manager->OnPreRender(renderContext);
    hidden->Show(OX_HIDE);
    manager->OnPreRender(renderContext);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(recorded(hidden));
    Aim(NuVector(13, 2, 20), NuVector(1, 0, 0));
    manager->OnPreRender(renderContext);
    EXPECT_TRUE(hidden->IsVisible());
}

// Occlusion never re-shows what a script hid, and never records it.
TEST_F(OcclusionTest, WhatAScriptHidStaysHidden)
{
    hidden->Show(OX_HIDE);
    manager->OnPreRender(renderContext);
    manager->OnPreRender(renderContext);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_FALSE(manager->GetHiddenObjects().IsHere(hidden->GetID()));
    EXPECT_TRUE(manager->GetHiddenObjects().Size() > 0);
}

// From inside the wall no face is seen: the wall hides nothing.
TEST_F(OcclusionTest, AViewpointInsideTheOccluderHidesNothing)
{
    Aim(NuVector(18.1f, 2, 0), NuVector(1, 0, 0));
    manager->OnPreRender(renderContext);
    EXPECT_TRUE(hidden->IsVisible());
    EXPECT_EQ(manager->GetHiddenObjects().Size(), 0);
}

// The attribute may name the mesh that shapes the occluder; objects that
// share a mesh share its hull.
TEST_F(OcclusionTest, TheAttributeMayNameTheShapeAndMeshesShareHulls)
{
    OX3dEntity* twin = Entity("Twin", NuVector(), OXCID_3DOBJECT);
    twin->SetCurrentMesh(wall->GetCurrentMesh(), 1);
    EXPECT_EQ(manager->GetOccluderHull(twin), manager->GetOccluderHull(wall));
    OXMesh* shape = BoxMesh("Shape", NuVector(0, 0, 0), NuVector(1, 1, 1));
    OX3dEntity* carrier = Entity("Carrier", NuVector(), OXCID_3DOBJECT);
    carrier->SetAttribute(manager->GetOccluderAttribute());
    const OX_ID shapeId = shape->GetID();
    carrier->GetAttributeParameter(manager->GetOccluderAttribute())->SetValue(&shapeId, sizeof(shapeId));
    OccluderHull* hull = manager->GetOccluderHull(carrier);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->Vertices().Size(), 8);
    EXPECT_EQ(manager->GetOccluderHull(Entity("Bare", NuVector(), OXCID_3DOBJECT)), nullptr);
}

// A mesh deleted leaves no hull behind for a new mesh at its address.
TEST_F(OcclusionTest, DestroyedObjectsAndMeshesAreForgotten)
{
    manager->OnPreRender(renderContext);
    ASSERT_FALSE(hidden->IsVisible());
    context->DestroyObject(hidden);
    manager->OnPreRender(renderContext);
    context->DestroyObject(wall->GetCurrentMesh());
    OXMesh* tetrahedron = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Tetrahedron"));
    tetrahedron->SetVertexCount(4);
    const NuVector corners[4] = { NuVector(18, 0, -3), NuVector(18.5f, 0, 3), NuVector(18, 4, 0), NuVector(19, 2, 0) };
    for (int vertex = 0; vertex < 4; ++vertex)
        tetrahedron->SetVertexPosition(vertex, &corners[vertex]);
    wall->SetCurrentMesh(tetrahedron, 1);
    OccluderHull* hull = manager->GetOccluderHull(wall);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->Vertices().Size(), 4);
    manager->OnPreRender(renderContext);
    context->DestroyObject(wall);
    manager->OnPreRender(renderContext);
}

} // namespace
