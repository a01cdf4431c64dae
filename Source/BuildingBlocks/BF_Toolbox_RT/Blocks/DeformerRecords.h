#pragma once
// What the toolbox's deformers build for themselves, one record per block
// in the context's table: the ocean's two wave lists, the ripple's height
// field and the sine deformer's waves, each list with its own count.
#include <vector>

#include "BlockRecords.h"
#include "NuVector.h"

namespace toolbox {

struct OceanWave
{
    float WaveLength = 0.0f;
    float WaveNumber = 0.0f;
    float StartPhase = 0.0f;
    float Amplitude = 0.0f;
    float Frequency = 0.0f;
    float PhaseSpeed = 0.0f;
    float Phase = 0.0f;
};

struct RippleCell
{
    float Height = 0.0f;
    float Velocity = 0.0f;
};

struct SineWave
{
    NuVector Centre;
    float WaveNumber = 0.0f;
    float Amplitude = 0.0f;
    float Phase = 0.0f;
    float Accumulator = 0.0f;
    float Multiplier = 0.0f;
};

struct DeformerState
{
    std::vector<OceanWave> YWaves;
    std::vector<OceanWave> XWaves;
    std::vector<RippleCell> Cells;
    std::vector<SineWave> SineWaves;
};

using DeformerStates = BlockRecords<DeformerState>;
constexpr OXGUID DeformerStatesGuid(0x70BF3E21, 0x44656672);

inline DeformerStates* DeformerStatesOf(OXContext* context, bool create)
{
    return DeformerStates::Of(context, DeformerStatesGuid, "BF Toolbox Deformer States", create);
}

} // namespace toolbox
