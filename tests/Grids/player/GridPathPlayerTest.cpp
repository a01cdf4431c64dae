// A composition of path-following characters played by the build's Player:
// two grids joined by a teleporter and a pair of doors, walls on both, a
// walled yard, "Grid Path Init", and characters walked by their own scripts
// on the joystick messages of "Character Grid Path Follow", each after its
// "Grid Path Solver" found its path. The characters' scripts write every
// output of their follow blocks to the console, which the player logs.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "GridsBlockGuids.h"
#include "GridsFixture.h"
#include "JoyWalkerBlocks.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "GraphBuilder.h"
#include "OXStructHelper.h"
#include "OXTimeManager.h"
#include "PathFinding/NodeLinker.h"

namespace {

using namespace gridstest;
namespace fs = std::filesystem;

// Every character is done after some 150 frames.
constexpr int Frames = 400;

// The follow block's outputs, as its console lines name them.
const char* const FollowOutputs[] = { "Out", "Can't Follow Path", "Collion Happen", "Avoid Happen",
                                      "Enter Teleporter", "Travel Teleporter", "Exit Teleporter" };

// One row of the table at the end of the fixture. Character reads the attributes from it, Scripts
// the goal and the walled case, and the test the goal again to judge the arrival.
struct Traveller
{
    const char* Name;
    NuVector Start;
    NuVector Goal;
    // These two flags decide which linker attributes the character receives, and with them whether
    // it is meant to cross by the teleporter or by the doors.
    bool Teleporter;
    bool Door;
    // Goes into the first member of the obstacle attribute. Each traveller in the table has a bit
    // of its own: 1, 2, 4 and 8.
    int Mask;
    // The yard's prisoner: its exit is walled once its path is found.
    bool Walled;
};

// Write composes the whole scene in this process and saves it; the player then runs the file in a
// process of its own, so the test learns about the run only through console text. The helpers from
// Script to Feed each open a GraphBuilder on a script, make one change and pass it through Graph,
// which reports faults.
class GridPathPlayerTest : public GridsTest
{
protected:
    void RegisterGrids() override
    {
        GridsTest::RegisterGrids();
        // The walker blocks come from a plugin of their own, which must be registered before
        // Scripts creates one by its GUID.
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(JOY_WALKER_PATH), OX_OK);
    }

    OXBehavior* Script(OXBeObject* owner, const char* name) { return Graph(compose::GraphBuilder(context, owner, name)); }

    // A console line of the text, in the script.
    OXBehavior* Line(OXBehavior* script, const std::string& text)
    {
        // The text serves both as the block's name and as the value of its text input.
        OXBehavior* line = Block(script, ConsoleLineGuid, text);
        compose::GraphBuilder graph(context, script);
        graph.Read(line, ConsoleLineTextInput, graph.Local("text", OXTYPE_STRING, text.c_str()));
        Graph(graph);
        return line;
    }

    OXBehavior* Block(OXBehavior* script, OXGUID guid, const std::string& name)
    {
        compose::GraphBuilder graph(context, script);
        OXBehavior* block = graph.Block(guid, name.c_str());
        Graph(graph);
        return block;
    }

    // The delay counts frames; 0 passes the activation on within the same frame.
    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        compose::GraphBuilder graph(context, script);
        graph.Link(from, to, delay);
        Graph(graph);
    }

    // Each call creates a separate local named "value" as the source, so no two inputs share one.
    // Types such as booleans, heuristics and layer types are fed as plain integers.
    template <class T>
    void Feed(OXBehavior* script, OXBehavior* block, int input, OXGUID type, const T& value)
    {
        compose::GraphBuilder graph(context, script);
        graph.Read(block, input, graph.LocalValue("value", type, value));
        Graph(graph);
    }

    // The graph built, each fault a failure of the test.
    static OXBehavior* Graph(const compose::GraphBuilder& graph)
    {
        // The failures are not fatal, so one run lists all faults of a graph, and the caller still
        // gets its behaviour back.
        for (const std::string& fault : graph.Faults())
            ADD_FAILURE() << fault;
        return graph.Graph();
    }

    // Draws the walls from text: the row index is the square along z, the column the square along
    // x, and '#' becomes 255. The width is taken from the first row, so there must be at least one
    // row, and the others must be as long as it.
    OXGrid* Grid(const char* name, const NuVector& origin, const std::vector<std::string>& rows)
    {
        OXGrid* grid = MakeGrid(name, static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), origin);
        OXLayer* walls = MakeLayer(grid, wall);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                int value = rows[y][x] == '#' ? 255 : 0;
                walls->SetValue(static_cast<int>(x), static_cast<int>(y), &value);
            }
        return grid;
    }

    // Each call makes a layer of its own for the one linker square. The kind is what the square
    // holds: a start, an end or a door.
    void SetLinker(OXGrid* grid, int type, int x, int y, int kind)
    {
        MakeLayer(grid, type)->SetValue(x, y, &kind);
    }

    OXCharacter* Character(const Traveller& traveller)
    {
        auto* character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, traveller.Name));
        auto* body =
            OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, (std::string(traveller.Name) + " Body").c_str()));
        character->AddBodyPart(body);
        character->SetPosition(&traveller.Start);
        level->AddObject(character);
        level->AddObject(body);
        OXAttributeManager* attributes = context->GetAttributeManager();
        const int obstacle = attributes->GetAttributeTypeByName("Path Finding Obstacle");
        // The attribute has to be set before its parameter can be fetched and filled in below.
        character->SetAttribute(obstacle);
        OXStructHelper members(character->GetAttributeParameter(obstacle));
        const float collisionRadius = 0.3f;
        const float avoidRadius = 0.6f;
        // The members are written by position: the mask, the collision radius, then the avoid
        // radius.
        members.GetMember(0)->SetValue(&traveller.Mask, sizeof(int));
        members.GetMember(1)->SetValue(&collisionRadius, sizeof(float));
        members.GetMember(2)->SetValue(&avoidRadius, sizeof(float));
        const float hop = 1.0f;
        if (traveller.Teleporter) {
            character->SetAttribute(attributes->GetAttributeTypeByName("Teleporter"));
            // The teleporter attribute carries a float, hence the size of 4 bytes. The door
            // attribute below is left with its default value.
            character->GetAttributeParameter(attributes->GetAttributeTypeByName("Teleporter"))->SetValue(&hop, 4);
        }
        if (traveller.Door)
            character->SetAttribute(attributes->GetAttributeTypeByName("Door"));
        return character;
    }

    // Walks on the joystick, solves its path two frames after the start
    // (once the graph is built), follows it and tells every output.
    void Scripts(OXCharacter* character, const Traveller& traveller)
    {
        const std::string name = traveller.Name;
        OXBehavior* script = Script(character, (name + " Script").c_str());
        OXBehavior* walk = Block(script, JoyWalkerGuid, name + " Walk");
        Feed(script, walk, JoyWalkerStepInput, OXTYPE_FLOAT, 0.15f);
        Feed(script, walk, JoyWalkerTurnInput, OXTYPE_FLOAT, 0.3f);
        // The walker starts at once and is already listening when the follow block sends its first
        // joystick message.
        Link(script, script->GetInput(0), walk->GetInput(0));

        OXBehavior* solver = Block(script, GridPathSolverGuid, name + " Solver");
        Feed(script, solver, 0, OXTYPE_VECTOR, NuVector());
        Feed(script, solver, 1, OXTYPE_VECTOR, traveller.Goal);
        Feed(script, solver, 3, OXTYPE_HEURISTIC, 1);
        Feed(script, solver, 4, OXTYPE_FLOAT, 1.0f);
        Feed(script, solver, 5, OXTYPE_BOOL, 1);
        Feed(script, solver, 6, OXTYPE_LAYERTYPE, wall);
        Feed(script, solver, 7, OXTYPE_INT, 0);
        Feed(script, solver, 8, OXTYPE_FLOAT, 1.0f);
        Feed(script, solver, 9, OXTYPE_BOOL, 1);
        Feed(script, solver, 10, OXTYPE_BOOL, 0);
        Feed(script, solver, 11, OXTYPE_FLOAT, 5.0f);
        // The path setup starts in the same frame from another script. The two frames of delay let
        // it build the graph before a path is asked for.
        Link(script, script->GetInput(0), solver->GetInput(0), 2);

        OXBehavior* follow = Block(script, CharacterGridPathFollowGuid, name + " Follow");
        const int manage = 1;
        follow->SetLocalParameterValue(0, &manage, sizeof(manage));
        // The setting is announced before any input is connected, so the indices below refer to
        // the inputs the block has with this setting in effect.
        follow->CallCallbackFunction(OXCB_SETTINGSEDITED);
        // The path is taken directly from the solver's output. The solver activates this block
        // only once it has found a path, so the value is there when it is read.
        follow->GetInputParameter(0)->SetDirectSource(solver->GetOutputParameter(0));
        Feed(script, follow, 1, OXTYPE_DIRECTION, 5);
        Feed(script, follow, 2, OXTYPE_FLOAT, 0.2f);
        // 70 degrees in radians.
        Feed(script, follow, 3, OXTYPE_ANGLE, 1.2217305f);
        Feed(script, follow, 4, OXTYPE_FLOAT, 0.0f);
        Feed(script, follow, 5, OXTYPE_BOOL, 0);
        // The prisoner may wait 300 ms before it gives up, while the others get 20 seconds so that
        // a brief hold-up does not end their walk.
        Feed(script, follow, 6, OXTYPE_TIME, traveller.Walled ? 300.0f : 20000.0f);
        Feed(script, follow, 7, OXTYPE_FLOAT, traveller.Walled ? 0.6f : 0.0f);
        for (int input = 8; input < 11; ++input)
            Feed(script, follow, input, OXTYPE_TIME, 0.0f);
        Link(script, solver->GetOutput(0), follow->GetInput(0));
        for (int output = 0; output < 7; ++output) {
            // Outputs 2 and 3, the collision and the avoidance, get no console line. How often
            // they fire depends on how the characters meet, and the test compares the told lines
            // as exact lists.
            if (output == 2 || output == 3)
                continue;
            // The name in front of ": " is what the test later splits off to sort the lines by
            // character.
            OXBehavior* line = Line(script, name + ": " + FollowOutputs[output]);
            Link(script, follow->GetOutput(output), line->GetInput(0));
        }
        // No expected list contains this line, so a path that is not found fails the comparison
        // with a readable reason.
        OXBehavior* notFound = Line(script, name + ": Not Found");
        Link(script, solver->GetOutput(1), notFound->GetInput(0));
        if (traveller.Walled) {
            // The way out closes behind the path.
            OXBehavior* close = Block(script, SetSquareGuid, name + " Wall Up");
            // The square is the yard's only opening, and it gets the same 255 as the walls drawn
            // by Grid. Since the solver's success triggers it, the path already leads through the
            // square when it closes.
            Feed(script, close, 0, OXTYPE_VECTOR, Exit);
            Feed(script, close, 2, OXTYPE_LAYERTYPE, wall);
            Feed(script, close, 3, OXTYPE_INT, 255);
            Link(script, solver->GetOutput(0), close->GetInput(0));
        }
    }

    std::string Write()
    {
        // The type must exist before Grid draws with it and before the scripts store it in their
        // inputs.
        wall = grids->RegisterType("Wall");
        const int teleporter = grids->RegisterType("Teleporter");
        const int door = grids->RegisterType("Door");
        // The squares of both types hold linker kinds, so the parameter type is tied to them
        // before their layers are made.
        for (int type : { teleporter, door })
            grids->SetAssociatedParam(type, OXTYPE_LINKER);
        // The west grid covers x from 0 to 8 and the east one from 12 to 20. No grid lies between
        // them, so a path across needs a linker. The wall in each also blocks the straight way
        // along rows 1 to 3.
        OXGrid* west = Grid("West", NuVector(0.0f, 0.0f, 0.0f),
                            { "........", "...#....", "...#....", "...#....", "........" });
        OXGrid* east = Grid("East", NuVector(12.0f, 0.0f, 0.0f),
                            { "........", "....#...", "....#...", "....#...", "........" });
        OXGrid* yard = Grid("Yard", NuVector(0.0f, 0.0f, 10.0f), { ".....", ".###.", ".#...", ".###.", "....." });
        // The teleporter leads from the world square around (5.5, 2.5) to the one around (14.5,
        // 2.5). The doors face each other in row 4, around x = 7.5 and x = 12.5.
        SetLinker(west, teleporter, 5, 2, LinkerStart);
        SetLinker(east, teleporter, 2, 2, LinkerEnd);
        SetLinker(west, door, 7, 4, LinkerDoor);
        SetLinker(east, door, 0, 4, LinkerDoor);

        // The graph is built by an object of its own, so it does not depend on any one character.
        OXBeObject* setup = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Path Setup"));
        level->AddObject(setup);
        OXBehavior* setupScript = Script(setup, "Path Setup Script");
        OXBehavior* init = Block(setupScript, GridPathInitGuid, "Init Paths");
        Feed(setupScript, init, 0, OXTYPE_LAYERTYPE, wall);
        Link(setupScript, setupScript->GetInput(0), init->GetInput(0));
        OXBehavior* built = Line(setupScript, "Path Graph: Out");
        OXBehavior* failed = Line(setupScript, "Path Graph: Error");
        Link(setupScript, init->GetOutput(0), built->GetInput(0));
        Link(setupScript, init->GetOutput(1), failed->GetInput(0));

        std::vector<OXObject*> saved{ level, west, east, yard, setup };
        for (const Traveller& traveller : Travellers) {
            OXCharacter* character = Character(traveller);
            Scripts(character, traveller);
            saved.push_back(character);
        }
        // Frames of 2 ms at most, so the prisoner's wait ends within the run.
        OXTimeManager* time = context->GetTimeManager();
        time->ChangeLimitOptions(OX_FRAMERATE_LIMITED, OX_BEHRATE_LINKED);
        // A limit of 500 frames per second makes a frame last 2 ms or more. The 400 frames then
        // take at least 800 ms, well beyond the prisoner's 300.
        time->SetFrameRateLimit(500.0f);
        // The process id keeps test runs at the same time apart; the player also puts its log and
        // settings into this folder.
        folder = fs::temp_directory_path() / ("GridPathPlayerTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
        const std::string path = (folder / "GridPaths.olc").string();
        EXPECT_EQ(Save(path, saved), OX_OK);
        return path;
    }

    // With the yard's origin at z = 10 this is its square (3, 2), the gap in the middle row
    // ".#...".
    static inline const NuVector Exit{ 3.5f, 0.0f, 12.5f };
    // The runners have only the teleporter attribute and the visitor only the door one, so each
    // way across is tested by itself. The prisoner starts in square (2, 2) of the yard and wants
    // to reach (4, 4) outside its walls.
    static inline const Traveller Travellers[] = {
        { "Runner A", NuVector(1.5f, 0.0f, 1.5f), NuVector(18.5f, 0.0f, 1.5f), true, false, 1, false },
        { "Runner B", NuVector(1.5f, 0.0f, 3.5f), NuVector(18.5f, 0.0f, 3.5f), true, false, 2, false },
        { "Visitor", NuVector(6.5f, 0.0f, 4.5f), NuVector(15.5f, 0.0f, 4.5f), false, true, 4, false },
        { "Prisoner", NuVector(2.5f, 0.0f, 12.5f), NuVector(4.5f, 0.0f, 14.5f), false, false, 8, true },
    };
    int wall = 0;
};

// One parsed line: the text, the object that owns the script and where it stood at that moment.
// The height is dropped, since the grids are flat.
struct ConsoleLine
{
    std::string Block;
    std::string Owner;
    float X;
    float Z;
};

// Runs the player to its end and returns its console lines in the order they were printed. The raw
// output goes back as well, so that a failed check can show it. Error output is merged in, which
// lets the test search one text for errors.
std::vector<ConsoleLine> PlayerLines(const std::string& composition, int& exitCode, std::string& output)
{
    // Its log and settings beside the composition, away from the build's player folder.
    const std::string command = std::string(PLAYER_PATH) + " --olc " + composition + " --building-block-path " +
                                GRIDS_PLAYER_BLOCKS_DIR + " --frames " + std::to_string(Frames) + " --log " +
                                composition + ".log --config " + composition + ".ini 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<ConsoleLine> lines;
    // The exit code keeps the caller's -1 here, so a player that could not be started fails the
    // test's first check.
    if (!pipe)
        return lines;
    char buffer[4096];
    // The pipe is drained before it is closed, since a player with much to log would otherwise
    // block on a full pipe.
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    exitCode = pclose(pipe);
    // For example, "[INFO]: Visitor: Out (Visitor at 15.5 0 4.5)" gives the text "Visitor: Out",
    // the owner "Visitor", X = 15.5 and Z = 4.5; the fourth group, the height, is matched but not
    // kept.
    const std::regex line(R"(\[INFO\]: ([^(\n]+) \(([^)]+) at (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)\))");
    for (auto match = std::sregex_iterator(output.begin(), output.end(), line); match != std::sregex_iterator();
         ++match)
        lines.push_back(ConsoleLine{ (*match)[1], (*match)[2], std::stof((*match)[3]), std::stof((*match)[5]) });
    return lines;
}

TEST_F(GridPathPlayerTest, CharactersCrossTheTeleporterAndTheDoorAndTheWalledOneGivesUp)
{
    const std::string path = Write();
    int exitCode = -1;
    std::string output;
    const std::vector<ConsoleLine> lines = PlayerLines(path, exitCode, output);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    std::map<std::string, std::vector<std::string>> told;
    std::map<std::string, ConsoleLine> last;
    for (const ConsoleLine& line : lines) {
        // "Runner A: Exit Teleporter" is split into the key "Runner A" and the event "Exit
        // Teleporter". Later lines overwrite the entry in last, which ends up with the position at
        // each character's final event.
        const size_t colon = line.Block.find(": ");
        ASSERT_NE(colon, std::string::npos) << line.Block << "\n" << output;
        told[line.Block.substr(0, colon)].push_back(line.Block.substr(colon + 2));
        last[line.Block.substr(0, colon)] = line;
    }
    EXPECT_EQ(told["Path Graph"], std::vector<std::string>{ "Out" }) << output;
    using Told = std::vector<std::string>;
    // The whole list is compared, so a missing, repeated or misplaced event fails. The visitor's
    // list below holds just "Out": passing the doors must not fire the teleporter outputs.
    for (const char* runner : { "Runner A", "Runner B" })
        EXPECT_EQ(told[runner], (Told{ "Enter Teleporter", "Travel Teleporter", "Exit Teleporter", "Out" }))
            << runner << "\n" << output;
    EXPECT_EQ(told["Visitor"], Told{ "Out" }) << output;
    EXPECT_EQ(told["Prisoner"], Told{ "Can't Follow Path" }) << output;
    for (const Traveller& traveller : Travellers) {
        if (traveller.Walled)
            continue;
        // A character that told nothing gets a zeroed entry here, and the origin is far from each
        // goal, so silence fails the distance check too.
        const ConsoleLine& arrival = last[traveller.Name];
        EXPECT_LT(std::hypot(arrival.X - traveller.Goal.x, arrival.Z - traveller.Goal.z), 0.5f)
            << traveller.Name << " ends at " << arrival.X << ", " << arrival.Z;
    }
    // Still in its yard.
    const ConsoleLine& prisoner = last["Prisoner"];
    // Measured from the prisoner's start, the middle of its cell. The closed exit's centre is a
    // full unit away, so it cannot have got that far.
    EXPECT_LT(std::hypot(prisoner.X - 2.5f, prisoner.Z - 12.5f), 0.6f);
}

} // namespace
