#pragma once
// How every block of the library declares itself: the fields its
// declaration carries and the frame of its prototype function.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"

class OXObjectDeclaration;

// The letters LUMIVORE in ASCII, four to a word, the first letter of each
// word in its most significant byte.
constexpr OXGUID LogicsAuthorGuid(0x4C554D49, 0x564F5245);
constexpr const char* LogicsAuthorName = "Lumivore";
constexpr uint32_t LogicsDefaultVersion = 0x00010000;

// Prototype flags.
constexpr OX_BEHAVIORPROTOTYPE_FLAGS LogicsPrototypeNormal = 1;
constexpr OX_BEHAVIORPROTOTYPE_FLAGS LogicsPrototypeObsolete = 4;

// Behaviour flags an authoring host reads; the run time tests only the
// targetable bit.
constexpr uint32_t LogicsVariableInputs = 0x80;
constexpr uint32_t LogicsVariableOutputs = 0x100;
constexpr uint32_t LogicsVariableInputParameters = 0x200;
constexpr uint32_t LogicsVariableOutputParameters = 0x400;
constexpr uint32_t LogicsSendsMessages = 0x10000;
constexpr uint32_t LogicsReceivesMessages = 0x20000;
constexpr uint32_t LogicsTargetable = 0x40000;
constexpr uint32_t LogicsCreatesInputs = 0x1000000;
constexpr uint32_t LogicsCreatesOutputs = 0x2000000;
constexpr uint32_t LogicsCreatesInputParameters = 0x4000000;
constexpr uint32_t LogicsCreatesOutputParameters = 0x8000000;
constexpr uint32_t LogicsCreatesLocals = 0x40000000;

constexpr const char* LogicsArrayCategory = "Logics/Array";
constexpr const char* LogicsStringsCategory = "Logics/Strings";

constexpr const char* LogicsCalculatorCategory = "Logics/Calculator";
constexpr const char* LogicsInterpolatorCategory = "Logics/Interpolator";
constexpr const char* LogicsLoopsCategory = "Logics/Loops";
constexpr const char* LogicsStreamingCategory = "Logics/Streaming";
constexpr const char* LogicsAttributeCategory = "Logics/Attribute";
constexpr const char* LogicsGroupsCategory = "Logics/Groups";
constexpr const char* LogicsMessageCategory = "Logics/Message";
constexpr const char* LogicsSynchroCategory = "Logics/Synchro";
constexpr const char* LogicsTestCategory = "Logics/Test";

struct LogicsDeclarationFields
{
    const char* Name = nullptr;
    const char* Description = nullptr;
    const char* Category = nullptr;
    OXGUID Guid;
    OXPrototypeCreateFunction CreatePrototype = nullptr;
    uint32_t Version = LogicsDefaultVersion;
    OX_CLASSID CompatibleClass = OXCID_BEOBJECT;
};

// A behaviour declaration by the library's author, needing no manager.
OXObjectDeclaration* DeclareLogicsBlock(const LogicsDeclarationFields& fields);

// Creates the prototype of the name, lets declare fill it and stores it;
// OXERR_OUTOFMEMORY when it cannot be created.
template <class Declare>
OXERROR MakeLogicsPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->SetFlags(LogicsPrototypeNormal);
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}

// "In", "Loop In", "Out" and "Loop Out", the pins of a block that loops.
void DeclareLoopPins(OXBehaviorPrototype& prototype);

// "In" and the one or two outputs named, the pins of most blocks.
void DeclareInAndOutputs(OXBehaviorPrototype& prototype, const char* first, const char* second = nullptr);
