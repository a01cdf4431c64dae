// Writes "base.olc", the composition the player plays by default, from the
// engine's own building blocks: a level with a camera, a light, a textured
// cube whose texture is drawn here, a line of sprite text, and one script
// of every building-block library the build holds; and "splash.bmp", the
// picture the player shows while it starts. Run by the build as
//   BaseComposition <player folder>
// with the plug-ins already built below that folder.
#include "GamePlayer.h"
#include "NuColor.h"
#include "NuVector.h"
#include "Nu2DVector.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXSpriteText.h"
#include "OXTexture.h"
#include "PlayerLogicsScript.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int TextureSize = 64;
constexpr int CheckerSquare = 8;

// One builder per building-block library of the build: it adds a script of
// that library's blocks to the object. Each library that is built adds its
// entry here.
struct ScriptBuilder {
    const char* Library;
    bool (*Build)(OXContext* context, OXBeObject* owner);
};
constexpr std::array scriptBuilders{
    ScriptBuilder{"Logics", [](OXContext* context, OXBeObject* owner) { return BuildLogicsScript(context, owner) != nullptr; }},
};

// A checkerboard of the two colours with a frame, so that the texture's
// orientation and filtering show on the cube.
void DrawTexture(OXTexture* texture)
{
    texture->Create(TextureSize, TextureSize, 32);
    for (int y = 0; y < TextureSize; ++y)
        for (int x = 0; x < TextureSize; ++x) {
            const bool frame = x == 0 || y == 0 || x == TextureSize - 1 || y == TextureSize - 1;
            const bool dark = ((x / CheckerSquare) + (y / CheckerSquare)) % 2 == 0;
            const uint32_t color = frame ? 0xFFFFFFFFu : dark ? 0xFF20408Cu : 0xFFE8C040u;
            texture->SetPixel(x, y, color);
        }
    texture->SetSaveOptions(OX_TEXTURE_SAVE_PIXELS);
}

// A cube of side 2 around the origin, four vertices per face so that every
// face has its own texture coordinates.
void BuildCube(OXMesh* mesh, OXMaterial* material)
{
    static const float corners[6][4][3] = {
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    };
    static const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    mesh->SetVertexCount(24);
    mesh->SetFaceCount(12);
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 4; ++corner) {
            const int vertex = face * 4 + corner;
            const NuVector position(corners[face][corner][0], corners[face][corner][1], corners[face][corner][2]);
            mesh->SetVertexPosition(vertex, &position);
            mesh->SetVertexTextureCoordinates(vertex, uvs[corner][0], uvs[corner][1]);
        }
        mesh->SetFaceVertexIndex(face * 2, face * 4, face * 4 + 1, face * 4 + 2);
        mesh->SetFaceVertexIndex(face * 2 + 1, face * 4, face * 4 + 2, face * 4 + 3);
    }
    mesh->SetAllFacesMaterial(material);
    mesh->BuildFaceNormals();
    mesh->BuildNormals();
}

int WriteComposition(OXContext* context, const std::string& path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Base Level"));
    OXCamera* camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Base Camera"));
    OXLight* light = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Base Light"));
    // Texture and material have no cast of their own; their class ids are sure.
    OXTexture* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Base Texture"));
    OXMaterial* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Base Material"));
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Base Mesh"));
    OX3dObject* cube = OX3dObject::Cast(context->CreateObject(OXCID_3DOBJECT, "Base Cube"));
    OXSpriteText* title = OXSpriteText::Cast(context->CreateObject(OXSpriteText::ClassID, "Base Title"));
    if (!level || !camera || !light || !texture || !material || !mesh || !cube || !title) {
        std::fprintf(stderr, "BaseComposition: the render engine's classes are missing\n");
        return 1;
    }
    OXObjectArray saved;
    for (OXObject* object : {static_cast<OXObject*>(level), static_cast<OXObject*>(camera),
                             static_cast<OXObject*>(light), static_cast<OXObject*>(texture),
                             static_cast<OXObject*>(material), static_cast<OXObject*>(mesh),
                             static_cast<OXObject*>(cube), static_cast<OXObject*>(title)})
        saved.InsertRear(object);

    DrawTexture(texture);
    material->SetTexture0(texture);
    material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    BuildCube(mesh, material);
    cube->SetCurrentMesh(mesh);

    const NuVector origin(0.0f, 0.0f, 0.0f);
    camera->SetPosition(3.0f, 3.0f, -6.0f);
    camera->LookAt(&origin);
    light->SetPosition(-4.0f, 6.0f, -4.0f);
    light->LookAt(&origin);

    // The text is drawn into the sprite's own image, which must exist first.
    title->CreateImage(160, 32, 32);
    title->SetText("Tiltway");
    title->SetTextColor(0xFFFFFFFFu);
    title->SetPosition(Nu2DVector(16.0f, 16.0f));
    title->SetSize(Nu2DVector(160.0f, 32.0f));

    for (OXObject* object : {static_cast<OXObject*>(camera), static_cast<OXObject*>(light),
                             static_cast<OXObject*>(cube), static_cast<OXObject*>(title)})
        level->AddObject(object);
    for (const ScriptBuilder& builder : scriptBuilders)
        if (!builder.Build(context, cube)) {
            std::fprintf(stderr, "BaseComposition: no script of %s\n", builder.Library);
            return 1;
        }

    const OXERROR written = context->Save(path.c_str(), &saved, 0xFFFFFFFF);
    if (written != OX_OK) {
        std::fprintf(stderr, "BaseComposition: %s not written: %s\n", path.c_str(), OXErrorToString(written));
        return 1;
    }
    return 0;
}

void PutLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int index = 0; index < size; ++index)
        bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

// A 24-bit picture of 400 x 300: a blue to black fall with a light band
// across its middle. Written beside and then moved over, so that a player
// never reads half a file.
int WriteSplash(const std::string& path)
{
    constexpr int width = 400;
    constexpr int height = 300;
    constexpr int rowBytes = width * 3; // a multiple of 4 already
    constexpr uint32_t pixelOffset = 14 + 40;
    std::string bytes = "BM";
    PutLittleEndian(bytes, pixelOffset + rowBytes * height, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, pixelOffset, 4);
    for (const auto& [value, size] : std::initializer_list<std::pair<uint32_t, int>>{
             {40, 4}, {width, 4}, {height, 4}, {1, 2}, {24, 2}, {0, 4}, {rowBytes * height, 4}, {2835, 4},
             {2835, 4}, {0, 4}, {0, 4}})
        PutLittleEndian(bytes, value, size);
    for (int row = 0; row < height; ++row) { // bottom-up
        const int fromTop = height - 1 - row;
        const bool band = fromTop >= 135 && fromTop < 165;
        for (int column = 0; column < width; ++column) {
            const int blue = band ? 230 : 40 + 160 * fromTop / height;
            const int green = band ? 220 : 20 + 60 * fromTop / height;
            const int red = band ? 200 : 10;
            bytes.push_back(static_cast<char>(blue));
            bytes.push_back(static_cast<char>(green));
            bytes.push_back(static_cast<char>(red));
        }
    }
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "BaseComposition: %s not written\n", path.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "BaseComposition: %s not written: %s\n", path.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: BaseComposition <player folder>\n");
        return 2;
    }
    const std::string folder = arguments[1];
    if (OXStartUp() != OX_OK) {
        std::fprintf(stderr, "BaseComposition: the engine does not start\n");
        return 1;
    }
    OXPluginManager* plugins = OXGetPluginManager();
    for (const char* leaf : {"RenderEngines", "Managers", "BuildingBlocks", "Plugins"})
        plugins->ParsePlugins((folder + "/" + leaf).c_str());
    const int renderEngine = GamePlayer::FindRenderEngine(plugins);
    OXContext* context = nullptr;
    if (renderEngine < 0 || OXCreateContext(&context, nullptr, renderEngine, 0) != OX_OK || !context) {
        std::fprintf(stderr, "BaseComposition: no context with the render engine of %s\n", folder.c_str());
        OXShutdown();
        return 1;
    }
    int result = WriteComposition(context, folder + "/base.olc");
    if (result == 0)
        result = WriteSplash(folder + "/splash.bmp");
    OXCloseContext(context);
    OXShutdown();
    return result;
}
