/*
 * Reads facts about the machine for scripts and hands them on through block pins. Each Create
 * function declares a block's pins and names the Run function that serves them; that function
 * wraps its context in a BlockAccess, asks OxPlatform or the input manager, sets the output
 * parameters and fires an output. Pins are addressed by number, so the order of declaration in a
 * prototype must agree with the indices its Run function uses. Nothing is remembered here between
 * two runs.
 */
#include "SystemBlocks.h"

#include <string>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OxEnvironment.h"
#include "OxSystemInfo.h"

namespace {

// A factor to multiply by: 536870912 bytes become 512.0.
constexpr float BytesToMebibytes = 1.0f / (1024.0f * 1024.0f);
// The two system families the scripts tell apart; any other gives zeros.
constexpr int PlatformFamilyOld = 1;
constexpr int PlatformFamilyNew = 2;

// Both failures fire "Not Found", write a console line and return ParameterError. The output text
// is set only on success, so after a failure the pin still holds what it held before.
int RunGetEnvironmentVariable(const OXBehaviorContext& context)
{
    enum { FoundOutput = 0, NotFoundOutput };
    BlockAccess block(context);
    block.Consume(0);
    const char* name = block.InputText(0);
    // Only a null text counts as no name here; an empty one goes on to the lookup.
    if (!name) {
        block.Fire(NotFoundOutput);
        block.Context()->OutputToConsole("No Variablename defined.", 0);
        return BlockAccess::ParameterError;
    }
    std::string value;
    if (!OxPlatform::GetEnvironmentVariable(name, &value)) {
        block.Fire(NotFoundOutput);
        block.Context()->OutputToConsole("No Variable with the specified name found.", 0);
        return BlockAccess::ParameterError;
    }
    block.SetOutputText(0, value.c_str());
    block.Fire(FoundOutput);
    return BlockAccess::Done;
}

// Figures the system cannot give read as zero.
int RunGetMemoryStatus(const OXBehaviorContext& context)
{
    // The order of the output parameters declared in CreateGetMemoryStatusPrototype.
    enum { Load = 0, TotalPhysical, AvailablePhysical, TotalVirtual, AvailableVirtual };
    BlockAccess block(context);
    OxPlatform::MemoryStatus status;
    OxPlatform::GetMemoryStatus(&status);
    block.SetOutput(Load, static_cast<int>(status.load));
    // The byte count turns to float before scaling, so fractions of a mebibyte survive, while very
    // large counts are rounded to float precision. 8589934592 bytes read as 8192.0.
    block.SetOutput(TotalPhysical, static_cast<float>(status.totalPhysicalBytes) * BytesToMebibytes);
    block.SetOutput(AvailablePhysical, static_cast<float>(status.availablePhysicalBytes) * BytesToMebibytes);
    block.SetOutput(TotalVirtual, static_cast<float>(status.totalAddressSpaceBytes) * BytesToMebibytes);
    block.SetOutput(AvailableVirtual, static_cast<float>(status.availableAddressSpaceBytes) * BytesToMebibytes);
    block.Fire(0);
    return BlockAccess::Done;
}

int RunOperationSystem(const OXBehaviorContext& context)
{
    // Minor comes before major, as the prototype declares them; swapping either side alone would
    // exchange the two numbers in scripts.
    enum { PlatformId = 0, MinorVersion, MajorVersion };
    BlockAccess block(context);
    OxPlatform::SystemVersion version = OxPlatform::GetSystemVersion();
    // The whole structure is replaced, not just the id, so version numbers of an unrecognised
    // family never reach the pins.
    if (version.platformId != PlatformFamilyOld && version.platformId != PlatformFamilyNew)
        version = OxPlatform::SystemVersion();
    block.SetOutput(PlatformId, version.platformId);
    block.SetOutput(MinorVersion, version.minorVersion);
    block.SetOutput(MajorVersion, version.majorVersion);
    block.Fire(0);
    return BlockAccess::Done;
}

// Without an input manager no joystick is attached.
int RunTestForJoystick(const OXBehaviorContext& context)
{
    enum { YesOutput = 0, NoOutput };
    BlockAccess block(context);
    OXInputManager* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID);
    const int joystick = block.Input(0, 0);
    // The null test comes first and short-circuits, so a missing manager ends in "No" without a
    // call. An unreadable number asks for joystick 0.
    block.Fire(input && input->IsJoystickAttached(joystick) ? YesOutput : NoOutput);
    block.Consume(0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetEnvironmentVariablePrototype(OXBehaviorPrototype** result)
{
    // "Found" and "Not Found" are outputs 0 and 1, as the enum in RunGetEnvironmentVariable has
    // them.
    return MakeBlockPrototype(result, "BF GetEnvironmentVariable", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Go and get it!");
        prototype.DeclareOutput("Found");
        prototype.DeclareOutput("Not Found");
        prototype.DeclareInParameter("Variablename", OXTYPE_STRING, "O2DEVPATH");
        prototype.DeclareOutParameter("Environment Variable", OXTYPE_STRING, "C:\\Programme\\Lumivore Dev 2.0\\");
        prototype.SetFunction(RunGetEnvironmentVariable);
    });
}

OXERROR CreateGetMemoryStatusPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF GetMemoryStatus", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("MemoryLoad", OXTYPE_INT);
        prototype.DeclareOutParameter("Total Physical Memory", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Available Physical Memory", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Total Virtual Address Space", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Available Virtual Address Space", OXTYPE_FLOAT);
        prototype.SetFunction(RunGetMemoryStatus);
    });
}

OXERROR CreateOperationSystemPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF OperationSystem", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("PlattformId", OXTYPE_INT);
        prototype.DeclareOutParameter("MinorVersion", OXTYPE_INT);
        prototype.DeclareOutParameter("MajorVersion", OXTYPE_INT);
        prototype.SetFunction(RunOperationSystem);
    });
}

OXERROR CreateTestForJoystickPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_TestForJoystick", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Do");
        prototype.DeclareOutput("Yes");
        prototype.DeclareOutput("No");
        prototype.DeclareInParameter("Nr", OXTYPE_INT);
        prototype.SetFunction(RunTestForJoystick);
    });
}
