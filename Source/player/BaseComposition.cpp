// Writes "base.olc", the composition the player plays by default, from the
// engine's own building blocks: a level with a camera, a light, the game's
// parts (its state, the level, the menu and the dressing), and the level
// script "Default Level" that opens the game and hands it to the menu; and
// "splash.bmp", the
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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
    if (!composition.IsComplete() || !camera || !light) {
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
    if (!BuildDefaultLevel(composition, parts.menu, faults)) {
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
