#pragma once
// The particle library linked and registered as the plug-in manager holds
// it, over the render engine of the build tree's "RenderEngines" folder, in
// the shared block harness: the owner is a frame, frames last 20 ms, and a
// block's settings are changed as an editor changes them.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "BlockAccess.h"
#include "BlockHarness.h"
#include "EmitterShapes.h"
#include "NuRandom.h"
#include "OXAttributeManager.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"
#include "ParticlePlugin.h"
#include "ParticleSystemBlock.h"
#include "ParticleSystemPins.h"
#include "ParticleTypes.h"

namespace particletest {

constexpr uint32_t FrameFlag = 0x2;
constexpr float FrameMilliseconds = 20.0f;

class ParticleTest : public blockharness::BlockHarness
{
protected:
    void RegisterLibraries(OXPluginManager& plugins) override
    {
        ASSERT_EQ(plugins.RegisterStaticPlugin("BF_ParticleSystems_RT", GetParticleInfoCount, GetParticleInfo, nullptr,
                                               RegisterParticleDeclarations),
                  OX_OK);
    }

    void SetUp() override
    {
        BlockHarness::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        manager = FindParticleManager(context);
        ASSERT_NE(manager, nullptr);
        owner->SetEntityFlags(owner->GetEntityFlags() | FrameFlag);
        SetDeltaTime(FrameMilliseconds);
    }

    OX3dEntity* Frame(const char* name, const NuVector& position = NuVector())
    {
        OX3dEntity* frame = Entity(name, position);
        if (frame)
            frame->SetEntityFlags(frame->GetEntityFlags() | FrameFlag);
        return frame;
    }

    // A particle-system block on the entity, its inputs fed with their
    // defaults.
    OXBehavior* System(OXGUID guid, OX3dEntity* on = nullptr)
    {
        OXBehavior* block = Block(guid, on ? Script(on) : script);
        if (block)
            FeedDefaults(block);
        return block;
    }

    // Settings changed as an editor changes them.
    template <class T>
    void Setting(OXBehavior* block, int index, const T& value)
    {
        SetLocal(block, index, value);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    }

    ParticleEmitter* EmitterOf(OXBehavior* block) { return EmitterOfBlock(*block); }

    // The attribute of the kind set on the object, its value written when given.
    OXParameterOut* Carry(OXBeObject* object, ParticleAttributeKind kind)
    {
        const int type = manager->AttributeType(kind);
        object->SetAttribute(type);
        return object->GetAttributeParameter(type);
    }
    template <class T>
    void Carry(OXBeObject* object, ParticleAttributeKind kind, const T& value)
    {
        if (OXParameterOut* parameter = Carry(object, kind))
            parameter->SetValue(&value, static_cast<int>(sizeof(T)));
    }
    // Structure members one by one.
    void CarryMembers(OXBeObject* object, ParticleAttributeKind kind, std::initializer_list<float> members)
    {
        OXParameterOut* parameter = Carry(object, kind);
        ASSERT_NE(parameter, nullptr);
        const OXStructHelper helper(parameter);
        int index = 0;
        for (float value : members) {
            OXParameter* member = helper.GetMember(index++);
            ASSERT_NE(member, nullptr);
            member->SetValue(&value, static_cast<int>(sizeof(value)));
        }
    }

    ParticleManager* manager = nullptr;
};

// Live particles from the head of the list.
inline std::vector<Particle*> LiveParticles(const ParticleEmitter& emitter)
{
    std::vector<Particle*> particles;
    for (Particle* particle = emitter.Particles; particle; particle = particle->Next)
        particles.push_back(particle);
    return particles;
}

inline int FreeCount(const ParticleEmitter& emitter)
{
    int count = 0;
    for (Particle* particle = emitter.FreeParticles; particle; particle = particle->Next)
        ++count;
    return count;
}

// An emitter of its own, without a block: every variance off, no
// evolution, a pool of the size, particles that live long.
template <class Emitter = PointEmitter>
struct BareEmitter : Emitter
{
    BareEmitter(OXContext* context, OX_ID entity, int pool = 100) : Emitter(context, entity)
    {
        this->PoolSize = pool;
        this->InitPool();
        this->MaximumNumber = pool;
        this->Emission = 1;
        this->LifeSpan = 1000;
        this->InitialSize = 1;
        this->Speed = 0;
    }
    // A live particle at the position moving with the velocity.
    Particle& Add(const NuVector& position, const NuVector& velocity = NuVector())
    {
        Particle* particle = this->NewParticle();
        EXPECT_NE(particle, nullptr);
        particle->Position = particle->OldPosition = position;
        particle->Velocity = velocity;
        particle->LifeSpan = 1000;
        particle->DeltaTime = FrameMilliseconds;
        particle->Size = 1;
        particle->Weight = particle->Surface = particle->Bounce = 1;
        particle->Color = NuColor(1, 1, 1, 1);
        return *particle;
    }
};

} // namespace particletest
