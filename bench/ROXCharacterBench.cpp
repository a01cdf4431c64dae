// ProcessAnimation on 1,000 characters of 20 body parts, each playing a
// keyed animation of one object animation per part, one frame per call;
// beside a plain loop posing every one of those object animations with
// SetStep (the floor: what posing the same parts costs). After the run a
// line prints the time ratio (ours / peer).
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "NuQuaternion.h"
#include "OXContext.h"
#include "OXObjectAnimation.h"
#include "ROXBodyPart.h"
#include "ROXCharacter.h"
#include "ROXKeyedAnimation.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kCharacters = 1000;
constexpr int kParts = 20;
constexpr float kLength = 60.0f;

class CharacterScene
{
    // First, so that it outlives every object made in its context.
    BenchRenderEngine m_Engine;
    OXContext* m_Context = m_Engine.Context();

public:
    CharacterScene()
    {
        for (int c = 0; c < kCharacters; ++c) {
            auto* character = ROXCharacter::Cast(m_Context->CreateObject(OXCID_CHARACTER));
            auto* walk = ROXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION));
            // Long enough never to end during the run: every call advances it.
            walk->SetLength(1e7f);
            ROXBodyPart* parent = nullptr;
            for (int p = 0; p < kParts; ++p) {
                auto* part = ROXBodyPart::Cast(m_Context->CreateObject(OXCID_BODYPART));
                if (parent)
                    parent->AddChild(part, 0);
                character->AddBodyPart(part);
                auto* motion = OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION));
                motion->SetLength(kLength);
                for (int key = 0; key <= 4; ++key) {
                    const float frame = kLength * static_cast<float>(key) / 4.0f;
                    NuVector position(p == 0 ? frame * 0.1f : 0.0f, p == 0 ? 0.0f : 1.0f, 0.0f);
                    const float angle = 0.2f * std::sin(static_cast<float>(key + p));
                    NuQuaternion rotation(0.0f, std::sin(angle), 0.0f, std::cos(angle));
                    motion->AddPositionKey(frame, &position);
                    motion->AddRotationKey(frame, &rotation);
                }
                motion->SetEntity(part);
                walk->AddObjectAnimation(motion);
                m_Motions.push_back(motion);
                parent = part;
            }
            character->AddAnimation(walk);
            character->SetNextActiveAnimation(walk, OX_TRANSITION_IMMEDIATE);
            character->ProcessAnimation(33.0f);
            m_Characters.push_back(character);
        }
    }

    std::vector<ROXCharacter*> m_Characters;
    std::vector<OXObjectAnimation*> m_Motions;
};

void BM_ProcessAnimation(benchmark::State& state)
{
    CharacterScene scene;
    for (auto _ : state)
        for (ROXCharacter* character : scene.m_Characters)
            character->ProcessAnimation(33.0f);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_SetStepLoop(benchmark::State& state)
{
    CharacterScene scene;
    float step = 0.0f;
    for (auto _ : state) {
        step = std::fmod(step + 1.0f / kLength, 1.0f);
        for (OXObjectAnimation* motion : scene.m_Motions)
            motion->SetStep(step);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_ProcessAnimation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetStepLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_ProcessAnimation", "BM_SetStepLoop",
                           "a SetStep loop over the same object animations (the floor)", 1.0);
    benchmark::Shutdown();
    return 0;
}
