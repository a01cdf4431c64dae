// A particle-system block with settings and pins made of the input, as a
// composition from elsewhere could hold them, run for 50 frames among
// carriers of every interactor and deflector, its renderer drawing into a
// render context over the null rasterizer each frame: whatever the values (any "Maximum
// Number", rendering and flags; NaN, huge or negative speeds, sizes and
// delays), the pool stays whole and nothing reads or writes out of bounds.
// Input: the block's kind, "Maximum Number", "Particle Rendering", the four
// flag settings and the two blends; then pairs of an input parameter's
// index and four bytes of its value; every byte left chooses a frame's
// inputs ("On", "Off", "Freeze") and its length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXCurve.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXSprite3D.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"
#include "ParticlePlugin.h"
#include "ParticleSystemBlock.h"
#include "ParticleSystemPins.h"
#include "ParticleTypes.h"
#include "ROXClassRegistration.h"
#include "OXRenderContext.h"
#include "ROXRenderManager.h"

namespace {

constexpr int Frames = 50;
constexpr uint32_t FrameFlag = 0x2;
constexpr OXGUID Kinds[] = {
    PointParticleSystemGuid,    LinearParticleSystemGuid,      PlanarParticleSystemGuid, CubicParticleSystemGuid,
    DiscParticleSystemGuid,     ObjectParticleSystemGuid,      CurveParticleSystemGuid,  CylindricalParticleSystemGuid,
    SphericalParticleSystemGuid, TimeDependentParticleSystemGuid, WaveParticleSystemGuid,
};

class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        OXGetPluginManager()->RegisterStaticPlugin("BF_ParticleSystems_RT", GetParticleInfoCount, GetParticleInfo,
                                                   nullptr, RegisterParticleDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        auto* renderManager = new ROXRenderManager(m_Context);
        OXRECT area{ 0, 0, 64, 48 };
        m_Screen = renderManager->CreateRenderContext(nullptr, 0, &area);
        m_Manager = FindParticleManager(m_Context);
        m_Frame = Entity(OXCID_3DENTITY, "Owner", NuVector(0, 1, 0), true);
        m_Object = Entity(OXCID_3DOBJECT, "Object", NuVector(1, 1, 0), false);
        m_Object->SetCurrentMesh(Tetrahedron(), 1);
        m_Curve = Entity(OXCID_CURVE, "Curve", NuVector(), false);
        // A carrier of every kind near the particles' way.
        for (int kind = 0; kind < ParticleAttributeCount; ++kind) {
            const auto attribute = static_cast<ParticleAttributeKind>(kind);
            OX3dEntity* carrier = attribute == ProjectorAttribute
                                      ? Entity(OXCID_SPRITE3D, "Projector", NuVector(0, 1, -1), false)
                                      : Entity(OXCID_3DENTITY, "Carrier", NuVector(0.3f * kind - 2, 0.5f, 0.5f), true);
            if (attribute == ObjectDeflectorAttribute)
                carrier->SetCurrentMesh(Tetrahedron(), 1);
            if (m_Manager)
                carrier->SetAttribute(m_Manager->AttributeType(attribute));
        }
    }

    OX3dEntity* Entity(OX_CLASSID classId, const char* name, const NuVector& position, bool frame)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(classId, name));
        entity->SetPosition(&position);
        if (frame)
            entity->SetEntityFlags(entity->GetEntityFlags() | FrameFlag);
        return entity;
    }

    OXMesh* Tetrahedron()
    {
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Tetrahedron"));
        const NuVector corners[] = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1) };
        mesh->SetVertexCount(4);
        for (int index = 0; index < 4; ++index)
            mesh->SetVertexPosition(index, &corners[index]);
        mesh->SetFaceCount(4);
        mesh->SetFaceVertexIndex(0, 0, 2, 1);
        mesh->SetFaceVertexIndex(1, 0, 1, 3);
        mesh->SetFaceVertexIndex(2, 0, 3, 2);
        mesh->SetFaceVertexIndex(3, 1, 2, 3);
        mesh->BuildNormals();
        return mesh;
    }

    // A fresh block of the kind on the owner its kind needs, every input fed.
    OXBehavior* Block(OXGUID guid)
    {
        OX3dEntity* owner = guid == ObjectParticleSystemGuid ? m_Object : guid == CurveParticleSystemGuid ? m_Curve : m_Frame;
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK || script->AddSubBehavior(block) != OX_OK)
            return nullptr;
        for (int input = 0; input < block->GetInputParameterCount(); ++input) {
            OXParameterIn* parameter = block->GetInputParameter(input);
            OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
            OXBehavior::SetInputParameterDefaultValue(parameter, source);
            parameter->SetDirectSource(source);
        }
        m_Script = script;
        return block;
    }

    void Forget(OXBehavior* block)
    {
        if (block)
            m_Context->DestroyObject(block);
        if (m_Script) {
            for (OX3dEntity* owner : { m_Frame, m_Object, m_Curve })
                owner->RemoveScript(m_Script->GetID());
            m_Context->DestroyObject(m_Script);
        }
        m_Script = nullptr;
    }

    ParticleManager* m_Manager = nullptr;
    OX3dEntity* m_Frame = nullptr;
    OX3dEntity* m_Object = nullptr;
    OX3dEntity* m_Curve = nullptr;
    OXRenderContext* m_Screen = nullptr;
    OXBehavior* m_Script = nullptr;
};

Environment& Shared()
{
    static Environment environment;
    return environment;
}

void Setting(OXBehavior* block, int index, int32_t value) { block->SetLocalParameterValue(index, &value, sizeof(value)); }

// The pool's two lists cover every record once, the count the live list's.
bool PoolIsWhole(const ParticleEmitter& emitter)
{
    int live = 0, free = 0;
    for (const Particle* particle = emitter.Particles; particle && live <= emitter.PoolSize; particle = particle->Next)
        ++live;
    for (const Particle* particle = emitter.FreeParticles; particle && free <= emitter.PoolSize; particle = particle->Next)
        ++free;
    return live == emitter.ParticleCount && live + free == emitter.PoolSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    if (!environment.Context() || !environment.m_Manager || size > 512)
        return 0;
    FuzzBytes input(data, size);
    OXBehavior* block = environment.Block(Kinds[input.Next() % std::size(Kinds)]);
    if (!block)
        return 0;
    Setting(block, MaximumNumberSetting, input.NextInt() % 5000);
    Setting(block, RenderingSetting, static_cast<int8_t>(input.Next()) % 12);
    Setting(block, EvolutionsSetting, input.Next());
    Setting(block, VariancesSetting, input.NextInt());
    Setting(block, DeflectorsSetting, input.Next());
    Setting(block, InteractorsSetting, input.NextInt());
    Setting(block, SourceBlendSetting, input.Next() % 14);
    Setting(block, DestinationBlendSetting, input.Next() % 14);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    const int pins = input.Next() % 24;
    for (int pin = 0; pin < pins; ++pin) {
        const int index = input.Next() % ParticleSystemParameterCount;
        const int32_t bits = input.NextInt();
        if (OXParameterIn* parameter = block->GetInputParameter(index))
            if (OXParameter* source = parameter->GetDirectSource()) {
                // Four bytes into the value, its own size kept (a colour's or a vector's first component).
                if (void* value = source->GetWriteDataPtr())
                    std::memcpy(value, &bits, std::min<size_t>(sizeof(bits), static_cast<size_t>(source->GetDataSize())));
            }
    }
    OXBehaviorContext& context = environment.Context()->GetBehaviorContext();
    for (int frame = 0; frame < Frames; ++frame) {
        const uint8_t choice = frame == 0 ? 1 : input.Next();
        for (int pin = 0; pin < block->GetInputCount(); ++pin)
            block->ActivateInput(pin, (choice >> pin) & 1);
        context.DeltaTime = static_cast<float>(choice % 50);
        block->ExecuteFunction();
        ParticleEmitter* emitter = EmitterOfBlock(*block);
        if (!emitter)
            break;
        if (!PoolIsWhole(*emitter))
            __builtin_trap();
        if (emitter->RenderCallback && environment.m_Screen)
            emitter->RenderCallback(environment.m_Screen, emitter->Entity(), emitter);
    }
    environment.Forget(block);
    return 0;
}
