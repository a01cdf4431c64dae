#pragma once
// Builds a script of blocks for a composition: blocks made from their
// declarations in the script's order, links between pins, values of the
// script fed to inputs, outputs wired to inputs.
#include <gtest/gtest.h>

#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

namespace logicstest {

class ScriptBuilder
{
public:
    ScriptBuilder(OXContext* context, OXBehavior* script) : m_Context(context), m_Script(script) {}

    // Priorities fall in the order the blocks are made, which is then the
    // script's order.
    OXBehavior* Block(OXGUID guid, const char* name)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK) << name;
        block->SetName(name);
        block->SetPriority(m_NextPriority--);
        EXPECT_EQ(m_Script->AddSubBehavior(block), OX_OK) << name;
        return block;
    }

    void Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        m_Script->AddSubBehaviorLink(link);
    }

    // A value of the script, saved with it, as the input's source.
    void Feed(OXBehavior* block, int input, const char* text)
    {
        if (OXParameterLocal* local = Value(block, input))
            local->SetStringValue(text);
    }

    // The same with a value given as it is held, for objects by their ids.
    template <class T>
    void FeedValue(OXBehavior* block, int input, const T& value)
    {
        if (OXParameterLocal* local = Value(block, input))
            local->SetValue(&value, static_cast<int>(sizeof(T)));
    }

    void FeedObject(OXBehavior* block, int input, OXObject* object)
    {
        FeedValue(block, input, object ? object->GetID() : OX_ID(0));
    }

    void Wire(OXBehavior* to, int input, OXBehavior* from, int output)
    {
        ASSERT_EQ(to->GetInputParameter(input)->SetDirectSource(from->GetOutputParameter(output)), OX_OK)
            << to->GetName() << " " << input;
    }

    // The block acts on the object an output of another block holds.
    void WireTarget(OXBehavior* block, OXBehavior* from, int output)
    {
        ASSERT_EQ(block->UseTarget(1), OX_OK) << block->GetName();
        ASSERT_EQ(block->GetTargetParameter()->SetDirectSource(from->GetOutputParameter(output)), OX_OK)
            << block->GetName();
    }

private:
    OXParameterLocal* Value(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        EXPECT_NE(parameter, nullptr) << block->GetName() << " " << input;
        if (!parameter)
            return nullptr;
        OXParameterLocal* local = m_Script->CreateLocalParameter("Value", parameter->GetGUID());
        EXPECT_EQ(parameter->SetDirectSource(local), OX_OK);
        return local;
    }

    OXContext* m_Context;
    OXBehavior* m_Script;
    int m_NextPriority = 100;
};

} // namespace logicstest
