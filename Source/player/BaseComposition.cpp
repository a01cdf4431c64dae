// Writes "base.olc", the composition the player plays by default, from the
// engine's own building blocks: a level with a camera, a light, a textured
// cube whose texture is drawn here, a line of sprite text, the game's level
// script "Default Level" and the logic script it activates once the opening
// is over; and "splash.bmp", the
// picture the player shows while it starts. Run by the build as
//   BaseComposition <player folder>
// with the plug-ins already built below that folder.
#include "CompositionBuilder.h"
#include "DefaultLevelScript.h"
#include "GameParts.h"
#include "GamePlayer.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXSpriteText.h"
#include "PlayerLogicsScript.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int TextureSize = 64;
constexpr int CheckerSquare = 8;

// A checkerboard of the two colours with a frame, so that the texture's
// orientation and filtering show on the cube.
uint32_t CheckerPixel(int x, int y)
{
    const bool frame = x == 0 || y == 0 || x == TextureSize - 1 || y == TextureSize - 1;
    const bool dark = ((x / CheckerSquare) + (y / CheckerSquare)) % 2 == 0;
    return frame ? 0xFFFFFFFFu : dark ? 0xFF20408Cu : 0xFFE8C040u;
}

// A cube of side 2 around the origin, four vertices per face so that every
// face has its own texture coordinates.
OXMesh* BuildCube(compose::CompositionBuilder& composition, OXMaterial* material)
{
    static const float corners[6][4][3] = {
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    };
    static const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    for (int face = 0; face < 6; ++face) {
        for (const auto& corner : corners[face])
            vertices.emplace_back(corner[0], corner[1], corner[2]);
        faces.insert(faces.end(), {face * 4, face * 4 + 1, face * 4 + 2, face * 4, face * 4 + 2, face * 4 + 3});
    }
    OXMesh* mesh = composition.Mesh("Base Mesh", vertices, faces, material);
    for (int vertex = 0; mesh && vertex < static_cast<int>(vertices.size()); ++vertex)
        mesh->SetVertexTextureCoordinates(vertex, uvs[vertex % 4][0], uvs[vertex % 4][1]);
    return mesh;
}

void PrintFaults(const std::vector<std::string>& faults)
{
    for (const std::string& fault : faults)
        std::fprintf(stderr, "BaseComposition: %s\n", fault.c_str());
}

int WriteComposition(OXContext* context, const std::string& path)
{
    compose::CompositionBuilder composition(context, "Base Level");
    OXCamera* camera = composition.Camera("Base Camera", NuVector(3.0f, 3.0f, -6.0f), NuVector(0.0f, 0.0f, 0.0f));
    OXLight* light = composition.Lamp("Base Light", NuVector(-4.0f, 6.0f, -4.0f));
    OXMaterial* material =
        composition.Textured("Base Material", composition.Picture("Base Texture", TextureSize, TextureSize, CheckerPixel));
    OX3dEntity* cube = composition.Object("Base Cube", NuVector(0.0f, 0.0f, 0.0f), BuildCube(composition, material));
    OXSpriteText* title = composition.SpriteText("Base Title", "Tiltway", 16.0f, 16.0f, 160, 32);
    if (!composition.IsComplete() || !camera || !light || !cube || !title) {
        std::fprintf(stderr, "BaseComposition: the render engine's classes are missing\n");
        PrintFaults(composition.Faults());
        return 1;
    }
    std::vector<std::string> faults;
    game::Parts parts;
    parts.folder = std::filesystem::path(path).parent_path().string();
    for (const auto& [part, build] : {std::pair{"game state", &game::BuildState}, std::pair{"level", &game::BuildLevel},
                                      std::pair{"menu", &game::BuildMenu}, std::pair{"dressing", &game::BuildDressing}})
        if (!build(composition, parts, faults)) {
            std::fprintf(stderr, "BaseComposition: no %s\n", part);
            PrintFaults(faults);
            return 1;
        }
    OXBeObject* owner = OXBeObject::Cast(cube);
    OXBehavior* menu = parts.menu ? parts.menu : owner ? BuildLogicsScript(context, owner) : nullptr;
    if (!menu) {
        std::fprintf(stderr, "BaseComposition: no script of Logics\n");
        return 1;
    }
    if (!BuildDefaultLevel(composition, menu, faults)) {
        std::fprintf(stderr, "BaseComposition: no Default Level\n");
        PrintFaults(faults);
        return 1;
    }
    const OXERROR written = composition.Save(path.c_str());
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
