// Behaviour links and pins loaded from a hostile chunk, in the current and
// the older link layouts, then saved, copied and destroyed so that the pin
// lists and graph lists they joined are walked. Input: a chunk in its
// buffer form.
#include <cstddef>
#include <cstdint>

#include "FuzzChunkInput.h"
#include "FuzzEngineContext.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXStateChunk.h"

namespace {

// A graph with its own input pin and one sub-behaviour with an output pin,
// made in this order so the seeds' ids name them, and one object of
// another class that a reference may name instead of a pin.
class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        m_Stranger = m_Context->CreateObject(OXCID_OBJECT, "stranger");
        m_Graph = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "graph"));
        m_Block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "block"));
        if (!m_Graph || !m_Block)
            return;
        m_Graph->UseGraph();
        m_Graph->AddSubBehavior(m_Block);
        m_Graph->CreateInput("graph in");
        m_Block->CreateInput("block in");
        m_Block->CreateOutput("block out");
    }

    void Run(OXStateChunk& chunk)
    {
        if (!m_Graph)
            return;
        auto* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        OXBehaviorIO* pin = m_Block->CreateOutput("loaded");
        if (link) {
            m_Graph->AddSubBehaviorLink(link);
            link->Load(&chunk, nullptr);
            link->PostLoad();
            DeleteOXStateChunk(link->Save(nullptr, 0xF0));
            OXObject* copy = m_Context->CopyObject(link);
            m_Context->DestroyObject(copy);
        }
        if (pin) {
            pin->Load(&chunk, nullptr);
            DeleteOXStateChunk(pin->Save(nullptr, 0xF0));
        }
        // The pin goes first, so a link it was loaded into loses that end
        // before it is destroyed itself.
        m_Context->DestroyObject(pin);
        m_Context->DestroyObject(link);
        DropEmptyOutputs();
    }

    // A destroyed pin may leave an empty entry in its owner's list; without
    // this, every run would lengthen the list the next one walks.
    void DropEmptyOutputs()
    {
        for (int index = m_Block->GetOutputCount() - 1; index >= 0; --index)
            if (!m_Block->GetOutput(index))
                m_Block->RemoveOutput(index);
    }

private:
    OXObject* m_Stranger = nullptr;
    OXBehavior* m_Graph = nullptr;
    OXBehavior* m_Block = nullptr;
};

FuzzEnvironment& Environment()
{
    static FuzzEnvironment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment& environment = Environment();
    OXStateChunk chunk;
    if (!ChunkFromFuzzInput(data, size, chunk))
        return 0;
    environment.Run(chunk);
    return 0;
}
