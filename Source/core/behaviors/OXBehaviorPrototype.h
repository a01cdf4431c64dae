/*
 * Defines the pin and parameter records and the prototype class that collects them in five counted
 * lists: input pins, output pins, input parameters, output parameters, and locals together with
 * settings. A creation function fills the lists through the Declare methods, and readers then walk
 * them through the count and list getters or look entries up by name or index. Each record owns
 * its name, and a parameter record also owns its defaults. The class owns the records, while the
 * function, callback and callback argument are plain pointers that it only stores.
 */
#pragma once
// What a building-block library's creation function builds once per
// declaration: the block's pins and parameters with their defaults, its
// function and callback, and the flags every behaviour made from it takes.
// Behaviours get their pins and parameters in declaration order, so index n
// of a behaviour is description n here.
#include <cstdint>

#include "OXDefines.h"
#include "XString.h"

struct OXBehaviorContext;
class OXBehaviorPrototype;
class OXObjectDeclaration;

typedef uint32_t OX_BEHAVIORPROTOTYPE_FLAGS;

// Stores a new prototype through its argument; 0 when it did.
typedef OXERROR (*OXPrototypeCreateFunction)(OXBehaviorPrototype** prototype);
typedef int (*OXBehaviorFunction)(const OXBehaviorContext& context);
// Has the same signature as OXBehaviorFunction, so the compiler will not notice if the two are
// swapped when they are set on a prototype.
typedef int (*OXBehaviorCallback)(const OXBehaviorContext& context);

// Pin kinds; the same bits mark a pin's kind in its object flags.
constexpr uint32_t OX_BEHAVIORIO_IN = 0x10000000;
// A separate bit from the input kind, so either can be tested with a mask inside a wider flags
// word.
constexpr uint32_t OX_BEHAVIORIO_OUT = 0x20000000;

// Kinds of parameter descriptions.
constexpr uint32_t OX_PARAMETERTYPE_LOCAL = 0;
constexpr uint32_t OX_PARAMETERTYPE_INPUT = 1;
constexpr uint32_t OX_PARAMETERTYPE_OUTPUT = 2;
// These kinds are plain numbers, not bits: 3 equals 1 | 2, so a mask test for input or output
// would also match a setting. Compare with ==.
constexpr uint32_t OX_PARAMETERTYPE_SETTING = 3;

struct OXBEHAVIORIO_DESC
{
    char* Name = nullptr;
    uint32_t Flags = 0;

    OXBEHAVIORIO_DESC() = default;
    // A member-wise copy would share Name, and both destructors would then release it.
    OXBEHAVIORIO_DESC(const OXBEHAVIORIO_DESC&) = delete;
    OXBEHAVIORIO_DESC& operator=(const OXBEHAVIORIO_DESC&) = delete;
    ~OXBEHAVIORIO_DESC();
};

// Unlike the pin record, this one can be copied; each copy gets its own name, text and bytes.
struct OXPARAMETER_DESC
{
    char* Name = nullptr;
    OXGUID Guid;
    uint32_t Type = 0;
    // Text and byte defaults are independent: setting one does not clear the other.
    char* DefaultValueString = nullptr;
    void* DefaultValue = nullptr;
    // Length of DefaultValue in bytes. SetDefaultBytes keeps it at 0 whenever that pointer is
    // null, so change the two through that method.
    int DefaultValueSize = 0;
    // Carried with the record; the engine gives it no meaning.
    int32_t Owner = -1;

    OXPARAMETER_DESC() = default;
    OXPARAMETER_DESC(const OXPARAMETER_DESC& source);
    OXPARAMETER_DESC& operator=(const OXPARAMETER_DESC& source);
    ~OXPARAMETER_DESC();

    void SetName(const char* name);
    void SetDefaultText(const char* text);
    // Keeps a copy only of a non-null buffer of positive size.
    void SetDefaultBytes(const void* bytes, int size);
};

// Indices are positions in one list, so input pin 0 and input parameter 0 are unrelated. Entries
// are only ever appended by this class, which keeps an index valid for the prototype's lifetime.
class OXBehaviorPrototype
{
public:
    explicit OXBehaviorPrototype(const char* name = nullptr);
    OXBehaviorPrototype(const OXBehaviorPrototype&) = delete;
    OXBehaviorPrototype& operator=(const OXBehaviorPrototype&) = delete;

    // Each declaration appends one description and returns its index.
    virtual int DeclareInput(const char* name);
    virtual int DeclareOutput(const char* name);
    virtual int DeclareInParameter(const char* name, OXGUID type, const void* defaultValue, int size);
    // A call with just a name and a type picks this overload, because the byte version has no
    // default arguments; the parameter is then declared with null default text.
    virtual int DeclareInParameter(const char* name, OXGUID type, const char* defaultText = nullptr);
    virtual int DeclareOutParameter(const char* name, OXGUID type, const void* defaultValue, int size);
    virtual int DeclareOutParameter(const char* name, OXGUID type, const char* defaultText = nullptr);
    virtual ~OXBehaviorPrototype();
    // Common C++ ABIs give virtual functions table slots in declaration order, so adding, removing
    // or moving one in this group breaks libraries compiled against the old layout.
    virtual int Reserved() { return 0; }

    // Settings share the local list and its index sequence.
    int DeclareLocalParameter(const char* name, OXGUID type, const void* defaultValue, int size);
    int DeclareLocalParameter(const char* name, OXGUID type, const char* defaultText = nullptr);
    int DeclareSetting(const char* name, OXGUID type, const void* defaultValue, int size);
    int DeclareSetting(const char* name, OXGUID type, const char* defaultText = nullptr);

    int GetInIOIndex(const char* name) const;
    int GetOutIOIndex(const char* name) const;
    int GetInParamIndex(const char* name) const;
    int GetOutParamIndex(const char* name) const;
    int GetLocalParamIndex(const char* name) const;

    const char* GetInIOName(int index) const;
    const char* GetOutIOName(int index) const;
    const char* GetInParamName(int index) const;
    const char* GetOutParamName(int index) const;
    const char* GetLocalParamName(int index) const;

    int GetInputCount() const { return m_InIOCount; }
    int GetOutputCount() const { return m_OutIOCount; }
    int GetInParameterCount() const { return m_InParameterCount; }
    int GetLocalParameterCount() const { return m_LocalParameterCount; }
    int GetOutParameterCount() const { return m_OutParameterCount; }
    // The list getters expose the internal arrays, which are null until something is declared. A
    // later declaration on the same list replaces its array, so fetch the pointer again afterwards
    // and do not free it.
    OXBEHAVIORIO_DESC** GetInIOList() const { return m_InIOList; }
    OXBEHAVIORIO_DESC** GetOutIOList() const { return m_OutIOList; }
    OXPARAMETER_DESC** GetInParameterList() const { return m_InParameterList; }
    OXPARAMETER_DESC** GetOutParameterList() const { return m_OutParameterList; }
    OXPARAMETER_DESC** GetLocalParameterList() const { return m_LocalParameterList; }

    const char* GetName() const { return m_Name.CStr(); }
    OXGUID GetGuid() const { return m_Guid; }
    void SetGuid(OXGUID guid) { m_Guid = guid; }
    OX_BEHAVIORPROTOTYPE_FLAGS GetFlags() const { return m_Flags; }
    void SetFlags(OX_BEHAVIORPROTOTYPE_FLAGS flags) { m_Flags = flags; }
    uint32_t GetBehaviorFlags() const { return m_BehaviorFlags; }
    void SetBehaviorFlags(uint32_t flags) { m_BehaviorFlags = flags; }
    OX_CLASSID GetApplyToClassID() const { return m_ApplyToClassID; }
    void SetApplyToClassID(OX_CLASSID classId) { m_ApplyToClassID = classId; }
    OXBehaviorFunction GetFunction() const { return m_Function; }
    void SetFunction(OXBehaviorFunction function) { m_Function = function; }
    OXBehaviorCallback GetBehaviorCallbackFct() const { return m_Callback; }
    uint32_t GetBehaviorCallbackMask() const { return m_CallbackMask; }
    void* GetBehaviorCallbackArg() const { return m_CallbackArg; }
    // The default mask has all 32 bits set.
    void SetBehaviorCallbackFct(OXBehaviorCallback callback, uint32_t mask = 0xFFFFFFFF, void* argument = nullptr);
    OXObjectDeclaration* GetSoureObjectDeclaration() const { return m_SourceDeclaration; }

protected:
    int AppendParameter(OXPARAMETER_DESC**& list, int& count, const char* name, OXGUID type, uint32_t kind);

    OXGUID m_Guid;
    OX_BEHAVIORPROTOTYPE_FLAGS m_Flags = 1;
    uint32_t m_BehaviorFlags = 0;
    OX_CLASSID m_ApplyToClassID = 0;
    OXBehaviorFunction m_Function = nullptr;
    OXBehaviorCallback m_Callback = nullptr;
    uint32_t m_CallbackMask = 0xFFFFFFFF;
    // Each count is the exact length of the list with the matching name, and the two must change
    // together.
    int m_InIOCount = 0;
    int m_OutIOCount = 0;
    int m_InParameterCount = 0;
    int m_LocalParameterCount = 0;
    int m_OutParameterCount = 0;
    OXBEHAVIORIO_DESC** m_InIOList = nullptr;
    OXBEHAVIORIO_DESC** m_OutIOList = nullptr;
    OXPARAMETER_DESC** m_InParameterList = nullptr;
    OXPARAMETER_DESC** m_OutParameterList = nullptr;
    OXPARAMETER_DESC** m_LocalParameterList = nullptr;
    // Not freed by the destructor; whoever supplies it keeps ownership.
    void* m_CallbackArg = nullptr;
    OXObjectDeclaration* m_SourceDeclaration = nullptr;
    XString m_Name;
};
