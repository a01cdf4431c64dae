// A composition of every kind of scene object, written by one context and
// played by a fresh one as the player does: the render engine and the
// composition reader loaded as plug-ins, the null rasterizer drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "OXRenderStats.h"
#include "OXSprite.h"
#include "OXSprite3D.h"
#include "OXSpriteText.h"
#include "OXTexture.h"

namespace {

namespace fs = std::filesystem;

constexpr int SpriteCount = 5;
// Six sides of two triangles each.
constexpr int CubeFaces = 12;
constexpr int Frames = 4;

// Collects the console output of a context. The second argument is the pointer handed to
// SetInterfaceMode, here the test's vector, and Param2 carries the address of the text as an
// integer. Each line is copied into a string; other reasons and null texts are passed over.
int KeepConsoleLine(OXUICallbackStruct& parameters, void* lines)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
        static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}

// m_Context serves twice: WriteComposition() builds, saves and closes one context, then the test
// opens another in the same member. Nothing but the file carries the scene from one to the other.
class OXCompositionPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        // The plug-ins are registered before any context is created, so that the writing context
        // and the playing one both find them.
        ASSERT_EQ(plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        ASSERT_EQ(plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        // The process id keeps runs at the same time apart, and whatever an earlier run left under
        // that name is removed first.
        m_Folder = fs::temp_directory_path() / ("OXCompositionPlaybackTest-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The context is null when the failure came before one was made or between the two. An
        // open one has to be closed before the engine shuts down.
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
        fs::remove_all(m_Folder);
    }

    // Each object of the scene has to be made here: m_Saved is what Save() writes and m_Objects is
    // what is put into the level. An object of another class than asked for fails the cast, is
    // reported by name and enters neither list.
    template <class Interface>
    Interface* Create(OX_CLASSID classId, const char* name)
    {
        auto* object = dynamic_cast<Interface*>(m_Context->CreateObject(classId, name));
        EXPECT_NE(object, nullptr) << name;
        if (object) {
            m_Saved.InsertRear(object);
            m_Objects.push_back(object);
        }
        return object;
    }

    // Makes two saved objects, the material and its texture, so both count when the loaded objects
    // are compared with the saved ones.
    OXMaterial* TexturedMaterial(const char* name, uint32_t colour)
    {
        auto* texture = Create<OXTexture>(OXCID_TEXTURE, (std::string(name) + " texture").c_str());
        EXPECT_TRUE(texture->Create(4, 4, 32));
        // Walks the 4 by 4 texels row by row: texel 6 is column 2 of row 1.
        for (int texel = 0; texel < 16; ++texel)
            texture->SetPixel(texel % 4, texel / 4, colour);
        auto* material = Create<OXMaterial>(OXCID_MATERIAL, name);
        material->SetTexture0(texture);
        return material;
    }

    // A unit cube whose two halves wear two materials.
    OXMesh* Cube(OXMaterial* first, OXMaterial* second)
    {
        auto* mesh = Create<OXMesh>(OXCID_MESH, "Cube");
        mesh->SetVertexCount(8);
        // The bits of the corner number choose the sign along x, y and z: corner 5, binary 101,
        // lies at (1, -1, 1). The texture coordinates use the x and y bits only, so corners 1 and
        // 5 share theirs.
        for (int corner = 0; corner < 8; ++corner) {
            const NuVector position((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                    (corner & 4) ? 1.0f : -1.0f);
            mesh->SetVertexPosition(corner, &position);
            mesh->SetVertexTextureCoordinates(corner, (corner & 1) ? 1.0f : 0.0f, (corner & 2) ? 1.0f : 0.0f);
        }
        // Each pair of triangles is one side, in the order z = -1, z = 1, y = -1, y = 1, x = -1, x
        // = 1. All are wound so that the cross product of the first two edges points outwards; for
        // {0, 2, 1} it is (0, 0, -4). Reordering the indices of one face would turn it inwards.
        static const int faces[CubeFaces][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        mesh->SetFaceCount(CubeFaces);
        for (int face = 0; face < CubeFaces; ++face) {
            mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
            // Faces 0 to 5 are both z sides and the lower y side; the rest take the second
            // material. Both must be in use for the loaded mesh to report two.
            mesh->SetFaceMaterial(face, face < 6 ? first : second);
        }
        // Normals come from positions and faces, so this waits until both are set.
        mesh->BuildNormals();
        return mesh;
    }

    // An assertion that fails in here leaves only this method, so the caller has to ask
    // HasFatalFailure() before it goes on.
    void WriteComposition(const fs::path& path)
    {
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        auto* level = Create<OXLevel>(OXCID_LEVEL, "Level");
        // The playing side asks its context for the current level after loading, so the level has
        // to be current when the file is written.
        m_Context->SetCurrentLevel(level);

        auto* camera = Create<OXCamera>(OXCID_CAMERA, "Camera");
        camera->SetPosition(0.0f, 0.0f, -10.0f);
        auto* light = Create<OXLight>(OXCID_LIGHT, "Light");
        light->SetPosition(0.0f, 10.0f, -5.0f);

        // A hierarchy: a 3D object carrying the textured, two-material cube.
        auto* holder = Create<OX3dEntity>(OXCID_3DOBJECT, "Holder");
        holder->SetPosition(0.5f, 0.0f, 0.0f);
        auto* body = Create<OX3dEntity>(OXCID_3DOBJECT, "Body");
        // C++ leaves open which of the two materials is created first. That does no harm, as the
        // test finds objects by name and compares only how many there are.
        body->SetCurrentMesh(Cube(TexturedMaterial("Red", 0xFFFF0000u), TexturedMaterial("Blue", 0xFF0000FFu)), 1);
        body->SetParent(holder, 0);

        // A panel of the interface holding a sprite and a sprite text.
        auto* panel = Create<OX2dEntity>(OX2dEntity::ClassID, "Panel");
        panel->SetRect(NuRect(10.0f, 10.0f, 210.0f, 110.0f), 0);
        panel->SetMaterial(Create<OXMaterial>(OXCID_MATERIAL, "Panel material"));
        auto* sprite = Create<OXSprite>(OXCID_SPRITE, "Sprite");
        EXPECT_EQ(sprite->CreateImage(16, 16, 32, 0), 1);
        sprite->SetPosition(Nu2DVector(20.0f, 20.0f), 0, 0, nullptr);
        sprite->SetParent(panel);
        auto* text = Create<OXSpriteText>(OXSpriteText::ClassID, "Caption");
        EXPECT_EQ(text->CreateImage(64, 16, 32, 0), 1);
        text->SetFont("DejaVu Sans", 10);
        text->SetText("Tiltway");
        text->SetPosition(Nu2DVector(40.0f, 60.0f), 0, 0, nullptr);
        text->SetParent(panel);

        // 3D sprites of one material, and a curve through three points.
        OXMaterial* spriteMaterial = TexturedMaterial("Spark", 0xFFFFFF00u);
        // The sparks stand in a row at x = -2 to 2. They share one material, yet each is expected
        // to count as an object drawn.
        for (int index = 0; index < SpriteCount; ++index) {
            auto* spark = Create<OXSprite3D>(OXCID_SPRITE3D, ("Spark " + std::to_string(index)).c_str());
            spark->SetMaterial(spriteMaterial);
            spark->SetPosition(static_cast<float>(index) - 2.0f, 2.0f, 0.0f);
        }
        // The points lie on a straight line at x = 0, 1 and 2, which makes the length easy to
        // know: 1 + 1 = 2.
        auto* curve = Create<OXCurve>(OXCID_CURVE, "Path");
        for (int index = 0; index < 3; ++index) {
            auto* point = Create<OXCurvePoint>(OXCID_CURVEPOINT, ("Path point " + std::to_string(index)).c_str());
            point->SetPosition(static_cast<float>(index), 0.0f, 3.0f);
            curve->AddControlPoint(point);
        }
        // Done last, when m_Objects holds the whole scene. The level is in that list too and must
        // not be added to itself.
        for (OXObject* object : m_Objects)
            if (object != level)
                level->AddObject(object);
        ASSERT_EQ(m_Context->Save(path.c_str(), &m_Saved, 0xFFFFFFFF), OX_OK);
        OXCloseContext(m_Context);
        // Cleared so that TearDown() does not close the same context again if creating the next
        // one fails.
        m_Context = nullptr;
    }

    OXContext* m_Context = nullptr;
    OXObjectArray m_Saved;
    std::vector<OXObject*> m_Objects;
    fs::path m_Folder;
};

} // namespace

TEST_F(OXCompositionPlaybackTest, WrittenSceneLoadsWithoutChunkErrorsAndDrawsWhatItHolds)
{
    const fs::path path = m_Folder / "scene.olc";
    WriteComposition(path);
    if (HasFatalFailure())
        return;

    // A fresh context, as the player makes one: the render context first,
    // then the composition, then the level's scene.
    ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    std::vector<std::string> console;
    // Set before the render context and the load, so that what either of them prints is caught.
    m_Context->SetInterfaceMode(0, KeepConsoleLine, &console);
    OXRenderManager* manager = m_Context->GetRenderManager();
    ASSERT_NE(manager, nullptr);
    // The Direct3D 9 rasterizer of the build tree, on OpenGL.
    ASSERT_NE(std::string(manager->GetRenderDriverDescription(0)->DriverName).find("(T&L DX9)"), std::string::npos);
    OXRECT rect = {0, 0, 640, 480};
    OXRenderContext* renderContext = manager->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    OXObjectArray loaded;
    ASSERT_EQ(m_Context->Load(path.c_str(), &loaded), OX_OK);
    for (const std::string& line : console)
        EXPECT_EQ(line.find("Chunk Read error"), std::string::npos) << line;
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(console.empty()) << console.front();
    EXPECT_EQ(loaded.GetCount(), m_Saved.GetCount());

    OXLevel* level = m_Context->GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    // The level needs its render context before the scene is launched. The camera is attached
    // after that, and it is the one read from the file, not a new one.
    level->AddRenderContext(renderContext, 1);
    ASSERT_EQ(level->LaunchScene(nullptr), OX_OK);
    auto* camera = dynamic_cast<OXCamera*>(m_Context->GetObjectByNameAndClass("Camera", OXCID_CAMERA));
    ASSERT_NE(camera, nullptr);
    renderContext->AttachViewpointToCamera(camera);

    // What came back is what was written.
    auto* body = dynamic_cast<OX3dEntity*>(m_Context->GetObjectByNameAndClass("Body", OXCID_3DOBJECT));
    ASSERT_NE(body, nullptr);
    // The parent is compared by pointer with the object found by name, so the link must lead to
    // the loaded holder itself.
    EXPECT_EQ(body->GetParent(), m_Context->GetObjectByNameAndClass("Holder", OXCID_3DOBJECT));
    ASSERT_NE(body->GetCurrentMesh(), nullptr);
    EXPECT_EQ(body->GetCurrentMesh()->GetMaterialCount(), 2);
    EXPECT_NE(body->GetCurrentMesh()->GetMaterial(0)->GetTexture(0), nullptr);
    auto* panel = dynamic_cast<OX2dEntity*>(m_Context->GetObjectByNameAndClass("Panel", OX2dEntity::ClassID));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetChildrenCount(), 2);
    auto* text = dynamic_cast<OXSpriteText*>(m_Context->GetObjectByNameAndClass("Caption", OXSpriteText::ClassID));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), "Tiltway");
    auto* curve = dynamic_cast<OXCurve*>(m_Context->GetObjectByNameAndClass("Path", OXCID_CURVE));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetControlPointCount(), 3);
    EXPECT_NEAR(curve->GetLength(), 2.0f, 1e-4f);

    // A few frames, each alike: the cube and the five sparks are the objects
    // drawn, with the panel's quad among the triangles and vertices; the
    // curve's line mesh is for authoring only.
    ASSERT_EQ(m_Context->Play(), OX_OK);
    // The totals are the same in each round, so counters that kept adding up from frame to frame
    // would fail in the second.
    for (int frame = 0; frame < Frames; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(m_Context->Process(), OX_OK);
        ASSERT_EQ(renderContext->Render(), OX_OK);
        OXRenderStats stats;
        renderContext->GetStats(&stats);
        // The cube and five sparks make 6 objects. The panel is missing from this count but
        // present in the next two.
        EXPECT_EQ(stats.NbObjectDrawn, 1 + SpriteCount);
        // 12 for the cube, 2 for each of five sparks and 2 for the panel: 24. The sprite and the
        // caption add none.
        EXPECT_EQ(stats.NbTrianglesDrawn, CubeFaces + 2 * SpriteCount + 2);
        // 8 shared corners of the cube, 4 for each spark and 4 for the panel: 32.
        EXPECT_EQ(stats.NbVerticesProcessed, 8 + 4 * SpriteCount + 4);
        EXPECT_EQ(stats.NbLinesDrawn, 0);
    }
    // Checked again because playing and rendering could have printed something after the load.
    EXPECT_TRUE(console.empty());
}
