#pragma once
// Runs building blocks made from their prototypes, one call at a time, as a
// script would: each block sits in a script of its owner, its inputs are
// activated by name, its parameters are fed from sources of their own, and
// each run reports the outputs that fired and the function's result.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"

namespace gridstest {

using Names = std::vector<std::string>;

struct BlockRun
{
    Names Fired;
    int Result = 0;
};

class BlockHarness
{
public:
    explicit BlockHarness(OXContext* context) : m_Context(context) {}

    // A block of the GUID in a script of the owner.
    OXBehavior* Make(OXGUID guid, OXBeObject* owner)
    {
        OXBehavior*& script = m_Scripts[owner];
        if (!script) {
            script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
            script->UseGraph();
            script->SetType(1);
            EXPECT_EQ(owner->AddScript(script), OX_OK);
        }
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_NE(block, nullptr);
        if (!block)
            return nullptr;
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(script->AddSubBehavior(block), OX_OK);
        return block;
    }

    // The source of the input parameter, made on first use with its type.
    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        EXPECT_NE(parameter, nullptr) << "input parameter " << input;
        if (!parameter)
            return nullptr;
        if (auto* source = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return source;
        OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
        EXPECT_EQ(parameter->SetDirectSource(source), OX_OK);
        return source;
    }

    template <class T>
    void Feed(OXBehavior* block, int input, const T& value)
    {
        if (OXParameterLocal* source = Source(block, input)) {
            EXPECT_EQ(source->SetValue(&value, sizeof(T)), OX_OK);
        }
    }

    void FeedObject(OXBehavior* block, int input, OXObject* object)
    {
        const OX_ID id = object ? object->GetID() : 0;
        Feed(block, input, id);
    }

    template <class T>
    T Output(OXBehavior* block, int index)
    {
        T value{};
        EXPECT_EQ(block->GetOutputParameterValue(index, &value), OX_OK) << "output parameter " << index;
        return value;
    }

    template <class T>
    void SetLocal(OXBehavior* block, int index, const T& value)
    {
        EXPECT_EQ(block->SetLocalParameterValue(index, &value, sizeof(T)), OX_OK);
    }

    // One call of the block's function with the inputs named activated; the
    // outputs that fired are cleared as the graph would after following them.
    BlockRun Run(OXBehavior* block, const Names& inputs = {})
    {
        for (const std::string& input : inputs)
            block->ActivateInput(InputIndex(block, input), 1);
        BlockRun run;
        run.Result = block->ExecuteFunction();
        for (int index = 0; index < block->GetOutputCount(); ++index) {
            if (!block->IsOutputActive(index))
                continue;
            run.Fired.push_back(block->GetOutput(index)->GetName());
            block->ActivateOutput(index, 0);
        }
        return run;
    }

    Names Fired(OXBehavior* block, const Names& inputs = {}) { return Run(block, inputs).Fired; }

    Names PinNames(OXBehavior* block, bool outputs)
    {
        Names names;
        const int count = outputs ? block->GetOutputCount() : block->GetInputCount();
        for (int index = 0; index < count; ++index) {
            OXBehaviorIO* pin = outputs ? block->GetOutput(index) : block->GetInput(index);
            names.push_back(pin->GetName() ? pin->GetName() : "");
        }
        return names;
    }

    Names OutputParameterNames(OXBehavior* block)
    {
        Names names;
        for (int index = 0; index < block->GetOutputParameterCount(); ++index) {
            const char* name = block->GetOutputParameter(index)->GetName();
            names.push_back(name ? name : "");
        }
        return names;
    }

private:
    int InputIndex(OXBehavior* block, const std::string& name)
    {
        for (int index = 0; index < block->GetInputCount(); ++index)
            if (name == block->GetInput(index)->GetName())
                return index;
        ADD_FAILURE() << "no input " << name;
        return -1;
    }

    OXContext* m_Context;
    std::map<OXBeObject*, OXBehavior*> m_Scripts;
};

} // namespace gridstest
