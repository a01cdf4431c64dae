#pragma once
// Runs building blocks made from their prototypes, one call at a time, as a
// script would: each block sits in a script of its owner, its inputs are
// activated by name, its parameters are fed from sources of their own, and
// each run reports the outputs that fired and the function's result.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"

namespace gridstest {

using Names = blockharness::Names;
using BlockRun = blockharness::NamedRun;

// The block driver with one script per owner; sources start empty.
class BlockHarness : public blockharness::BlockDriver
{
public:
    explicit BlockHarness(OXContext* context) : BlockDriver(context) { sourcesHoldDefaults = false; }

    // A block of the GUID in a script of the owner.
    OXBehavior* Make(OXGUID guid, OXBeObject* owner)
    {
        OXBehavior*& script = m_Scripts[owner];
        if (!script)
            script = Script(owner);
        return Block(guid, script);
    }

    // One call of the block's function with the inputs named activated.
    BlockRun Run(OXBehavior* block, const Names& inputs = {}) { return RunNamed(block, inputs); }
    Names Fired(OXBehavior* block, const Names& inputs = {}) { return Run(block, inputs).Fired; }

private:
    std::map<OXBeObject*, OXBehavior*> m_Scripts;
};

} // namespace gridstest
