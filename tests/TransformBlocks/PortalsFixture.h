/*
 * Builds the scene on which the portal manager is tested and gives tests the helpers to drive it
 * and read it back. SetUp makes the level first, because the room, door and box helpers add to it,
 * and the management block last, once the context is playing. A test switches portals on with
 * Frame, which runs the block and then calls the manager's pre-render step directly, without
 * drawing. Results are read from the rooms' visibility or from the object lists on the block's
 * outputs.
 */
#pragma once
// Five rooms in a row along x, each a place holding a box 10 wide, joined
// by doorways: portal entities without a mesh, their unit cube scaled to a
// 2 × 2 opening in the wall between two rooms. A camera of the player's
// render context looks down the row; a "Portal Management" block in the
// owner's script drives the portal manager.
#include <algorithm>
#include <string>
#include <vector>

#include "TestMeshes.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXCamera.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXParameterOut.h"
#include "OXPlace.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXScene.h"
#include "PortalsManager.h"
#include "TransformBlocksFixture.h"
#include "XObjectArray.h"

namespace transformtest {

constexpr int RoomCount = 5;
constexpr float RoomLength = 10.0f;

class PortalsTest : public TransformBlocksTest
{
protected:
    void SetUp() override
    {
        // The base class must go first: it provides the context and the owner used below.
        TransformBlocksTest::SetUp();
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        context->SetCurrentLevel(level);
        level->AddObject(owner);
        for (int room = 0; room < RoomCount; ++room)
            rooms.push_back(Room("Room " + std::to_string(room), NuVector(RoomLength * room, 0, -5),
                                 NuVector(RoomLength * (room + 1), 4, 5)));
        // Door i joins rooms i and i + 1 at x = 10 * (i + 1), so five rooms get four doors, at 10,
        // 20, 30 and 40.
        for (int door = 0; door + 1 < RoomCount; ++door)
            doors.push_back(Door(*rooms[door], *rooms[door + 1], RoomLength * (door + 1)));
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Camera"));
        ASSERT_NE(camera, nullptr);
        camera->SetNearClip(0.1f);
        camera->SetFarClip(1000.0f);
        camera->SetFov(1.2f);
        // The camera starts in room 1 at the height of the doorways' centres, with room 0 behind
        // it.
        Aim(NuVector(13, 2, 0), NuVector(1, 0, 0));
        level->AddObject(camera);
        level->LaunchScene(level->GetLevelScene());
        OXRECT rect = { 0, 0, 320, 240 };
        renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        ASSERT_NE(renderContext, nullptr);
        // The manager is tested against the player's render context, so the one just made has to
        // be that one.
        ASSERT_EQ(context->GetPlayerRenderContext(), renderContext);
        renderContext->AttachViewpointToCamera(camera);
        manager = static_cast<PortalsManager*>(context->GetManagerByGuid(PortalsManagerGuid));
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(context->Play(), OX_OK);
        management = Block(PortalManagementGuid);
        // Defaults fill the inputs once; Frame later replaces only the depth.
        FeedDefaults(management);
    }

    OXMesh* BoxMesh(const std::string& name, const NuVector& minimum, const NuVector& maximum)
    {
        return testmeshes::BoxBetween(context, name.c_str(), minimum, maximum);
    }

    // A 3D object with a box mesh, in the level.
    OX3dEntity* Box(const std::string& name, const NuVector& minimum, const NuVector& maximum)
    {
        // The box stays at the default position, as its corners are already part of the mesh.
        OX3dEntity* box = Entity(name.c_str(), NuVector(), OXCID_3DOBJECT);
        box->SetCurrentMesh(BoxMesh(name + " Mesh", minimum, maximum), 1);
        level->AddObject(box);
        return box;
    }

    OXPlace* Room(const std::string& name, const NuVector& minimum, const NuVector& maximum)
    {
        OXPlace* place = OXPlace::Cast(context->CreateObject(OXCID_PLACE, name.c_str()));
        EXPECT_NE(place, nullptr);
        level->AddObject(place);
        level->AddPlace(place);
        // The shell gives the place its extent; the place itself carries no mesh.
        Box(name + " Shell", minimum, maximum)->SetParent(place);
        return place;
    }

    OX3dEntity* Door(OXPlace& from, OXPlace& to, float x)
    {
        // The name is built from both rooms, for example "Door Room 0-Room 1".
        OX3dEntity* door = Entity(("Door " + std::string(from.GetName()) + "-" + to.GetName()).c_str());
        door->SetEntityFlags(door->GetEntityFlags() | OX_3DENTITY_PORTAL);
        NuMatrix matrix;
        // Scaling the x row alone makes the portal thin and leaves y and z at full size, so the
        // opening runs from y = 1 to 3 and z = -1 to 1.
        matrix.SetRow(0, NuVector(0.1f, 0, 0), 0.0f);
        matrix.SetPosition(NuVector(x, 2, 0));
        door->SetWorldMatrix(matrix);
        level->AddObject(door);
        from.AddPortal(&to, door);
        return door;
    }

    // Up is fixed to the y axis, so the direction must not run along it.
    void Aim(const NuVector& position, const NuVector& direction)
    {
        camera->SetPosition(&position);
        const NuVector up(0, 1, 0);
        camera->SetOrientation(&direction, &up, nullptr);
    }

    // "Portal Management" on, then one pre-render pass.
    void Frame(int depth = 0)
    {
        // The depth is fed before the run because the block hands its inputs to the manager while
        // running.
        Feed(management, 1, depth);
        RunWith(management, { 0 });
        manager->OnPreRender(renderContext);
    }

    XObjectArray* Collection(OXBehavior* block, int output)
    {
        OXParameterOut* parameter = block->GetOutputParameter(output);
        XObjectArray* collection = nullptr;
        // The parameter's buffer holds a pointer to the array, so the bytes copied are the
        // pointer's and the array stays shared with the block. A missing output gives null.
        if (const void* value = parameter ? parameter->GetWriteDataPtr() : nullptr)
            std::memcpy(&collection, value, sizeof(collection));
        return collection;
    }

    // The names of an output's objects, in order.
    std::vector<std::string> Names(int output)
    {
        std::vector<std::string> names;
        if (XObjectArray* collection = Collection(management, output))
            for (OX_ID id : *collection) {
                OXObject* object = context->GetObjectA(id);
                // An ID without an object, or an object without a name, becomes "?", so the list
                // keeps its length and order. A null collection gives an empty list.
                names.push_back(object && object->GetName() ? object->GetName() : "?");
            }
        return names;
    }

    // Covers the five rooms from SetUp in row order; rooms a test adds through Room are not in the
    // list.
    std::vector<std::string> VisibleRooms()
    {
        std::vector<std::string> names;
        for (OXPlace* room : rooms)
            if (room->IsVisible())
                names.push_back(room->GetName());
        return names;
    }

    // Takes a copy, so the caller's list keeps its order; meant for comparisons where order does
    // not matter.
    static std::vector<std::string> Sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    OXLevel* level = nullptr;
    std::vector<OXPlace*> rooms;
    std::vector<OX3dEntity*> doors;
    OXCamera* camera = nullptr;
    OXRenderContext* renderContext = nullptr;
    PortalsManager* manager = nullptr;
    OXBehavior* management = nullptr;
};

} // namespace transformtest
