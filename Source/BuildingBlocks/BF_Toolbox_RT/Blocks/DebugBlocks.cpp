/*
 * Three script blocks are built here around one shared flag, the debug manager's DebugEnabled. The
 * two switch blocks only write that flag; the printing block reads it on each run and then gathers
 * its comment, its location and its owner's name for the console, the log or both. Without a debug
 * manager nothing is printed and no flag is set, yet the exit output still fires, so a script's
 * flow does not depend on debugging.
 */
#include "DebugBlocks.h"

#include "BlockAccess.h"
#include "DebugManager.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"

namespace {

// These numbers are positions in the order CreateDebugPrototype declares its parameters; change
// both together.
enum Parameters { DebugTextParameter = 0, ConsoleParameter, LogFileParameter, EnableParameter };

constexpr size_t LocationLength = 255;
constexpr const char* LogPath = "Debug.log";

// A null object or a null name becomes an empty string, since a std::string must not be built from
// a null pointer.
std::string NameOf(OXObject* object)
{
    const char* name = object ? object->GetName() : nullptr;
    return name ? name : "";
}

int RunDebug(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    DebugManager* manager = block.Find<DebugManager>(BF_DEBUG_MANAGER_GUID);
    // The manager is tested before its flag is read, so a context without one skips the whole
    // block.
    if (block.BoolInput(EnableParameter, true) && manager && manager->DebugEnabled) {
        const std::string comment = block.TextInput(DebugTextParameter);
        const std::string location = DebugLocation(block.Behavior());
        const std::string owner = NameOf(block.Behavior().GetOwner());
        // The context is needed for the console alone; the log goes through the manager and is
        // still written without it.
        if (block.BoolInput(ConsoleParameter, true) && block.Context())
            block.Context()->OutputToConsoleEx("Debug Output Behavior \n Location \t: %s \n Owner \t\t: %s \n Comment \t: %s",
                                               location.c_str(), owner.c_str(), comment.c_str());
        if (block.BoolInput(LogFileParameter, false))
            manager->WriteLog(LogPath, "Debug Output Behavior \n Location \t: %s \n Owner \t\t: %s \n Comment \t: %s\n",
                              location.c_str(), owner.c_str(), comment.c_str());
        block.Behavior().ActivateInput(0, 0);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

int RunDebugSwitch(const OXBehaviorContext& context, bool enabled)
{
    BlockAccess block(context);
    if (DebugManager* manager = block.Find<DebugManager>(BF_DEBUG_MANAGER_GUID))
        manager->DebugEnabled = enabled;
    block.Switch(0, 0);
    return BlockAccess::Done;
}

int RunDebugOn(const OXBehaviorContext& context) { return RunDebugSwitch(context, true); }
int RunDebugOff(const OXBehaviorContext& context) { return RunDebugSwitch(context, false); }

template <class Declare>
OXERROR MakeDebugPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                           Declare&& declare)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("Exit");
        declare(prototype);
        prototype.SetFunction(function);
    });
}

} // namespace

// Walks up from the block's parent and puts each name in front. For a block in graph "Door",
// inside "Level", inside script "Main", the text grows from "Door" to "Level/Door" to
// "Main/Level/Door". A block without a parent gives an empty string.
std::string DebugLocation(OXBehavior& block)
{
    std::string location;
    OXBehavior* current = block.GetParent();
    if (current) {
        location = NameOf(current);
        OXBehavior* script = block.GetOwnerScript();
        while (current != script) {
            current = current->GetParent();
            // The chain can end before the script is met, for example when the owner script is
            // null; the path collected so far is kept.
            if (!current)
                break;
            location = NameOf(current) + "/" + location;
        }
    }
    // The cut removes the end of the text, so in a very deep nesting the script's name survives
    // and the innermost graphs are lost.
    if (location.size() > LocationLength)
        location.resize(LocationLength);
    return location;
}

OXERROR CreateDebugPrototype(OXBehaviorPrototype** result)
{
    return MakeDebugPrototype(result, "BF_Debug", RunDebug, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("DebugText", OXTYPE_STRING);
        // These defaults equal the fallbacks RunDebug passes to BoolInput.
        prototype.DeclareInParameter("Console", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Log-File", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Enable", OXTYPE_BOOL, "TRUE");
    });
}

OXERROR CreateDebugOnPrototype(OXBehaviorPrototype** result)
{
    return MakeDebugPrototype(result, "BF_DebugON", RunDebugOn, [](OXBehaviorPrototype&) {});
}

OXERROR CreateDebugOffPrototype(OXBehaviorPrototype** result)
{
    return MakeDebugPrototype(result, "BF_DebugOFF", RunDebugOff, [](OXBehaviorPrototype&) {});
}
