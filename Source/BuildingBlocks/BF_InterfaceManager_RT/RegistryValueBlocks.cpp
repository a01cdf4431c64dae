// The blocks that read and write single values of the game's settings under
// the game information record's registry key.
#include "InterfaceBlocks.h"

#include <cstring>

#include "InterfaceManager.h"
#include "InterfaceManagerAccess.h"
#include "OXContext.h"
#include "OxRegistryKey.h"
#include "RegistryKeyPath.h"

using OxPlatform::RegistryKey;
using OxPlatform::RegistryStatus;
using OxPlatform::RegistryValueType;

namespace {

// The order matters: FunctionName uses the enumerator's number as a column of its name table.
enum class ValueKind { Boolean, Float, Integer, String };

// Counted without the terminator: a name of 127 characters passes, one of 128 takes the FAILED
// output.
constexpr size_t ValueNameLimit = 127;
// With its terminator a text of 255 characters takes 256 bytes, which just fills the buffer the
// string getter reads into.
constexpr size_t StringLimit = 255;
constexpr uint32_t StringReadSize = 256;

// Gives the prefix of the console messages. The row comes from setter and the column from kind, so
// Float with setter true reads Names[1][1], "BF_SetFloatValueToRegistry".
const char* FunctionName(ValueKind kind, bool setter)
{
    static const char* const Names[2][4] = {
        { "BF_GetBooleanValueFromRegistry", "BF_GetFloatValueFromRegistry", "BF_GetIntegerValueFromRegistry",
          "BF_GetStringValueFromRegistry" },
        { "BF_SetBooleanValueToRegistry", "BF_SetFloatValueToRegistry", "BF_SetIntegerValueToRegistry",
          "BF_SetStringValueToRegistry" },
    };
    return Names[setter ? 1 : 0][static_cast<int>(kind)];
}

// The record, or null after the block's text for what is missing.
CGameInfo* FindRecord(OXContext* context, const char* function)
{
    InterfaceManager* manager = FindInterfaceManager(context);
    if (!manager) {
        context->OutputToConsoleEx("%s: im==NULL.", function);
        return nullptr;
    }
    // No early return is needed here: the null GameInfo is what the last line hands back, so
    // callers have one null test for both cases.
    if (!manager->GameInfo)
        context->OutputToConsoleEx("%s: System was not sent by the BF player", function);
    return manager->GameInfo;
}

// Runs a getter block. Each failure leaves through the fail lambda, which fills the output and
// fires output 1; success fires output 0. The return value is Done both ways, so a script can tell
// them apart only by the output that fired.
template <ValueKind Kind>
int GetValue(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const std::string keyText = block.TextInput(0);
    const std::string valueName = block.TextInput(1);
    // Integer failures: 1 the key, 2 the value, 0 anything before.
    int32_t failure = 0;
    // Captures failure by reference, so the code assigned just before the call is the one written
    // out. Boolean and Float keep it at 0, which reads as FALSE or 0.0; String gives a single
    // space instead.
    auto fail = [&]() {
        if (Kind == ValueKind::String)
            block.SetOutputText(0, " ");
        else
            block.Behavior().SetOutputParameterValue(0, &failure, sizeof(failure));
        block.Fire(1);
        return BlockAccess::Done;
    };
    CGameInfo* record = FindRecord(context.Context, FunctionName(Kind, false));
    // The null test must stay first, since FitsJoined dereferences the record. Unlike the setter,
    // the getter prints nothing when the path is too long.
    if (!record || !RegistryKeyPath::FitsJoined(*record, keyText) || valueName.size() > ValueNameLimit)
        return fail();
    // Reading creates the key: a failed read may leave an empty key behind.
    RegistryKey key;
    if (RegistryKey::Create(record->RootKey, RegistryKeyPath::Form(*record, keyText).c_str(),
                            OxPlatform::RegistryAccess::All, key) != RegistryStatus::Success) {
        // Only the integer output can carry a code: in a Boolean output a 1 would read as TRUE.
        failure = Kind == ValueKind::Integer ? 1 : 0;
        return fail();
    }
    // Only a value of the asked type is taken: a number is a 4-byte integer
    // value, a text a string value, ended here whatever was stored.
    RegistryValueType type = RegistryValueType::None;
    if (Kind == ValueKind::String) {
        char text[StringReadSize] = {};
        uint32_t size = sizeof(text);
        const RegistryStatus status = key.QueryValue(valueName.c_str(), &type, text, &size);
        // Closed before the result is looked at, so neither the failure return nor the success
        // path leaves the key open.
        key.Close();
        if (status != RegistryStatus::Success || type != RegistryValueType::String) {
            failure = 0;
            return fail();
        }
        // Stored text need not end in a terminator. One that fills all 256 bytes loses its last
        // byte here; a shorter one already ends in the zeros the buffer began with.
        text[sizeof(text) - 1] = '\0';
        block.SetOutputText(0, text);
    } else {
        uint32_t value = 0;
        uint32_t size = sizeof(value);
        const RegistryStatus status = key.QueryValue(valueName.c_str(), &type, &value, &size);
        key.Close();
        // The size test refuses an integer value of another length, which would fill only part of
        // the four bytes.
        if (status != RegistryStatus::Success || type != RegistryValueType::Integer || size != sizeof(value)) {
            failure = Kind == ValueKind::Integer ? 2 : 0;
            return fail();
        }
        // The four bytes go out unconverted, so a float comes back from the bit pattern the setter
        // stored: 0x3F800000 is 1.0.
        block.Behavior().SetOutputParameterValue(0, &value, sizeof(value));
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// Runs a setter block. The value is input 0 here, which moves the key text to 1 and the value name
// to 2, one further than in GetValue. The limits are tested before the key is created, so refused
// input leaves the registry untouched.
template <ValueKind Kind>
int SetValue(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const char* function = FunctionName(Kind, true);
    // Holds the raw four bytes of a Boolean, Float or Integer; for a String it stays 0 and text is
    // used instead.
    uint32_t value = 0;
    std::string text;
    if (Kind == ValueKind::String)
        text = block.TextInput(0);
    else
        block.ReadInput(0, &value, sizeof(value));
    const std::string keyText = block.TextInput(1);
    const std::string valueName = block.TextInput(2);
    CGameInfo* record = FindRecord(context.Context, function);
    if (!record) {
        block.Fire(1);
        return BlockAccess::Done;
    }
    // Counts the path as stored, quotes and doubled backslashes included: with a stored path of 30
    // characters, a key text of 481 fits and one of 482 does not.
    if (!RegistryKeyPath::FitsJoined(*record, keyText)) {
        context.Context->OutputToConsoleEx("%s: registry path too long", function);
        block.Fire(1);
        return BlockAccess::Done;
    }
    // Longer names and texts are refused rather than cut into others.
    if (valueName.size() > ValueNameLimit || text.size() > StringLimit) {
        block.Fire(1);
        return BlockAccess::Done;
    }
    const std::string path = RegistryKeyPath::Form(*record, keyText);
    RegistryKey key;
    if (RegistryKey::Create(record->RootKey, path.c_str(), OxPlatform::RegistryAccess::All, key) !=
        RegistryStatus::Success) {
        // The string setter reports this failure, and a failed write below, only through the
        // FAILED output.
        if (Kind != ValueKind::String)
            context.Context->OutputToConsoleEx("%s: Failed to create %s", function, path.c_str());
        block.Fire(1);
        return BlockAccess::Done;
    }
    // Numbers of all three kinds are stored as 4-byte integer values, the only form the getter
    // accepts for them. A text is written with its terminator, hence the size plus one.
    const RegistryStatus status =
        Kind == ValueKind::String ? key.SetValue(valueName.c_str(), RegistryValueType::String, text.c_str(),
                                                 static_cast<uint32_t>(text.size() + 1))
                                  : key.SetValue(valueName.c_str(), RegistryValueType::Integer, &value, sizeof(value));
    key.Close();
    if (status != RegistryStatus::Success) {
        if (Kind == ValueKind::Boolean) {
            context.Context->OutputToConsoleEx("%s: Failed to set %s %s", function, valueName.c_str(),
                                               value ? "TRUE" : "FALSE");
        } else if (Kind == ValueKind::Float) {
            float number = 0.0f;
            // Copies the bits rather than converting the number: a cast of 0x3F800000 to float
            // would print 1065353216 instead of 1.0.
            std::memcpy(&number, &value, sizeof(number));
            context.Context->OutputToConsoleEx("%s: Failed to set %s %f", function, valueName.c_str(),
                                               static_cast<double>(number));
        } else if (Kind == ValueKind::Integer) {
            context.Context->OutputToConsoleEx("%s: Failed to set %s %d", function, valueName.c_str(),
                                               static_cast<int32_t>(value));
        }
        block.Fire(1);
        return BlockAccess::Done;
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// Gives the parameter type of the value pin for both prototype makers; String is the default case,
// so each path returns.
OXGUID TypeOf(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Boolean:
        return OXTYPE_BOOL;
    case ValueKind::Float:
        return OXTYPE_FLOAT;
    case ValueKind::Integer:
        return OXTYPE_INT;
    default:
        return OXTYPE_STRING;
    }
}

// The order of declaration sets the indexes GetValue works with: outputs 0 OK and 1 FAILED, input
// parameters 0 key and 1 value name, output parameter 0 the value. Reordering these lines means
// changing GetValue too.
template <ValueKind Kind>
OXERROR MakeGetter(OXBehaviorPrototype** result, const char* name, const char* keyPin, const char* outputPin)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("OK");
        p.DeclareOutput("FAILED");
        p.DeclareInParameter(keyPin, OXTYPE_STRING);
        p.DeclareInParameter("Value Name", OXTYPE_STRING);
        p.DeclareOutParameter(outputPin, TypeOf(Kind));
        // The same Kind picks the pin type and the function, so the bytes written match the
        // declared type.
        p.SetFunction(GetValue<Kind>);
    });
}

// Declares the value pin first, then key and value name, matching the inputs 0, 1 and 2 that
// SetValue reads.
template <ValueKind Kind>
OXERROR MakeSetter(OXBehaviorPrototype** result, const char* name, const char* valuePin)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("OK");
        p.DeclareOutput("FAILED");
        p.DeclareInParameter(valuePin, TypeOf(Kind));
        p.DeclareInParameter("RegKey  ...\\..\\", OXTYPE_STRING);
        p.DeclareInParameter("Value Name", OXTYPE_STRING);
        p.SetFunction(SetValue<Kind>);
    });
}

} // namespace

OXERROR CreateGetBooleanValueFromRegistryPrototype(OXBehaviorPrototype** result)
{
    // The output is labelled an integer, but its type is OXTYPE_BOOL, taken from the kind.
    return MakeGetter<ValueKind::Boolean>(result, "BF Get Boolean Value From Registry", "RegKey  ..\\...\\",
                                          "Integer Value ");
}

OXERROR CreateGetFloatValueFromRegistryPrototype(OXBehaviorPrototype** result)
{
    return MakeGetter<ValueKind::Float>(result, "BF Get Float Value From Registry", "RegKey  ...\\..\\",
                                        "Float Value ");
}

OXERROR CreateGetIntegerValueFromRegistryPrototype(OXBehaviorPrototype** result)
{
    return MakeGetter<ValueKind::Integer>(result, "BF Get Integer Value From Registry", "RegKey  ...\\..\\",
                                          "Integer Value ");
}

OXERROR CreateGetStringValueFromRegistryPrototype(OXBehaviorPrototype** result)
{
    return MakeGetter<ValueKind::String>(result, "BF Get String Value From Registry", "RegKey  ...\\..\\",
                                         "String Value ");
}

OXERROR CreateSetBooleanValueToRegistryPrototype(OXBehaviorPrototype** result)
{
    return MakeSetter<ValueKind::Boolean>(result, "BF Set Boolean Value To Registry", "True ? ");
}

OXERROR CreateSetFloatValueToRegistryPrototype(OXBehaviorPrototype** result)
{
    return MakeSetter<ValueKind::Float>(result, "BF Set Float Value To Registry", "Float Value ");
}

OXERROR CreateSetIntegerValueToRegistryPrototype(OXBehaviorPrototype** result)
{
    return MakeSetter<ValueKind::Integer>(result, "BF Set Integer Value To Registry", "Integer Value ");
}

OXERROR CreateSetStringValueToRegistryPrototype(OXBehaviorPrototype** result)
{
    // The 256 in the label counts the terminator: a text of 256 characters is refused, one of 255
    // is written.
    return MakeSetter<ValueKind::String>(result, "BF Set String Value To Registry", "String Value (256 chars)");
}
