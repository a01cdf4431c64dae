// The render engine as the player loads it from the build tree, with this
// rasterizer beside it, drawing headless through OpenGL.
#if OX_WITH_RENDER_ENGINE
#include "DX9EngineFixture.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderStats.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using OXDX9RasterizerEngineTest = DX9EngineFixture;

// Runs over each driver index the manager reports. The first assertion is needed because with a
// count of 0 the loop body would not run and the test would pass without having looked at
// anything.
TEST_F(OXDX9RasterizerEngineTest, ListsTheRasterizersDriversWithTheirModes)
{
    ASSERT_GE(m_Manager->GetRenderDriverCount(), 1);
    for (int index = 0; index < m_Manager->GetRenderDriverCount(); ++index) {
        SCOPED_TRACE(index);
        const OXRenderDriverDesc* driver = m_Manager->GetRenderDriverDescription(index);
        ASSERT_NE(driver, nullptr);
        EXPECT_THAT(driver->DriverName, ::testing::EndsWith(" (T&L DX9)"));
        EXPECT_EQ(driver->IsHardware, 1);
        // Comparing with the mask asks for both bits at once: caps of 0x04 alone would give 0x04
        // and fail, where a plain non-zero test would accept them.
        EXPECT_EQ(driver->RasterizerCaps & 0x44, 0x44) << "vertex buffers and transform and lighting";
        ASSERT_GE(driver->DisplayModeCount, 1);
        for (int mode = 0; mode < driver->DisplayModeCount; ++mode) {
            EXPECT_GE(driver->DisplayModes[mode].Width, 640);
            EXPECT_GE(driver->DisplayModes[mode].Height, 400);
            EXPECT_THAT(driver->DisplayModes[mode].Bpp, ::testing::AnyOf(16, 32));
        }
        EXPECT_FALSE(driver->TextureFormats.IsEmpty());
    }
}

TEST_F(OXDX9RasterizerEngineTest, RenderContextOnAWindowClearsAndPresents)
{
    OXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    ASSERT_NE(DeviceOf(renderContext), nullptr);
    EXPECT_EQ(renderContext->GetWidth(), Width);
    EXPECT_EQ(renderContext->GetHeight(), Height);
    renderContext->GetBackgroundMaterial()->SetDiffuse(NuColor(0.25f, 0.5f, 0.75f, 1.0f));
    ASSERT_EQ(renderContext->Clear(), OX_OK);
    const D3D9Picture cleared = ReadBackBufferOf(DeviceOf(renderContext));
    ASSERT_EQ(cleared.Width, Width);
    ASSERT_EQ(cleared.Height, Height);
    // The corner pixel becomes the reference for the whole frame. Its colour is checked without
    // the alpha byte, and the loop below then compares all four bytes, so the alpha may have any
    // value as long as it is the same everywhere.
    const uint32_t expected = cleared.At(0, 0);
    // 0.25 times 255 is 63.75, 0.5 times it 127.5 and 0.75 times it 191.25. Cut, they give 0x3F,
    // 0x7F and 0xBF; rounding would have given 0x40 for red.
    EXPECT_EQ(expected & 0xFFFFFF, 0x3F7FBFu) << "the engine packs each channel as 255 times it, cut";
    for (uint32_t pixel : cleared.Pixels)
        ASSERT_EQ(pixel, expected);
    EXPECT_EQ(renderContext->BackToFront(), OX_OK);
    EXPECT_EQ(m_Manager->DestroyRenderContext(renderContext), OX_OK);
}

TEST_F(OXDX9RasterizerEngineTest, CompositionWrittenByTheTestIsDrawn)
{
    // A quad of emissive colour in front of a camera, and a light, saved as a composition.
    auto* paint = static_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, "Paint"));
    ASSERT_NE(paint, nullptr);
    // With diffuse and ambient black, the light adds nothing through either of them, so the
    // expected values further down come from the emissive colour.
    paint->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    paint->SetAmbient(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    paint->SetEmissive(NuColor(0.2f, 0.6f, 0.4f, 1.0f));
    OXMesh* mesh = Make<OXMesh>(OXCID_MESH, "Quad");
    mesh->SetVertexCount(4);
    const NuVector corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const NuVector towardCamera(0, 0, -1);
    for (int vertex = 0; vertex < 4; ++vertex) {
        mesh->SetVertexPosition(vertex, &corners[vertex]);
        mesh->SetVertexNormal(vertex, &towardCamera);
    }
    mesh->SetFaceCount(2);
    // Seen from the camera at negative z, corners 0, 3, 2 and 0, 2, 1 both run clockwise, which
    // Direct3D takes as front-facing by default. Turning the order round would let back-face
    // culling drop the quad.
    mesh->SetFaceVertexIndex(0, 0, 3, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 1);
    mesh->SetFaceMaterial(0, paint);
    mesh->SetFaceMaterial(1, paint);
    OX3dObject* panel = Make<OX3dObject>(OXCID_3DOBJECT, "Panel");
    panel->SetCurrentMesh(mesh);
    OXLight* light = Make<OXLight>(OXCID_LIGHT, "Sun");
    light->SetType(D3DLIGHT_DIRECTIONAL);
    OXCamera* camera = Make<OXCamera>(OXCID_CAMERA, "Eye");
    camera->SetPosition(0.0f, 0.0f, -10.0f);
    const NuVector origin(0, 0, 0);
    camera->LookAt(&origin);
    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{paint, mesh, panel, light, camera})
        saved.InsertRear(object);
    const std::string path = (m_Folder / "panel.olc").string();
    ASSERT_EQ(m_Context->Save(path.c_str(), &saved, 0), OX_OK);

    // The objects built above are cleared before the load, so the frame has to come from what the
    // file holds. The variables for panel, light and camera are filled again by name and class and
    // must not be used in between.
    m_Context->ClearAll();
    OXObjectArray loaded;
    ASSERT_EQ(m_Context->Load(path.c_str(), &loaded), OX_OK);
    panel = OX3dObject::Cast(m_Context->GetObjectByNameAndClass("Panel", OXCID_3DOBJECT));
    light = OXLight::Cast(m_Context->GetObjectByNameAndClass("Sun", OXCID_LIGHT));
    camera = OXCamera::Cast(m_Context->GetObjectByNameAndClass("Eye", OXCID_CAMERA));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(camera, nullptr);

    OXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    renderContext->GetBackgroundMaterial()->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    renderContext->AddObject(panel);
    renderContext->AddObject(light);
    renderContext->AttachViewpointToCamera(camera);
    D3D9Picture frame;
    // The callback gets the address of frame and fills it during Render, so frame has to outlive
    // that call and is read after it.
    renderContext->AddPostRenderCallback(&ReadFrame, &frame);
    ASSERT_EQ(renderContext->Render(), OX_OK);
    SavePicture("OXDX9RasterizerEngineTest_Composition", frame);
    ASSERT_EQ(frame.Width, Width);
    EXPECT_EQ(frame.At(0, 0) & 0xFFFFFF, 0u) << "the background around the quad";
    const uint32_t centre = frame.At(Width / 2, Height / 2);
    // Emissive 0.2, 0.6 and 0.4 times 255 are 51, 153 and 102; two levels either way leave room
    // for rounding.
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 51, 2);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 153, 2);
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 102, 2);
    OXRenderStats stats;
    renderContext->GetStats(&stats);
    EXPECT_EQ(stats.NbTrianglesDrawn, 2);
    EXPECT_GT(stats.RenderStateCacheMiss, 0) << "state changes reach the device";
    EXPECT_GT(stats.RenderStateCacheHit, 0) << "and repeated ones are absorbed";
}

} // namespace
#endif
