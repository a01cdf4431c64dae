#pragma once
// The add-on blocks run in a context with the render engine of the build
// tree and the library linked into the test, registered as the plug-in
// manager holds it; a current level; meshes, objects and lights made as a
// composition would hold them; and a recording render context with an
// ambient colour of the test's choice, current for the blocks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AddonBlocksPlugin.h"
#include "AddonDeclarations.h"
#include "BlockHarness.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXTexture.h"
#include "RecordingRenderContext.h"

namespace addontest {

class AmbientRenderContext : public RecordingRenderContext
{
public:
    using RecordingRenderContext::RecordingRenderContext;
    uint32_t GetAmbientLight() override { return Ambient; }
    uint32_t Ambient = 0;
};

class AddonTest : public blockharness::BlockHarness
{
protected:
    void RegisterLibraries(OXPluginManager& plugins) override
    {
        ASSERT_EQ(plugins.RegisterStaticPlugin("AddonBlocks1", GetAddonBlocksInfoCount, GetAddonBlocksInfo, nullptr,
                                               RegisterAddonBlocksDeclarations),
                  OX_OK);
#ifdef LUMIVORE_LOADER_PATH
        // The composition reader, for tests that save and load again.
        ASSERT_EQ(plugins.RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
#endif
#ifdef VIDEO_READER_PATH
        // The movie reader, for textures that play movies.
        ASSERT_EQ(plugins.RegisterPlugin(VIDEO_READER_PATH), OX_OK);
#endif
    }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        context->SetCurrentLevel(level);
    }

    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        BlockHarness::TearDown();
    }

    AmbientRenderContext& Render()
    {
        if (!render) {
            render = std::make_unique<AmbientRenderContext>(context);
            context->GetBehaviorContext().CurrentRenderContext = render.get();
        }
        return *render;
    }

    OXMesh* Mesh(const char* name, const std::vector<NuVector>& vertices, const std::vector<int>& faces)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
        EXPECT_NE(mesh, nullptr);
        mesh->SetVertexCount(static_cast<int>(vertices.size()));
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
        for (size_t face = 0; face + 2 < faces.size(); face += 3)
            mesh->SetFaceVertexIndex(static_cast<int>(face / 3), faces[face], faces[face + 1], faces[face + 2]);
        mesh->BuildFaceNormals();
        mesh->BuildNormals();
        return mesh;
    }

    // A rectangle in the XZ plane at height y facing up, of half sizes hx, hz.
    OXMesh* Floor(const char* name, float hx, float hz, float y = 0.0f)
    {
        return Mesh(name, { NuVector(-hx, y, -hz), NuVector(-hx, y, hz), NuVector(hx, y, hz), NuVector(hx, y, -hz) },
                    { 0, 1, 2, 0, 2, 3 });
    }

    // A box of the given half sizes about its entity's origin, faces outwards.
    OXMesh* Box(const char* name, const NuVector& half, bool inwards = false)
    {
        std::vector<NuVector> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.emplace_back((corner & 4) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                 (corner & 1) ? half.z : -half.z);
        std::vector<int> faces = { 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3 };
        if (inwards)
            for (size_t face = 0; face < faces.size(); face += 3)
                std::swap(faces[face + 1], faces[face + 2]);
        return Mesh(name, corners, faces);
    }

    OX3dEntity* Object(const char* name, const NuVector& position, OXMesh* mesh)
    {
        OX3dEntity* entity = Entity(name, position, OXCID_3DOBJECT);
        if (entity && mesh)
            entity->SetCurrentMesh(mesh, 1);
        if (entity)
            level->AddObject(entity);
        return entity;
    }

    // A white light of the type at the position, attenuation given.
    OXLight* Light(const char* name, int type, const NuVector& position, float range = 100.0f,
                   float constant = 1.0f, float linear = 0.0f, float quadratic = 0.0f)
    {
        OXLight* light = OXLight::Cast(context->CreateObject(OXCID_LIGHT, name));
        EXPECT_NE(light, nullptr);
        light->SetType(type);
        light->SetPosition(&position);
        light->SetRange(range);
        light->SetColor(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetConstantAttenuation(constant);
        light->SetLinearAttenuation(linear);
        light->SetQuadraticAttenuation(quadratic);
        level->AddObject(light);
        return light;
    }

    void Orient(OX3dEntity* entity, const NuVector& direction, const NuVector& up)
    {
        entity->SetOrientation(&direction, &up);
    }

    OXTexture* TextureNamed(const char* name)
    {
        return dynamic_cast<OXTexture*>(context->GetObjectByNameAndClass(name, OXCID_TEXTURE));
    }

    OXGroup* Group(const char* name, std::initializer_list<OXBeObject*> members)
    {
        OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, name));
        EXPECT_NE(group, nullptr);
        for (OXBeObject* member : members)
            group->AddObject(member);
        return group;
    }

    static uint32_t Texel(OXTexture& texture, int x, int y) { return texture.GetPixel(x, y) ; }
    static int Red(uint32_t texel) { return static_cast<int>((texel >> 16) & 0xFF); }

    OXLevel* level = nullptr;
    std::unique_ptr<AmbientRenderContext> render;
};

} // namespace addontest
