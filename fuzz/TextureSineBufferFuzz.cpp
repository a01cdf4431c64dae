// "Texture Sine" with a saved buffer of any bytes, as a composition brings
// it, over a mesh of any vertex and channel count: the wave, its channel
// check, and the restore on Detach never read or write past either side.
// Input: the vertex count, the channel count, the channel, the amplitudes,
// the velocity, the phase and the frame time, a flag byte, then the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzBytes.h"
#include "MaterialsFuzzEnvironment.h"
#include "OXMaterial.h"
#include "OXMesh.h"

namespace {

constexpr OXGUID TextureSineGuid(0x4FE0646E, 0x7E0635C9);
constexpr size_t LargestBuffer = 512;

struct SineEnvironment : MaterialsFuzzEnvironment
{
    SineEnvironment() : MaterialsFuzzEnvironment("TextureSineBufferFuzz")
    {
        if (!m_Context)
            return;
        m_Mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Mesh"));
        for (OXMaterial*& material : m_Materials)
            material = dynamic_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, "Material"));
        m_Block = BlockOn(m_Mesh, TextureSineGuid);
    }

    OXMesh* m_Mesh = nullptr;
    OXMaterial* m_Materials[2] = {};
    OXBehavior* m_Block = nullptr;
};

SineEnvironment& Environment()
{
    static SineEnvironment environment;
    return environment;
}

float NextFloat(FuzzBytes& input)
{
    const int32_t bits = input.NextInt();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SineEnvironment& environment = Environment();
    if (!environment.m_Mesh || !environment.m_Block)
        return 0;
    FuzzBytes input(data, size);
    OXMesh* mesh = environment.m_Mesh;
    OXBehavior* block = environment.m_Block;
    mesh->SetVertexCount(input.Next() % 25);
    const int channels = input.Next() % 3;
    while (mesh->GetChannelCount() > 0)
        mesh->RemoveChannel(0);
    for (int channel = 0; channel < channels; ++channel)
        mesh->AddChannel(environment.m_Materials[channel], channel);
    environment.Feed(block, 3, static_cast<int>(static_cast<int8_t>(input.Next())));
    for (int parameter = 0; parameter < 3; ++parameter)
        environment.Feed(block, parameter, NextFloat(input));
    const float phase = NextFloat(input);
    block->SetLocalParameterValue(1, &phase, sizeof(phase));
    environment.m_Context->GetBehaviorContext().DeltaTime = NextFloat(input);
    const uint8_t flags = input.Next();
    const std::vector<uint8_t> buffer = input.Take(LargestBuffer);
    if (!buffer.empty())
        block->SetLocalParameterValue(0, buffer.data(), static_cast<int>(buffer.size()));
    if (flags & 1)
        block->CallCallbackFunction(OXCB_ATTACH);
    block->ActivateInput(0, 1);
    block->ExecuteFunction();
    if (flags & 2)
        block->CallCallbackFunction(OXCB_DETACH);
    return 0;
}
