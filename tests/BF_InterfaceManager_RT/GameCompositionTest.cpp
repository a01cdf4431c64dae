// A composition of the game's interface and database blocks, played by the
// build's Player headless. Its options script lists the drivers and modes,
// changes the screen mode through the player and reads the installed mode
// back; its game script keeps a name and a score in the record, a setting
// under the default registry path, saves its high scores into a scrambled
// database and restarts; after the restart it loads them back and exits.
// What the scripts saw is left in the registry for the test to read.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BlockHarness.h"
#include "InterfaceBlockGuids.h"
#include "GraphBuilder.h"
#include "OXDataArray.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OxRegistryKey.h"

namespace interfacetests {
namespace {

namespace fs = std::filesystem;
using OxPlatform::RegistryKey;
using OxPlatform::RegistryStatus;
using OxPlatform::RegistryValueType;

// Builds a composition in memory, saves it to a temporary folder and lets a separate Player
// process run it. The fixture points the configuration folder at that temporary place first, so
// that the test and the process it starts share it. Write wires the graph and returns the saved
// path; the test runs the player on it and waits for its end. Stored and StoredNumber then fetch
// the values the graph left behind, which are the main evidence of how far it got.
constexpr OXGUID RegisterArrayGuid(0x348773DC, 0x19AE6322);
constexpr OXGUID LoadDatabaseGuid(0x05441494, 0x38AC7789);
constexpr OXGUID SaveDatabaseGuid(0x5D303E9D, 0x552C0AF2);
constexpr OXGUID SetDatabasePropertiesGuid(0x1436624F, 0x34E1290A);
constexpr OXGUID GetGameScoreGuid(0x34951557, 0x4D180895);

// Index of the screen mode the options script asks for. The same number must come back from the
// second listing as the installed mode.
constexpr int ChangedMode = 1;

class GameCompositionTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override
    {
        return { INTERFACE_MANAGER_PATH, DATABASE_MANAGER_PATH, LUMIVORE_LOADER_PATH };
    }

    void SetUp() override
    {
        // The process id keeps test processes running side by side apart. A folder left by an
        // earlier process with the same id is cleared first, since an old restart mark in it would
        // send the player straight into the second run.
        folder = fs::temp_directory_path() / ("GameCompositionTest-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        // Set before the harness starts and inherited by the player, which is launched from this
        // process.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        BlockHarness::SetUp();
    }

    void TearDown() override
    {
        // The harness goes down first, while the variable and the folder it may still use are in
        // place.
        BlockHarness::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        // With KEEP_GAME_FOLDER set, the composition, log and database stay on disk for a look
        // after the run.
        if (!getenv("KEEP_GAME_FOLDER"))
            fs::remove_all(folder);
    }

    // A setter of the game's settings under "\Test\", after the record's path.
    OXBehavior* Setting(compose::GraphBuilder& builder, OXGUID guid, const char* name, const char* value)
    {
        // The name serves twice, as the block's label in the graph and as the value's name in the
        // registry, so it is also what Stored must be asked for.
        OXBehavior* block = builder.Block(guid, name);
        // A null value leaves pin 0 open for the caller to wire to another block's output.
        if (value)
            builder.Text(block, 0, value);
        builder.Text(block, 1, "\\Test\\");
        builder.Text(block, 2, name);
        return block;
    }

    // Creates the objects, wires the two chains, saves everything as Game.olc and returns its
    // path. The graph isn't run here; its blocks do their work when the player loads the file.
    std::string Write()
    {
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        OXBeObject* game = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Game"));
        OXDataArray* scores = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "HighScores"));
        OXDataArray* drivers = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Drivers"));
        OXDataArray* modes = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Modes"));
        scores->InsertColumn(-1, OX_ARRAYTYPE_INT, "Points");
        scores->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
        scores->InsertRow(-1);
        const int points = 900;
        scores->SetElementValue(0, 0, &points, 4);
        scores->SetElementStringValue(0, 1, "ADA");

        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Game Script"));
        script->UseGraph();
        script->SetType(1);
        // This one input starts both the options chain and the game chain, so both run again after
        // the restart.
        script->CreateInput("Start");
        compose::GraphBuilder builder(context, script);
        builder.Ordered();
        // Takes pairs of an output and the input it triggers and links them one by one. The first
        // pair of a chain starts from the script's own input or from a branch of an earlier block.
        auto chain = [&](std::initializer_list<std::pair<OXBehaviorIO*, OXBehaviorIO*>> links) {
            for (const auto& [from, to] : links)
                builder.Link(from, to);
        };

        // Options.
        OXBehavior* listDrivers = builder.Block(ListDriverGuid, "List Driver");
        builder.Object(listDrivers, 0, drivers);
        OXBehavior* listModes = builder.Block(ListScreenModesGuid, "List Modes");
        // Pin values are given as text. The same driver index 0 is used for both listings and for
        // the change, so they all speak of the same list of modes.
        builder.Text(listModes, 0, "0");
        builder.Object(listModes, 1, modes);
        OXBehavior* change = builder.Block(ChangeScreenModeGuid, "Change Mode");
        builder.Text(change, 0, "0");
        builder.Text(change, 1, std::to_string(ChangedMode).c_str());
        // A second listing is needed because its output 0 carries the installed mode. Read from
        // the first listing, it would be the mode before the change.
        OXBehavior* listAgain = builder.Block(ListScreenModesGuid, "List Modes Again");
        builder.Text(listAgain, 0, "0");
        builder.Object(listAgain, 1, modes);
        OXBehavior* keepMode = Setting(builder, SetIntegerValueGuid, "Mode", nullptr);
        // The receiving block and its pin come first, the block and output that supply the value
        // second.
        builder.Wire(keepMode, 0, listAgain, 0);
        chain({ { script->GetInput(0), listDrivers->GetInput(0) },
                { listDrivers->GetOutput(0), listModes->GetInput(0) },
                { listModes->GetOutput(0), change->GetInput(0) },
                { change->GetOutput(0), listAgain->GetInput(0) },
                { listAgain->GetOutput(0), keepMode->GetInput(0) } });

        // The game: which run this is.
        OXBehavior* restarted = builder.Block(GetIntegerValueGuid, "Restarted?");
        builder.Text(restarted, 0, "\\Test\\");
        builder.Text(restarted, 1, "Restarted");
        // First run. The name setter takes 4 bytes: "ADA" and its zero.
        OXBehavior* setName = builder.Block(SetGameNameGuid, "Set Name");
        // The pin takes the number as decimal text, 4277313. In little-endian memory its bytes are
        // 41 44 41 00, which is the name with its closing zero.
        builder.Text(setName, 0, std::to_string(0x00414441).c_str());
        OXBehavior* setScore = builder.Block(SetGameScoreGuid, "Set Score");
        builder.Text(setScore, 0, "900");
        OXBehavior* getName = builder.Block(GetGameNameGuid, "Get Name");
        OXBehavior* keepName = Setting(builder, SetStringValueGuid, "Name", nullptr);
        // The value travels over a wire, but the order comes from the chain: the name must be
        // fetched before the block that stores it runs.
        builder.Wire(keepName, 0, getName, 0);
        OXBehavior* getScore = builder.Block(GetGameScoreGuid, "Get Score");
        OXBehavior* keepScore = Setting(builder, SetIntegerValueGuid, "Score", nullptr);
        builder.Wire(keepScore, 0, getScore, 0);
        OXBehavior* setVolume = Setting(builder, SetIntegerValueGuid, "Volume", "7");
        OXBehavior* getVolume = builder.Block(GetIntegerValueGuid, "Get Volume");
        builder.Text(getVolume, 0, "\\Test\\");
        builder.Text(getVolume, 1, "Volume");
        // Stored under a second name on purpose. A look at "Volume" would only prove that the
        // setter works, while "VolumeRead" can be 7 only if the getter delivered it.
        OXBehavior* keepVolume = Setting(builder, SetIntegerValueGuid, "VolumeRead", nullptr);
        builder.Wire(keepVolume, 0, getVolume, 0);
        OXBehavior* properties = builder.Block(SetDatabasePropertiesGuid, "Properties");
        builder.Text(properties, 0, (folder / "scores.db").c_str());
        // The save block is given no array of its own, so the array has to be registered before
        // it, and the file has to be set before both.
        OXBehavior* registration = builder.Block(RegisterArrayGuid, "Register");
        builder.Object(registration, 0, scores);
        OXBehavior* save = builder.Block(SaveDatabaseGuid, "Save");
        // Written as the last step before the restart. Without it the next start would find no
        // value, take the first branch again and restart over and over. Placed earlier, it would
        // claim a finished first run before the scores were saved.
        OXBehavior* markRestart = Setting(builder, SetIntegerValueGuid, "Restarted", "1");
        OXBehavior* restart = builder.Block(RestartOLCGuid, "Restart");
        chain({ { script->GetInput(0), restarted->GetInput(0) },
                { restarted->GetOutput(1), setName->GetInput(0) },
                { setName->GetOutput(0), setScore->GetInput(0) },
                { setScore->GetOutput(0), getName->GetInput(0) },
                { getName->GetOutput(0), keepName->GetInput(0) },
                { keepName->GetOutput(0), getScore->GetInput(0) },
                { getScore->GetOutput(0), keepScore->GetInput(0) },
                { keepScore->GetOutput(0), setVolume->GetInput(0) },
                { setVolume->GetOutput(0), getVolume->GetInput(0) },
                { getVolume->GetOutput(0), keepVolume->GetInput(0) },
                { keepVolume->GetOutput(0), properties->GetInput(0) },
                { properties->GetOutput(0), registration->GetInput(0) },
                { registration->GetOutput(0), save->GetInput(0) },
                { save->GetOutput(0), markRestart->GetInput(0) },
                { markRestart->GetOutput(0), restart->GetInput(0) } });

        // After the restart: the registrations are gone with the reset.
        OXBehavior* propertiesAgain = builder.Block(SetDatabasePropertiesGuid, "Properties Again");
        // The same file as in the first run; it has to be set again before the load.
        builder.Text(propertiesAgain, 0, (folder / "scores.db").c_str());
        OXBehavior* load = builder.Block(LoadDatabaseGuid, "Load");
        // The array to load is named by its text on pin 1, which must match the name the array was
        // created with.
        builder.Text(load, 1, "HighScores");
        // Linked to the load's output 0, so this mark appears only if the load got that far. The
        // exit comes after it, or the player could close before the value is written.
        OXBehavior* markLoaded = Setting(builder, SetIntegerValueGuid, "Loaded", "1");
        OXBehavior* exit = builder.Block(ExitToSystemGuid, "Exit");
        chain({ { restarted->GetOutput(0), propertiesAgain->GetInput(0) },
                { propertiesAgain->GetOutput(0), load->GetInput(0) },
                { load->GetOutput(0), markLoaded->GetInput(0) },
                { markLoaded->GetOutput(0), exit->GetInput(0) } });

        EXPECT_EQ(game->AddScript(script), OX_OK);
        level->AddObject(game);
        // The script isn't listed itself; it is attached to the game object, which is. The arrays
        // have to be listed because the graph's pins refer to them.
        OXObjectArray saved;
        for (OXObject* object :
             { static_cast<OXObject*>(level), static_cast<OXObject*>(game), static_cast<OXObject*>(scores),
               static_cast<OXObject*>(drivers), static_cast<OXObject*>(modes) })
            saved.InsertRear(object);
        const std::string path = (folder / "Game.olc").string();
        // Mistakes made while wiring are collected by the builder and reported here one by one.
        // They don't stop the test, so the player's own result is still seen beside them.
        for (const std::string& fault : builder.Faults())
            ADD_FAILURE() << fault;
        EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        return path;
    }

    // Looks in the key that the "\Test\" path of the blocks leads to. Returns false if the key or
    // the value is missing; otherwise type and data are filled.
    bool Stored(const char* name, RegistryValueType& type, std::string& data)
    {
        RegistryKey key;
        if (RegistryKey::Open(OxPlatform::RegistryHiveId::CurrentUser, "Software\\Tiltway\\Settings\\Test",
                              OxPlatform::RegistryAccess::Read, key) != RegistryStatus::Success)
            return false;
        char bytes[256] = {};
        // Holds the buffer's capacity going in and the value's length coming out. The data is
        // taken by that length, so zero bytes inside or at the end of a text are kept.
        uint32_t size = sizeof(bytes);
        if (key.QueryValue(name, &type, bytes, &size) != RegistryStatus::Success)
            return false;
        data.assign(bytes, size);
        return true;
    }

    // Returns -1 if the value is missing, isn't an integer or isn't 4 bytes long. No value
    // expected by the test is -1, so a missing one can't pass for a match.
    int StoredNumber(const char* name)
    {
        RegistryValueType type = RegistryValueType::None;
        std::string data;
        if (!Stored(name, type, data) || type != RegistryValueType::Integer || data.size() != 4)
            return -1;
        int value = 0;
        std::memcpy(&value, data.data(), 4);
        return value;
    }

    fs::path folder;
};

TEST_F(GameCompositionTest, ThePlayerRunsTheGamesScriptsThroughARestartToItsExit)
{
    const std::string path = Write();
    const std::string log = path + ".log";
    // The frame limit ends the run even if the graph never reaches its exit block. What the player
    // prints goes to a file of its own beside the log.
    const std::string command = std::string(PLAYER_PATH) + " --olc " + path + " --frames 20 --log " + log +
                                " --config " + path + ".ini > " + path + ".out 2>&1";
    // Waits for the player to end, so the log, the registry values and the database are complete
    // when they are read below.
    const int status = std::system(command.c_str());
    std::string logged;
    // A missing log isn't a failure here: the text stays empty and the checks below still report
    // what went wrong.
    if (FILE* file = std::fopen(log.c_str(), "r")) {
        char buffer[4096];
        while (size_t read = std::fread(buffer, 1, sizeof(buffer), file))
            logged.append(buffer, read);
        std::fclose(file);
    }
    // Attaches the player's log to each failure that follows, since the cause lies in the other
    // process.
    SCOPED_TRACE(logged);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(StoredNumber("Restarted"), 1);
    EXPECT_EQ(StoredNumber("Score"), 900);
    EXPECT_EQ(StoredNumber("VolumeRead"), 7);
    EXPECT_EQ(StoredNumber("Mode"), ChangedMode);
    // The value furthest along the second run. It needs the first run, the restart and the load to
    // have worked in turn.
    EXPECT_EQ(StoredNumber("Loaded"), 1);
    RegistryValueType type = RegistryValueType::None;
    std::string name;
    // Fatal, unlike the checks above, because there is no text to compare if the value is missing.
    ASSERT_TRUE(Stored("Name", type, name));
    // The length of 4 takes in the closing zero; a plain "ADA" would have three characters and not
    // match the stored bytes.
    EXPECT_EQ(name, std::string("ADA", 4));
    EXPECT_TRUE(fs::exists(folder / "scores.db"));
    EXPECT_EQ(logged.find("Failed to change screen mode."), std::string::npos);
}

} // namespace
} // namespace interfacetests
