#pragma once
// Grids drawn as rows of characters, linker layer types, targets with the
// attributes of linkers, and the path manager stepped on a time line the
// test drives: every read of a path clock advances it by a fixed amount, so
// a budget stands for a number of expanded nodes.
#include <string>
#include <vector>

#include "GridManager.h"
#include "GridPathManager.h"
#include "GridsFixture.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOut.h"
#include "PathFinding/GridPathClock.h"

namespace gridstest {

// Milliseconds of the driven time line, and its advance per clock read.
inline double& DrivenNow()
{
    static double now = 0.0;
    return now;
}
inline double& DrivenTick()
{
    static double tick = 0.0;
    return tick;
}
inline double DrivenClock()
{
    DrivenNow() += DrivenTick();
    return DrivenNow();
}

class GridPathTest : public GridsTest
{
protected:
    void SetUp() override
    {
        GridsTest::SetUp();
        DrivenNow() = 0.0;
        DrivenTick() = 0.0;
        GridPathClock::SetSource(DrivenClock);
        context->Reset();
        wall = grids->RegisterType("Wall");
    }

    void TearDown() override
    {
        GridPathClock::SetSource(nullptr);
        GridsTest::TearDown();
    }

    GridPathManager* Paths() { return Manager()->GetGridPathManager(); }

    // A layer type whose squares are linkers.
    int LinkerType(const char* name)
    {
        const int type = grids->RegisterType(name);
        grids->SetAssociatedParam(type, OXTYPE_LINKER);
        return type;
    }

    // Rows from y = 0 up, one character per square: '#' 255, a digit its
    // value, anything else 0 on the layer of the type.
    static std::vector<int> Values(const std::vector<std::string>& rows)
    {
        std::vector<int> values;
        for (const std::string& row : rows)
            for (char square : row)
                values.push_back(square == '#' ? 255 : square >= '0' && square <= '9' ? square - '0' : 0);
        return values;
    }

    OXGrid* MapGrid(const char* name, const std::vector<std::string>& rows,
                    const NuVector& origin = NuVector(0.0f, 0.0f, 0.0f),
                    const NuVector& cell = NuVector(1.0f, 1.0f, 1.0f))
    {
        OXGrid* grid = MakeGrid(name, static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), origin,
                                cell);
        MakeLayer(grid, wall, Values(rows));
        // The next problem builds the graph with it.
        Paths()->ClearGraph();
        return grid;
    }

    // A linker of the kind at the square.
    void SetLinker(OXGrid* grid, int type, int x, int y, int kind)
    {
        OXLayer* layer = MakeLayer(grid, type);
        layer->SetValue(x, y, &kind);
        Paths()->ClearGraph();
    }

    int Attribute(const char* name) { return context->GetAttributeManager()->GetAttributeTypeByName(name); }

    // The target may use the linkers of the type, at the hop cost given.
    void Allow(OXBeObject* target, int linkerType, float hopCost = 1.0f)
    {
        const int attribute = Attribute(grids->GetTypeName(linkerType));
        target->SetAttribute(attribute);
        target->GetAttributeParameter(attribute)->SetValue(&hopCost, sizeof(hopCost));
    }

    // The world position of a square's centre, just above the grid's base.
    static NuVector Centre(OXGrid* grid, int x, int y)
    {
        NuVector position;
        grid->Get3dPosFromCoords(&position, x, y);
        position.y += 0.01f;
        return position;
    }

    // A problem solved frame after frame; its final state.
    int Solve(OXBeObject* target, const GridProblemSettings& settings, int frames = 10000)
    {
        if (!Paths()->StartProblem(target, settings))
            return 0;
        for (int frame = 0; frame < frames && Paths()->GetProblemState(target) == ProblemSearching; ++frame)
            Paths()->Process();
        return Paths()->GetProblemState(target);
    }

    // Settings of a search from a square to a square of a grid over the
    // wall layer, without heuristic and without smoothing.
    GridProblemSettings Between(OXGrid* from, int x0, int y0, OXGrid* to, int x1, int y1)
    {
        GridProblemSettings settings;
        settings.Start = Centre(from, x0, y0);
        settings.Goal = Centre(to, x1, y1);
        settings.ObstacleLayer = wall;
        settings.Threshold = 0;
        settings.HeuristicFactor = 0.0f;
        settings.MsPerFrame = 1e9f;
        settings.Diagonal = 1;
        settings.Optimize = 0;
        return settings;
    }

    // The squares of the found path in walking order, as (x, y) pairs.
    std::vector<std::pair<int, int>> WalkedSquares(OXBeObject* target)
    {
        std::vector<std::pair<int, int>> squares;
        GridPathProblem* problem = Paths()->FindProblem(target);
        if (!problem)
            return squares;
        GridPathSegments& segments = problem->Result();
        for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
            const int width = (*segment)->Grid->GetWidth();
            for (int index = 0; index < (*segment)->GetSquareCount(); ++index)
                squares.emplace_back((*segment)->Square(index) % width, (*segment)->Square(index) / width);
        }
        return squares;
    }

    OX3dEntity* target = nullptr;
    int wall = 0;
};

} // namespace gridstest
