#pragma once
// A composition of two grids with layers "Water" and "Wall" and the scripts
// that use the grid blocks on them: a builder fills the water, marks one
// square and reads three squares back with "Switch If Square"; a mover
// slides along the walls with "Layer Slider".
#include <cstdint>
#include <string>

#include "GridsBlockGuids.h"
#include "GraphBuilder.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGrid.h"
#include "OXGridManager.h"
#include "OXLayer.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

namespace gridstest {

// Where the composition's squares lie. North spans x, z 0 to 10, South
// z 20 to 30; both have squares of one unit and are four units high.
struct GridsCompositionLayout
{
    // North's walls: the column x = 6, z 0 to 9; South's: the square (3, 4).
    static constexpr int NorthWallColumn = 6;
    static constexpr int NorthWallValue = 1;
    static constexpr int SouthWallValue = 2;
    // What "Fill Layer" writes into every water square, and "Set Square
    // From 3D Pos" (clamped from 300) into the one it marks.
    static constexpr int FilledWater = 7;
    static constexpr int MarkedWater = 255;
    // The queries: a wall of North, the marked square of North, the wall of South.
    static inline const NuVector NorthWall{ 6.5f, 1.0f, 2.5f };
    static inline const NuVector MarkedSquare{ 1.5f, 1.0f, 1.5f };
    static inline const NuVector SouthWall{ 3.5f, 1.0f, 24.5f };
    // The mover starts west of North's wall.
    static inline const NuVector MoverStart{ 3.5f, 1.0f, 1.5f };
    static constexpr float MoverRadius = 0.5f;
};

class GridsCompositionBuilder
{
public:
    GridsCompositionBuilder(OXContext* context, OXGridManager* grids) : m_Context(context), m_Grids(grids) {}

    // Builds the composition in the context and saves it; its result.
    OXERROR Write(const std::string& path)
    {
        using Layout = GridsCompositionLayout;
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Grids Level"));
        m_Context->SetCurrentLevel(level);
        const int water = m_Grids->RegisterType("Water");
        const int wall = m_Grids->RegisterType("Wall");

        OXGrid* north = MakeGrid(level, "North", NuVector(0.0f, 0.0f, 0.0f));
        OXGrid* south = MakeGrid(level, "South", NuVector(0.0f, 0.0f, 20.0f));
        for (OXGrid* grid : { north, south }) {
            grid->AddLayer(water);
            grid->AddLayer(wall);
        }
        int value = Layout::NorthWallValue;
        for (int z = 0; z < 10; ++z)
            north->GetLayer(wall)->SetValue(Layout::NorthWallColumn, z, &value);
        value = Layout::SouthWallValue;
        south->GetLayer(wall)->SetValue(3, 4, &value);

        OXBeObject* builder = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Builder"));
        level->AddObject(builder);
        OXBehavior* script = MakeScript(builder, "Builder Script");
        OXBehavior* fill = Block(script, FillLayerGuid, "Fill Water", 10);
        Feed(script, fill, 0, "water layer", OXTYPE_LAYERTYPE, water);
        Feed(script, fill, 1, "water value", OXTYPE_INT, Layout::FilledWater);
        OXBehavior* mark = Block(script, SetSquareGuid, "Mark Square", 9);
        Feed(script, mark, 0, "marked position", OXTYPE_VECTOR, Layout::MarkedSquare);
        Feed(script, mark, 2, "marked layer", OXTYPE_LAYERTYPE, water);
        Feed(script, mark, 3, "marked value", OXTYPE_INT, 300);
        Link(script, script->GetInput(0), fill->GetInput(0));
        Link(script, fill->GetOutput(0), mark->GetInput(0));
        // The queries all start when the square is marked.
        int priority = 8;
        for (const auto& [name, position] : { std::pair{ "North Wall Query", Layout::NorthWall },
                                              std::pair{ "Marked Query", Layout::MarkedSquare },
                                              std::pair{ "South Wall Query", Layout::SouthWall } }) {
            OXBehavior* query = Block(script, SwitchIfSquareGuid, name, priority--);
            query->CreateInputParameter("Layer2", OXTYPE_LAYERTYPE);
            query->CallCallbackFunction(OXCB_EDITED);
            Feed(script, query, 0, "query position", OXTYPE_VECTOR, position);
            Feed(script, query, 2, "query water", OXTYPE_LAYERTYPE, water);
            Feed(script, query, 3, "query wall", OXTYPE_LAYERTYPE, wall);
            Link(script, mark->GetOutput(0), query->GetInput(0));
        }

        OX3dEntity* mover = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Mover"));
        mover->SetPosition(&Layout::MoverStart);
        level->AddObject(mover);
        OXBehavior* moverScript = MakeScript(mover, "Mover Script");
        OXBehavior* slider = Block(moverScript, LayerSliderGuid, "Slide On Walls", 0);
        Feed(moverScript, slider, 0, "radius", OXTYPE_PERCENTAGE, Layout::MoverRadius);
        Feed(moverScript, slider, 1, "slide layer", OXTYPE_LAYERTYPE, wall);
        const int32_t accuracy = 10;
        slider->SetLocalParameterValue(3, &accuracy, sizeof(accuracy));
        const int32_t reaction = 1;
        slider->SetLocalParameterValue(0, &reaction, sizeof(reaction));
        slider->CallCallbackFunction(OXCB_SETTINGSEDITED);
        Link(moverScript, moverScript->GetInput(0), slider->GetInput(0));

        OXObjectArray saved;
        for (OXObject* object : std::initializer_list<OXObject*>{ level, north, south, builder, mover })
            saved.InsertRear(object);
        return m_Context->Save(path.c_str(), &saved, 0xFFFFFFFF);
    }

private:
    OXGrid* MakeGrid(OXLevel* level, const char* name, const NuVector& origin)
    {
        OXGrid* grid = OXGrid::Cast(m_Context->CreateObject(OXCID_GRID, name));
        grid->SetDimensions(10, 10, 10.0f, 10.0f);
        grid->SetHeight(4.0f);
        grid->SetPosition(&origin);
        level->AddObject(grid);
        return grid;
    }

    OXBehavior* MakeScript(OXBeObject* owner, const char* name)
    {
        return compose::GraphBuilder(m_Context, owner, name).Graph();
    }

    OXBehavior* Block(OXBehavior* script, OXGUID guid, const char* name, int priority)
    {
        OXBehavior* block = compose::GraphBuilder(m_Context, script).Block(guid, name);
        if (block)
            block->SetPriority(priority);
        return block;
    }

    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to)
    {
        compose::GraphBuilder(m_Context, script).Link(from, to);
    }

    // A named local of the script, saved with it, as the input parameter's
    // source.
    template <class T>
    void Feed(OXBehavior* script, OXBehavior* block, int input, const char* name, OXGUID type, const T& value)
    {
        compose::GraphBuilder graph(m_Context, script);
        graph.Read(block, input, graph.LocalValue(name, type, value));
    }

    OXContext* m_Context;
    OXGridManager* m_Grids;
};

} // namespace gridstest
