/*
 * Shows a two-sprite bar, a digit-sprite score and a frame rate. For the two displays, the
 * settings callback checks and hides the sprites and sets an Active local; the On input then adds
 * a render hook if that local is set, and Off removes it. The hooked function draws from then on,
 * reading position and value afresh at each call, so inputs can change while the display is on.
 * The behaviour's locals are the state shared between the callback, the run function and the
 * drawing. The frame rate block uses none of this and computes its output when run.
 */
#include "ScoreBlocks.h"

#include <cstdio>
#include <cstring>

#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXSprite.h"
#include "RenderHooks.h"
#include "VisualsClasses.h"

namespace {

enum HudPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum HudInputs { XInput = 0, YInput = 1, ValueInput = 2 };
// Settings and local parameters share one index space in declaration order, so these values follow
// the two settings and the local declared in CreateDisplayProgressionBarPrototype.
enum BarLocals { EmptyBarLocal = 0, FullBarLocal = 1, BarActiveLocal = 2 };
// Comes after the ten digit sprites, which hold indices 0 to 9.
constexpr int ScoreActiveLocal = 10;
constexpr int DigitCount = 10;
constexpr size_t NameCapacity = 256;

// Adding and removing must pass the same list and function for the pair to match, so the run
// functions and callbacks share these constants.
const RenderHook BarHook{ RenderHook::List::PostSpriteRender, DrawProgressionBar };
const RenderHook ScoreHook{ RenderHook::List::PostRender, DrawScore };

// A sprite drawn now although it stays hidden for the 2D pass.
void DrawShown(OXSprite& sprite, OXRenderContext& renderContext)
{
    sprite.Show(OX_SHOW);
    sprite.Render(&renderContext);
    sprite.Show(OX_HIDE);
}

OXSprite* SpriteLocal(OXBehavior& behavior, int index) { return OXSprite::Cast(behavior.GetLocalParameterObject(index)); }

// Off is tested first and ends the run, so it wins when both inputs are active. Otherwise the
// block asks to be run again next frame, with or without an On signal.
int RunDisplayProgressionBar(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        RemoveHook(block.RenderContext(), BarHook, block.Behavior());
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    if (!block.IsActive(OnInput))
        return BlockAccess::ActivateNextFrame;
    // The local becomes 1 once the settings callback has found a full-bar sprite. Until then On
    // still fires Exit On, but nothing is listed for drawing.
    if (block.BoolLocal(BarActiveLocal, false))
        AddHook(block.RenderContext(), BarHook, block.Behavior());
    block.Fire(ExitOnOutput);
    block.Consume(OnInput);
    return BlockAccess::ActivateNextFrame;
}

// Handles the settings message itself and hands the others to FollowHookMessages, which moves the
// hook in step with pausing, detaching and scene changes.
int DisplayProgressionBarCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior)
        return 0;
    if (context.CallbackMessage != OXCB_SETTINGSEDITED) {
        FollowHookMessages(context, BarHook);
        return 0;
    }
    // The empty bar is optional and is just hidden when present. The full bar is required: without
    // it the callback returns an error before Active is set.
    if (OXSprite* empty = SpriteLocal(*behavior, EmptyBarLocal))
        empty->Show(OX_HIDE);
    OXSprite* full = SpriteLocal(*behavior, FullBarLocal);
    if (!full)
        return BlockAccess::ParameterError;
    full->Show(OX_HIDE);
    BlockAccess(context).SetLocal(BarActiveLocal, 1);
    return 0;
}

// Returns Done even after On, unlike the progression bar: the hook keeps the score on screen, so
// the block need not run again until another input arrives.
int RunDisplayScore(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        RemoveHook(block.RenderContext(), ScoreHook, block.Behavior());
        block.Fire(ExitOffOutput);
    } else if (block.IsActive(OnInput)) {
        if (block.BoolLocal(ScoreActiveLocal, false))
            AddHook(block.RenderContext(), ScoreHook, block.Behavior());
        block.Fire(ExitOnOutput);
        block.Consume(OnInput);
    }
    return BlockAccess::Done;
}

// The sprites of the digits 1 to 9 are named as the one of 0 with its first
// '0' replaced by the digit and the name cut right after it.
int FindDigitSprites(OXBehavior& behavior, OXContext& context)
{
    OXSprite* zero = SpriteLocal(behavior, 0);
    if (!zero)
        return BlockAccess::ParameterError;
    zero->Show(OX_HIDE);
    char name[NameCapacity] = {};
    // Copies at most 255 characters, so the last byte keeps the zero from the initialiser and the
    // name stays terminated however long it is.
    if (const char* zeroName = zero->GetName())
        std::strncpy(name, zeroName, NameCapacity - 1);
    char* digit = std::strchr(name, '0');
    if (!digit) {
        context.OutputToConsole("You didn't provide a valid sprite (0 in the name)", 0);
        return BlockAccess::ParameterError;
    }
    for (int value = 1; value < DigitCount; ++value) {
        // For "Digit0.bmp" the names looked up are "Digit1", "Digit2" and so on up to "Digit9".
        // With more than one '0' the first counts: "Set00" leads to "Set1".
        digit[0] = static_cast<char>('0' + value);
        digit[1] = '\0';
        OXSprite* sprite = OXSprite::Cast(context.GetObjectByNameAndClass(name, SpriteClass, nullptr));
        if (!sprite) {
            context.OutputToConsoleEx("You didn't provide sprite %s", name);
            return BlockAccess::ParameterError;
        }
        // Stored at the index equal to the digit's value, which lets DrawScore go straight from a
        // character to its sprite.
        behavior.SetLocalParameterObject(value, sprite);
        sprite->Show(OX_HIDE);
    }
    // Reached after the nine lookups have succeeded. An earlier return leaves the Active local as
    // it was.
    const int active = 1;
    behavior.SetLocalParameterValue(ScoreActiveLocal, &active, static_cast<int>(sizeof(active)));
    return 0;
}

int DisplayScoreCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior || !context.Context)
        return 0;
    BlockAccess block(context);
    // Hook handling is done here rather than by FollowHookMessages. Pause, resume, reset and
    // new-scene messages fall to the default case and leave the hook unchanged.
    switch (context.CallbackMessage) {
    case OXCB_SETTINGSEDITED:
        return FindDigitSprites(*behavior, *context.Context);
    case OXCB_DETACH:
        RemoveHook(context.CurrentRenderContext, ScoreHook, *behavior);
        break;
    case OXCB_ACTIVATESCRIPT:
        if (block.BoolLocal(ScoreActiveLocal, false))
            AddHook(context.CurrentRenderContext, ScoreHook, *behavior);
        break;
    case OXCB_DEACTIVATESCRIPT:
        if (block.BoolLocal(ScoreActiveLocal, false))
            RemoveHook(context.CurrentRenderContext, ScoreHook, *behavior);
        break;
    default:
        break;
    }
    return 0;
}

int RunFPS(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    // Taken from the latest frame time alone, in milliseconds and without averaging: 20 gives 50
    // frames a second.
    block.SetOutput(0, 1000.0f / block.DeltaTime());
    return BlockAccess::Done;
}

} // namespace

// The argument is looked up at each call, and a behaviour that is no longer found ends the draw
// before its sprites are touched. Position and progression are then read through a context built
// for this callback.
void DrawProgressionBar(OXRenderContext* renderContext, void* argument)
{
    OXBehavior* behavior = renderContext ? BehaviorOfArgument(*renderContext, argument) : nullptr;
    if (!behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    BlockAccess block(context);
    OXSprite* full = SpriteLocal(*behavior, FullBarLocal);
    OXSprite* empty = SpriteLocal(*behavior, EmptyBarLocal);
    const float x = static_cast<float>(block.Input(XInput, 0));
    const float y = static_cast<float>(block.Input(YInput, 0));
    float progression = block.Input(ValueInput, 1.0f);
    // Kept within 0 to 1, so the cut below cannot be negative or wider than the sprite.
    progression = progression < 0.0f ? 0.0f : (progression > 1.0f ? 1.0f : progression);
    if (full) {
        const float height = static_cast<float>(full->GetHeight());
        // Cut to whole pixels: a width of 101 at 0.5 gives 50.5, which becomes 50.
        const auto cut = static_cast<float>(static_cast<int>(static_cast<float>(full->GetWidth()) * progression));
        full->SetSourceRect(NuRect(0.0f, 0.0f, cut, height));
        full->UseSourceRect(1);
        // Source and target rectangles have the same size, so the picture is cropped and not
        // squeezed. With x 10, y 20, a cut of 50 and a height of 16 the target is (10, 20, 60,
        // 36).
        full->SetRect(NuRect(x, y, x + cut, y + height), 0);
    }
    // Drawn before the full bar, which has to lie on top of it. The empty one is shown whole, at
    // its initial size and without a source rectangle.
    if (empty) {
        empty->Show(OX_SHOW);
        empty->RestoreInitialSize();
        empty->UseSourceRect(0);
        empty->SetPosition(Nu2DVector(x, y), 0, 0, nullptr);
        empty->Render(renderContext);
        empty->Show(OX_HIDE);
    }
    if (full)
        DrawShown(*full, *renderContext);
}

void DrawScore(OXRenderContext* renderContext, void* argument)
{
    OXBehavior* behavior = renderContext ? BehaviorOfArgument(*renderContext, argument) : nullptr;
    if (!behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    BlockAccess block(context);
    int score = block.Input(ValueInput, 0);
    // A negative score is drawn as 0. This also keeps a minus sign out of the text, whose index
    // below would be -3 and not a digit's.
    score = score < 0 ? 0 : score;
    float x = static_cast<float>(block.Input(XInput, 0));
    const float y = static_cast<float>(block.Input(YInput, 0));
    char text[64];
    std::snprintf(text, sizeof(text), "%d", score);
    for (const char* character = text; *character; ++character) {
        // The character '7' gives index 7, the local holding that digit's sprite. One sprite can
        // serve a repeated digit, as in 55, because it is rendered at once before being moved
        // again.
        OXSprite* sprite = SpriteLocal(*behavior, *character - '0');
        // A missing sprite ends the drawing; the digits to its left have already been rendered.
        if (!sprite)
            return;
        sprite->SetPosition(Nu2DVector(x, y), 0, 0, nullptr);
        DrawShown(*sprite, *renderContext);
        Nu2DVector size;
        sprite->GetSize(size, 0);
        // Moves on by this digit's own width in whole pixels, so digits may differ in width: 12.8
        // advances x by 12. A score of 305 from x 100 with sprites 10 wide draws at 100, 110 and
        // 120.
        x += static_cast<float>(static_cast<int>(size.x));
    }
}

OXERROR CreateDisplayProgressionBarPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Display Progression Bar", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("X", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Y", OXTYPE_INT, "0");
        // Read as a float in which 1.0 is the whole bar, matching the fallback in
        // DrawProgressionBar.
        prototype.DeclareInParameter("Bar Progression", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareSetting("Empty Bar ()", OXTYPE_SPRITE);
        prototype.DeclareSetting("Full Bar ()", OXTYPE_SPRITE);
        prototype.DeclareLocalParameter("Active", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunDisplayProgressionBar);
        prototype.SetBehaviorCallbackFct(DisplayProgressionBarCallback, AllCallbackMessages);
    });
}

OXERROR CreateDisplayScorePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Display Score",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("On");
            prototype.DeclareInput("Off");
            prototype.DeclareOutput("Exit On");
            prototype.DeclareOutput("Exit Off");
            prototype.DeclareInParameter("X", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Y", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Score", OXTYPE_INT, "0");
            prototype.DeclareSetting("Number 0", OXTYPE_SPRITE);
            // These nine take indices 1 to 9 behind "Number 0" at index 0, which puts Active at
            // ScoreActiveLocal, 10. Adding a setting or local before them would break both the
            // digit lookup and that constant.
            for (int digit = 1; digit < DigitCount; ++digit)
                prototype.DeclareLocalParameter("DisplayScore", OXTYPE_SPRITE);
            prototype.DeclareLocalParameter("Active", OXTYPE_BOOL, "FALSE");
            prototype.SetFunction(RunDisplayScore);
            prototype.SetBehaviorCallbackFct(DisplayScoreCallback, AllCallbackMessages);
        },
        PrototypeObsolete);
}

OXERROR CreateFPSPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "FPS",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareOutput("Out");
            prototype.DeclareOutParameter("Fps", OXTYPE_FLOAT);
            prototype.SetFunction(RunFPS);
        },
        PrototypeObsolete);
}
