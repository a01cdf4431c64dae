// The results drawn after each receiving object as a multiplicative pass
// (or in flat colours per patch), and turned into lightmapped copies of the
// receiving objects.
#include <algorithm>
#include <string>

#include "LightmapGenerator.h"
#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXRenderObject.h"
#include "OXScene.h"
#include "OXTexture.h"
#include "RenderStateGuard.h"

namespace {

constexpr uint32_t PatchVertexFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr uint32_t CounterClockwise = 3;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendSourceColour = 3;
constexpr uint32_t TextureModulate = 2;
constexpr uint32_t AddressClamp = 3;
constexpr uint32_t FilterLinear = 2;
constexpr uint32_t WhiteVertex = 0xFFFFFFFF;
// Passed when a callback is added, which is why AddRenderCallbacks has to be called again for each
// frame to be drawn.
constexpr int TemporaryCallback = 1;
// The flat colours of "Show Polygons" repeat every frame.
constexpr unsigned PolygonColourSeed = 1;

uint8_t UnitToByte(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

void PaintVertices(LightmapPatch& patch, uint32_t colour)
{
    for (LightmapVertex& vertex : patch.Vertices)
        vertex.Diffuse = colour;
}

// Aims the shared draw structure at the patch's interleaved vertices without copying them, each
// attribute starting at its own offset and advancing by a whole vertex. The pointers hold only
// while the vector is not resized. U and V must stay next to each other in LightmapVertex, as one
// pointer serves both.
void PointAtPatch(OXDrawPrimitiveData& data, LightmapPatch& patch)
{
    auto* bytes = reinterpret_cast<uint8_t*>(patch.Vertices.data());
    constexpr int Stride = sizeof(LightmapVertex);
    data.VertexCount = static_cast<int32_t>(patch.Vertices.size());
    data.PositionPtr = bytes;
    data.PositionStride = Stride;
    data.ColorPtr = bytes + offsetof(LightmapVertex, Diffuse);
    data.ColorStride = Stride;
    data.SpecularColorPtr = bytes + offsetof(LightmapVertex, Specular);
    data.SpecularColorStride = Stride;
    data.TexCoordPtr = bytes + offsetof(LightmapVertex, U);
    data.TexCoordStride = Stride;
}

// A patch without indices or vertices is passed over. PointAtPatch must have been called for the
// same patch first, since the indices count from the start of its vertices.
void DrawTriangles(OXRenderContext& renderContext, OXDrawPrimitiveData& data, LightmapPatch& patch)
{
    if (patch.Indices.empty() || patch.Vertices.empty())
        return;
    renderContext.DrawPrimitive(NU_TRIANGLELIST, patch.Indices.data(), static_cast<int>(patch.Indices.size()),
                                &data);
}

} // namespace

// Records hold object IDs rather than pointers, so an object deleted since generation is looked up
// as null and skipped here; DrawLightmaps later drops its record.
void LightmapGenerator::AddRenderCallbacks()
{
    for (const LightmapObjectRecord& record : m_Records)
        if (OXRenderObject* object = OXRenderObject::Cast(m_Context->GetObjectA(record.Object)))
            object->AddPostRenderCallback(DrawLightmaps, this, TemporaryCallback);
}

// The function and argument must match those given in AddRenderCallbacks for the registration to
// be found.
void LightmapGenerator::RemoveRenderCallbacks()
{
    for (const LightmapObjectRecord& record : m_Records)
        if (OXRenderObject* object = OXRenderObject::Cast(m_Context->GetObjectA(record.Object)))
            object->RemovePostRenderCallback(DrawLightmaps, this);
}

void LightmapGenerator::DestroyVanishedTextures()
{
    // Swapping empties the member list before any texture is destroyed, so each waiting ID is
    // handled once and the list is ready for the next render.
    std::vector<OX_ID> vanished;
    vanished.swap(m_VanishedTextures);
    for (const OX_ID id : vanished)
        DestroyTexture(id, 1);
}

// Called after one object has rendered, with the generator as argument. It walks the records until
// it meets the one for that object, dropping on the way those whose object no longer exists, and
// draws the patches of the match.
void LightmapGenerator::DrawLightmaps(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* generator = static_cast<LightmapGenerator*>(argument);
    if (!renderContext || !generator)
        return;
    RenderStateGuard states(*renderContext);
    const bool showPolygons = generator->m_ShowPolygons != 0;
    states.SetState(NU_RS_ZWRITEENABLE, 0);
    states.SetState(NU_RS_CULLMODE, CounterClockwise);
    // Flat colours replace what is on the screen. Lightmaps multiply it instead: the source term
    // is zero and the destination is scaled by the source colour, so a screen value of 0.8 under a
    // lightmap value of 0.5 becomes 0.4, and white changes nothing.
    if (showPolygons) {
        states.SetState(NU_RS_SRCBLEND, BlendOne);
        states.SetState(NU_RS_DESTBLEND, BlendZero);
        states.SetState(NU_RS_ALPHABLENDENABLE, 0);
    } else {
        states.SetState(NU_RS_ALPHABLENDENABLE, 1);
        states.SetState(NU_RS_SRCBLEND, BlendZero);
        states.SetState(NU_RS_DESTBLEND, BlendSourceColour);
    }
    // The sequence starts afresh in each call, so a patch keeps its colour from frame to frame as
    // long as the patch order stays the same. It also means that the first patches of two objects
    // share a colour.
    NuRandomSequence colours(PolygonColourSeed);
    // The structure is reused for all the patches drawn; the vertex count of 3 is replaced by
    // PointAtPatch before each draw.
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(PatchVertexFlags, 3);
    if (!data)
        return;
    std::vector<LightmapObjectRecord>& records = generator->m_Records;
    for (size_t index = 0; index < records.size();) {
        LightmapObjectRecord& record = records[index];
        OXObject* owner = generator->m_Context->GetObjectA(record.Object);
        if (!owner) {
            // Destroying objects is not for the scene walk: the textures wait
            // for the block's next execution.
            for (const LightmapPatch& patch : record.Patches)
                generator->m_VanishedTextures.push_back(patch.Texture);
            // The next record moves into this position, so the index stays put, and the reference
            // to the erased record must not be used again.
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        if (OXRenderObject::Cast(owner) != object) {
            ++index;
            continue;
        }
        for (LightmapPatch& patch : record.Patches) {
            if (showPolygons) {
                const uint8_t blue = UnitToByte(colours.Next() / float(NU_RAND_MAX));
                const uint8_t green = UnitToByte(colours.Next() / float(NU_RAND_MAX));
                const uint8_t red = UnitToByte(colours.Next() / float(NU_RAND_MAX));
                PaintVertices(patch, 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue);
                PointAtPatch(*data, patch);
                DrawTriangles(*renderContext, *data, patch);
                // Painting back to white after the draw lets the first-vertex test in the textured
                // branch work when the polygon view is switched off: the patch is repainted if the
                // opacity colour is not white.
                PaintVertices(patch, WhiteVertex);
                continue;
            }
            PointAtPatch(*data, patch);
            // PaintVertices gives a whole patch one colour, so the first vertex answers for the
            // rest and the vertices are rewritten only when the opacity colour has changed.
            if (!patch.Vertices.empty() && patch.Vertices.front().Diffuse != generator->m_Opacity)
                PaintVertices(patch, generator->m_Opacity);
            if (OXTexture* texture = generator->TextureOf(patch.Texture))
                states.SetTexture(texture, 0, 0);
            states.SetState(NU_RS_ALPHABLENDENABLE, 1);
            states.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, TextureModulate, 0);
            states.SetTextureStageState(NU_TSS_ADDRESS, AddressClamp, 0);
            states.SetTextureStageState(NU_TSS_MAGFILTER, FilterLinear, 0);
            states.SetTextureStageState(NU_TSS_MINFILTER, FilterLinear, 0);
            DrawTriangles(*renderContext, *data, patch);
        }
        // One record is drawn per call, so vanished objects further down the list are found when a
        // later call walks past them.
        break;
    }
}

// Makes one object, mesh and material per record that still has a source mesh and at least one
// patch. The patches are joined into a single mesh, with the source's vertex data and face
// materials, and the lightmap is laid over it as an extra material channel. Records that do not
// qualify are skipped without stopping the others.
void LightmapGenerator::BuildLightmapObjects(OXContext* context)
{
    if (!context)
        return;
    OXLevel* level = context->GetCurrentLevel();
    OXScene* scene = level ? level->GetCurrentScene() : nullptr;
    // Objects join the level and, when the current scene is a different one from the level's own,
    // that scene as well. Null is accepted, so the three calls below can come before the check on
    // creation.
    const auto place = [&](OXObject* object) {
        if (!object || !level)
            return;
        level->AddObject(object);
        auto* sceneObject = dynamic_cast<OXSceneObject*>(object);
        if (scene && sceneObject && scene != level->GetLevelScene())
            scene->AddObjectToScene(sceneObject, 0);
    };
    for (const LightmapObjectRecord& record : m_Records) {
        OX3dEntity* source = OX3dEntity::Cast(context->GetObjectA(record.Object));
        OXMesh* sourceMesh = source ? source->GetCurrentMesh() : nullptr;
        if (!sourceMesh || record.Patches.empty())
            continue;
        OXTexture* lightmap = TextureOf(record.Patches.front().Texture);
        const std::string name = std::string("LM ") + (source->GetName() ? source->GetName() : "");
        OX3dEntity* copy = OX3dEntity::Cast(context->CreateObject(OXCID_3DOBJECT, name.c_str(), OX_CREATE_NOCHECK));
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, (name + " Mesh").c_str(), OX_CREATE_NOCHECK));
        auto* material =
            dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, (name + " Material").c_str(), OX_CREATE_NOCHECK));
        place(copy);
        place(mesh);
        place(material);
        if (!copy || !mesh || !material)
            continue;
        copy->SetCurrentMesh(mesh, 1);
        copy->SetWorldMatrix(source->GetWorldMatrix(), 0);
        copy->SetParent(source->GetParent(), 1);
        material->SetTexture0(lightmap);
        // A mesh in lit mode 0 takes its shading from vertex colours, so those are copied;
        // otherwise the normals are copied for the lights to use.
        const bool prelit = sourceMesh->GetLitMode() == 0;
        if (prelit)
            mesh->SetLitMode(0);

        int vertexCount = 0;
        int faceCount = 0;
        for (const LightmapPatch& patch : record.Patches) {
            vertexCount += static_cast<int>(patch.Vertices.size());
            faceCount += static_cast<int>(patch.Indices.size() / 3);
        }
        mesh->SetVertexCount(vertexCount);
        mesh->SetFaceCount(faceCount);
        const int sourceVertices = sourceMesh->GetVertexCount();
        const int sourceFaces = sourceMesh->GetFaceCount();
        // Patch indices count from 0 in each patch, so they are shifted by the vertices already
        // placed. With patches of 4 and 6 vertices, index 2 of the second becomes 4 + 2 = 6.
        int base = 0;
        int face = 0;
        for (const LightmapPatch& patch : record.Patches) {
            for (size_t index = 0; index < patch.Vertices.size(); ++index) {
                const int vertex = base + static_cast<int>(index);
                const int from = static_cast<int>(patch.Vertices[index].SourceVertex);
                // The source mesh may have changed since the results were made. An index out of
                // its range skips the copy but keeps its slot, so later vertices and the face
                // indices still line up.
                if (from < 0 || from >= sourceVertices)
                    continue;
                NuVector position;
                sourceMesh->GetVertexPosition(from, &position);
                mesh->SetVertexPosition(vertex, &position);
                if (prelit) {
                    mesh->SetVertexColor(vertex, sourceMesh->GetVertexColor(from));
                    mesh->SetVertexSpecularColor(vertex, sourceMesh->GetVertexSpecularColor(from));
                } else {
                    NuVector normal;
                    sourceMesh->GetVertexNormal(from, &normal);
                    mesh->SetVertexNormal(vertex, &normal);
                }
                float u = 0.0f;
                float v = 0.0f;
                // Channel -1 stands for the mesh's own texture coordinates; the lightmap's go to
                // the added channel further down.
                sourceMesh->GetVertexTextureCoordinates(from, &u, &v, -1);
                mesh->SetVertexTextureCoordinates(vertex, u, v, -1);
            }
            // A leftover of fewer than three indices is ignored, matching the division by 3 in the
            // face count, so the face number never passes the count set above.
            for (size_t triangle = 0; triangle + 2 < patch.Indices.size(); triangle += 3, ++face) {
                mesh->SetFaceVertexIndex(face, base + patch.Indices[triangle], base + patch.Indices[triangle + 1],
                                         base + patch.Indices[triangle + 2]);
                // Entry n of SourceFaces names the source face of the patch's triangle n. The
                // material is copied only when that face still exists.
                const size_t sourceIndex = triangle / 3;
                if (sourceIndex < patch.SourceFaces.size() && patch.SourceFaces[sourceIndex] < sourceFaces)
                    mesh->SetFaceMaterial(face, sourceMesh->GetFaceMaterial(patch.SourceFaces[sourceIndex]));
            }
            base += static_cast<int>(patch.Vertices.size());
        }
        // The same multiplicative blend as in DrawLightmaps, now stored in the mesh, so no render
        // callback is needed. The channel is unlit because the texture already holds the lighting.
        const int channel = mesh->AddChannel(material, 0);
        mesh->SetChannelActive(channel, 1);
        mesh->SetChannelSourceBlend(channel, BlendZero);
        mesh->SetChannelDestBlend(channel, BlendSourceColour);
        mesh->SetChannelLit(channel, 0);
        // This has to wait for the channel number. Walking patches and vertices in the same order
        // as above makes the running index equal to base plus the index in the patch.
        int vertex = 0;
        for (const LightmapPatch& patch : record.Patches)
            for (const LightmapVertex& made : patch.Vertices)
                mesh->SetVertexTextureCoordinates(vertex++, made.U, made.V, channel);
        // Face normals depend on the positions and indices, so they are built after both are in
        // place.
        mesh->BuildFaceNormals();
    }
}
