// The game's dressing in a composition of its own: a floor, a stand-in ball
// named "Ball" driven by a script of the test, and "Game State" as the game
// makes it, the dressing added as the tool adds it. Played in the engine
// here, frame by frame, for the sounds and sparks at their events; played
// by the program for the picture of the sky, the haze and the shadow; its
// sound files read back by sox.
#include "CompositionBuilder.h"
#include "DressingParts.h"
#include "GameParts.h"
#include "GamePlayer.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXPluginManager.h"
#include "OXSoundManager.h"
#include "OXWaveSound.h"
#include "PlayerProgramSupport.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <tuple>

namespace {

// These identify building blocks from the plugins that SetUpTestSuite parses; the script cannot be
// built unless they are loaded first.
constexpr OXGUID DelayerGuid(0x15D472A5, 0x3BEA409F);
constexpr OXGUID TimerGuid(0xA2A5A63A, 0xE4E7E8E5);
constexpr OXGUID TranslateGuid(0x000D000D, 0x000D000D);
constexpr OXGUID SetCellGuid(0x30ED1C6D, 0x4A3B7067);

// The stand-in ball's drive: still, then rolling a fixed way each frame,
// stopped short, an extra taken, the goal reached; then a new game and its
// first extra. It rolls fast, for the rumble is as loud as its file and
// no louder.
constexpr float StepPerFrame = 0.4f;
// Each wait is used twice, once in either game. The script thus runs 0.5 s still, 1 s rolling,
// then the extra at about 1.9 s, the goal at 2.4 s, the new game at 2.9 s and its first extra at
// 3.3 s.
constexpr const char* BeforeExtra = "0m 0s 400ms";
constexpr const char* BeforeGoal = "0m 0s 500ms";

// Squares of 8 pixels in two shades. Green is well above blue in both, 0x8C over 0x5A and 0x74
// over 0x48, which the picture test relies on to recognise the near floor.
uint32_t FloorPixel(int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xFF6E8C5Au : 0xFF5A7448u; }

// The test's script on the ball: the events the dressing answers.
void Drive(compose::CompositionBuilder& composition, OX3dEntity* ball, OXDataArray* state)
{
    compose::GraphBuilder drive = composition.Script(ball, "Test Drive");
    OXBehavior* still = drive.Block(DelayerGuid, "Still");
    OXBehavior* rolling = drive.Block(TimerGuid, "Rolling");
    OXBehavior* step = drive.Block(TranslateGuid, "Step");
    OXBehavior* toExtra = drive.Block(DelayerGuid, "To Extra");
    OXBehavior* extra = drive.Block(SetCellGuid, "Extra");
    OXBehavior* toGoal = drive.Block(DelayerGuid, "To Goal");
    OXBehavior* goal = drive.Block(SetCellGuid, "Goal");
    // A new game: the state from nothing again, and its first extra.
    OXBehavior* toNewGame = drive.Block(DelayerGuid, "To New Game");
    OXBehavior* noExtras = drive.Block(SetCellGuid, "No Extras");
    OXBehavior* playing = drive.Block(SetCellGuid, "Playing");
    OXBehavior* toFirstExtra = drive.Block(DelayerGuid, "To First Extra");
    OXBehavior* firstExtra = drive.Block(SetCellGuid, "First Extra");
    // Checked before the blocks are used, since one that could not be made must not be wired. The
    // fault text is read only when the check fails, so an empty list of faults does no harm.
    ASSERT_TRUE(drive.IsComplete()) << drive.Faults().front();
    drive.Text(still, 0, "0m 0s 500ms");
    drive.Text(rolling, 0, "0m 1s 0ms");
    drive.Value(step, 0, NuVector(0.0f, 0.0f, StepPerFrame));
    drive.Text(toExtra, 0, BeforeExtra);
    drive.Text(toGoal, 0, BeforeGoal);
    drive.Text(toNewGame, 0, BeforeGoal);
    drive.Text(toFirstExtra, 0, BeforeExtra);
    // Each of these blocks writes one value into row 0 of the state: input 0 is the row, 1 the
    // column and 2 the value.
    for (const auto& [cell, column, value] :
         {std::tuple{extra, game::ExtrasColumn, 1}, std::tuple{goal, game::PhaseColumn, int(game::GoalPhase)},
          std::tuple{noExtras, game::ExtrasColumn, 0}, std::tuple{playing, game::PhaseColumn, int(game::PlayingPhase)},
          std::tuple{firstExtra, game::ExtrasColumn, 1}}) {
        drive.Target(cell, state);
        drive.Value(cell, 0, 0);
        drive.Value(cell, 1, static_cast<int>(column));
        drive.Value(cell, 2, value);
    }
    drive.Start(still);
    drive.Link(still, 0, rolling, 0);
    // Rolling and Step form a loop that comes round once a frame and moves the ball each time.
    // When the timer runs out, Rolling leaves by output 0 instead, and the ball stops where it is.
    drive.Link(rolling, 1, step, 0);
    drive.Link(step, 0, rolling, 1, 1);
    drive.Link(rolling, 0, toExtra, 0);
    drive.Link(toExtra, 0, extra, 0);
    drive.Link(extra, 0, toGoal, 0);
    drive.Link(toGoal, 0, goal, 0);
    // From the goal on the chain clears the extras before it sets the playing phase. The search
    // for the new game's first extra depends on this order.
    drive.Link(goal, 0, toNewGame, 0);
    drive.Link(toNewGame, 0, noExtras, 0);
    drive.Link(noExtras, 0, playing, 0);
    drive.Link(playing, 0, toFirstExtra, 0);
    drive.Link(toFirstExtra, 0, firstExtra, 0);
    ASSERT_TRUE(drive.IsComplete()) << drive.Faults().front();
}

// One frame of the engine's run, as the test reads it.
struct Frame {
    double Seconds = 0.0;
    float BallZ = 0.0f;
    int Extras = 0;
    int Phase = 0;
    float RollGain = 0.0f;
    bool Roll = false, Impact = false, PickUp = false, Goal = false;
    bool PickUpSparks = false, GoalSparks = false;
};

class GameDressingTest : public testing::Test
{
protected:
    // Builds one engine context and one level for the whole suite. The plugins must be parsed
    // before a render engine can be looked up, and the state must be built before the dressing and
    // before Drive, which writes to it. A failed ASSERT ends the set-up at that point.
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder;
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        for (const char* leaf : {"RenderEngines", "Managers", "BuildingBlocks", "Plugins"})
            plugins->ParsePlugins((runtime + "/" + leaf).c_str());
        const int renderEngine = GamePlayer::FindRenderEngine(plugins);
        ASSERT_GE(renderEngine, 0);
        ASSERT_EQ(OXCreateContext(&s_Context, nullptr, renderEngine, 0), OX_OK);
        compose::CompositionBuilder composition(s_Context, "Dressing Level");
        OXCamera* camera =
            composition.Camera(game::CameraName, NuVector(0.0f, 2.5f, -7.0f), NuVector(0.0f, 0.8f, 4.0f));
        OXMaterial* floorMaterial =
            composition.Textured("Test Floor", composition.Picture("Test Floor Picture", 64, 64, FloorPixel));
        OX3dEntity* floor =
            composition.Object("Test Floor", NuVector(0.0f, 0.0f, 70.0f), composition.Grid("Test Floor Mesh", 80.0f, 16, floorMaterial));
        OXMaterial* ballMaterial = composition.Textured(
            "Test Ball", composition.Picture("Test Ball Picture", 8, 8, [](int, int) { return 0xFFD03020u; }));
        s_Ball = composition.Object(game::BallName, NuVector(0.0f, 0.5f, 0.0f),
                                   composition.Ball("Test Ball Mesh", 0.5f, ballMaterial));
        ASSERT_TRUE(camera && floor && s_Ball && composition.IsComplete()) << composition.Faults().front();
        composition.Mark(floor, "Floor", 0);
        std::vector<std::string> faults;
        game::Parts parts;
        // The dressing writes its wave files below this folder, in Sounds, where the tests pick
        // them up.
        parts.folder = s_Folder->Path();
        ASSERT_TRUE(game::BuildState(composition, parts, faults));
        ASSERT_TRUE(game::BuildDressing(composition, parts, faults)) << (faults.empty() ? "" : faults.front());
        Drive(composition, s_Ball, parts.state);
        s_State = parts.state;
        // Saved before the level is ever played, so the file holds the starting state and the
        // program's test does not depend on the engine's test having run.
        ASSERT_EQ(composition.Save((*s_Folder / "Dressing.olc").c_str()), OX_OK);
        s_Level = composition.Level();
    }
    static void TearDownTestSuite()
    {
        // The set-up may have stopped before there was a context. When there is one, it is closed
        // before the engine is shut down.
        if (s_Context)
            OXCloseContext(s_Context);
        s_Context = nullptr;
        OXShutdown();
        delete s_Folder;
    }

    // Sound objects carry the file's name without its extension, so the stem is the key to look
    // up.
    static OXWaveSound* Sound(const char* file)
    {
        const std::string name = std::filesystem::path(file).stem().string();
        return OXWaveSound::Cast(s_Context->GetObjectByNameAndClass(name.c_str(), OXCID_WAVESOUND));
    }
    static OXBehavior* Block(const char* name)
    {
        return OXBehavior::Cast(s_Context->GetObjectByNameAndClass(name, OXCID_BEHAVIOR));
    }

    static inline TemporaryFolder* s_Folder = nullptr;
    static inline OXContext* s_Context = nullptr;
    // The level, the ball and the state are objects made in the context and are not released here;
    // they must not be used once it is closed.
    static inline OXLevel* s_Level = nullptr;
    static inline OX3dEntity* s_Ball = nullptr;
    static inline OXDataArray* s_State = nullptr;
};

// Reads row 0, the row that the script writes.
int StateCell(OXDataArray* state, int column)
{
    int value = 0;
    state->GetElementValue(0, column, &value);
    return value;
}

// The first frame at which the condition holds, or -1.
template <class Condition> int FirstFrame(const std::vector<Frame>& frames, Condition condition, int from = 0)
{
    // The result counts from the start of the run even when the search begins later, so results
    // can be compared with each other.
    for (int index = from; index < static_cast<int>(frames.size()); ++index)
        if (condition(frames[static_cast<size_t>(index)]))
            return index;
    return -1;
}

} // namespace

TEST_F(GameDressingTest, TheSoundsAreWaveFilesOfTheirLengthThatSoxReads)
{
    const struct {
        const char* File;
        double Seconds;
    } sounds[] = {{game::dressing::RollSound, 1.0},
                  {game::dressing::ImpactSound, 0.2},
                  {game::dressing::PickUpSound, 0.26},
                  {game::dressing::GoalSound, 0.92}};
    for (const auto& sound : sounds) {
        const std::string path = *s_Folder / (std::string("Sounds/") + sound.File);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // Four calls print rate, channels, bits and length in seconds, and the stream below reads
        // them in that same order.
        const std::string info = CommandOutput("sox --i -r '" + path + "'; sox --i -c '" + path + "'; sox --i -b '" +
                                               path + "'; sox --i -D '" + path + "'");
        std::istringstream fields(info);
        double rate = 0, channels = 0, bits = 0, seconds = 0;
        fields >> rate >> channels >> bits >> seconds;
        EXPECT_EQ(rate, 22050) << sound.File << "\n" << info;
        EXPECT_EQ(channels, 1) << sound.File;
        EXPECT_EQ(bits, 16) << sound.File;
        // A hundredth of a second is about 220 samples at this rate.
        EXPECT_NEAR(seconds, sound.Seconds, 0.01) << sound.File;
        // Loud enough to hear, and never clipped.
        const std::string stat = CommandOutput("sox '" + path + "' -n stat 2>&1");
        const size_t at = stat.find("Maximum amplitude:");
        ASSERT_NE(at, std::string::npos) << stat;
        // 18 is the length of "Maximum amplitude:", and atof skips the blanks after it.
        const double peak = std::atof(stat.c_str() + at + 18);
        EXPECT_GT(peak, 0.2) << sound.File;
        // Full scale is 1.0, and a 16-bit sample at its limit reads as about 0.99997, so a clipped
        // sound goes over this bound.
        EXPECT_LT(peak, 0.999) << sound.File;
    }
}

TEST_F(GameDressingTest, EachEventOfTheBallAndTheStatePlaysItsSoundAndSparks)
{
    OXWaveSound* roll = Sound(game::dressing::RollSound);
    OXWaveSound* impact = Sound(game::dressing::ImpactSound);
    OXWaveSound* pickUp = Sound(game::dressing::PickUpSound);
    OXWaveSound* goal = Sound(game::dressing::GoalSound);
    OXBehavior* pickUpSparks = Block("Pick-up Sparks");
    OXBehavior* goalSparks = Block("Goal Sparks");
    ASSERT_TRUE(roll && impact && pickUp && goal && pickUpSparks && goalSparks);
    ASSERT_NE(s_Context->GetManagerByGuid(SOUND_MANAGER_GUID), nullptr);

    // Launched with a reset, so the run begins from the initial state of the level's objects.
    s_Level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_RESET);
    s_Context->Play();
    std::vector<Frame> frames;
    const auto start = std::chrono::steady_clock::now();
    // An upper bound in case an event never comes: 200 frames with 33 ms of sleep last at least
    // 6.6 s, about twice the script's 3.3 s.
    for (int index = 0; index < 200; ++index) {
        s_Context->Process();
        Frame frame;
        frame.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        NuVector position;
        // Everything is read after Process, so a frame records the outcome of its own step.
        s_Ball->GetPosition(&position);
        frame.BallZ = position.z;
        frame.Extras = StateCell(s_State, game::ExtrasColumn);
        frame.Phase = StateCell(s_State, game::PhaseColumn);
        frame.RollGain = roll->GetGain();
        frame.Roll = roll->IsPlaying();
        frame.Impact = impact->IsPlaying();
        frame.PickUp = pickUp->IsPlaying();
        frame.Goal = goal->IsPlaying();
        frame.PickUpSparks = pickUpSparks->IsActive();
        frame.GoalSparks = goalSparks->IsActive();
        frames.push_back(frame);
        // Stop once the new game's extra has been there for four frames, which covers the two
        // frames of delay allowed below. This needs a state that does not start in the playing
        // phase; otherwise the run would end at the first game's extra, before the goal.
        if (frame.Phase == game::PlayingPhase && frame.Extras > 0 && frames.size() > 3 &&
            frames[frames.size() - 4].Extras > 0)
            break;
        // The script's waits are real time, so the frames are spaced at roughly 30 a second
        // instead of running through at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    s_Context->Pause();
    // The whole run as text, added to the failure messages so that a wrong moment can be seen
    // among its neighbours.
    std::ostringstream timeline;
    for (const Frame& frame : frames)
        timeline << frame.Seconds << "s z " << frame.BallZ << " extras " << frame.Extras << " phase " << frame.Phase
                 << " gain " << frame.RollGain << " roll/impact/pick-up/goal " << frame.Roll << frame.Impact
                 << frame.PickUp << frame.Goal << " sparks " << frame.PickUpSparks << frame.GoalSparks << "\n";
    const std::string told = timeline.str();

    const int moving = FirstFrame(frames, [](const Frame& f) { return f.BallZ > 0.01f; });
    // Some frames must come before the first movement, or the check for silence while the ball
    // stands would have nothing to look at.
    ASSERT_GT(moving, 2) << told;
    // The ball has stopped at the first frame whose position equals the previous one's. The index
    // comes from the frame's address, so the condition must take its frame by reference, and
    // starting at moving + 1 ensures that there is a previous frame.
    const int stopped = FirstFrame(
        frames, [&](const Frame& f) { return f.BallZ > 0.01f && f.BallZ == frames[&f - frames.data() - 1].BallZ; },
        moving + 1);
    const int extra = FirstFrame(frames, [](const Frame& f) { return f.Extras > 0; });
    const int atGoal = FirstFrame(frames, [](const Frame& f) { return f.Phase == game::GoalPhase; });
    const int newGame = FirstFrame(frames, [](const Frame& f) { return f.Phase == game::PlayingPhase; });
    // Searched from the new game on, since the first game's extra would be found otherwise. The
    // count is already 0 at that frame.
    const int firstExtra = FirstFrame(frames, [](const Frame& f) { return f.Extras > 0; }, newGame);
    // An event that was not found is -1, and a -1 for stopped, extra, atGoal or firstExtra breaks
    // one of these comparisons.
    ASSERT_TRUE(stopped > moving && extra > stopped && atGoal > extra && firstExtra > newGame + 2) << told;

    // The rumble loops from the start, silent while the ball stands and loud
    // while it rolls.
    EXPECT_TRUE(frames[0].Roll) << told;
    EXPECT_LT(frames[0].RollGain, 0.05f) << told;
    EXPECT_LT(frames[static_cast<size_t>(moving - 1)].RollGain, 0.05f) << told;
    // The gain gets two frames to follow the ball, both when it starts and when it stops.
    EXPECT_GT(frames[static_cast<size_t>(moving + 2)].RollGain, 0.5f) << told;
    EXPECT_LT(frames[static_cast<size_t>(stopped + 2)].RollGain, 0.05f) << told;
    for (const Frame& frame : frames)
        ASSERT_LE(frame.RollGain, 1.0f) << told;
    // Each one-shot sounds just after its event and not before; the sparks
    // with the pick-up and the goal.
    const struct {
        const char* What;
        int Event;
        // A pointer to the flag lets one loop check all five kinds of event.
        bool Frame::*Played;
    } shots[] = {{"impact", stopped, &Frame::Impact},
                 {"pick-up", extra, &Frame::PickUp},
                 {"goal", atGoal, &Frame::Goal},
                 {"pick-up sparks", extra, &Frame::PickUpSparks},
                 {"goal sparks", atGoal, &Frame::GoalSparks}};
    for (const auto& shot : shots) {
        // Searched from the first frame, so a sound that came too early gives a smaller index and
        // one that never played gives -1; both fail the next check. An extra at frame 60, for
        // example, must be heard at 60, 61 or 62.
        const int played = FirstFrame(frames, [&](const Frame& f) { return f.*shot.Played; });
        EXPECT_GE(played, shot.Event) << shot.What << "\n" << told;
        EXPECT_LE(played, shot.Event + 2) << shot.What << "\n" << told;
    }
    // The new game's first extra sounds as the first game's did, once the
    // first game's chime is over.
    ASSERT_FALSE(frames[static_cast<size_t>(firstExtra - 1)].PickUp) << told;
    const int again = FirstFrame(frames, [](const Frame& f) { return f.PickUp; }, firstExtra);
    EXPECT_GE(again, firstExtra) << told;
    EXPECT_LE(again, firstExtra + 2) << told;
}

TEST_F(GameDressingTest, TheProgramShowsTheSkyTheHazeAndTheBallsShadow)
{
    // Beside the program, its sounds in the program's Sounds folder: the
    // rumble, which plays from the first frame, is found there by its name.
    Installation installation;
    TemporaryFolder output;
    const std::string composition = installation.File("Dressing.olc");
    std::filesystem::copy_file(*s_Folder / "Dressing.olc", composition);
    for (const auto& sound : std::filesystem::directory_iterator(*s_Folder / "Sounds"))
        std::filesystem::copy_file(sound.path(), installation.File("Sounds") + "/" + sound.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string shot = output / "dressing.bmp";
    ProgramRun run(Command(installation, {"--olc", composition, "--frames", "4", "--screenshot", shot}),
                   output / "out.txt");
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    // The program can exit with 0 although a sound was not found, so its output is searched for
    // the message too.
    EXPECT_EQ(run.Output().find("Failed to load the sound file"), std::string::npos) << run.Output();
    int width = 0, height = 0, channels = 0;
    // The last argument asks for three bytes a pixel whatever the file holds, so the offsets below
    // do not depend on its format.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(shot.c_str(), &width, &height, &channels, 3),
                                                     stbi_image_free);
    ASSERT_TRUE(pixels) << run.Output();
    const std::string pictures = std::string(OX_TEST_PICTURES_DIR);
    std::filesystem::create_directories(pictures);
    // Written before any comparison, so the picture is there to look at when a check below fails.
    stbi_write_png((pictures + "/GameDressing.png").c_str(), width, height, 3, pixels.get(), width * 3);
    // Close to the reference a person looked at: small differences of the
    // rasteriser pass, a sky, haze or shadow gone does not.
    int referenceWidth = 0, referenceHeight = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> reference(
        stbi_load(GAME_DRESSING_REFERENCE, &referenceWidth, &referenceHeight, &channels, 3), stbi_image_free);
    ASSERT_TRUE(reference) << GAME_DRESSING_REFERENCE;
    // The sizes must agree before the loop, which walks both pictures with a single index.
    ASSERT_EQ(referenceWidth, width);
    ASSERT_EQ(referenceHeight, height);
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    size_t far = 0;
    double total = 0.0;
    for (size_t index = 0; index < bytes; ++index) {
        const int difference = std::abs(int(pixels.get()[index]) - int(reference.get()[index]));
        total += difference;
        // Two measures are kept: the average catches a slight change over the whole picture, and
        // the count of large differences a strong one in a small part. At 640 x 480 there are
        // 921,600 bytes, of which fewer than 9,216 may be off by more than 48.
        far += difference > 48 ? 1 : 0;
    }
    EXPECT_LT(total / bytes, 4.0) << "against " << GAME_DRESSING_REFERENCE;
    EXPECT_LT(far, bytes / 100) << "against " << GAME_DRESSING_REFERENCE;

    const auto at = [&](int x, int y) {
        const stbi_uc* pixel = pixels.get() + (static_cast<size_t>(y) * width + x) * 3;
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };
    const auto brightness = [&](int x, int y) {
        const auto pixel = at(x, y);
        return pixel[0] + pixel[1] + pixel[2];
    };
    // The sky above: blue, darker towards the top.
    const auto top = at(width / 2, 4);
    EXPECT_GT(top[2], top[0] + 40) << "sky at the top";
    // Far floor fades into the horizon's haze: just below the horizon the
    // floor is nearly the fog's colour; the near floor keeps its green.
    int horizon = -1;
    // Takes the first row from the top whose red lies within 177 to 223 and whose blue is at least
    // 215. Row 0 does not count, as there must be sky above the haze.
    for (int y = 0; y < height && horizon < 0; ++y)
        if (std::abs(at(width / 2, y)[0] - 0xC8) < 24 && std::abs(at(width / 2, y)[2] - 0xEE) < 24)
            horizon = y;
    EXPECT_GT(horizon, 0) << "no haze of the horizon's colour";
    const auto nearFloor = at(width / 2, height - 4);
    EXPECT_GT(nearFloor[1], nearFloor[2] + 10) << "the near floor is green";
    // The shadow: beneath the ball the floor is darker than beside it.
    const int ballBottom = [&] {
        for (int y = height - 1; y > height / 3; --y) {
            const auto pixel = at(width / 2, y);
            if (pixel[0] > pixel[1] + 60)
                return y;
        }
        return -1;
    }();
    ASSERT_GT(ballBottom, 0) << "no ball";
    // Three rows below the edge lies floor rather than ball; the limit keeps the row inside the
    // picture.
    const int below = std::min(height - 1, ballBottom + 3);
    // Both points are on the same row, so they have about the same distance and haze, and the
    // shadow makes the difference. The picture must be more than 240 pixels wide for the second
    // point to be on it.
    EXPECT_LT(brightness(width / 2, below) + 40, brightness(width / 2 + 120, below)) << "no shadow under the ball";
}
