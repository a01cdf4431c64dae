/*
 * Checks how places link to each other through portal entities, remember a default camera, save
 * and load both, and derive a box from geometry shared by two places; the vertex grid's
 * nearest-point search is tested on its own. Links are read back as ordered lists of place and
 * portal pairs, where a null portal stands for an open link. AddPortal and RemovePortal keep both
 * places in step, whereas loading fills only the place being loaded. The geometry tests give
 * places child entities with meshes and compare them in world space.
 */
#include "NuMatrix.h"
#include "OXFile.h"
#include "OXMesh.h"
#include "OXStateChunk.h"
#include "ROXCamera.h"
#include "ROXChunkRoundTrip.h"
#include "ROXPlace.h"
#include "ROXRenderManagerFixture.h"
#include "ROXVertexGrid.h"

#include <vector>

class ROXPlaceTest : public ROXRenderManagerFixture
{
protected:
    ROXPlace* NewPlace(const char* name)
    {
        auto* place = dynamic_cast<ROXPlace*>(m_Context->CreateObject(ROXPlace::m_ClassID, name));
        EXPECT_NE(place, nullptr);
        return place;
    }

    // With the default flags the entity is not a portal, which the tests use for entities that
    // AddPortal has to refuse.
    ROX3dEntity* NewEntity(const char* name, uint32_t entityFlags = 0)
    {
        auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, name));
        entity->SetEntityFlags(entityFlags);
        return entity;
    }

    ROX3dEntity* NewPortal(const char* name) { return NewEntity(name, OX_3DENTITY_PORTAL); }

    // A child of the place whose mesh holds the given local vertices.
    void AddGeometry(ROXPlace* place, const std::vector<NuVector>& vertices, const NuVector& position = {})
    {
        ROX3dEntity* entity = NewEntity("geometry");
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "mesh"));
        // A fatal assertion is possible here because the helper returns void.
        ASSERT_NE(mesh, nullptr);
        mesh->SetVertexCount(static_cast<int>(vertices.size()));
        for (size_t index = 0; index < vertices.size(); ++index)
            mesh->SetVertexPosition(static_cast<int>(index), &vertices[index]);
        entity->SetCurrentMesh(mesh, 1);
        // The vertices are local to the entity, so this offset shifts the whole mesh without
        // changing the numbers in the list.
        entity->SetPosition(&position);
        place->AddChild(entity, 1);
    }

    // The links of a place as (place, portal) pairs.
    static std::vector<std::pair<OXPlace*, OX3dEntity*>> Links(ROXPlace* place)
    {
        std::vector<std::pair<OXPlace*, OX3dEntity*>> links;
        for (int index = 0; index < place->GetPortalCount(); ++index) {
            // Cleared for each link, so that an open link is never listed with the portal of the
            // one before it.
            OX3dEntity* portal = nullptr;
            OXPlace* other = place->GetPortal(index, &portal);
            links.emplace_back(other, portal);
        }
        return links;
    }
};

using LinkList = std::vector<std::pair<OXPlace*, OX3dEntity*>>;

TEST_F(ROXPlaceTest, NewPlaceHasNoCameraLinksOrClipAndHighPriority)
{
    ROXPlace* place = NewPlace("room");
    EXPECT_EQ(place->GetDefaultCamera(), nullptr);
    EXPECT_EQ(place->GetPortalCount(), 0);
    const NuRect* clip = place->GetClipRect();
    // Left and bottom at 0 stand for a place without a clip rectangle.
    EXPECT_EQ(clip->left, 0.0f);
    EXPECT_EQ(clip->bottom, 0.0f);
    EXPECT_EQ(place->GetPriority(), 20000);
}

TEST_F(ROXPlaceTest, PortalsLinkBothPlacesOnce)
{
    ROXPlace* a = NewPlace("a");
    ROXPlace* b = NewPlace("b");
    ROXPlace* c = NewPlace("c");
    ROX3dEntity* door = NewPortal("door");
    ROX3dEntity* window = NewPortal("window");
    ROX3dEntity* wall = NewEntity("wall");

    // All three calls are refused: the wall lacks the portal flag, the second names no place, and
    // the third would link the place to itself.
    a->AddPortal(b, wall);
    a->AddPortal(nullptr, door);
    a->AddPortal(a, door);
    EXPECT_EQ(a->GetPortalCount(), 0);

    // Four calls leave two links. The repeat is dropped, and so is the same link made from b's
    // side, because the first call already entered it in both places. A different portal between
    // the same two places counts as a separate link.
    a->AddPortal(b, door);
    a->AddPortal(b, door);
    b->AddPortal(a, door);
    a->AddPortal(b, window);
    EXPECT_EQ(Links(a), (LinkList{{b, door}, {b, window}}));
    EXPECT_EQ(Links(b), (LinkList{{a, door}, {a, window}}));

    // An open link to a place blocks every further link to it.
    a->AddPortal(c, nullptr);
    a->AddPortal(c, door);
    // Blocked from this side as well, since c received its own open link to a when a made one.
    c->AddPortal(a, window);
    EXPECT_EQ(Links(a), (LinkList{{b, door}, {b, window}, {c, nullptr}}));
    EXPECT_EQ(Links(c), (LinkList{{a, nullptr}}));

    // With three links the valid indices are 0 to 2. Outside them GetPortal answers null and
    // leaves the caller's pointer as it was, which is why it is preset to the door.
    OX3dEntity* written = door;
    EXPECT_EQ(a->GetPortal(3, &written), nullptr);
    EXPECT_EQ(a->GetPortal(-1, &written), nullptr);
    EXPECT_EQ(written, static_cast<OX3dEntity*>(door));
    // The portal argument is optional when only the place is wanted.
    EXPECT_EQ(a->GetPortal(0, nullptr), static_cast<OXPlace*>(b));

    // Takes away this one pair on both sides; the link through the window remains. Afterwards a no
    // longer counts the door as used.
    a->RemovePortal(b, door);
    EXPECT_EQ(Links(a), (LinkList{{b, window}, {c, nullptr}}));
    EXPECT_EQ(Links(b), (LinkList{{a, window}}));
    EXPECT_EQ(a->IsObjectUsed(window, ROX3dEntity::m_ClassID), 1);
    EXPECT_EQ(a->IsObjectUsed(door, ROX3dEntity::m_ClassID), 0);
}

TEST_F(ROXPlaceTest, DeletingAPortalOrAPlaceDropsItsLinks)
{
    ROXPlace* a = NewPlace("a");
    ROXPlace* b = NewPlace("b");
    ROXPlace* c = NewPlace("c");
    ROX3dEntity* door = NewPortal("door");
    ROX3dEntity* hatch = NewPortal("hatch");
    a->AddPortal(b, door);
    a->AddPortal(b, hatch);
    a->AddPortal(c, nullptr);
    // The door's link has to vanish from both places, although the portal was added from a's side
    // only. The other link between them and the open link to c stay.
    ASSERT_EQ(m_Context->DestroyObject(door), OX_OK);
    EXPECT_EQ(Links(a), (LinkList{{b, hatch}, {c, nullptr}}));
    EXPECT_EQ(Links(b), (LinkList{{a, hatch}}));
    // Here the far end of a link goes away; even an open link, which has no portal to be deleted,
    // must be dropped.
    ASSERT_EQ(m_Context->DestroyObject(c), OX_OK);
    EXPECT_EQ(Links(a), (LinkList{{b, hatch}}));
}

TEST_F(ROXPlaceTest, DefaultCameraIsHeldById)
{
    ROXPlace* place = NewPlace("room");
    auto* camera = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "camera"));
    place->SetDefaultCamera(camera);
    EXPECT_EQ(place->GetDefaultCamera(), static_cast<OXCamera*>(camera));
    // The camera does not count as an object the place uses, unlike a linked portal.
    EXPECT_EQ(place->IsObjectUsed(camera, ROXCamera::m_ClassID), 0);
    const OX_ID cameraId = camera->GetID();
    // The successor takes over the id at once, so the place has to forget the camera when it is
    // deleted; a bare lookup by id would return the successor.
    ASSERT_EQ(m_Context->DestroyObject(camera, OX_DESTROY_REUSEID), OX_OK);
    auto* successor = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "successor"));
    ASSERT_EQ(successor->GetID(), cameraId);
    EXPECT_EQ(place->GetDefaultCamera(), nullptr);

    // A file's camera id that names another class answers no camera.
    place->SetDefaultCamera(successor);
    OXStateChunk* chunk = RereadChunk(place->Save(nullptr, 0xFFFFFFFF));
    // The id written to the chunk now belongs to a plain entity, so the load finds an object under
    // it but must reject its class.
    TakeOverId(m_Context, successor, [&] { return NewEntity("not a camera"); });
    ROXPlace* restored = NewPlace("restored");
    // Needed because the camera is restored only when a file is passed to Load.
    OXFile file(m_Context);
    ASSERT_EQ(restored->Load(chunk, &file), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(restored->GetDefaultCamera(), nullptr);
}

TEST_F(ROXPlaceTest, ChunkCarriesCameraAndLinksOnlyToFileLoads)
{
    ROXPlace* source = NewPlace("source");
    ROXPlace* other = NewPlace("other");
    ROX3dEntity* door = NewPortal("door");
    auto* camera = dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, "camera"));
    source->SetDefaultCamera(camera);
    source->AddPortal(other, door);
    source->AddPortal(other, nullptr);
    // Visibility is entity state and not part of the place's own data, so it shows that a load
    // without a file still restores the rest.
    source->Show(OX_HIDE);
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, 0xFFFFFFFF));

    ROXPlace* restored = NewPlace("restored");
    ASSERT_EQ(restored->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(restored->GetDefaultCamera(), nullptr);
    EXPECT_EQ(restored->GetPortalCount(), 0);
    EXPECT_EQ(restored->GetStateFlags() & OX_3DENTITY_STATE_VISIBLE, 0u);

    OXFile file(m_Context);
    // The same chunk is loaded a second time and has to be rewound first.
    chunk->StartRead();
    ASSERT_EQ(restored->Load(chunk, &file), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(restored->GetDefaultCamera(), static_cast<OXCamera*>(camera));
    // Loaded links are taken as they stand; the other place is not told.
    EXPECT_EQ(Links(restored), (LinkList{{other, door}, {other, nullptr}}));
    // Still names only the source: had the load gone through AddPortal, the restored place would
    // appear here too.
    EXPECT_EQ(Links(other), (LinkList{{source, door}, {source, nullptr}}));
    EXPECT_EQ(restored->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXPlaceTest, LinksFromAChunkAreBoundedAndClassChecked)
{
    ROXPlace* other = NewPlace("other");
    ROX3dEntity* door = NewPortal("door");
    ROX3dEntity* notAPlace = NewEntity("entity");
    ROXPlace* place = NewPlace("place");
    OXStateChunk* chunk = WrittenChunk(ROXPlace::m_ClassID, 10, [&](OXStateChunk& written) {
        written.WriteIdentifier(ROXPlace::PortalsIdentifier);
        // Claims a million links while only three pairs follow. The load has to stop where the
        // data ends instead of relying on the count.
        written.WriteInt(1000000);
        // Each pair is the place, then the portal. This one is dropped because its first object is
        // not a place.
        written.WriteObject(notAPlace);
        written.WriteObject(door);
        // Kept although the entity lacks the portal flag: loading checks the class of the objects,
        // not the flag that AddPortal asks for.
        written.WriteObject(other);
        written.WriteObject(notAPlace);
        written.WriteObject(other);
        written.WriteObject(door);
    });
    OXFile file(m_Context);
    ASSERT_EQ(place->Load(chunk, &file), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(Links(place), (LinkList{{other, notAPlace}, {other, door}}));
}

TEST_F(ROXPlaceTest, SharedGeometryGivesTheBestFitBox)
{
    ROXPlace* a = NewPlace("a");
    ROXPlace* b = NewPlace("b");
    // Both rooms meet in the square x = 0, y in 0..2, z in 0..2.
    AddGeometry(a,
                {{-4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 2.0f}});
    // Shifted by 0.01 in x, so the corners nearly coincide but are not equal; the match has to
    // work by distance. The vertex at x = 3 has no partner and must not influence the box.
    AddGeometry(b, {{0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 2.0f}, {3.0f, 0.0f, 1.0f}},
                {0.01f, 0.0f, 0.0f});
    NuMatrix box;
    ASSERT_NE(a->ComputeBestFitBBox(b, &box), 0);
    // Row 3 holds the box centre, (0, 1, 1) for the shared square. An x of 0 within 0.0001 also
    // shows that the vertices of a are used: averaging with those of b would give 0.005.
    EXPECT_NEAR(box.Data[3][0], 0.0f, 1e-4f);
    EXPECT_NEAR(box.Data[3][1], 1.0f, 1e-4f);
    EXPECT_NEAR(box.Data[3][2], 1.0f, 1e-4f);
    EXPECT_EQ(a->ComputeBestFitBBox(nullptr, &box), 0);
}

TEST_F(ROXPlaceTest, FewerThanThreeSharedVerticesGiveNoBox)
{
    ROXPlace* a = NewPlace("a");
    ROXPlace* b = NewPlace("b");
    // Only the first two vertices have partners in b. The three near the origin count once, so two
    // distinct shared points remain, one short of what a box needs.
    AddGeometry(a, {{0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {8.0f, 8.0f, 8.0f}});
    // Three vertices of b all lie nearest to the same vertex of a.
    AddGeometry(b,
                {{0.0f, 0.0f, 0.0f}, {0.01f, 0.0f, 0.0f}, {0.0f, 0.01f, 0.0f}, {0.0f, 2.0f, 0.0f}, {-8.0f, 0.0f, 0.0f}});
    NuMatrix box;
    // A marker value: if no box is found, the caller's matrix must be left unwritten.
    box.Data[3][0] = 42.0f;
    EXPECT_EQ(a->ComputeBestFitBBox(b, &box), 0);
    EXPECT_EQ(box.Data[3][0], 42.0f);
    ROXPlace* empty = NewPlace("empty");
    EXPECT_EQ(a->ComputeBestFitBBox(empty, &box), 0);
}

TEST(ROXVertexGridTest, NearestPointWithinToleranceWins)
{
    ROXVertexGrid grid;
    // A grid that has not been sized yet must answer -1 instead of reaching for cells it does not
    // have.
    EXPECT_EQ(grid.FindNearest({0.0f, 0.0f, 0.0f}), -1);
    grid.Resize(4, 4, 4);
    grid.SetTolerance(0.5f);
    // The limit is a squared distance: 0.25 corresponds to 0.5, the same reach as the tolerance.
    grid.SetMaxSquareDistance(0.25f);
    grid.Add({1.25f, 1.25f, 1.25f}, 0);
    grid.Add({1.75f, 1.25f, 1.25f}, 1);
    grid.Add({2.25f, 1.25f, 1.25f}, 2);
    grid.Add({9.0f, 1.0f, 1.0f}, 3);  // outside the grid: left out
    grid.Add({-0.5f, 1.0f, 1.0f}, 4); // likewise
    EXPECT_EQ(grid.FindNearest({1.25f, 1.25f, 1.25f}), 0);
    // Point 1 is 0.05 away and point 2 is 0.45 away, both within reach, so the nearer one has to
    // win.
    EXPECT_EQ(grid.FindNearest({1.8f, 1.25f, 1.25f}), 1);
    // Equally near two points: the one scanned last.
    EXPECT_EQ(grid.FindNearest({2.0f, 1.25f, 1.25f}), 2);
    // The closest point is 0.55 away in y; 0.3025 exceeds the squared limit of 0.25.
    EXPECT_EQ(grid.FindNearest({1.25f, 1.8f, 1.25f}), -1);
    // The reach of 0.5 extends past the upper edge of the grid here, so the search must stay
    // within the existing cells.
    EXPECT_EQ(grid.FindNearest({3.9f, 3.9f, 3.9f}), -1);
    // The point at x = -0.5 would be only 0.3 away, but it was never stored, and a query from
    // outside the grid finds nothing.
    EXPECT_EQ(grid.FindNearest({-0.2f, 1.0f, 1.0f}), -1);
}
