// A path graph built over grids and a path solved on them, the grids'
// sizes, wall and linker layers coming from the input as a composition's
// layers would, and then walked by a follower for a few frames.
// Input: the grid count and for each grid its width, length and squares
// (a byte a square, every other byte of the linker layers), the build
// list, then the problem: start and goal squares and grids, the settings,
// and the linkers the target may use.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "GridsEngineContext.h"
#include "GridPathManager.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterOut.h"
#include "OXScene.h"

namespace {

constexpr int MaximumGrids = 3;
// Sides run from 1 to 12 squares, and start and goal coordinates are drawn from a slightly wider
// range so that they can miss the grid.
constexpr int MaximumSide = 12;
constexpr int Frames = 8;

// Registers the three layer types once, on the shared context. Grids, target and path are made
// anew for each input and destroyed at its end.
class FuzzEnvironment : public GridsEngineContext
{
public:
    FuzzEnvironment() : GridsEngineContext("GridPathFuzz")
    {
        if (!m_Context || !m_GridManager)
            return;
        m_Wall = m_GridManager->RegisterType("Wall");
        m_Teleporter = m_GridManager->RegisterType("Teleporter");
        m_Door = m_GridManager->RegisterType("Door");
        // Teleporters and doors carry a linker parameter, walls do not. The target later looks up
        // attributes under these two type names to decide which linkers it may use.
        m_GridManager->SetAssociatedParam(m_Teleporter, OXTYPE_LINKER);
        m_GridManager->SetAssociatedParam(m_Door, OXTYPE_LINKER);
        m_Context->Reset();
    }

    int m_Wall = 0;
    int m_Teleporter = 0;
    int m_Door = 0;
};

FuzzEnvironment& Environment()
{
    static FuzzEnvironment environment;
    return environment;
}

// Reads the width, the length and a layer mask, then the squares row by row, and adds the grid to
// the level. The caller has to destroy it.
OXGrid* MakeGrid(FuzzEnvironment& environment, FuzzBytes& input, int index)
{
    const int width = 1 + input.Next() % MaximumSide;
    const int length = 1 + input.Next() % MaximumSide;
    OXGrid* grid = OXGrid::Cast(environment.m_Context->CreateObject(OXCID_GRID, "grid"));
    grid->SetDimensions(width, length, static_cast<float>(width), static_cast<float>(length));
    // Origins lie 20 units apart: 0, 20 and 40 for three grids.
    const NuVector origin(20.0f * static_cast<float>(index), 0.0f, 0.0f);
    grid->SetPosition(&origin);
    environment.m_Level->AddObject(grid);
    const uint8_t layers = input.Next();
    // An unset bit leaves its pointer null. The square loop still reads the same bytes, so the
    // meaning of the later input does not depend on which layers exist.
    OXLayer* walls = layers & 1 ? grid->AddLayer(environment.m_Wall) : nullptr;
    OXLayer* teleporters = layers & 2 ? grid->AddLayer(environment.m_Teleporter) : nullptr;
    OXLayer* doors = layers & 4 ? grid->AddLayer(environment.m_Door) : nullptr;
    for (int y = 0; y < length; ++y)
        for (int x = 0; x < width; ++x) {
            // Values of the whole int range, negative ones too.
            const uint8_t byte = input.Next();
            // Bytes below 200 leave the square at 0 and those up to 239 give 255. The rest become
            // negative: 250 is -6 as a signed byte, giving -6000.
            int value = byte < 200 ? 0 : byte < 240 ? 255 : static_cast<int8_t>(byte) * 1000;
            if (walls)
                walls->SetValue(x, y, &value);
            // Only squares whose coordinates add up to an even number use a second byte, in a
            // checkerboard pattern.
            if ((x + y) % 2 == 0) {
                int linker = input.Next() % 8;
                // 6 and 7 fold back to 0, so linker values run from 0 to 5 and 0 is the most
                // frequent.
                linker = linker > 5 ? 0 : linker;
                if (teleporters)
                    teleporters->SetValue(x, y, &linker);
                if (doors && linker == 4)
                    doors->SetValue(x, y, &linker);
            }
        }
    return grid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment& environment = Environment();
    if (!environment.m_GridManager || !environment.m_Level)
        return 0;
    FuzzBytes input(data, size);
    environment.m_Context->Reset();
    GridPathManager* paths = environment.m_GridManager->GetGridPathManager();
    if (!paths)
        return 0;
    std::vector<OXGrid*> grids;
    const int gridCount = 1 + input.Next() % MaximumGrids;
    for (int index = 0; index < gridCount; ++index)
        grids.push_back(MakeGrid(environment, input, index));
    // Launched only after the grids have been added, so that they are part of the scene when it
    // starts.
    environment.m_Level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);

    // The build list: none, or types of the context, a linker's and unknown ones among them.
    const uint8_t listing = input.Next();
    // Holds up to three entries, each from -7 to 7, since the remainder of a signed byte keeps its
    // sign: 0xFD is -3 and stays -3.
    std::vector<int> list;
    for (int entry = 0; entry < listing % 4; ++entry)
        list.push_back(static_cast<int8_t>(input.Next()) % 8);
    // A null list and an empty one are separate cases. The entries are read even when null is
    // passed, so the input after them stays aligned.
    paths->BuildGraph(listing & 0x80 ? nullptr : &list);

    OX3dEntity* target = OX3dEntity::Cast(environment.m_Context->CreateObject(OXCID_3DENTITY, "target"));
    environment.m_Level->AddObject(target);
    OXAttributeManager* attributes = environment.m_Context->GetAttributeManager();
    const uint8_t allowed = input.Next();
    // One signed byte in eighths, from -16 to 15.875, so negative values are tried too.
    const float hop = static_cast<float>(static_cast<int8_t>(input.Next())) / 8.0f;
    for (const char* linker : { "Teleporter", "Door" }) {
        const int attribute = attributes->GetAttributeTypeByName(linker);
        // Bit 1 allows teleporters and bit 2 doors; without the attribute the target has no value
        // for that linker.
        if (allowed & (linker[0] == 'T' ? 1 : 2)) {
            target->SetAttribute(attribute);
            if (OXParameterOut* value = target->GetAttributeParameter(attribute))
                value->SetValue(&hop, sizeof(hop));
        }
    }
    GridProblemSettings settings;
    // Picks a grid and a point in its local space, then transforms it to the world position. Each
    // coordinate runs from -0.5 to 12.5, so a point can fall before the first square or beyond the
    // last.
    const auto square = [&](NuVector& position) {
        const int grid = input.Next() % gridCount;
        const NuVector local(static_cast<float>(input.Next() % (MaximumSide + 2)) - 0.5f, 0.25f,
                             static_cast<float>(input.Next() % (MaximumSide + 2)) - 0.5f);
        grids[static_cast<size_t>(grid)]->Transform(&position, &local, nullptr);
    };
    square(settings.Start);
    square(settings.Goal);
    const uint8_t flags = input.Next();
    // Signed remainder, so the obstacle layer runs from -5 to 5 and may be no registered type.
    settings.ObstacleLayer = static_cast<int8_t>(input.Next()) % 6;
    // Runs from -300 to 465 in steps of 3, below and above the 255 stored in wall squares.
    settings.Threshold = static_cast<int16_t>(input.Next() * 3 - 300);
    settings.Slowing = static_cast<float>(static_cast<int8_t>(input.Next())) / 4.0f;
    settings.HeuristicFactor = static_cast<float>(input.Next() % 5) - 1.0f;
    settings.HeuristicMethod = input.Next() % 6;
    settings.Diagonal = flags & 1;
    settings.UseLinkers = flags & 2;
    settings.LinkersAsObstacles = flags & 4;
    settings.Optimize = flags & 8;
    // Each search spreads over a few frames or finishes in one.
    settings.MsPerFrame = flags & 16 ? 0.0f : 1e9f;
    if (paths->StartProblem(target, settings)) {
        // A search still running after eight frames is given up and released below as not found.
        for (int frame = 0; frame < Frames && paths->GetProblemState(target) == ProblemSearching; ++frame)
            paths->Process();
        float length = 0.0f;
        int pathId = -1;
        paths->TakePathId(target, &length, &pathId);
        // Read before ReleaseProblem, which ends the problem whose state is asked for here.
        const bool found = paths->GetProblemState(target) == ProblemFound;
        paths->ReleaseProblem(target, found ? 1 : 0);
        if (found) {
            // Followers are tried only on a path that was found, under the ID taken before the
            // problem was released.
            GridFollowParameters follow;
            follow.Character = target;
            follow.PathId = pathId;
            follow.Direction = input.Next() % 8;
            follow.Fuzzyness = static_cast<float>(input.Next() % 3);
            follow.ToAndFro = flags & 32;
            paths->AddFollower(follow);
            for (int frame = 0; frame < Frames; ++frame)
                paths->Process();
        }
    }
    // The context is shared between inputs, so the target and then the grids are destroyed here
    // rather than left for the next run.
    environment.m_Context->DestroyObject(target);
    for (OXGrid* grid : grids)
        environment.m_Context->DestroyObject(grid);
    return 0;
}
