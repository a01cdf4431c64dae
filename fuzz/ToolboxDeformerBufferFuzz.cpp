// The toolbox's deformers and mappers with the locals a loaded composition
// brings back: saved positions, normals and coordinate pairs of any length,
// on a mesh of any vertex count whose faces may name any vertex, through
// their functions and their Attach, Detach and Reset callbacks.
// Input: the vertex count, the face count with the faces' corners, then
// per step the block, the local's bytes, the active inputs and a callback.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTexture.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "ToolboxDeclarations.h"
#include "ToolboxPlugin.h"

#include <filesystem>
#include <string>

namespace {

// Counts are taken modulo the limit plus one, so both 0 and the limit itself can occur.
constexpr int MostVertices = 40;
constexpr int MostFaces = 24;

// One row per block under test. A SavedLocal of -1 means that no saved bytes are written to the
// block.
struct Deformer
{
    OXGUID Guid;
    // The local holding saved records, and the entity inputs fed the light.
    int SavedLocal;
    std::vector<int> EntityInputs;
};

// A row's index also selects its block in Environment::blocks, so the two must stay in the same
// order. DeformerCount follows the table by itself when a row is added.
const Deformer Deformers[] = {
    { OXGUID(0x38B87D43, 0x149B755B), 0, {} },       // ocean
    { OXGUID(0x2F6A47B3, 0x35F4755C), 1, {} },       // ripple
    { OXGUID(0x4F907F12, 0x16AF15D6), 1, {} },       // sine
    { OXGUID(0x08E53929, 0x4C9C5205), 0, { 0 } },    // magnet
    { OXGUID(0x2E3C2D7E, 0x7BE7234E), 0, {} },       // height map
    { OXGUID(0x2D2D2A64, 0x5A0501C7), 0, { 0 } },    // cel-shading
    { OXGUID(0x73B30B5E, 0x4FED4C65), 0, { 0, 1 } }, // anisotropic mapping
    { OXGUID(0x630D05F7, 0x1DDA541F), 0, { 1 } },    // bump map
    { OXGUID(0x7E212B2F, 0x24DB67C6), -1, { 1 } },   // reflection
    { OXGUID(0x53024810, 0x22ED280F), -1, { 1 } },   // refraction
};
constexpr int DeformerCount = static_cast<int>(sizeof(Deformers) / sizeof(Deformers[0]));
// The entry point picks with % 4, so a change in the number of entries must be made there too.
constexpr uint32_t Callbacks[] = { OXCB_ATTACH, OXCB_DETACH, OXCB_RESET, OXCB_LOAD };

// The engine, one small scene and one block per table row, all on the same owner and mesh. What
// one block does to the mesh is therefore seen by the next.
struct Environment
{
    // The order matters: classes and the toolbox plugin are registered before the context exists
    // and before InitFromGuid looks the blocks up.
    Environment()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Discovery is pointed at a folder of its own, which holds no rasterizer as long as
        // nothing is put there. The error code overload keeps a failed creation from throwing.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ToolboxDeformerBufferFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("BF_Toolbox_RT", GetToolboxInfoCount, GetToolboxInfo, nullptr,
                                                   RegisterToolboxDeclarations);
        OXCreateContext(&context, nullptr, 0, 0);
        // An early return leaves blocks empty, and the entry point checks for that.
        if (!context)
            return;
        new ROXRenderManager(context);
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        owner = OX3dEntity::Cast(context->CreateObject(OXCID_3DOBJECT, "Owner"));
        light = OX3dEntity::Cast(context->CreateObject(OXCID_LIGHT, "Light"));
        // Shape gives vertices heights of 0, 0.5 or 1, so at height 3 the light starts above all
        // of them.
        NuVector above(0.5f, 3, 0.5f);
        light->SetPosition(&above);
        mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Mesh"));
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Heights"));
        texture->Create(3, 2, 32);
        material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Material"));
        material->SetTexture0(texture);
        owner->SetCurrentMesh(mesh, 1);
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        for (const Deformer& deformer : Deformers) {
            OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
            block->InitFromGuid(deformer.Guid);
            script->AddSubBehavior(block);
            for (int input = 0; input < block->GetInputParameterCount(); ++input)
                Source(block, input);
            // These sources exist since the loop above, so Source returns them and just the value
            // changes from the default to the light's id.
            for (int input : deformer.EntityInputs) {
                const OX_ID id = light->GetID();
                Source(block, input)->SetValue(&id, sizeof(id));
            }
            blocks.push_back(block);
        }
    }
    // The context is closed before the engine shuts down, because its objects need the engine. For
    // the static instance this runs at exit.
    ~Environment()
    {
        if (context)
            OXCloseContext(context);
        OXShutdown();
    }

    // Returns the input's local source, making one with the input's default value on the first
    // call. Later calls get the same source back. The index must be a valid input, since the
    // parameter is used without a null check.
    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        if (auto* source = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return source;
        OXParameterLocal* source = context->CreateOXParameterLocal("source", parameter->GetType(), 0);
        OXBehavior::SetInputParameterDefaultValue(parameter, source);
        parameter->SetDirectSource(source);
        return source;
    }

    // A mesh of the count, vertices on a small grid with coordinates of
    // their own, and faces of any corners.
    void Shape(FuzzBytes& input)
    {
        // One byte gives 0 to 40 vertices: 40 stays 40, 41 wraps to 0. Each vertex then takes one
        // more byte for its height.
        const int vertices = input.Next() % (MostVertices + 1);
        mesh->SetVertexCount(vertices);
        for (int vertex = 0; vertex < vertices; ++vertex) {
            // The grid is six vertices wide: vertex 13 lands at x 1, z 2, and the last possible
            // one, 39, at x 3, z 6.
            const NuVector position(static_cast<float>(vertex % 6), static_cast<float>(input.Next() % 3) * 0.5f,
                                    static_cast<float>(vertex / 6));
            mesh->SetVertexPosition(vertex, &position);
            // Dividing by the grid's largest x and z keeps the coordinates within 0 to 1; vertex
            // 13 gets 0.2 and about 0.33.
            mesh->SetVertexTextureCoordinates(vertex, position.x / 5.0f, position.z / 6.0f);
        }
        const int faces = input.Next() % (MostFaces + 1);
        mesh->SetFaceCount(faces);
        // Corners are raw bytes from 0 to 255 and are not reduced to the vertex count, so a mesh
        // of 4 vertices can have a face naming vertex 200.
        for (int face = 0; face < faces; ++face)
            mesh->SetFaceVertexIndex(face, input.Next(), input.Next(), input.Next());
        mesh->SetAllFacesMaterial(material);
        // Normals come last because they depend on the positions and faces set above.
        mesh->BuildFaceNormals();
        mesh->BuildNormals();
    }

    // The channels, materials and textures the mappers made go, so that
    // inputs do not pile them up.
    void Clear()
    {
        while (mesh->GetChannelCount() > 0) {
            // The material is fetched before its channel goes, as the channel is the way to reach
            // it. Removing index 0 each time empties the list however the rest shift.
            OXMaterial* made = mesh->GetChannelMaterial(0);
            mesh->RemoveChannel(0);
            // The environment's own material must survive for later inputs, even if a block put it
            // in a channel.
            if (!made || made == material)
                continue;
            // The texture is reached through the material, so it is destroyed first.
            if (OXTexture* texture = made->GetTexture(0))
                context->DestroyObject(texture);
            context->DestroyObject(made);
        }
    }

    OXContext* context = nullptr;
    OX3dEntity* owner = nullptr;
    OX3dEntity* light = nullptr;
    OXMesh* mesh = nullptr;
    OXMaterial* material = nullptr;
    std::vector<OXBehavior*> blocks;
};

Environment& TheEnvironment()
{
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = TheEnvironment();
    // Holds when the constructor ran to its end, and makes every index below DeformerCount valid
    // in blocks.
    if (!environment.context || environment.blocks.size() != static_cast<size_t>(DeformerCount))
        return 0;
    FuzzBytes input(data, size);
    environment.Shape(input);
    environment.context->GetBehaviorContext().DeltaTime = 20.0f;
    // At most eight steps, fewer when the bytes run out. Channels made in one step stay for the
    // following ones and are cleared after the last.
    for (int step = 0; step < 8 && !input.AtEnd(); ++step) {
        const int which = input.Next() % DeformerCount;
        OXBehavior* block = environment.blocks[static_cast<size_t>(which)];
        const Deformer& deformer = Deformers[which];
        // Bit 0 asks for saved bytes, bit 1 and up drive the pins from pin 0, and bit 7 asks for a
        // callback. A choice of 0x83 does all three, with pin 0 active and the other pins off
        // except pin 6, which shares bit 7.
        const uint8_t choice = input.Next();
        if (deformer.SavedLocal >= 0 && (choice & 1)) {
            // Asks for 0 to 765 bytes in steps of three, so the data need not end on a whole
            // record: a byte of 5 asks for 15, while a position of three floats takes 12.
            const std::vector<uint8_t> saved = input.Take(input.Next() * 3u);
            block->SetLocalParameterValue(deformer.SavedLocal, saved.data(), static_cast<int>(saved.size()));
        }
        // Inactive pins are written as well, so none stays active from an earlier step.
        for (int pin = 0; pin < block->GetInputCount(); ++pin)
            block->ActivateInput(pin, (choice >> (pin + 1)) & 1);
        block->ExecuteFunction();
        // The callback comes after the function, so it meets the locals and mesh as the block has
        // just left them.
        if (choice & 0x80)
            block->CallCallbackFunction(Callbacks[input.Next() % 4]);
    }
    environment.Clear();
    return 0;
}
