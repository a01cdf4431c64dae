#pragma once
// The visual blocks run in a context with the render engine of the build
// tree and the library linked into the test, registered as the plug-in
// manager holds it; a current level with its scene; meshes, entities and
// attributes made as a composition would hold them; and a recording render
// context that a test makes the behaviour context's current one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BlockAccess.h"
#include "BlockHarness.h"
#include "NuColor.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXStructHelper.h"
#include "RecordingRenderContext.h"
#include "VisualsClasses.h"
#include "VisualsDeclarations.h"
#include "VisualsPlugin.h"

namespace visualstest {

class VisualsTest : public blockharness::BlockHarness
{
protected:
    void RegisterLibraries(OXPluginManager& plugins) override
    {
        ASSERT_EQ(plugins.RegisterStaticPlugin("Visuals", GetVisualsInfoCount, GetVisualsInfo, nullptr,
                                               RegisterVisualsDeclarations),
                  OX_OK);
        for (const std::string& library : Libraries())
            ASSERT_EQ(plugins.RegisterPlugin(library.c_str()), OX_OK) << library;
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

    // The recording render context, current for the blocks from now on.
    RecordingRenderContext& Render()
    {
        if (!render) {
            render = std::make_unique<RecordingRenderContext>(context);
            context->GetBehaviorContext().CurrentRenderContext = render.get();
        }
        return *render;
    }

    // A mesh of the given triangles over its vertices.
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
        return mesh;
    }

    // A square of side 2 × half in the XZ plane at height y, facing up.
    OXMesh* Square(const char* name, float half, float y = 0.0f)
    {
        return Mesh(name,
                    { NuVector(-half, y, -half), NuVector(-half, y, half), NuVector(half, y, half),
                      NuVector(half, y, -half) },
                    { 0, 1, 2, 0, 2, 3 });
    }

    // A box of the given half sizes about its entity's origin.
    OXMesh* Box(const char* name, const NuVector& half)
    {
        std::vector<NuVector> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.emplace_back((corner & 4) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                 (corner & 1) ? half.z : -half.z);
        return Mesh(name, corners, { 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                     2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3 });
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

    // A block in a script of another owner, for blocks whose class the
    // harness's 3D owner is not.
    OXBehavior* BlockOn(OXGUID guid, OXBeObject* scriptOwner)
    {
        for (auto& [known, ownScript] : m_Scripts)
            if (known == scriptOwner)
                return Block(guid, ownScript);
        OXBehavior* ownScript = ScriptOf(scriptOwner);
        m_Scripts.emplace_back(scriptOwner, ownScript);
        return Block(guid, ownScript);
    }

    int AttributeType(const char* name) { return context->GetAttributeManager()->GetAttributeTypeByName(name); }

    // Sets the attribute and, for the group-and-mesh ones, its members.
    void Mark(OXBeObject* object, const char* attribute, uint32_t groups = 1, OXMesh* mesh = nullptr)
    {
        const int type = AttributeType(attribute);
        ASSERT_GE(type, 0) << attribute;
        if (!object->HasAttribute(type)) {
            ASSERT_EQ(object->SetAttribute(type), 1) << attribute;
        }
        OXParameterOut* value = object->GetAttributeParameter(type);
        if (!value)
            return;
        OXStructHelper members(value);
        if (OXParameter* group = members.GetMember(0))
            group->SetValue(&groups, static_cast<int>(sizeof(groups)));
        if (OXParameter* stand = members.GetMember(1)) {
            const OX_ID id = mesh ? mesh->GetID() : 0;
            stand->SetValue(&id, static_cast<int>(sizeof(id)));
        }
    }

    OXLevel* level = nullptr;
    std::unique_ptr<RecordingRenderContext> render;

private:
    std::vector<std::pair<OXBeObject*, OXBehavior*>> m_Scripts;
};

} // namespace visualstest
