// A behaviour loaded from a hostile chunk, with and without a file, then
// finished, re-owned, run, saved and copied, so that the lists it read are
// walked. Input: a chunk in its buffer form.
#include <cstddef>
#include <cstdint>

#include "FuzzChunkInput.h"
#include "FuzzEngineContext.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"

namespace {

// Puts a behaviour read from the input beside a small graph of known objects, then runs, saves,
// reloads and copies it. Build, Exercise and Clear must follow in that order for each accepted
// chunk, because Exercise uses the objects Build made and Clear removes them from the context that
// the runs share. The function here is the body of the graph's block: it fires the output and
// switches its own input off, so the block runs again only when something activates that input.
int FiringBlock(const OXBehaviorContext& context)
{
    context.Behavior->ActivateOutput(0);
    context.Behavior->ActivateInput(0, 0);
    return 1;
}

// Objects made afresh for every input, in the same order, so that the ids a
// seed names are the same each time.
class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        // The block built below feeds its own input without delay, so a run of it could go on
        // within one frame; this limit ends it after 64 iterations.
        if (m_Context && m_Context->GetBehaviorManager())
            m_Context->GetBehaviorManager()->SetBehaviorMaxIteration(64);
    }

    void Build()
    {
        m_Owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Owner"));
        m_Graph = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Graph"));
        m_Block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Block"));
        m_Block->SetFunction(FiringBlock);
        m_Block->CreateInput("In");
        m_Block->CreateOutput("Out");
        m_Graph->UseGraph();
        m_Graph->SetType(1);
        m_Graph->CreateInput("Start");
        m_Graph->AddSubBehavior(m_Block);
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK, "Link"));
        // The link's start is the block's output and its end the same block's input, which closes
        // the loop.
        link->SetInBehaviorIO(m_Block->GetOutput(0));
        link->SetOutBehaviorIO(m_Block->GetInput(0));
        link->SetInitialActivationDelay(0);
        m_Graph->AddSubBehaviorLink(link);
        m_Graph->CreateLocalParameter("Local", OXTYPE_INT);
        m_Block->CreateInputParameter("Input", OXTYPE_INT);
        m_Block->CreateOutputParameter("Output", OXTYPE_INT);
        // Made last and not added to the graph, so the objects before it keep their places in the
        // order of creation.
        m_Loaded = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Loaded"));
    }

    void Exercise(OXStateChunk& chunk)
    {
        OXFile file(m_Context);
        m_Loaded->Load(&chunk, &file);
        m_Loaded->FinishLoad();
        m_Loaded->AdoptOperations();
        // The owner is set before activation, so the runs that follow have one.
        m_Loaded->SetOwner(m_Owner, 1);
        m_Loaded->Activate(1, 1);
        for (int run = 0; run < 3; ++run)
            m_Loaded->Execute(0.0f);
        m_Loaded->GetShortestDelay(m_Block);
        m_Loaded->GetTarget();
        m_Loaded->IsLocalParameterSetting(0);
        m_Loaded->GetMemoryOccupation();
        // Saved once with the file and once without; each returned chunk is deleted here, as
        // nothing else keeps it.
        DeleteOXStateChunk(m_Loaded->Save(&file, 0));
        DeleteOXStateChunk(m_Loaded->Save(nullptr, 0x20100));
        // This second load lands on a behaviour that already holds the first load's content and
        // has been run.
        m_Loaded->Load(&chunk, nullptr);
        // The copy is not kept; it stays in the context until Clear.
        m_Context->CopyObject(m_Loaded);
        m_Loaded->ResetActivity();
        m_Loaded->SetOwner(nullptr, 1);
    }

    // The stored pointers are stale after this until Build sets them again.
    void Clear() { m_Context->ClearAll(); }

    OXBehavior* Graph() const { return m_Graph; }
    OXBehavior* Block() const { return m_Block; }
    OXBehavior* Loaded() const { return m_Loaded; }

private:
    OXBeObject* m_Owner = nullptr;
    OXBehavior* m_Graph = nullptr;
    OXBehavior* m_Block = nullptr;
    OXBehavior* m_Loaded = nullptr;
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
    // A refused chunk has returned before this point, so there is nothing to clear for it.
    environment.Build();
    environment.Exercise(chunk);
    environment.Clear();
    return 0;
}
