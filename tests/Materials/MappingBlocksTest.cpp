// The mapping blocks on small meshes: planar, cylindrical and spherical
// projections with their ranges, face exclusion and copies; the environment
// mapping's callback against GLM with normals and reflected rays, its flips
// and its version gate; and screen mapping from clip space and through the
// replacement drawing, on a render context that records what it is asked.
#include <glm/glm.hpp>

#include <stb/stb_image_write.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>

#include "MaterialsFixture.h"
#include "NuRect.h"
#include "OXCamera.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "RecordingRenderContext.h"
#include "ViewMapping.h"

namespace {

using namespace materialstest;

enum ProjectionInputs { ChannelInput = 0, ReferentialInput, TileInput, WrapInput };
constexpr int ExcludeFacesSetting = 0;

class MappingTest : public MaterialsTest
{
protected:
    // A block in a script of a 3D object, which the mapping blocks belong to.
    OXBehavior* MappingBlock(OXGUID guid)
    {
        if (!mapper)
            mapper = Object("Mapper", nullptr);
        return Block(guid, Script(mapper));
    }

    OXBehavior* Projection(OXGUID guid, OX3dEntity* target, OX3dEntity* referential = nullptr)
    {
        OXBehavior* block = MappingBlock(guid);
        FeedDefaults(block);
        Aim(block, target);
        FeedObject(block, ReferentialInput, referential);
        return block;
    }

    static void ExpectCoordinates(OXMesh* mesh, const std::vector<UV>& expected, int channel = -1,
                                  float tolerance = 1e-5f)
    {
        for (size_t vertex = 0; vertex < expected.size(); ++vertex) {
            const UV uv = CoordinatesOf(mesh, static_cast<int>(vertex), channel);
            EXPECT_NEAR(uv.U, expected[vertex].U, tolerance) << "u of vertex " << vertex;
            EXPECT_NEAR(uv.V, expected[vertex].V, tolerance) << "v of vertex " << vertex;
        }
    }

    OX3dEntity* mapper = nullptr;
};

// Without a referential the world is the frame: X -1..1 gives u 0..1 and
// Y 1..-1 gives v 0..1; a referential and the tile move and scale it.
TEST_F(MappingTest, PlanarMapsTheFramesXYPlane)
{
    OXMesh* quad = Quad("Quad");
    OX3dEntity* object = Object("Object", quad);
    EXPECT_EQ(Run(Projection(PlanarMappingGuid, object)).Result, OXBR_OK);
    ExpectCoordinates(quad, { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } });

    OX3dEntity* referential = Entity("Referential", NuVector(1, 0, 0));
    OXBehavior* moved = Projection(PlanarMappingGuid, object, referential);
    Feed(moved, TileInput, Nu2DVector(2, 4));
    Run(moved);
    ExpectCoordinates(quad, { { -1.5f, 2.5f }, { 0.5f, 2.5f }, { 0.5f, -1.5f }, { -1.5f, -1.5f } });

    OX3dEntity* meshless = Object("Meshless", nullptr);
    EXPECT_EQ(Run(Projection(PlanarMappingGuid, meshless)).Result, OXBR_OK);
    const blockharness::BlockRun aimless = Run(Projection(PlanarMappingGuid, nullptr));
    EXPECT_EQ(aimless.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(aimless.OutActive);
}

// With a clamping channel material, faces turned away from the projection
// and faces wholly off the square or behind the plane lose the channel;
// the rest keep or gain it. On the base coordinates nothing is excluded.
TEST_F(MappingTest, PlanarExcludesFacesOfAClampedChannel)
{
    // Face 0 faces -Z on the square; face 1 faces +Z; face 2 faces -Z but
    // lies right of the square; face 3 faces -Z behind the plane.
    OXMesh* mesh = MeshOf("Faces", { NuVector(-0.5f, -0.5f, 1), NuVector(0.5f, 0.5f, 1), NuVector(0.5f, -0.5f, 1),
                                     NuVector(3, -0.5f, 1), NuVector(4, 0.5f, 1), NuVector(4, -0.5f, 1),
                                     NuVector(-0.5f, -0.5f, -1), NuVector(0.5f, 0.5f, -1),
                                     NuVector(0.5f, -0.5f, -1) },
                          { 0, 1, 2, 0, 2, 1, 3, 4, 5, 6, 7, 8 });
    ASSERT_LT(mesh->GetFaceNormal(0)->z, 0.0f);
    ASSERT_GT(mesh->GetFaceNormal(1)->z, 0.0f);
    OXMaterial* clamped = Material("Clamped");
    clamped->SetTextureAddressMode(3);
    mesh->AddChannel(clamped);
    for (int face = 0; face < 4; ++face)
        mesh->ChangeFaceChannelMask(face, 0, 1);
    mesh->ChangeFaceChannelMask(1, 1, 0);
    OX3dEntity* object = Object("Object", mesh);

    OXBehavior* block = Projection(PlanarMappingGuid, object);
    Feed(block, ChannelInput, 0);
    SetLocal(block, ExcludeFacesSetting, 1);
    Run(block);
    EXPECT_EQ(mesh->GetFaceChannelMask(0) & 1, 1) << "turned towards the projection: gains";
    EXPECT_EQ(mesh->GetFaceChannelMask(1) & 1, 0) << "turned away: loses";
    EXPECT_EQ(mesh->GetFaceChannelMask(2) & 1, 0) << "right of the square";
    EXPECT_EQ(mesh->GetFaceChannelMask(3) & 1, 0) << "behind the plane";
    EXPECT_NEAR(CoordinatesOf(mesh, 4, 0).U, 2.5f, 1e-5f);

    for (int face = 0; face < 4; ++face)
        mesh->ChangeFaceChannelMask(face, 1, 0);
    clamped->SetTextureAddressMode(1);
    Run(block);
    for (int face = 0; face < 4; ++face)
        EXPECT_EQ(mesh->GetFaceChannelMask(face) & 1, 1) << "a wrapping material excludes nothing";

    clamped->SetTextureAddressMode(3);
    Feed(block, ChannelInput, -1);
    Run(block);
    EXPECT_EQ(mesh->GetFaceChannelMask(1) & 1, 1);
    EXPECT_NEAR(CoordinatesOf(mesh, 4).U, 2.5f, 1e-5f);
}

// Around the referential's Y axis: a full turn spans [-1/4, 3/4) of the
// tile, made its fraction (sign kept) with wrap correction; v from the
// height, the tile's half a unit.
TEST_F(MappingTest, CylindricalWrapsAroundTheReferentialsYAxis)
{
    // Directions of 0, 90, 180 and -90 degrees about Y (atan2(x, z)).
    OXMesh* ring = MeshOf("Ring", { NuVector(0, 0, 2), NuVector(2, 1, 0), NuVector(0, -1, -2), NuVector(-2, 0.5f, 0) });
    OX3dEntity* object = Object("Object", ring);
    OX3dEntity* axis = Entity("Axis");
    const struct
    {
        Nu2DVector Tile;
        int Wrap;
        std::vector<UV> Expected;
    } cases[] = {
        { Nu2DVector(1, 1), 0, { { 0.25f, 0.5f }, { 0.0f, 0.0f }, { -0.25f, 1.0f }, { 0.5f, 0.25f } } },
        { Nu2DVector(1, 1), 1, { { 0.25f, 0.5f }, { 0.0f, 0.0f }, { -0.25f, 1.0f }, { 0.5f, 0.25f } } },
        { Nu2DVector(3, 2), 0, { { 0.75f, 0.5f }, { 0.0f, -0.5f }, { -0.75f, 1.5f }, { 1.5f, 0.0f } } },
        { Nu2DVector(3, 2), 1, { { 0.75f, 0.5f }, { 0.0f, -0.5f }, { -0.75f, 1.5f }, { 0.5f, 0.0f } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tile " << c.Tile.x << " wrap " << c.Wrap);
        OXBehavior* block = Projection(CylindricalMappingGuid, object, axis);
        Feed(block, TileInput, c.Tile);
        Feed(block, WrapInput, c.Wrap);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        ExpectCoordinates(ring, c.Expected);
    }
    EXPECT_EQ(Run(Projection(CylindricalMappingGuid, object)).Result, OXBR_TARGETERROR) << "it needs a referential";
    EXPECT_EQ(Run(Projection(CylindricalMappingGuid, Object("Meshless", nullptr), axis)).Result, OXBR_TARGETERROR);
}

// The referential's +Y pole at v = 0, its -Y pole at v = tv, the equator
// halfway; u as about the cylinder.
TEST_F(MappingTest, SphericalPutsThePolesAtTheEdgesOfTheTile)
{
    OXMesh* points = MeshOf("Points", { NuVector(0, 3, 0), NuVector(0, -2, 0), NuVector(5, 0, 0), NuVector(0, 0, 1) });
    OX3dEntity* object = Object("Object", points, NuVector(0, 0, 4));
    OX3dEntity* centre = Entity("Centre", NuVector(0, 0, 4));
    OXBehavior* block = Projection(SphericalMappingGuid, object, centre);
    Feed(block, TileInput, Nu2DVector(1, 2));
    Run(block);
    const UV north = CoordinatesOf(points, 0);
    const UV south = CoordinatesOf(points, 1);
    EXPECT_NEAR(north.V, 0.0f, 1e-5f);
    EXPECT_NEAR(south.V, 2.0f, 1e-5f);
    ExpectCoordinates(points, { north, south, { 0.0f, 1.0f }, { 0.25f, 1.0f } });

    Run(Projection(SphericalMappingGuid, object));
    EXPECT_NEAR(CoordinatesOf(points, 3).V, 0.5f, 1e-5f) << "without referential, from the world's origin";
    EXPECT_NEAR(CoordinatesOf(points, 3).U, 0.25f, 1e-5f);
}

// The tile scales the copy; a source with fewer vertices leaves the rest.
TEST_F(MappingTest, CopyScalesTheSourcesCoordinatesIntoTheTarget)
{
    OXMesh* source = MeshOf("Source", { NuVector(), NuVector(), NuVector() });
    SetCoordinates(source, { { 0.1f, 0.2f }, { 0.3f, 0.4f }, { 0.5f, 0.6f } });
    OXMesh* target = MeshOf("Target", std::vector<NuVector>(5));
    SetCoordinates(target, { { 9, 9 }, { 9, 9 }, { 9, 9 }, { 7, 8 }, { 6, 5 } });
    OXBehavior* block = Block(CopyMappingGuid, Script(target));
    FeedDefaults(block);
    FeedObject(block, 1, source);
    Feed(block, 3, Nu2DVector(2, -1));
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    ExpectCoordinates(target, { { 0.2f, -0.2f }, { 0.6f, -0.4f }, { 1.0f, -0.6f }, { 7, 8 }, { 6, 5 } });

    FeedObject(block, 1, nullptr);
    const blockharness::BlockRun sourceless = Run(block);
    EXPECT_EQ(sourceless.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(sourceless.InActive) << "the pins stay";
    EXPECT_FALSE(sourceless.OutActive);
}

// A render context whose transform hands the positions back as they are:
// clip space and screen space are the mesh's own coordinates, with w 1.
class PassThroughRenderContext : public RecordingRenderContext
{
public:
    using RecordingRenderContext::RecordingRenderContext;

    void TransformVertices(int count, OXTransformVertexData* data, OX3dEntity*) override
    {
        for (int vertex = 0; vertex < count; ++vertex) {
            const auto* in = reinterpret_cast<const float*>(static_cast<char*>(data->InVertices) + vertex * data->InStride);
            for (auto [out, stride] : { std::pair{ data->OutVertices, data->OutStride },
                                        std::pair{ data->ScreenVertices, data->ScreenStride } })
                if (out)
                    std::copy(in, in + 4, reinterpret_cast<float*>(static_cast<char*>(out) + vertex * (stride ? stride : 16)));
        }
    }
};

class ViewMappingTest : public MappingTest
{
protected:
    void SetUp() override
    {
        MappingTest::SetUp();
        if (HasFatalFailure())
            return;
        view = std::make_unique<PassThroughRenderContext>(context, 640, 480);
        viewer = OXCamera::Cast(Entity("Viewer", NuVector(0, 0, -5), OXCID_CAMERA));
        view->Viewpoint = viewer;
        view->AttachedCamera = viewer;
        context->GetBehaviorContext().CurrentRenderContext = view.get();
    }

    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        view.reset();
        MappingTest::TearDown();
    }

    OXBehavior* Environment(OX3dEntity* target, int options, uint32_t version = 0x10005)
    {
        OXBehavior* block = MappingBlock(EnvironmentMappingGuid);
        FeedDefaults(block);
        Aim(block, target);
        Feed(block, 1, options);
        block->SetVersion(version);
        return block;
    }

    // The callback as the render context runs it before the object is drawn.
    void MapBeforeDrawing(OXBehavior* block, OX3dEntity* target)
    {
        MapEnvironmentBeforeDrawing(view.get(), target, BehaviorIdArgument(*block));
    }

    static glm::vec3 Glm(const NuVector& v) { return glm::vec3(v.x, v.y, v.z); }

    // u and v of every vertex as the reference computes them with GLM from
    // the axes in the entity's frame.
    std::vector<UV> Expected(OX3dEntity* entity, OXMesh* mesh, NuVector worldU, NuVector worldV, bool reflective)
    {
        NuVector u, v, eye;
        entity->InverseTransformVector(&u, &worldU);
        entity->InverseTransformVector(&v, &worldV);
        viewer->GetPosition(&eye, entity);
        const glm::vec3 axisU = 0.45f * glm::normalize(Glm(u));
        const glm::vec3 axisV = 0.45f * glm::normalize(Glm(v));
        std::vector<UV> expected;
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
            NuVector normal, position;
            mesh->GetVertexNormal(vertex, &normal);
            mesh->GetVertexPosition(vertex, &position);
            glm::vec3 direction = Glm(normal);
            if (reflective)
                direction = glm::normalize(glm::reflect(Glm(eye) - Glm(position), Glm(normal)));
            expected.push_back({ glm::dot(axisU, direction) + 0.5f, glm::dot(axisV, direction) + 0.5f });
        }
        return expected;
    }

    std::unique_ptr<PassThroughRenderContext> view;
    OXCamera* viewer = nullptr;
};

// With the default "Use Ref Orientation" and no projection reference the
// viewpoint's right and up give u and v (v mirrored): a normal pointing at
// the viewer maps to the centre.
TEST_F(ViewMappingTest, EnvironmentMapsNormalsSeenFromTheViewpoint)
{
    OXMesh* sphere = Sphere("Sphere");
    OX3dEntity* ball = Object("Ball", sphere);
    ball->SetScale(2.0f, 1.0f, 0.5f);
    ball->Rotate(0.0f, 1.0f, 0.0f, 0.7f);
    OXBehavior* block = Environment(ball, 4);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    MapBeforeDrawing(block, ball);
    ExpectCoordinates(sphere, Expected(ball, sphere, NuVector(1, 0, 0), NuVector(0, -1, 0), false), -1, 2e-5f);

    OXMesh* quad = Quad("Facing");
    OX3dEntity* facing = Object("Facing", quad);
    OXBehavior* centred = Environment(facing, 4);
    MapBeforeDrawing(centred, facing);
    ExpectCoordinates(quad, { { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0.5f } });
    EXPECT_EQ(Run(Environment(nullptr, 4)).Result, OXBR_TARGETERROR);
}

TEST_F(ViewMappingTest, EnvironmentReflectsTheViewRays)
{
    OXMesh* sphere = Sphere("Sphere");
    OX3dEntity* ball = Object("Ball", sphere, NuVector(0.5f, 0.25f, 1.0f));
    OXBehavior* block = Environment(ball, 4 | 8);
    MapBeforeDrawing(block, ball);
    ExpectCoordinates(sphere, Expected(ball, sphere, NuVector(1, 0, 0), NuVector(0, -1, 0), true), -1, 2e-5f);
}

// FlipU mirrors u, FlipV keeps v unmirrored; without "Use Ref Orientation"
// the axes follow the line from the viewer to the object, except in
// behaviours made before that version.
TEST_F(ViewMappingTest, EnvironmentFlipsAndComputesItsAxesByVersion)
{
    OXMesh* sphere = Sphere("Sphere");
    OX3dEntity* ball = Object("Ball", sphere, NuVector(3, 0, 0));
    const NuVector toBall = Normalize(NuVector(3, 0, 5));
    const NuVector computedRight = NuVector::Cross(NuVector(0, 1, 0), toBall);
    const struct
    {
        const char* Name;
        int Options;
        uint32_t Version;
        NuVector U, V;
    } cases[] = {
        { "flip u", 4 | 1, 0x10005, NuVector(-1, 0, 0), NuVector(0, -1, 0) },
        { "flip v", 4 | 2, 0x10005, NuVector(1, 0, 0), NuVector(0, 1, 0) },
        { "computed axes", 0, 0x10005, computedRight, NuVector(0, -1, 0) },
        { "old version", 0, 0x10000, NuVector(1, 0, 0), NuVector(0, -1, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OXBehavior* block = Environment(ball, c.Options, c.Version);
        MapBeforeDrawing(block, ball);
        ExpectCoordinates(sphere, Expected(ball, sphere, c.U, c.V, false), -1, 2e-5f);
    }
}

// From clip space with the default rectangle: the view's centre maps to
// (-0.5, -0.5); a vertex of clip z 0 keeps its coordinates.
TEST_F(ViewMappingTest, ScreenMapsFromClipSpace)
{
    OXMesh* points = MeshOf("Points", { NuVector(0, 0, 2), NuVector(1, 1, 1), NuVector(-2, 1, 2), NuVector(1, 1, 0) });
    SetCoordinates(points, { { 9, 9 }, { 9, 9 }, { 9, 9 }, { 7, 3 } });
    OX3dEntity* object = Object("Object", points);
    OXBehavior* block = MappingBlock(ScreenMappingGuid);
    FeedDefaults(block);
    Aim(block, object);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    ExpectCoordinates(points, { { -0.5f, -0.5f }, { 0.0f, -1.0f }, { -1.0f, -0.75f }, { 7, 3 } });

    Feed(block, 2, Pi / 2);
    Feed(block, 1, NuRect(0.5f, 0.0f, 1.5f, 2.0f));
    Run(block);
    // p = 0.5 k x + 0.5, q = -k y; a quarter turn: u = q - 0.5, v = -p - 0.5.
    ExpectCoordinates(points, { { -0.5f, -1.0f }, { -1.5f, -1.5f }, { -1.0f, -0.5f }, { 7, 3 } });

    viewer->SetProjectionType(2);
    Feed(block, 2, 0.0f);
    Feed(block, 1, NuRect(0.0f, 0.0f, 1.0f, 1.0f));
    Run(block);
    EXPECT_NEAR(CoordinatesOf(points, 0).U, -0.5f, 1e-6f);
    EXPECT_NEAR(CoordinatesOf(points, 3).U, 0.0f, 1e-6f) << "orthographic: z plays no part";

    view->AttachedCamera = nullptr;
    SetCoordinates(points, { { 9, 9 } });
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(CoordinatesOf(points, 0).U, 9.0f) << "no camera, no mapping";
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    EXPECT_EQ(Run(block).Result, OXBR_CONTEXTERROR);
}

// The replacement drawing maps the view's top-left corner to (0, 0) and its
// bottom-right to (1, 1), with reciprocal w 1 and white vertices, as one
// triangle list of the mesh's faces; it needs a mesh of one material.
TEST_F(ViewMappingTest, ScreenDrawsWithoutPerspectiveCorrection)
{
    OXMesh* screen = MeshOf("Screen", { NuVector(0, 0, 0.5f), NuVector(640, 0, 0.5f), NuVector(640, 480, 0.5f),
                                        NuVector(0, 480, 0.5f), NuVector(320, 120, 0.5f) },
                            { 0, 1, 2, 0, 2, 3 });
    OX3dEntity* object = Object("Object", screen);
    OXBehavior* block = MappingBlock(ScreenMappingGuid);
    FeedDefaults(block);
    Aim(block, object);
    SetLocal(block, 0, 1);

    screen->SetFaceMaterial(0, Material("One"));
    screen->SetFaceMaterial(1, Material("Two"));
    EXPECT_EQ(Run(block).Result, OXBR_NOFUNCTION);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "There must be only one material for disabling perspective correction");
    screen->SetAllFacesMaterial(Material("Only"));
    EXPECT_EQ(Run(block).Result, OXBR_OK);

    DrawMappedOnScreen(view.get(), object, BehaviorIdArgument(*block));
    ASSERT_EQ(view->Draws.size(), 1u);
    const RecordedDraw& draw = view->Draws[0];
    EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
    EXPECT_EQ(draw.Indices, (std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3 }));
    const UV expected[] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0.5f, 0.25f } };
    ASSERT_EQ(draw.Vertices.size(), 5u);
    for (size_t vertex = 0; vertex < 5; ++vertex) {
        SCOPED_TRACE(vertex);
        EXPECT_FLOAT_EQ(draw.Vertices[vertex].U, expected[vertex].U);
        EXPECT_FLOAT_EQ(draw.Vertices[vertex].V, expected[vertex].V);
        EXPECT_EQ(draw.Vertices[vertex].W, 1.0f);
        EXPECT_EQ(draw.Vertices[vertex].Color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(CoordinatesOf(screen, 4).U, 0.0f) << "the mesh's own coordinates stay";

    view->Forget();
    Feed(block, 1, NuRect(0.25f, 0.5f, 0.25f, 1.0f));
    DrawMappedOnScreen(view.get(), object, BehaviorIdArgument(*block));
    EXPECT_TRUE(view->Draws.empty()) << "a rectangle of no width maps nothing";

    // The callbacks hold the behaviour's id: one destroyed before the frame
    // is drawn is not reached.
    void* gone = BehaviorIdArgument(*block);
    context->DestroyObject(block);
    DrawMappedOnScreen(view.get(), object, gone);
    EXPECT_TRUE(view->Draws.empty());
}

// Through the engine's own drawing and the rasterizer: a square tilted
// away in perspective, drawn for a frame by the screen drawing, shows its
// texture's quadrants by where its pixels lie on the screen, not by where
// they lie on the square; the frame is written to
// "pictures/ScreenMapping.png".
TEST_F(MappingTest, ScreenDrawingFixesTheTextureToTheView)
{
    OXRECT rect = { 0, 0, 160, 120 };
    OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    context->GetBehaviorContext().CurrentRenderContext = renderContext;
    OXCamera* camera = OXCamera::Cast(Entity("Viewer", NuVector(0, 0, -2), OXCID_CAMERA));
    camera->SetFov(Pi / 2.0f);
    renderContext->AttachViewpointToCamera(camera);
    renderContext->SetClearBackground(1);

    const uint32_t quadrants[4] = { 0xFFE02020, 0xFF20C040, 0xFF2050E0, 0xFFE0D020 };
    OXTexture* texture = Texture("Quadrants", 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            texture->SetPixel(x, y, quadrants[y * 2 + x]);
    OXMaterial* material = Material("Screen Material");
    material->SetTexture0(texture);
    material->SetTextureMagMode(1);
    material->SetTwoSided(1);
    material->SetEmissive(NuColor(1, 1, 1, 1));
    OXMesh* square = MeshOf("Square", { NuVector(-4, -4, 0), NuVector(4, -4, 0), NuVector(16, 12, 8), NuVector(-16, 12, 8) },
                            { 0, 2, 1, 0, 3, 2 });
    square->SetAllFacesMaterial(material);
    OX3dEntity* object = Object("Tilted", square);
    renderContext->AddObject(object);

    OXBehavior* block = MappingBlock(ScreenMappingGuid);
    FeedDefaults(block);
    Aim(block, object);
    SetLocal(block, 0, 1);
    ASSERT_EQ(Run(block).Result, OXBR_OK);
    renderContext->Render();

    NuImageDescEx image;
    const int bytes = renderContext->DumpToMemory(nullptr, 1, &image);
    ASSERT_GT(bytes, 0);
    std::vector<uint8_t> frame(static_cast<size_t>(bytes));
    image.Image = frame.data();
    ASSERT_GT(renderContext->DumpToMemory(nullptr, 1, &image), 0);
    const int pixelBytes = image.BitsPerPixel / 8;
    const auto channel = [](uint32_t pixel, uint32_t mask) {
        const int shift = std::countr_zero(mask);
        return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    std::vector<uint8_t> rgb;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, frame.data() + y * image.BytesPerLine + x * pixelBytes, static_cast<size_t>(pixelBytes));
            for (uint32_t mask : { image.RedMask, image.GreenMask, image.BlueMask })
                rgb.push_back(static_cast<uint8_t>(mask ? channel(pixel, mask) : 0));
        }
    std::filesystem::create_directories("pictures");
    stbi_write_png("pictures/ScreenMapping.png", image.Width, image.Height, 3, rgb.data(), image.Width * 3);
    // A quarter of the way in from each corner of the view, and four pixels
    // either side of the middle row, where interpolating with the square's
    // depth would move the boundary: the square covers the whole view.
    const struct
    {
        int X, Y, Quadrant;
    } probes[] = { { 40, 30, 0 }, { 120, 30, 1 }, { 40, 90, 2 }, { 120, 90, 3 },
                   { 20, 56, 0 }, { 20, 64, 2 },  { 140, 56, 1 }, { 140, 64, 3 } };
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.X << ", " << probe.Y);
        const uint8_t* seen = &rgb[3 * (static_cast<size_t>(probe.Y) * image.Width + probe.X)];
        const uint32_t expected = quadrants[probe.Quadrant];
        EXPECT_NEAR(seen[0], static_cast<int>((expected >> 16) & 0xFF), 16);
        EXPECT_NEAR(seen[1], static_cast<int>((expected >> 8) & 0xFF), 16);
        EXPECT_NEAR(seen[2], static_cast<int>(expected & 0xFF), 16);
    }
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    context->GetRenderManager()->DestroyRenderContext(renderContext);
}

} // namespace
