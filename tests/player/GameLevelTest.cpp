// The game's level played by the player headless, its keys sent through the
// input layer as a person's would be: a driver reads the ball and the
// "Game State" array every frame and holds the arrow keys that take the
// ball along the track, off the narrow bridge once, and on to the goal.
// The demo, the script steering alone, is played too.
#include "GameParts.h"
#include "GameRunFixture.h"
#include "GamePlayer.h"
#include "NuVector.h"
#include "NuWindowMessages.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "PlayerLogger.h"

#include <SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the game shows of itself in one frame.
struct Sample {
    // Counted from 1, so the tests find frame n at samples[n - 1].
    int Frame = 0;
    NuVector Ball;
    // The -1 stays when the state array is not found, which keeps a missing array apart from a row
    // of zeros.
    int Phase = -1, Lives = -1, Score = -1, Time = -1, Checkpoint = -1, Extras = -1, Demo = -1;
    // How far the deck's up axis leans from the world's, in degrees.
    float DeckTilt = 0.0f;
};

// Receives the full frames as PNG files and their 8 x 8 block averages; the references are read
// from another folder, GAME_LEVEL_REFERENCES.
const std::string Pictures = std::string(PLAYER_PICTURES_DIR);
// The frame's colours, as the render context dumps them.
constexpr int ColorBuffer = 1;

// Unscoped on purpose of use: the values convert to int and go straight into the std::set<int>
// that Hold takes.
enum Arrow { Up = SDL_SCANCODE_UP, Down = SDL_SCANCODE_DOWN, Left = SDL_SCANCODE_LEFT, Right = SDL_SCANCODE_RIGHT };

class GameLevelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is caught before the player starts and let go after its shutdown, so it spans
        // the whole run.
        m_Log = std::make_unique<CapturedPlayerLog>();
        InstallIn(m_Settings, m_Folder);
        std::filesystem::create_directories(Pictures);
    }
    void TearDown() override
    {
        // A test may end with keys still down, since its driver stops in mid-play. Key leaves
        // m_Held alone, so the loop can walk the set while it sends the releases.
        for (int key : m_Held)
            Key(key, false);
        m_Player.Shutdown();
        m_Log.reset();
    }

    // Puts a key event in SDL's queue. SDL_PushEvent does not change what SDL_GetKeyboardState
    // reports, so the key reaches code that handles events. Just the scancode is filled in; the
    // key symbol stays zero.
    static void Key(int scancode, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        SDL_PushEvent(&event);
    }

    // The keys held from now on; the others are released.
    void Hold(std::set<int> keys)
    {
        // Sends the differences between the old set and the new one, releases first. With Up held,
        // Hold({Right}) sends Up released and Right pressed; the same call in the next frame sends
        // nothing, so a driver can call it every frame.
        for (int key : m_Held)
            if (!keys.count(key))
                Key(key, false);
        for (int key : keys)
            if (!m_Held.count(key))
                Key(key, true);
        // Replaced last, because both loops compare against the keys held before.
        m_Held = std::move(keys);
    }

    // Looks the objects up by name anew for every sample. One that is not found leaves its fields
    // at their defaults, and the checks after the run then fail on the values.
    Sample Read(int frame)
    {
        Sample sample;
        sample.Frame = frame;
        OXContext* context = m_Player.context;
        auto* state = OXDataArray::Cast(context->GetObjectByNameAndClass(game::StateName, OXCID_DATAARRAY));
        auto* ball = OX3dEntity::Cast(context->GetObjectByNameAndClass(game::BallName, OXCID_3DOBJECT));
        if (ball)
            ball->GetPosition(&sample.Ball);
        if (auto* deck = OX3dEntity::Cast(context->GetObjectByNameAndClass("Tilting Deck", OXCID_3DOBJECT))) {
            NuVector up;
            deck->GetOrientation(nullptr, &up, nullptr, nullptr);
            up.Normalize();
            // For a unit vector, y is the cosine of the angle to the world's up: 0.9962 gives
            // about 5 degrees. Rounding can leave y a hair above 1, where acos returns NaN, hence
            // the clamp.
            sample.DeckTilt = std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
        }
        if (state) {
            // The order is that of the state array's columns, since the loop pairs them by index.
            // A column added to the game needs a field here too, or the loop runs past the end of
            // this list.
            int* cells[] = {&sample.Phase, &sample.Lives, &sample.Score, &sample.Time, &sample.Checkpoint,
                            &sample.Extras, &sample.Demo};
            for (int column = 0; column < game::StateColumnCount; ++column)
                state->GetElementValue(0, column, cells[column]);
        }
        return sample;
    }

    // Plays the composition, the driver choosing the keys after each frame,
    // until it says stop or the frames run out.
    std::vector<Sample> Play(const char* composition, int frames,
                             const std::function<bool(const std::vector<Sample>&)>& driver)
    {
        std::vector<Sample> samples;
        // ASSERT macros need a void function, so the failure is added by hand and an empty list
        // returned. That is why the tests check the samples before they use back().
        if (!m_Player.Init(m_Settings, m_Settings, nullptr) || !m_Player.Load(composition)) {
            ADD_FAILURE() << "the player does not start the level\n" << m_Log->Text();
            return samples;
        }
        // Set before Play and Run so that the first frames are sampled too. The sample is stored
        // before the driver is asked, so played.back() is the frame just drawn and the keys chosen
        // act on later ones.
        m_Player.SetFrameObserver([&](int frame) {
            samples.push_back(Read(frame));
            // At the frame limit the driver is not asked again. Either way the run ends through
            // the window's close message, which lets Run return by itself.
            if (frame >= frames || !driver(samples))
                NuPostMessage(m_Player.mainWindow, NU_WM_CLOSE, 0, 0);
        });
        m_Player.Play();
        m_Player.Run();
        return samples;
    }

    // The frame drawn last, kept as a picture, held against its reference
    // in blocks of 8 x 8 pixels.
    void Screenshot(const std::string& name)
    {
        const std::string file = m_Folder / (name + ".bmp");
        // A failed assertion leaves this helper, not the test: the play goes on and the picture is
        // missing from the later comparison, with the failure on record.
        ASSERT_EQ(m_Player.renderContext->DumpToFile(file.c_str(), nullptr, ColorBuffer), 0);
        int width = 0, height = 0, channels = 0;
        // The final 3 makes stb return three bytes a pixel whatever the file holds, which the
        // sizes below count on; channels receives the file's own count.
        unsigned char* rgb = stbi_load(file.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(rgb, nullptr);
        stbi_write_png((Pictures + "/GameLevel-" + name + ".png").c_str(), width, height, 3, rgb, width * 3);
        // Copied, as stb's buffer is freed next. The comparison waits until the run is over.
        m_Shots.push_back({name, std::vector<unsigned char>(rgb, rgb + width * height * 3), width, height});
        stbi_image_free(rgb);
    }

    void CompareWithReferences()
    {
        constexpr int Block = 8;
        for (const Shot& shot : m_Shots) {
            // The camera frames the ball: its red near the picture's middle.
            int red = 0;
            // The middle four tenths each way: in a 640 x 480 picture, x from 192 to 447 and y
            // from 144 to 335.
            for (int y = shot.Height * 3 / 10; y < shot.Height * 7 / 10; ++y)
                for (int x = shot.Width * 3 / 10; x < shot.Width * 7 / 10; ++x) {
                    const unsigned char* pixel = &shot.Rgb[static_cast<size_t>((y * shot.Width + x) * 3)];
                    // Red must be bright and more than twice both other channels: (150, 60, 50)
                    // counts, (150, 80, 50) does not, as twice 80 is 160.
                    red += pixel[0] > 110 && pixel[0] > 2 * pixel[1] && pixel[0] > 2 * pixel[2] ? 1 : 0;
                }
            EXPECT_GT(red, 300) << shot.Name << ": the ball is not in the middle of the picture";
            // Whole blocks count; a remainder at the right or lower edge is dropped. A width of
            // 644 gives 80 columns and ignores the last 4 pixels.
            const int columns = shot.Width / Block;
            const int rows = shot.Height / Block;
            std::vector<unsigned char> small(static_cast<size_t>(columns * rows * 3));
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    for (int channel = 0; channel < 3; ++channel) {
                        int sum = 0;
                        for (int y = 0; y < Block; ++y)
                            for (int x = 0; x < Block; ++x)
                                sum += shot.Rgb[static_cast<size_t>(((row * Block + y) * shot.Width + column * Block + x) * 3 +
                                                                    channel)];
                        // The sum is at most 64 * 255, so the average fits a byte.
                        small[static_cast<size_t>((row * columns + column) * 3 + channel)] =
                            static_cast<unsigned char>(sum / (Block * Block));
                    }
            const std::string blocks = Pictures + "/GameLevel-" + shot.Name + "-blocks.png";
            // Written before the reference is opened, so that a run without a reference still
            // leaves its blocks, which the message below names.
            stbi_write_png(blocks.c_str(), columns, rows, 3, small.data(), columns * 3);
            const std::string reference = std::string(GAME_LEVEL_REFERENCES) + "/GameLevel-" + shot.Name + ".png";
            int width = 0, height = 0, channels = 0;
            unsigned char* expected = stbi_load(reference.c_str(), &width, &height, &channels, 3);
            ASSERT_NE(expected, nullptr) << reference << " (the blocks of this run: " << blocks << ")";
            EXPECT_EQ(width, columns);
            EXPECT_EQ(height, rows);
            // The expectations above do not stop the test, and the loop indexes the reference by
            // this run's size, so unequal sizes must not get in.
            if (width == columns && height == rows) {
                // The camera follows the ball through the physics: small
                // shifts are allowed, a different picture is not.
                long total = 0;
                // Counts channel values, not blocks, that are off by more than 60.
                int far = 0;
                for (size_t index = 0; index < small.size(); ++index) {
                    const int difference = std::abs(static_cast<int>(small[index]) - expected[index]);
                    total += difference;
                    far += difference > 60 ? 1 : 0;
                }
                // The mean catches a change over the whole picture, the count a strong change in a
                // part of it. If 15% of the values are off by 80, the mean is 12 and passes, but
                // the count is over its tenth and fails.
                EXPECT_LT(static_cast<double>(total) / static_cast<double>(small.size()), 14.0) << shot.Name;
                EXPECT_LT(far, static_cast<int>(small.size() / 10)) << shot.Name;
            }
            stbi_image_free(expected);
        }
    }

    struct Shot {
        std::string Name;
        // Rows from the top without padding, three bytes a pixel.
        std::vector<unsigned char> Rgb;
        int Width = 0, Height = 0;
    };

    TemporaryFolder m_Folder;
    PlayerSettings m_Settings;
    GamePlayer m_Player;
    std::unique_ptr<CapturedPlayerLog> m_Log;
    std::set<int> m_Held;
    std::vector<Shot> m_Shots;
};

} // namespace

TEST_F(GameLevelTest, TheArrowKeysRollTheBallPastAFallAndAnExtraToTheGoal)
{
    enum Stage { Resting, Forward, Sideways, ToTheBridge, OffTheBridge, ToTheGoal, AtTheGoal } stage = Resting;
    int stageStart = 0;
    NuVector stageBall;
    NuVector fellAt;
    int fallFrame = 0;
    int backFrame = 0;
    bool midShot = false;
    bool deckShot = false;
    int goalFrame = 0;
    // A driver calls this after its Hold, so the new stage's keys are sent one frame later.
    const auto next = [&](Stage to, const Sample& now) {
        stage = to;
        stageStart = now.Frame;
        stageBall = now.Ball;
    };
    const std::vector<Sample> samples = Play(GAME_LEVEL_OLC, 2400, [&](const std::vector<Sample>& played) {
        const Sample& now = played.back();
        switch (stage) {
        case Resting: // the ball settles on the floor at the start
            Hold({});
            // The first three stages end at frames 20, 50 and 70. The checks after the run read
            // those same frames, so a changed stage length must change them too.
            if (now.Frame >= 20)
                next(Forward, now);
            break;
        case Forward:
            Hold({Up});
            if (now.Frame - stageStart >= 30)
                next(Sideways, now);
            break;
        case Sideways:
            Hold({Right});
            if (now.Frame - stageStart >= 20)
                next(ToTheBridge, now);
            break;
        case ToTheBridge:
            Hold(AlongTheTrack(played, 4.0f));
            if (!midShot && now.Ball.z > 24.0f) {
                Screenshot("mid");
                midShot = true;
            }
            if (now.Ball.z > 30.0f)
                next(OffTheBridge, now);
            break;
        case OffTheBridge: // over the edge, and back at the checkpoint
            Hold({Right, Up});
            if (now.Ball.y < -1.0f && fallFrame == 0) {
                fallFrame = now.Frame;
                fellAt = now.Ball;
            }
            // The heights leave a gap between -1 and 1 in which the ball counts neither as fallen
            // nor as back. A fall seen at frame 200 can be over at frame 203 at the earliest.
            if (fallFrame && now.Ball.y > 1.0f && now.Frame > fallFrame + 2) {
                backFrame = now.Frame;
                next(ToTheGoal, now);
            }
            if (now.Frame - stageStart > 300)
                return false;
            break;
        case ToTheGoal: // over the deck off its middle, which tilts it
            Hold(AlongTheTrack(played, now.Ball.z > 26.0f && now.Ball.z < 56.0f ? 3.0f : 4.5f,
                               now.Ball.z > 45.0f && now.Ball.z < 53.0f ? 0.8f : 0.0f));
            // The height keeps a ball that is dropping past the deck out of the picture.
            if (!deckShot && now.Ball.z > 49.0f && now.Ball.y > 1.5f) {
                Screenshot("deck");
                deckShot = true;
            }
            if (now.Phase == game::GoalPhase) {
                goalFrame = now.Frame;
                next(AtTheGoal, now);
            }
            break;
        case AtTheGoal:
            Hold({});
            // The frames after the goal let the check below see that the clock stands still.
            if (now.Frame - stageStart >= 15) {
                Screenshot("goal");
                return false;
            }
            break;
        }
        return true;
    });
    ASSERT_FALSE(samples.empty());
    const std::string log = m_Log->Text();

    // Keys move the ball: forward along +Z, then right along +X.
    auto at = [&](int frame) { return samples[static_cast<size_t>(std::min<int>(frame, samples.size()) - 1)]; };
    const Sample rest = at(20);
    EXPECT_NEAR(rest.Ball.y, 0.5f, 0.1f) << "the ball lies on the start floor";
    EXPECT_EQ(rest.Phase, game::PlayingPhase);
    EXPECT_GT(at(50).Ball.z - rest.Ball.z, 1.0f) << "up rolls the ball forward";
    EXPECT_NEAR(at(50).Ball.x, rest.Ball.x, 0.3f);
    EXPECT_GT(at(70).Ball.x - at(50).Ball.x, 0.4f) << "right rolls it right";

    // The time goes on with the frames, in milliseconds.
    EXPECT_NEAR(at(60).Time - at(30).Time, 1000, 40);

    // The checkpoint, the fall off the bridge and the ball back at the checkpoint.
    EXPECT_EQ(TimesSaid(log, "Tiltway: level start"), 1) << log;
    // Once, although the ball is put back at this checkpoint after its fall.
    EXPECT_EQ(TimesSaid(log, "Tiltway: checkpoint 1"), 1) << log;
    ASSERT_NE(fallFrame, 0) << "the ball never fell off the bridge";
    EXPECT_GT(fellAt.z, 26.0f);
    const Sample back = at(backFrame);
    EXPECT_EQ(back.Lives, 2);
    EXPECT_EQ(back.Checkpoint, 1);
    EXPECT_NEAR(back.Ball.z, 20.0f, 1.0f) << "back at checkpoint 1";
    EXPECT_EQ(TimesSaid(log, "Tiltway: fell, lives 2"), 1) << log;

    // The deck leans under the ball off its middle, within its hinge's limits.
    float tilt = 0.0f;
    for (const Sample& sample : samples)
        tilt = std::max(tilt, sample.DeckTilt);
    // A deck that was not found would keep a tilt of 0 and fail here.
    EXPECT_GT(tilt, 2.0f);
    EXPECT_LT(tilt, 16.0f);

    // An extra taken, once, for its points.
    const Sample& last = samples.back();
    EXPECT_GE(last.Extras, 1);
    EXPECT_EQ(TimesSaid(log, "Tiltway: extra 1"), 1) << log;

    // The goal within the bound, scored once.
    ASSERT_NE(goalFrame, 0) << "the goal was not reached in " << samples.size() << " frames\n" << log;
    // Tighter than the run's 2400 frames, so a late goal is still reached and reported as late.
    EXPECT_LT(goalFrame, 2000);
    EXPECT_EQ(last.Phase, game::GoalPhase);
    EXPECT_EQ(last.Checkpoint, 2);
    // One extra makes 1100, two make 1200.
    EXPECT_EQ(last.Score, last.Extras * 100 + 1000);
    EXPECT_EQ(TimesSaid(log, "Tiltway: goal, score " + std::to_string(last.Score)), 1) << log;
    EXPECT_EQ(TimesSaid(log, "Tiltway: lost"), 0);
    // The time stops with the level.
    EXPECT_EQ(last.Time, at(goalFrame + 1).Time);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;

    CompareWithReferences();
}

TEST_F(GameLevelTest, TheDemoSteersTheBallItselfUntilAKeyEndsIt)
{
    int keyFrame = 0;
    const std::vector<Sample> samples = Play(GAME_LEVEL_DEMO_OLC, 400, [&](const std::vector<Sample>& played) {
        const Sample& now = played.back();
        // The sample of frame 300 is taken before the key is sent, so samples[299] below still
        // shows the demo undisturbed. The run ends at frame 310, which gives the game ten frames
        // to return to the menu.
        if (keyFrame == 0 && now.Frame == 300) {
            keyFrame = now.Frame;
            Hold({SDL_SCANCODE_SPACE});
        }
        return keyFrame == 0 || now.Frame < keyFrame + 10;
    });
    ASSERT_GT(samples.size(), 300u);
    const std::string log = m_Log->Text();
    EXPECT_EQ(TimesSaid(log, "Tiltway: demo start"), 1) << log;
    EXPECT_EQ(TimesSaid(log, "Tiltway: level start"), 0);
    const Sample& before = samples[299];
    EXPECT_EQ(before.Phase, game::PlayingPhase);
    EXPECT_GT(before.Ball.z, 20.0f) << "the demo rolls the ball along the track";
    EXPECT_EQ(before.Lives, 3) << "without falling off";
    EXPECT_GE(before.Checkpoint, 1);
    EXPECT_EQ(TimesSaid(log, "Tiltway: checkpoint 1"), 1);
    EXPECT_EQ(samples.back().Phase, game::MenuPhase) << "a key hands the game back to the menu";
}

TEST_F(GameLevelTest, TheLastLifeLostLosesTheGame)
{
    int falls = 0;
    bool falling = false;
    const std::vector<Sample> samples = Play(GAME_LEVEL_OLC, 1500, [&](const std::vector<Sample>& played) {
        const Sample& now = played.back();
        // Comes before the count, so the third fall must be seen while the game still plays.
        if (now.Phase != game::PlayingPhase)
            return false;
        // Forward, then off the bridge's side each time the ball is on it.
        Hold(now.Ball.z > 30.0f ? std::set<int>{Right, Up} : AlongTheTrack(played, 4.0f));
        // Counts the crossing, not the frames below: heights of 0.4, -1.2, -2 and 1.5 make one
        // fall. The flag must therefore be updated after this test.
        if (now.Ball.y < -1.0f && !falling)
            ++falls;
        falling = now.Ball.y < -1.0f;
        return true;
    });
    ASSERT_FALSE(samples.empty());
    const std::string log = m_Log->Text();
    EXPECT_EQ(falls, 3);
    EXPECT_EQ(samples.back().Phase, game::LostPhase);
    EXPECT_EQ(samples.back().Lives, 0);
    for (const char* line : {"Tiltway: fell, lives 2", "Tiltway: fell, lives 1", "Tiltway: fell, lives 0", "Tiltway: lost"})
        EXPECT_EQ(TimesSaid(log, line), 1) << line << "\n" << log;
}

TEST_F(GameLevelTest, TheDemoTakesTheWholeTrackToTheGoalByItself)
{
    // Sends no key, since a key ends the demo. The run stops at the first frame that is not
    // playing, be it goal, loss or menu, so the number of samples is the time taken.
    const std::vector<Sample> samples = Play(GAME_LEVEL_DEMO_OLC, 1200, [](const std::vector<Sample>& played) {
        return played.back().Phase == game::PlayingPhase;
    });
    ASSERT_FALSE(samples.empty());
    const Sample& last = samples.back();
    EXPECT_EQ(last.Phase, game::GoalPhase) << "after " << samples.size() << " frames";
    EXPECT_LT(samples.size(), 900u);
    EXPECT_EQ(last.Lives, 3);
    EXPECT_EQ(last.Checkpoint, 2);
    EXPECT_EQ(last.Extras, 2);
    EXPECT_EQ(last.Score, 2 * 100 + 1000);
    EXPECT_EQ(TimesSaid(m_Log->Text(), "Tiltway: goal, score 1200"), 1) << m_Log->Text();
}

// As the menu starts a game: the row set for a new game, then "Level"
// activated with a reset, once after another game.
TEST_F(GameLevelTest, EachActivationWithAResetPlaysTheLevelFromItsStartAgain)
{
    int restartFrame = 0;
    const std::vector<Sample> samples = Play(GAME_LEVEL_OLC, 900, [&](const std::vector<Sample>& played) {
        const Sample& now = played.back();
        if (restartFrame == 0 && now.Extras == 1) {
            OXContext* context = m_Player.context;
            auto* state = OXDataArray::Cast(context->GetObjectByNameAndClass(game::StateName, OXCID_DATAARRAY));
            // In the column order Read uses: phase 2, lives 3, the rest zero. The row is written
            // before the script is activated, so that the level starts from it.
            const char* cells[] = {"2", "3", "0", "0", "0", "0", "0"};
            for (int column = 0; column < game::StateColumnCount; ++column)
                state->SetElementStringValue(0, column, cells[column]);
            auto* level = OXBehavior::Cast(context->GetObjectByNameAndClass(game::LevelScriptName, OXCID_BEHAVIOR));
            context->GetCurrentScene()->Activate(level, 1);
            restartFrame = now.Frame;
            Hold({});
            return true;
        }
        // Ten frames without keys leave the ball at rest where the level put it, for the sample
        // checked below.
        if (restartFrame && now.Frame < restartFrame + 10)
            return true;
        Hold(AlongTheTrack(played, 4.0f));
        // Before the restart the play goes on; after it, the run ends when the extra is taken
        // again.
        return !restartFrame || now.Extras < 1;
    });
    ASSERT_NE(restartFrame, 0);
    ASSERT_GT(samples.size(), static_cast<size_t>(restartFrame + 10));
    // The sixth frame after the restart, some 200 ms at 30 frames a second, which lies within the
    // clock's bounds below.
    const Sample& restarted = samples[static_cast<size_t>(restartFrame + 5)];
    EXPECT_NEAR(restarted.Ball.z, -2.0f, 0.5f) << "the ball back at the start";
    EXPECT_EQ(restarted.Checkpoint, 0);
    EXPECT_GT(restarted.Time, 0) << "the new game's clock runs";
    EXPECT_LT(restarted.Time, 500);
    EXPECT_EQ(samples.back().Extras, 1) << "the extra is there to be taken again";
    const std::string log = m_Log->Text();
    // One for each start: the composition's own and the activation by the driver.
    EXPECT_EQ(TimesSaid(log, "Tiltway: level start"), 2) << log;
    EXPECT_EQ(TimesSaid(log, "Tiltway: checkpoint 1"), 2) << log;
    EXPECT_EQ(TimesSaid(log, "Tiltway: extra 1"), 2) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Extra isn't initialized"), std::string::npos) << "each start readies the extras first";
}
