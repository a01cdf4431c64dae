/*
 * Supplies three small building blocks and wires two of them into a script that shows immediate
 * and delayed links. The plug-in manager gets callbacks that describe the plug-in and declare the
 * blocks; each declaration carries a function that builds the block's prototype, and the prototype
 * names the function that runs it. Blocks are then created by GUID, so registration has to come
 * first. In the script, links carry the activation and the writers read the count straight from
 * the counter's output parameter.
 */
#include "PlayerDemoScript.h"

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXGlobals.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"

#include <vector>

namespace {

// The second number tells the plug-in (0) from its blocks (1 to 3). Declarations and MakeBlock use
// the same constants, which is how a block is found again.
constexpr OXGUID DemoBlocksGuid(0xDE30B10C, 0);
constexpr OXGUID FrameCounterGuid(0xDE30B10C, 1);
constexpr OXGUID ConsoleWriterGuid(0xDE30B10C, 2);
constexpr OXGUID ValueWriterGuid(0xDE30B10C, 3);

// Static because DemoInfo returns its address, which must outlive the call.
OXPluginInfo demoInfo;

// Counts its runs into "Count" and fires "Out" every frame.
int RunFrameCounter(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    int count = 0;
    // The output parameter is the counter's only memory: it starts at the declared "0", so
    // successive runs leave 1, 2, 3.
    block->GetOutputParameterValue(0, &count);
    ++count;
    block->SetOutputParameterValue(0, &count);
    // The input is switched off, yet the block runs again: the return value asks for another run
    // in the next frame.
    block->ActivateInput(0, 0);
    block->ActivateOutput(0);
    return OXBR_ACTIVATENEXTFRAME;
}

// Writes its name and the value it reads to the console.
int RunConsoleWriter(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    int value = 0;
    if (block->GetInputParameterValue(0, &value) != OX_OK)
        return OXBR_PARAMETERERROR;
    context.Context->OutputToConsoleEx("%s: count %d", block->GetName() ? block->GetName() : "?", value);
    block->ActivateInput(0, 0);
    return OXBR_OK;
}

// Writes its name and the text form of the value it reads to the console.
int RunValueWriter(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    OXParameterIn* input = block->GetInputParameter(0);
    // The text form belongs to the parameter that feeds the input, so an input without a source
    // has nothing to write and is a parameter error.
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    if (!source)
        return OXBR_PARAMETERERROR;
    // Measured with update, written without: both see the same value.
    const int size = source->GetStringValue(nullptr, 1);
    // One extra zero byte ends the text whether or not the size counts a terminator; a size of 0
    // or less yields an empty string.
    std::vector<char> text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
    if (size > 0)
        source->GetStringValue(text.data(), 0);
    context.Context->OutputToConsoleEx("%s: %s", block->GetName() ? block->GetName() : "?", text.data());
    block->ActivateInput(0, 0);
    return OXBR_OK;
}

// The order of the declarations fixes the indices RunFrameCounter uses: "In" is input 0, "Out"
// output 0 and "Count" output parameter 0. result is written on success only.
OXERROR CreateFrameCounter(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Frame Counter");
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    prototype->DeclareOutParameter("Count", OXTYPE_INT, "0");
    prototype->SetFunction(RunFrameCounter);
    *result = prototype;
    return OX_OK;
}

OXERROR CreateConsoleWriter(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Console Writer");
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    prototype->DeclareInParameter("Value", OXTYPE_INT, "0");
    prototype->SetFunction(RunConsoleWriter);
    *result = prototype;
    return OX_OK;
}

OXERROR CreateValueWriter(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Value Writer");
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    // Float is just the declared type; CreatePlayerValueWriter changes it for each block it makes.
    prototype->DeclareInParameter("Value", OXTYPE_FLOAT, "0");
    prototype->SetFunction(RunValueWriter);
    *result = prototype;
    return OX_OK;
}

OXObjectDeclaration* Declare(const char* name, OXGUID guid, OXPrototypeCreateFunction create)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration(name);
    declaration->SetGuid(guid);
    declaration->SetVersion(0x10000);
    declaration->SetCompatibleClassId(OXCID_BEOBJECT);
    declaration->SetCategory("Player/Demo");
    declaration->SetCreationFunction(create);
    return declaration;
}

// Has to agree with DemoInfo, which answers index 0 alone.
int DemoInfoCount() { return 1; }

OXPluginInfo* DemoInfo(int index)
{
    if (index != 0)
        return nullptr;
    demoInfo.Guid = DemoBlocksGuid;
    demoInfo.Description = "Player Demo Blocks";
    demoInfo.Type = OX_PLUGIN_BUILDINGBLOCKS;
    demoInfo.Version = 1;
    return &demoInfo;
}

// A block left out here would be unknown by its GUID, and MakeBlock would return null for it.
void DeclareDemoBlocks(XArray<OXObjectDeclaration*>* declarations)
{
    OXStoreDeclaration(declarations, Declare("Frame Counter", FrameCounterGuid, CreateFrameCounter));
    OXStoreDeclaration(declarations, Declare("Console Writer", ConsoleWriterGuid, CreateConsoleWriter));
    OXStoreDeclaration(declarations, Declare("Value Writer", ValueWriterGuid, CreateValueWriter));
}

OXBehavior* MakeBlock(OXContext* context, OXGUID guid, const char* name, int priority)
{
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    if (!block)
        return nullptr;
    // A block that cannot be initialised is destroyed at once, so no empty behavior stays behind
    // in the context.
    if (block->InitFromGuid(guid) != OX_OK) {
        context->DestroyObject(block);
        return nullptr;
    }
    block->SetName(name);
    block->SetPriority(priority);
    return block;
}

// The delay counts frames: 0 activates the target in the same frame, 1 in the next. The initial
// and the current delay are set alike so that they agree from the start.
void Link(OXContext* context, OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay)
{
    OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
    if (!link)
        return;
    link->SetInBehaviorIO(from);
    link->SetOutBehaviorIO(to);
    link->SetInitialActivationDelay(delay);
    link->SetActivationDelay(delay);
    graph->AddSubBehaviorLink(link);
}

} // namespace

void RegisterPlayerDemoBlocks()
{
    OXGetPluginManager()->RegisterStaticPlugin("PlayerDemoBlocks", DemoInfoCount, DemoInfo, nullptr, DeclareDemoBlocks);
}

// The block is not part of any script yet; placing and linking it is left to the caller.
OXBehavior* CreatePlayerValueWriter(OXContext* context, const char* name, OXGUID valueType)
{
    OXBehavior* writer = MakeBlock(context, ValueWriterGuid, name, 0);
    OXParameterIn* value = writer ? writer->GetInputParameter(0) : nullptr;
    if (value)
        value->SetGUID(valueType, 0, nullptr);
    return writer;
}

OXBehavior* BuildPlayerDemoScript(OXContext* context, OXBeObject* object)
{
    // The delayed writer outranks the counter, so it shows the count of the
    // frame before; the immediate one runs after the counter.
    OXBehavior* counter = MakeBlock(context, FrameCounterGuid, "counter", 1);
    OXBehavior* now = MakeBlock(context, ConsoleWriterGuid, "writer", 0);
    OXBehavior* later = MakeBlock(context, ConsoleWriterGuid, "writer one frame later", 2);
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Demo Script"));
    // Tested before any wiring, so that a failure leaves the object without a script.
    if (!counter || !now || !later || !script)
        return nullptr;
    script->UseGraph();
    script->SetType(1);
    // Creates the input 0 from which the first link below starts.
    script->CreateInput("Start");
    for (OXBehavior* block : { counter, now, later })
        script->AddSubBehavior(block);
    Link(context, script, script->GetInput(0), counter->GetInput(0), 0);
    Link(context, script, counter->GetOutput(0), now->GetInput(0), 0);
    Link(context, script, counter->GetOutput(0), later->GetInput(0), 1);
    // Both writers read the live parameter, not a copy, so what they print depends on when they
    // run relative to the counter.
    now->GetInputParameter(0)->SetDirectSource(counter->GetOutputParameter(0));
    later->GetInputParameter(0)->SetDirectSource(counter->GetOutputParameter(0));
    if (object->AddScript(script) != OX_OK)
        return nullptr;
    return script;
}
