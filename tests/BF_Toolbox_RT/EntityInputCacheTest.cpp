// BlockAccess::EntityInput keeps the entity an input's source named beside
// the source's value; here it is checked against the lookup it skips, kept
// as the oracle (the source's value read, the id looked up, the object
// cast), on random edits between reads: values set to live, dead, reused
// and unknown ids, objects of entity and other classes destroyed and made
// (taking freed ids again), sources retyped, rewired, shared, destroyed and
// written through their write pointers.
#include <cstring>
#include <random>
#include <vector>

#include "BlockAccess.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXLight.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// What EntityInput answered before it kept anything.
OX3dEntity* OracleEntityInput(OXContext* context, OXBehavior& behavior, int index)
{
    OXParameterIn* input = behavior.GetInputParameter(index);
    OXParameter* source = input ? input->ResolveSourceByWalk() : nullptr;
    const void* data = source ? source->GetReadDataPtr(1) : nullptr;
    if (!data || source->GetDataSize() < 4)
        return nullptr;
    OX_ID id = 0;
    std::memcpy(&id, data, sizeof(id));
    return OX3dEntity::Cast(context->GetObjectA(id));
}

class EntityInputCacheTest : public ToolboxTest
{
protected:
    static constexpr int InputCount = 8;

    OXObject* MakeObject(std::mt19937& random)
    {
        static constexpr OX_CLASSID Classes[] = { OXCID_3DENTITY, OXCID_CAMERA, OXCID_LIGHT, OXCID_3DOBJECT,
                                                  OXCID_MATERIAL, OXCID_BEHAVIOR };
        return context->CreateObject(Classes[random() % std::size(Classes)], "pooled");
    }

    // One of the pool destroyed, its id taken again by the next object half
    // the time.
    void DestroyOne(std::vector<OXObject*>& pool, std::mt19937& random)
    {
        if (pool.empty())
            return;
        const size_t victim = random() % pool.size();
        if (random() % 2)
            pool[victim]->ModifyObjectFlags(OX_OBJECT_REUSEID, 0);
        context->DestroyObject(pool[victim]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(victim));
    }

    OXParameterLocal* MakeSource(std::mt19937& random)
    {
        static const OXGUID Types[] = { OXTYPE_3DENTITY, OXTYPE_3DENTITY, OXTYPE_OBJECT, OXTYPE_FLOAT, OXTYPE_VECTOR };
        return context->CreateOXParameterLocal("source", Types[random() % std::size(Types)], 0);
    }
};

TEST_F(EntityInputCacheTest, AgreesWithTheLookupOverRandomEdits)
{
    std::mt19937 random(72);
    OXBehavior* behavior = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "reader"));
    ASSERT_NE(behavior, nullptr);
    std::vector<OXParameterLocal*> sources;
    for (int index = 0; index < InputCount; ++index) {
        OXParameterIn* input = behavior->CreateInputParameter("in", index % 3 == 2 ? OXTYPE_OBJECT : OXTYPE_3DENTITY);
        ASSERT_NE(input, nullptr);
        sources.push_back(MakeSource(random));
        input->SetDirectSource(sources.back());
    }
    std::vector<OXObject*> pool;
    for (int index = 0; index < 24; ++index)
        pool.push_back(MakeObject(random));
    OXBehaviorContext behaviorContext = context->GetBehaviorContext();
    behaviorContext.Behavior = behavior;

    int entitiesRead = 0;
    for (int step = 0; step < 4000; ++step) {
        const unsigned edits = random() % 3;
        for (unsigned edit = 0; edit < edits; ++edit) {
            const size_t which = random() % sources.size();
            switch (random() % 10) {
            case 0:
            case 1:
            case 2: {
                // A live object's id, an unknown one or none.
                const unsigned pick = random() % 8;
                OX_ID id = pick == 0 ? 0 : pick == 1 ? static_cast<OX_ID>(random() % (context->GetObjectCount() + 4)) : 0;
                if (pick >= 2 && !pool.empty())
                    id = pool[random() % pool.size()]->GetID();
                sources[which]->SetValue(&id, static_cast<int>(sizeof(id)));
                break;
            }
            case 3:
                DestroyOne(pool, random);
                break;
            case 4:
                pool.push_back(MakeObject(random));
                break;
            case 5: {
                static const OXGUID Types[] = { OXTYPE_3DENTITY, OXTYPE_OBJECT, OXTYPE_FLOAT, OXTYPE_VECTOR };
                sources[which]->SetGUID(Types[random() % std::size(Types)]);
                break;
            }
            case 6: {
                // Written in place, at the value's own size.
                if (void* data = sources[which]->GetWriteDataPtr()) {
                    const OX_ID id = pool.empty() ? 0 : pool[random() % pool.size()]->GetID();
                    if (sources[which]->GetDataSize() >= static_cast<int>(sizeof(id)))
                        std::memcpy(data, &id, sizeof(id));
                }
                break;
            }
            case 7: {
                // Another input's source, or its sharing.
                OXParameterIn* input = behavior->GetInputParameter(static_cast<int>(random() % InputCount));
                if (random() % 2)
                    input->SetDirectSource(sources[which]);
                else
                    input->ShareSourceWith(behavior->GetInputParameter(static_cast<int>(random() % InputCount)));
                break;
            }
            case 8: {
                // A source destroyed and one made, often where it lay.
                OXParameterLocal* old = sources[which];
                for (int index = 0; index < InputCount; ++index) {
                    OXParameterIn* input = behavior->GetInputParameter(index);
                    if (input->GetDirectSource() == old)
                        input->SetDirectSource(nullptr);
                }
                context->DestroyObject(old);
                sources[which] = MakeSource(random);
                behavior->GetInputParameter(static_cast<int>(which % InputCount))->SetDirectSource(sources[which]);
                break;
            }
            default:
                break;
            }
        }
        BlockAccess block(behaviorContext);
        // Twice: the second read takes what the first kept.
        for (int pass = 0; pass < 2; ++pass) {
            for (int index = 0; index < InputCount; ++index) {
                OX3dEntity* expected = OracleEntityInput(context, *behavior, index);
                ASSERT_EQ(block.EntityInput(index), expected) << "step " << step << " input " << index;
                entitiesRead += expected != nullptr;
            }
        }
        // What is kept beside a value never shows in the value.
        for (OXParameterLocal* source : sources) {
            if (source->GetDataSize() != static_cast<int>(sizeof(OX_ID)))
                continue;
            OX_ID read = 0, kept = 0;
            ASSERT_EQ(source->GetValue(&read), OX_OK);
            std::memcpy(&kept, source->GetReadDataPtr(1), sizeof(kept));
            ASSERT_EQ(read, kept);
        }
    }
    EXPECT_GT(entitiesRead, 1000);
}

// The inline read trusts what lies beside a one-word value held in the
// source: here those bytes are also written by others (random bytes, the
// entity and seal another source keeps, its own kept bytes under another
// id), on sources that are locals and outputs, while entities die and are
// made; every read must still give the lookup's answer.
TEST_F(EntityInputCacheTest, SpareBytesWrittenByOthersNeverPassForAnotherEntity)
{
    constexpr int Inputs = 6;
    std::mt19937 random(7372);
    OXBehavior* behavior = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "reader"));
    ASSERT_NE(behavior, nullptr);
    std::vector<OXParameter*> sources;
    for (int index = 0; index < Inputs; ++index) {
        OXParameterIn* input = behavior->CreateInputParameter("in", OXTYPE_3DENTITY);
        ASSERT_NE(input, nullptr);
        OXParameter* source = index % 2 ? static_cast<OXParameter*>(context->CreateOXParameterOut("out", OXTYPE_3DENTITY, 0))
                                        : context->CreateOXParameterLocal("source", OXTYPE_3DENTITY, 0);
        ASSERT_NE(source, nullptr);
        input->SetDirectSource(source);
        sources.push_back(source);
    }
    std::vector<OXObject*> pool;
    for (int index = 0; index < 16; ++index)
        pool.push_back(MakeObject(random));
    OXBehaviorContext behaviorContext = context->GetBehaviorContext();
    behaviorContext.Behavior = behavior;
    const BlockAccess block(behaviorContext);

    int entitiesRead = 0;
    for (int step = 0; step < 6000; ++step) {
        OXParameter* source = sources[random() % sources.size()];
        uint8_t* spare = source->SpareValueBytes(source->ReadDataPtr(1));
        switch (random() % 8) {
        case 0:
        case 1: {
            const OX_ID id = pool.empty() || random() % 6 == 0 ? static_cast<OX_ID>(random() % 64)
                                                               : pool[random() % pool.size()]->GetID();
            source->SetValue(&id, static_cast<int>(sizeof(id)));
            break;
        }
        case 2:
            if (spare)
                for (int byte = 0; byte < OXParameter::SpareValueByteCount; ++byte)
                    spare[byte] = static_cast<uint8_t>(random());
            break;
        case 3: {
            // Another source's kept entity and seal, under this source's id.
            OXParameter* other = sources[random() % sources.size()];
            const uint8_t* kept = other->SpareValueBytes(other->ReadDataPtr(1));
            if (spare && kept)
                std::memmove(spare, kept, OXParameter::SpareValueByteCount);
            break;
        }
        case 4:
            DestroyOne(pool, random);
            break;
        case 5:
            pool.push_back(MakeObject(random));
            break;
        default:
            break;
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (int index = 0; index < Inputs; ++index) {
                OX3dEntity* expected = OracleEntityInput(context, *behavior, index);
                ASSERT_EQ(block.EntityInput(index), expected) << "step " << step << " input " << index;
                entitiesRead += expected != nullptr;
            }
        }
    }
    EXPECT_GT(entitiesRead, 10000);
}

// A kept entity destroyed, and another object made under its freed id,
// whichever its class, with the id written back (a destruction clears it
// from the values naming it): the read answers what the id names now.
TEST_F(EntityInputCacheTest, ReusedIdNamesTheNewObject)
{
    OXBehavior* behavior = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "reader"));
    OXParameterIn* input = behavior->CreateInputParameter("in", OXTYPE_OBJECT);
    OXParameterLocal* source = context->CreateOXParameterLocal("source", OXTYPE_OBJECT, 0);
    input->SetDirectSource(source);
    OXBehaviorContext behaviorContext = context->GetBehaviorContext();
    behaviorContext.Behavior = behavior;
    const BlockAccess block(behaviorContext);

    for (OX_CLASSID next : { OXCID_3DENTITY, OXCID_MATERIAL, OXCID_CAMERA }) {
        for (bool readBetween : { false, true }) {
            OX3dEntity* entity = Entity("first");
            const OX_ID id = entity->GetID();
            source->SetValue(&id, static_cast<int>(sizeof(id)));
            EXPECT_EQ(block.EntityInput(0), entity);
            EXPECT_EQ(block.EntityInput(0), entity);
            entity->ModifyObjectFlags(OX_OBJECT_REUSEID, 0);
            context->DestroyObject(entity);
            if (readBetween) {
                EXPECT_EQ(block.EntityInput(0), nullptr);
            }
            OXObject* successor = context->CreateObject(next, "successor");
            ASSERT_EQ(successor->GetID(), id);
            source->SetValue(&id, static_cast<int>(sizeof(id)));
            EXPECT_EQ(block.EntityInput(0), OX3dEntity::Cast(successor));
            EXPECT_EQ(block.EntityInput(0), OX3dEntity::Cast(successor));
            context->DestroyObject(successor);
        }
    }
}

} // namespace
} // namespace toolboxtest
