/*
 * Puts a recording rasterizer context, held inside the fixture, behind a render context, so that
 * tests can look at what reaches the device. Meshes and materials are created by class ID in the
 * m_Context set up by the base fixture, which must therefore run first. MakeGrid gives a mesh
 * known geometry, and SavedAndLoaded sends one through a state chunk's byte buffer into a second
 * mesh.
 */
#pragma once
// A context with the render engine, meshes and materials made through it,
// and a recording rasterizer context behind one render context.
#include "OXMaterialGroup.h"
#include "OXStateChunk.h"
#include "ROXMaterial.h"
#include "ROXMesh.h"
#include "ROXRenderContext.h"
#include "ROXRenderManagerFixture.h"
#include "RecordingRasterizer.h"

#include <vector>

class ROXMeshFixture : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_RenderContext = new ROXRenderContext(m_Context);
        m_RenderContext->m_RasterizerContext = &m_Device;
    }

    void TearDown() override
    {
        // m_Device is a member of the fixture, so the render context must let go of it before the
        // base teardown, which could otherwise act on an object the render context does not own.
        m_RenderContext->m_RasterizerContext = nullptr;
        ROXRenderManagerFixture::TearDown();
    }

    ROXMesh* NewMesh(const char* name = "Mesh")
    {
        return dynamic_cast<ROXMesh*>(m_Context->CreateObject(ROXMesh::m_ClassID, name));
    }

    ROXMaterial* NewMaterial(const char* name)
    {
        return static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID, name));
    }

    // A grid of columns × rows vertices in the XY plane, two faces per cell.
    static void MakeGrid(ROXMesh* mesh, int columns, int rows)
    {
        mesh->SetVertexCount(columns * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const NuVector position(static_cast<float>(x), static_cast<float>(y), 0.0f);
                mesh->SetVertexPosition(y * columns + x, &position);
            }
        // A grid of 3 × 2 vertices has two cells and so 4 faces. Its second cell has v = 1 and
        // gives the faces 1, 2, 5 and 1, 5, 4, which share the diagonal from 1 to 5.
        mesh->SetFaceCount(2 * (columns - 1) * (rows - 1));
        int face = 0;
        for (int y = 0; y + 1 < rows; ++y)
            for (int x = 0; x + 1 < columns; ++x) {
                const int v = y * columns + x;
                mesh->SetFaceVertexIndex(face++, v, v + 1, v + columns + 1);
                mesh->SetFaceVertexIndex(face++, v, v + columns + 1, v + columns);
            }
        mesh->BuildNormals();
    }

    static std::vector<int> FaceGroups(ROXMesh* mesh)
    {
        std::vector<int> groups;
        // The pointer to the first normal is read as the start of an array of whole face records,
        // so the normal must stay at the front of OXMeshFace.
        auto* faces = static_cast<uint8_t*>(mesh->GetFaceNormalsPtr(nullptr));
        for (int face = 0; face < mesh->GetFaceCount(); ++face)
            groups.push_back(reinterpret_cast<OXMeshFace*>(faces)[face].MaterialIndex);
        return groups;
    }

    // The chunk as a file gives it back: through its buffer form.
    static OXStateChunk* Reread(OXStateChunk* saved)
    {
        // The first call, with no buffer, just tells the size. The chunk passed in is deleted here
        // and must not be used afterwards.
        std::vector<uint8_t> bytes(static_cast<size_t>(saved->ConvertToBuffer(nullptr)));
        saved->ConvertToBuffer(bytes.data());
        DeleteOXStateChunk(saved);
        OXStateChunk* read = CreateOXStateChunk(0);
        EXPECT_TRUE(read->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
        return read;
    }

    ROXMesh* SavedAndLoaded(ROXMesh* source, OXStateChunk** kept = nullptr)
    {
        OXStateChunk* chunk = Reread(source->Save(nullptr, 0xFFF000));
        ROXMesh* loaded = NewMesh("Loaded");
        chunk->StartRead();
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        // A caller that passes `kept` receives the chunk and has to delete it.
        if (kept)
            *kept = chunk;
        else
            DeleteOXStateChunk(chunk);
        return loaded;
    }

    // The driver is declared ahead of the device, which takes its address, and so also outlives
    // it.
    RecordingRasterizerDriver m_Driver{OX_RASTERIZER_VERTEXBUFFERS | OX_RASTERIZER_HARDWARETL};
    RecordingRasterizerContext m_Device{&m_Driver};
    ROXRenderContext* m_RenderContext = nullptr;
};
