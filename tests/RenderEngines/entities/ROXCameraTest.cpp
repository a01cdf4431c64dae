/*
 * Exercises cameras created through the render manager's context: lens, projection, orientation,
 * copying, saving, and the target of a target camera. Lens setters store what they are given and
 * clear the up-to-date flag; ComputeProjectionMatrix turns the stored lens into a matrix, which is
 * held against hand-worked elements and against glm. Saving writes a chunk that the tests read
 * back by hand and through Load on another camera. A target involves two objects, the camera's
 * link and the flags on the entity it points at: SetTarget changes both, Load just the link.
 */
#include "NuMatrix.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "ROXCamera.h"
#include "ROXChunkRoundTrip.h"
#include "ROXRenderManagerFixture.h"
#include "ROXTargetCamera.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr float Tolerance = 1e-5f;

void ExpectVector(const NuVector& actual, const NuVector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// Only the named elements may be non-zero.
void ExpectMatrix(const NuMatrix& actual, std::initializer_list<std::tuple<int, int, float>> elements)
{
    NuMatrix expected;
    // A new NuMatrix is identity, so without this a perspective matrix, whose [3][3] is 0, would
    // be held against 1 there.
    expected.Clear();
    for (const auto& [row, column, value] : elements)
        expected.Data[row][column] = value;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(actual.Data[row][column], expected.Data[row][column]) << row << "," << column;
}

} // namespace

class ROXCameraTest : public ROXRenderManagerFixture
{
protected:
    template <class Camera = ROXCamera>
    Camera* NewCamera(const char* name = "camera")
    {
        auto* camera = dynamic_cast<Camera*>(m_Context->CreateObject(Camera::m_ClassID, name));
        // ASSERT macros need a function returning void, so a failed cast is recorded here and the
        // null still goes to the caller.
        EXPECT_NE(camera, nullptr);
        return camera;
    }

    ROX3dEntity* NewEntity(const char* name)
    {
        return dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, name));
    }

    static bool UpToDate(ROXCamera* camera) { return (camera->GetObjectFlags() & OX_OBJECT_UPTODATE) != 0; }
};

TEST_F(ROXCameraTest, NewCameraHasDefaultLensAndPerspectiveProjection)
{
    ROXCamera* camera = NewCamera();
    EXPECT_FALSE(UpToDate(camera));
    int width = 0;
    int height = 0;
    camera->GetAspectRatio(width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_FLOAT_EQ(camera->GetFov(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetFarClip(), 4000.0f);
    EXPECT_FLOAT_EQ(camera->GetOrthographicZoom(), 1.0f);
    EXPECT_EQ(camera->GetProjectionType(), OX_PERSPECTIVEPROJECTION);
    EXPECT_EQ(camera->GetTarget(), nullptr);

    NuMatrix projection;
    camera->ComputeProjectionMatrix(projection);
    // The field of view is horizontal: c = cot(0.5 / 2), about 3.916, goes into [0][0] as it is,
    // and the aspect enlarges [1][1] to about 5.222. [2][3] makes w equal to z, so depth runs from
    // (1 - 1) * 4000/3999 = 0 at the near plane to (4000 - 1) * 4000/3999 / 4000 = 1 at the far
    // one.
    const float c = std::cos(0.25f) / std::sin(0.25f);
    ExpectMatrix(projection,
                 {{0, 0, c},
                  {1, 1, c * 4.0f / 3.0f},
                  {2, 2, 4000.0f / 3999.0f},
                  {2, 3, 1.0f},
                  {3, 2, -4000.0f / 3999.0f}});
}

TEST_F(ROXCameraTest, OrthographicProjectionUsesZoomAndAspect)
{
    ROXCamera* camera = NewCamera();
    camera->SetProjectionType(OX_ORTHOGRAPHICPROJECTION);
    camera->SetOrthographicZoom(2.0f);
    camera->SetAspectRatio(16, 9);
    camera->SetNearClip(2.0f);
    camera->SetFarClip(10.0f);
    NuMatrix projection;
    // Zoom takes the place of the cotangent and w stays 1, so depth is linear: z = 2 gives 2/8 -
    // 2/8 = 0 and z = 10 gives 10/8 - 2/8 = 1.
    camera->ComputeProjectionMatrix(projection);
    ExpectMatrix(projection,
                 {{0, 0, 2.0f}, {1, 1, 2.0f * 16.0f / 9.0f}, {2, 2, 1.0f / 8.0f}, {3, 2, -2.0f / 8.0f}, {3, 3, 1.0f}});
}

TEST_F(ROXCameraTest, DegenerateLensGivesFiniteProjection)
{
    ROXCamera* camera = NewCamera();
    // Three divisors become zero at once: the sine of half the angle, the height, and far minus
    // near, as the default near distance is 1.
    camera->SetFov(0.0f);
    camera->SetAspectRatio(4, 0);
    camera->SetFarClip(1.0f);
    NuMatrix projection;
    camera->ComputeProjectionMatrix(projection);
    for (const auto& row : projection.Data)
        for (float element : row)
            EXPECT_TRUE(std::isfinite(element));
}

TEST_F(ROXCameraTest, EverySetterStoresUncheckedAndOutdatesTheLens)
{
    ROXCamera* camera = NewCamera();
    const std::function<void()> setters[] = {
        [&] { camera->SetNearClip(-5.0f); },         [&] { camera->SetFarClip(-1.0f); },
        [&] { camera->SetFov(-1.0f); },              [&] { camera->SetProjectionType(7); },
        [&] { camera->SetOrthographicZoom(-3.0f); }, [&] { camera->SetAspectRatio(-1, 0); },
    };
    for (const auto& set : setters) {
        // The first argument adds flags and the second removes them. Setting the flag again before
        // each setter means that every one must clear it by itself.
        camera->ModifyObjectFlags(OX_OBJECT_UPTODATE, 0);
        set();
        EXPECT_FALSE(UpToDate(camera));
    }
    int width = 0;
    int height = 0;
    camera->GetAspectRatio(width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, 0);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), -5.0f);
    EXPECT_EQ(camera->GetProjectionType(), 7);
}

// The angle is stored only when its bits change: after every call it holds
// the bits given, and the lens is outdated whether the flag was set or not,
// with the other flags as they were (the former store-always route).
TEST_F(ROXCameraTest, SetFovKeepsTheBitsGivenAndAlwaysOutdatesTheLens)
{
    ROXCamera* camera = NewCamera();
    // The order tells a comparison of bits from one of floats: 0x80000000 after 0x00000000 is -0
    // after +0, which are equal as floats, so a float comparison would keep the old sign bit. A
    // NaN never equals itself, not even with the same bits. Repeated entries cover the case with
    // nothing to store.
    const uint32_t bits[] = {
        0x3F000000u, 0x3F000000u, 0x00000000u, 0x80000000u, 0x80000000u, 0x7FC00000u, 0x7FC00001u,
        0xFFC00000u, 0x7FC00001u, 0x7F800000u, 0x00000001u, 0x3F000000u,
    };
    for (int upToDate = 0; upToDate < 2; ++upToDate) {
        for (uint32_t given : bits) {
            camera->ModifyObjectFlags(upToDate ? OX_OBJECT_UPTODATE : 0, upToDate ? 0 : OX_OBJECT_UPTODATE);
            const uint32_t flags = camera->GetObjectFlags();
            float radians;
            std::memcpy(&radians, &given, sizeof(radians));
            camera->SetFov(radians);
            const float fov = camera->GetFov();
            uint32_t kept;
            std::memcpy(&kept, &fov, sizeof(kept));
            EXPECT_EQ(kept, given) << std::hex << given;
            EXPECT_EQ(camera->GetObjectFlags(), flags & ~uint32_t(OX_OBJECT_UPTODATE)) << std::hex << given;
        }
    }
}

TEST_F(ROXCameraTest, LensRoundTripsThroughItsChunk)
{
    ROXCamera* source = NewCamera("source");
    source->SetAspectRatio(16, 9);
    source->SetProjectionType(OX_ORTHOGRAPHICPROJECTION);
    source->SetFov(1.25f);
    source->SetOrthographicZoom(3.0f);
    source->SetNearClip(0.5f);
    source->SetFarClip(900.0f);
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, ROXCamera::SaveFlags));
    ASSERT_TRUE(chunk->SeekIdentifier(ROXCamera::LensIdentifier));
    EXPECT_EQ(chunk->ReadInt(), OX_ORTHOGRAPHICPROJECTION);
    // These two floats are passed over to reach the aspect, which has the height in the upper 16
    // bits and the width in the lower: 9 << 16 | 16 is 0x00090010.
    chunk->ReadFloat();
    chunk->ReadFloat();
    EXPECT_EQ(chunk->ReadDword(), 0x00090010u);

    ROXCamera* loaded = NewCamera("loaded");
    // Set by hand so that the check after Load proves that Load clears it.
    loaded->ModifyObjectFlags(OX_OBJECT_UPTODATE, 0);
    // The seek and the reads above moved the read position; Load has to begin at the start.
    chunk->StartRead();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_FALSE(UpToDate(loaded));
    int width = 0;
    int height = 0;
    loaded->GetAspectRatio(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 9);
    EXPECT_EQ(loaded->GetProjectionType(), OX_ORTHOGRAPHICPROJECTION);
    EXPECT_FLOAT_EQ(loaded->GetFov(), 1.25f);
    EXPECT_FLOAT_EQ(loaded->GetOrthographicZoom(), 3.0f);
    EXPECT_FLOAT_EQ(loaded->GetNearClip(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->GetFarClip(), 900.0f);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXCameraTest, OlderChunkChangesOnlyTheValuesItHolds)
{
    ROXCamera* camera = NewCamera();
    // Here the field of view stands alone under its own identifier, not in the block at
    // LensIdentifier. What the chunk lacks must keep the values of a new camera.
    OXStateChunk* fovOnly = WrittenChunk(ROXCamera::m_ClassID, 4, [](OXStateChunk& chunk) {
        chunk.WriteIdentifier(0x00400000);
        chunk.WriteFloat(0.75f);
    });
    ASSERT_EQ(camera->Load(fovOnly, nullptr), OX_OK);
    DeleteOXStateChunk(fovOnly);
    EXPECT_FLOAT_EQ(camera->GetFov(), 0.75f);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetFarClip(), 4000.0f);
    EXPECT_EQ(camera->GetProjectionType(), OX_PERSPECTIVEPROJECTION);

    OXStateChunk* older = WrittenChunk(ROXCamera::m_ClassID, 4, [](OXStateChunk& chunk) {
        chunk.WriteIdentifier(0x02000000);
        chunk.WriteInt(5);
        chunk.WriteInt(2);
        chunk.WriteIdentifier(0x04000000);
        chunk.WriteFloat(3.0f);
        chunk.WriteFloat(30.0f);
    });
    ASSERT_EQ(camera->Load(older, nullptr), OX_OK);
    DeleteOXStateChunk(older);
    int width = 0;
    int height = 0;
    camera->GetAspectRatio(width, height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 2);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 3.0f);
    EXPECT_FLOAT_EQ(camera->GetFarClip(), 30.0f);
    // Left from the first chunk: Load doesn't go back to defaults before it reads.
    EXPECT_FLOAT_EQ(camera->GetFov(), 0.75f);
}

TEST_F(ROXCameraTest, ResetRollKeepsTheViewingDirectionUpright)
{
    ROXCamera* camera = NewCamera();
    // A new camera looks along +Z, so this turn is pure roll and leaves the direction alone.
    camera->Rotate(0.0f, 0.0f, 1.0f, 0.6f);
    camera->ResetRoll();
    NuVector direction;
    NuVector up;
    NuVector right;
    camera->GetOrientation(&direction, &up, &right);
    ExpectVector(direction, {0.0f, 0.0f, 1.0f});
    ExpectVector(up, {0.0f, 1.0f, 0.0f});
    ExpectVector(right, {1.0f, 0.0f, 0.0f});

    // Looking straight down, the side comes from the world Z axis.
    const NuVector down(0.0f, -1.0f, 0.0f);
    // The cross product of world Y and the downward direction is zero, so Y can't supply the side.
    // With Z it is (0, 0, 1) x (0, -1, 0) = (1, 0, 0), the right vector expected below.
    const NuVector north(0.0f, 0.0f, 1.0f);
    camera->SetOrientation(&down, &north);
    // For a camera looking along -Y, a turn about Y is roll.
    camera->Rotate(0.0f, 1.0f, 0.0f, 0.4f);
    camera->ResetRoll();
    camera->GetOrientation(&direction, &up, &right);
    ExpectVector(direction, down);
    ExpectVector(right, {1.0f, 0.0f, 0.0f});
    ExpectVector(up, {0.0f, 0.0f, 1.0f});
}

TEST_F(ROXCameraTest, RollTurnsAboutTheViewingAxis)
{
    ROXCamera* camera = NewCamera();
    camera->SetPosition(1.0f, 2.0f, 3.0f);
    const NuVector down(0.0f, -1.0f, 0.0f);
    const NuVector north(0.0f, 0.0f, 1.0f);
    camera->SetOrientation(&down, &north);
    // A positive quarter roll carries right onto the old up, north, and up onto the negated old
    // right, (-1, 0, 0).
    camera->Roll(static_cast<float>(M_PI / 2));
    NuVector direction;
    NuVector up;
    NuVector right;
    camera->GetOrientation(&direction, &up, &right);
    ExpectVector(direction, down);
    ExpectVector(right, north);
    ExpectVector(up, {-1.0f, 0.0f, 0.0f});
    NuVector position;
    // The turn is about the camera's own place; about the world origin it would have moved (1, 2,
    // 3).
    camera->GetPosition(&position);
    ExpectVector(position, {1.0f, 2.0f, 3.0f});
}

TEST_F(ROXCameraTest, CopyTakesTheLensAndOutdatesIt)
{
    ROXCamera* source = NewCamera("source");
    source->SetFov(1.0f);
    source->SetAspectRatio(2, 1);
    source->SetFarClip(50.0f);
    auto* copy = dynamic_cast<ROXCamera*>(m_Context->CopyObject(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetFov(), 1.0f);
    EXPECT_FLOAT_EQ(copy->GetFarClip(), 50.0f);
    int width = 0;
    int height = 0;
    copy->GetAspectRatio(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_FALSE(UpToDate(copy));
}

// Target cameras

TEST_F(ROXCameraTest, TargetAssignmentMarksAndReleasesEntities)
{
    auto* camera = NewCamera<ROXTargetCamera>();
    ROX3dEntity* first = NewEntity("first");
    ROX3dEntity* second = NewEntity("second");
    // Bit 0x1 stands in for an unrelated flag: taking a target swaps the released mark for the
    // target mark and must leave other bits alone.
    first->SetEntityFlags(OX_3DENTITY_TARGETRELEASED | 0x1);

    camera->SetTarget(first);
    EXPECT_EQ(camera->GetTarget(), static_cast<OX3dEntity*>(first));
    EXPECT_EQ(first->GetEntityFlags(), OX_3DENTITY_TARGETOFCAMERA | 0x1u);

    // The current target or the camera itself changes nothing.
    first->SetEntityFlags(first->GetEntityFlags() | 0x4);
    camera->SetTarget(first);
    camera->SetTarget(camera);
    EXPECT_EQ(first->GetEntityFlags(), OX_3DENTITY_TARGETOFCAMERA | 0x5u);
    EXPECT_EQ(camera->GetTarget(), static_cast<OX3dEntity*>(first));

    // A change of target touches both entities: the old one is marked released, the new one as
    // target. From then on the camera reports just the new one as used.
    camera->SetTarget(second);
    EXPECT_EQ(first->GetEntityFlags(), OX_3DENTITY_TARGETRELEASED | 0x5u);
    EXPECT_EQ(second->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETOFCAMERA));
    EXPECT_EQ(camera->IsObjectUsed(second, ROX3dEntity::m_ClassID), 1);
    EXPECT_EQ(camera->IsObjectUsed(first, ROX3dEntity::m_ClassID), 0);

    camera->SetTarget(nullptr);
    EXPECT_EQ(camera->GetTarget(), nullptr);
    EXPECT_EQ(second->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETRELEASED));

    // A plain camera has no target to take.
    ROXCamera* plain = NewCamera("plain");
    // The call is accepted but does nothing, so the entity keeps its earlier mark.
    plain->SetTarget(second);
    EXPECT_EQ(plain->GetTarget(), nullptr);
    EXPECT_EQ(second->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETRELEASED));
}

TEST_F(ROXCameraTest, DeletedTargetIsForgottenAndDestroyedCameraReleasesItsTarget)
{
    auto* camera = NewCamera<ROXTargetCamera>();
    ROX3dEntity* target = NewEntity("target");
    camera->SetTarget(target);
    const OX_ID targetId = target->GetID();
    // OX_DESTROY_REUSEID frees the id for the next object created. A camera that went by the
    // number alone would now find the successor, so the link must not survive the target.
    ASSERT_EQ(m_Context->DestroyObject(target, OX_DESTROY_REUSEID), OX_OK);
    // An entity that takes the freed id is not the target.
    ROX3dEntity* successor = NewEntity("successor");
    ASSERT_EQ(successor->GetID(), targetId);
    EXPECT_EQ(camera->GetTarget(), nullptr);

    ROX3dEntity* kept = NewEntity("kept");
    camera->SetTarget(kept);
    // The entity outlives the camera, so the camera must release it as SetTarget(nullptr) would;
    // otherwise the target mark would stay with no camera behind it.
    ASSERT_EQ(m_Context->DestroyObject(camera), OX_OK);
    EXPECT_EQ(kept->GetEntityFlags(), static_cast<uint32_t>(OX_3DENTITY_TARGETRELEASED));
}

TEST_F(ROXCameraTest, TargetRoundTripsThroughItsChunkWithoutTouchingFlags)
{
    auto* source = NewCamera<ROXTargetCamera>("source");
    ROX3dEntity* target = NewEntity("target");
    source->SetTarget(target);
    source->SetFov(0.9f);
    // Without the target camera's save flags only the camera's part is written.
    OXStateChunk* lensOnly = RereadChunk(source->Save(nullptr, ROXCamera::SaveFlags));
    EXPECT_FALSE(lensOnly->SeekIdentifier(ROXTargetCamera::TargetIdentifier));
    DeleteOXStateChunk(lensOnly);

    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, ROXCamera::SaveFlags | ROXTargetCamera::SaveFlags));
    // Cleared so that a mark set by Load would show: Load restores the link and leaves the
    // entity's flags alone.
    target->SetEntityFlags(0);
    auto* loaded = NewCamera<ROXTargetCamera>("loaded");
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetTarget(), static_cast<OX3dEntity*>(target));
    EXPECT_FLOAT_EQ(loaded->GetFov(), 0.9f);
    EXPECT_EQ(target->GetEntityFlags(), 0u);
}

TEST_F(ROXCameraTest, CopyingATargetCameraCopiesItsTarget)
{
    auto* source = NewCamera<ROXTargetCamera>("source");
    ROX3dEntity* target = NewEntity("target");
    source->SetTarget(target);
    auto* copy = dynamic_cast<ROXTargetCamera*>(m_Context->CopyObject(source));
    ASSERT_NE(copy, nullptr);
    OX3dEntity* copiedTarget = copy->GetTarget();
    ASSERT_NE(copiedTarget, nullptr);
    // The copy gets a target of its own: CopyObject duplicates the entity too, so the two cameras
    // don't share one.
    EXPECT_NE(copiedTarget, static_cast<OX3dEntity*>(target));
    EXPECT_EQ(source->GetTarget(), static_cast<OX3dEntity*>(target));
}

TEST_F(ROXCameraTest, TargetCameraTakesItsTargetIntoAndOutOfScenes)
{
    auto* camera = NewCamera<ROXTargetCamera>();
    ROX3dEntity* target = NewEntity("target");
    camera->SetTarget(target);
    OXScene* scene = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "scene"));
    ASSERT_NE(scene, nullptr);
    // The second argument says whether the target goes along. The camera is already in the scene
    // when it is added again with 1, and the target must still follow.
    camera->AddToScene(scene, 0);
    EXPECT_EQ(target->IsInScene(scene), 0);
    camera->AddToScene(scene, 1);
    EXPECT_EQ(camera->IsInScene(scene), 1);
    EXPECT_EQ(target->IsInScene(scene), 1);
    camera->RemoveFromScene(scene, 1);
    EXPECT_EQ(camera->IsInScene(scene), 0);
    EXPECT_EQ(target->IsInScene(scene), 0);
    camera->AddToScene(nullptr, 1);
}

// The camera's lens against glm's left-handed, zero-to-one depth matrices,
// which share its layout: the vertical angle glm takes is the one the
// horizontal field of view and the aspect give.
TEST_F(ROXCameraTest, ProjectionMatchesGlmLeftHandedZeroToOne)
{
    ROXCamera* camera = NewCamera();
    struct Lens {
        float fov;
        int width, height;
        float nearClip, farClip;
    };
    const Lens lenses[] = {{0.5f, 4, 3, 1.0f, 4000.0f}, {1.2f, 16, 9, 0.1f, 100.0f}, {2.5f, 1, 1, 5.0f, 6.0f},
                           {0.05f, 3, 4, 0.01f, 1e5f}};
    for (const Lens& lens : lenses) {
        SCOPED_TRACE(testing::Message() << lens.fov << " " << lens.width << ":" << lens.height);
        camera->SetFov(lens.fov);
        camera->SetAspectRatio(lens.width, lens.height);
        camera->SetNearClip(lens.nearClip);
        camera->SetFarClip(lens.farClip);
        const float aspect = static_cast<float>(lens.width) / static_cast<float>(lens.height);
        NuMatrix projection;
        camera->SetProjectionType(1);
        camera->ComputeProjectionMatrix(projection);
        // glm takes the vertical angle. Since tan(vertical / 2) = tan(horizontal / 2) / aspect, an
        // angle of 1.2 at 16:9 gives 2 * atan(0.684 / 1.778), about 0.735.
        const glm::mat4 perspective = glm::perspectiveLH_ZO(2.0f * std::atan(std::tan(lens.fov / 2.0f) / aspect), aspect,
                                                            lens.nearClip, lens.farClip);
        // The tolerance grows with the element: for the 0.05 lens [0][0] is about 40, which allows
        // about 4e-4.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(projection.Data[column][row], perspective[column][row],
                            1e-5f * (1.0f + std::fabs(perspective[column][row])));
        for (float zoom : {1.0f, 2.5f}) {
            camera->SetProjectionType(2);
            camera->SetOrthographicZoom(zoom);
            camera->ComputeProjectionMatrix(projection);
            // The view is 2 / zoom wide and 2 / (zoom * aspect) high, so the scales are zoom and
            // zoom * aspect: for a zoom of 2.5 at 4:3, 2.5 and about 3.33.
            const glm::mat4 ortho = glm::orthoLH_ZO(-1.0f / zoom, 1.0f / zoom, -1.0f / (zoom * aspect),
                                                    1.0f / (zoom * aspect), lens.nearClip, lens.farClip);
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(projection.Data[column][row], ortho[column][row], 1e-5f) << column << "," << row;
        }
    }
    // Degenerate lenses still give finite matrices.
    const Lens degenerate[] = {{0.0f, 4, 3, 1.0f, 1.0f}, {6.2831853f, 4, 0, 2.0f, 2.0f}, {3.1415927f, 0, 0, -1.0f, 1.0f}};
    // Between them these lenses have near equal to far, a height of zero, an aspect of 0:0, and
    // half angles where the sine or the cosine vanishes. Each goes through both projection types;
    // the zoom isn't set again and stays at 2.5 from the loop above.
    for (const Lens& lens : degenerate)
        for (int type : {1, 2}) {
            camera->SetFov(lens.fov);
            camera->SetAspectRatio(lens.width, lens.height);
            camera->SetNearClip(lens.nearClip);
            camera->SetFarClip(lens.farClip);
            camera->SetProjectionType(type);
            NuMatrix projection;
            camera->ComputeProjectionMatrix(projection);
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    EXPECT_TRUE(std::isfinite(projection.Data[row][column])) << lens.fov << " " << type;
        }
}
