// What follows the ball: a soft round shadow on the floors beneath it, in a
// script of the ball, and bursts of sparks where it takes an extra and where
// it reaches the goal, from a frame that the ball carries.
#include "CompositionBuilder.h"
#include "DressingParts.h"
#include "GameParts.h"
#include "GraphBuilder.h"
#include "NuColor.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOperationGuids.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game::dressing {
namespace {

constexpr int BlobSize = 32;
constexpr float Pi = 3.14159265f;

enum ShadowInputs { ShadowTextureInput = 0, ShadowSizeInput, ShadowHeightInput };
enum SparkInputs {
    EmissionDelayInput = 0,
    YawVarianceInput = 2,
    PitchVarianceInput = 3,
    SpeedInput = 4,
    LifespanInput = 8,
    MaximumNumberInput = 10,
    EmissionInput = 11,
    InitialSizeInput = 13,
    EndingSizeInput = 15,
    WeightInput = 19,
    InitialColorInput = 23,
    EndingColorInput = 25,
    SparkTextureInput = 27,
};
enum SparkPins { SparkOn = 0, SparkOff = 1 };

// How much of a round blob covers the pixel: 1 in the middle, falling off
// to nothing at the rim.
float Cover(int x, int y)
{
    const float dx = (static_cast<float>(x) + 0.5f) / (BlobSize / 2) - 1.0f;
    const float dy = (static_cast<float>(y) + 0.5f) / (BlobSize / 2) - 1.0f;
    return std::clamp(1.6f * (1.0f - std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
}

// A spark: white, its alpha the blob.
uint32_t SparkPixel(int x, int y)
{
    return (static_cast<uint32_t>(std::lround(255.0f * Cover(x, y))) << 24) | 0xFFFFFFu;
}

// The shadow multiplies the floor beneath: white leaves it, the grey middle
// darkens it. The rim is white, as the picture is clamped at its edges.
uint32_t ShadowPixel(int x, int y)
{
    const uint32_t level = static_cast<uint32_t>(std::lround(255.0f - 160.0f * Cover(x, y)));
    return 0xFF000000u | (level << 16) | (level << 8) | level;
}

// A burst at the ball: on at the event, off again by itself a moment later
// while the sparks already out live on.
OXBehavior* Burst(compose::GraphBuilder& graph, const char* name, OXTexture* texture, const NuColor& color,
                  int count, const char* duration)
{
    OXBehavior* sparks = graph.Block(PointParticleSystemGuid, name);
    OXBehavior* stop = graph.Block(DelayerGuid, (std::string(name) + " Stop").c_str());
    if (!sparks || !stop)
        return nullptr;
    graph.Text(sparks, EmissionDelayInput, "0m 0s 40ms");
    // All round: the frame turns with the rolling ball.
    graph.Value(sparks, YawVarianceInput, Pi);
    graph.Value(sparks, PitchVarianceInput, Pi);
    graph.Value(sparks, SpeedInput, 0.006f);
    graph.Text(sparks, LifespanInput, "0m 0s 900ms");
    graph.Value(sparks, MaximumNumberInput, count);
    graph.Value(sparks, EmissionInput, count / 4);
    graph.Value(sparks, InitialSizeInput, 0.35f);
    graph.Value(sparks, EndingSizeInput, 0.05f);
    graph.Value(sparks, WeightInput, 0.4f);
    graph.Value(sparks, InitialColorInput, color);
    graph.Value(sparks, EndingColorInput, NuColor(color.r, color.g, color.b, 0.0f));
    graph.Object(sparks, SparkTextureInput, texture);
    graph.Text(stop, 0, duration);
    graph.Link(sparks, 0, stop, 0);
    graph.Link(stop, 0, sparks, SparkOff);
    return sparks;
}

} // namespace

OXParameterOperation* BallByName(compose::GraphBuilder& graph, OXGUID type)
{
    OXParameterLocal* name = graph.Local("Ball Name", OXTYPE_STRING, BallName);
    return graph.Operation(OXOP_GET_OBJECT_BY_NAME, type, name);
}

bool DressShadow(compose::CompositionBuilder& composition, compose::GraphBuilder& ballScript,
                 std::vector<std::string>& faults)
{
    OXTexture* shadow = composition.Picture("Ball Shadow", BlobSize, BlobSize,
                                            ShadowPixel);
    OXBehavior* blob = shadow ? ballScript.Block(SimpleShadowGuid, "Simple Shadow") : nullptr;
    if (!blob) {
        faults.insert(faults.end(), ballScript.Faults().begin(), ballScript.Faults().end());
        faults.push_back("no shadow of the ball");
        return false;
    }
    ballScript.Object(blob, ShadowTextureInput, shadow);
    ballScript.Value(blob, ShadowSizeInput, 1.6f);
    ballScript.Value(blob, ShadowHeightInput, 12.0f);
    ballScript.Start(blob);
    return ballScript.IsComplete();
}

bool DressSparks(compose::CompositionBuilder& composition, compose::GraphBuilder& events, Sparks& sparks,
                 std::vector<std::string>& faults)
{
    OXTexture* spark = composition.Picture("Spark", BlobSize, BlobSize,
                                           SparkPixel);
    if (spark) {
        sparks.pickUp = Burst(events, "Pick-up Sparks", spark, NuColor(1.0f, 0.85f, 0.3f, 1.0f), 40, "0m 0s 300ms");
        sparks.goal = Burst(events, "Goal Sparks", spark, NuColor(0.5f, 1.0f, 0.6f, 1.0f), 120, "0m 1s 500ms");
    }
    if (!sparks.pickUp || !sparks.goal || !events.IsComplete()) {
        faults.insert(faults.end(), events.Faults().begin(), events.Faults().end());
        faults.push_back("no sparks");
        return false;
    }
    return true;
}

} // namespace game::dressing
