// "BF_ReadRegistry" and "BF_WriteRegistry": one value, or a whole data
// array laid out as <section>\<array>\<column>\ keys holding one value per
// row named by the row's index, under the current user.
#include "InterfaceBlocks.h"

#include <cstdio>
#include <cstring>

#include "InterfaceManagerAccess.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OxRegistryKey.h"

using OxPlatform::RegistryHiveId;
using OxPlatform::RegistryKey;
using OxPlatform::RegistryStatus;
using OxPlatform::RegistryValueType;

namespace {

// These limits are the longest lengths accepted, as each is tested with ">": a section of 199
// characters passes and one of 200 fails.
constexpr size_t SectionLimit = 199;
// An entry name that BF_ReadRegistry is to find again has to stay within 127 characters, although
// writing takes up to 199.
constexpr size_t ReadEntryLimit = 127;
constexpr size_t WriteEntryLimit = 199;
constexpr size_t ArrayNameLimit = 63;
constexpr size_t ReadBasePathLimit = 199;
constexpr size_t WriteBasePathLimit = 255;
// A column key is the base path plus the column's number and a backslash. For columns 0 to 9 the
// base path can therefore have at most 197 characters, 197 + 2 = 199, which is tighter than both
// base path limits.
constexpr size_t ColumnKeyLimit = 199;
constexpr size_t StringLimit = 255;
// StringLimit plus the terminator: a single text of 255 characters, the longest that can be
// written, fills this buffer exactly when read back.
constexpr uint32_t StringReadSize = 256;

constexpr const char* InvalidColumnText = "ArrayColumnType invalid(use string/bool/int/float)";

// The types that the edit callbacks accept for "Data": the three 4-byte ones and strings.
bool IsValueType(OXGUID type)
{
    return type == OXTYPE_INT || type == OXTYPE_FLOAT || type == OXTYPE_BOOL || type == OXTYPE_STRING;
}

// These travel as 32 raw bits in an integer value. A float keeps its bit pattern and not its
// number: 1.0f is stored as 0x3F800000, which the registry shows as 1065353216.
bool IsFourByteType(OXGUID type) { return type == OXTYPE_INT || type == OXTYPE_FLOAT || type == OXTYPE_BOOL; }

// Reads the block's first setting. With mode starting at 0, a read that writes nothing leaves the
// block in single-value mode.
bool ArrayMode(BlockAccess& block)
{
    int32_t mode = 0;
    block.Behavior().GetLocalParameterValue(0, &mode);
    return mode != 0;
}

// Both blocks end here, so this is where success is mapped to the outputs: 0 is "OK" and 1 is
// "FAILED".
int Finish(BlockAccess& block, bool ok)
{
    block.Fire(ok ? 0 : 1);
    return BlockAccess::Done;
}

// The fixed -1 lets a caller report and return in one statement. The block functions compare it
// with 0, which gives the false that Finish turns into "FAILED".
int Fail(OXContext* context, const char* function, const char* text)
{
    context->OutputToConsoleEx("%s: %s", function, text);
    return -1;
}

// For example, the base path "Game\Scores\" and column 3 give "Game\Scores\3\".
std::string ColumnKey(const std::string& basePath, int column) { return basePath + std::to_string(column) + "\\"; }

// The column type only says that the cells hold parameters, so the type has to be asked of each
// cell. A missing cell or parameter counts as not Boolean.
bool IsBooleanCell(OXDataArray& array, int row, int column)
{
    const uint64_t* cell = array.GetElement(row, column);
    OXParameterOut* parameter = cell ? OXDataCells::CellParameter(*cell) : nullptr;
    return parameter && parameter->GetGUID() == OXTYPE_BOOL;
}

// Reading: only the value of the asked kind is taken. 0 on success, else -1
// after the failure's text.
class Reader
{
public:
    explicit Reader(OXContext* context) : m_Context(context) {}

    // The query writes straight into value, so callers may use it only after a return of 0.
    int ReadNumber(const std::string& key, const std::string& name, uint32_t& value)
    {
        RegistryKey opened;
        if (Open(key, opened) < 0)
            return -1;
        RegistryValueType type = RegistryValueType::None;
        // Goes in as the buffer's capacity and is checked afterwards as the size found: an integer
        // value that isn't 4 bytes long is refused.
        uint32_t size = sizeof(value);
        const RegistryStatus status = opened.QueryValue(name.c_str(), &type, &value, &size);
        // Closed before the result is judged, so the error path leaves no key open.
        opened.Close();
        if (status != RegistryStatus::Success || type != RegistryValueType::Integer || size != sizeof(value))
            return ReadError(name);
        return 0;
    }

    // Taking the array by reference makes sizeof(text) the full 256 bytes and not the size of a
    // pointer.
    int ReadString(const std::string& key, const std::string& name, char (&text)[StringReadSize])
    {
        RegistryKey opened;
        if (Open(key, opened) < 0)
            return -1;
        // The zero fill ends a stored string that came without its own terminator.
        std::memset(text, 0, sizeof(text));
        RegistryValueType type = RegistryValueType::None;
        uint32_t size = sizeof(text);
        const RegistryStatus status = opened.QueryValue(name.c_str(), &type, text, &size);
        opened.Close();
        if (status != RegistryStatus::Success || type != RegistryValueType::String)
            return ReadError(name);
        // A value that fills all 256 bytes without a terminator is cut to 255 characters here.
        text[sizeof(text) - 1] = '\0';
        return 0;
    }

private:
    int Open(const std::string& key, RegistryKey& opened)
    {
        if (RegistryKey::Open(RegistryHiveId::CurrentUser, key.c_str(), OxPlatform::RegistryAccess::Read, opened) ==
            RegistryStatus::Success)
            return 0;
        m_Context->OutputToConsoleEx("BF_ReadRegistry: failed to open : HKEY_CURRENT_USER\\%s", key.c_str());
        return -1;
    }

    int ReadError(const std::string& name)
    {
        m_Context->OutputToConsoleEx("BF_ReadRegistry:  ReadError: %s.", name.c_str());
        return -1;
    }

    // Not owned; it serves only for the console lines.
    OXContext* m_Context;
};

// Opens and closes the key around a single value. WriteArray comes through here for each cell, so
// when it fails halfway, the values set before stay in the registry.
int Write(OXContext* context, const std::string& key, const std::string& name, RegistryValueType type, const void* data,
          uint32_t size)
{
    RegistryKey created;
    if (RegistryKey::Create(RegistryHiveId::CurrentUser, key.c_str(), OxPlatform::RegistryAccess::All, created) !=
        RegistryStatus::Success) {
        context->OutputToConsoleEx("BF_WriteRegistry: failed to create : HKEY_CURRENT_USER\\%s", key.c_str());
        return -1;
    }
    const RegistryStatus status = created.SetValue(name.c_str(), type, data, size);
    created.Close();
    if (status != RegistryStatus::Success) {
        context->OutputToConsoleEx("BF_WriteRegistry: failed to set : %s.", name.c_str());
        return -1;
    }
    return 0;
}

int WriteNumber(OXContext* context, const std::string& key, const std::string& name, uint32_t value)
{
    return Write(context, key, name, RegistryValueType::Integer, &value, sizeof(value));
}

int WriteString(OXContext* context, const std::string& key, const std::string& name, const std::string& text)
{
    // The size includes the terminator: "abc" is written as 4 bytes.
    return Write(context, key, name, RegistryValueType::String, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

constexpr const char* ReadFunction = "BF_ReadRegistry";
constexpr const char* WriteFunction = "BF_WriteRegistry";

// Fills the cells that the array already has and adds neither rows nor columns, so the script must
// size the array beforehand. The first value that is missing or of the wrong kind ends the read
// with -1, and the cells filled before it keep their new contents.
int ReadArray(OXContext* context, BlockAccess& block, const std::string& section)
{
    OXDataArray* array = OXDataArray::Cast(block.ObjectInput(2));
    if (!array)
        return Fail(context, ReadFunction, "Destination array is NULL");
    const std::string given = block.TextInput(3);
    if (given.size() > ArrayNameLimit)
        return Fail(context, ReadFunction, "Registry path is too long");
    // A name given by the script comes before the array's own. It is needed to load values saved
    // from an array of another name, because WriteArray stores them under the name of the array it
    // was given.
    const std::string name = !given.empty() ? given : (array->GetName() ? array->GetName() : "");
    if (name.empty())
        return Fail(context, ReadFunction, "Array name is empty");
    const std::string basePath = section + "\\" + name + "\\";
    if (basePath.size() > ReadBasePathLimit)
        return Fail(context, ReadFunction, "Registry path is too long");
    Reader reader(context);
    for (int column = 0; column < array->GetColumnCount(); ++column) {
        const std::string key = ColumnKey(basePath, column);
        // Tested once per column before its rows, so a key that is too long fails even when the
        // array has no rows.
        if (key.size() > ColumnKeyLimit)
            return Fail(context, ReadFunction, "Registry path is too long");
        const int type = array->GetColumnType(column);
        for (int row = 0; row < array->GetRowCount(); ++row) {
            const std::string valueName = std::to_string(row);
            if (type == OX_ARRAYTYPE_PARAMETER && !IsBooleanCell(*array, row, column))
                return Fail(context, ReadFunction, InvalidColumnText);
            // Boolean cells take the same route as numbers, as 32 raw bits. A column of a type
            // that neither branch handles is passed over without a message.
            if (type == OX_ARRAYTYPE_INT || type == OX_ARRAYTYPE_FLOAT || type == OX_ARRAYTYPE_PARAMETER) {
                uint32_t value = 0;
                if (reader.ReadNumber(key, valueName, value) < 0)
                    return -1;
                array->SetElementValue(row, column, &value, sizeof(value));
            } else if (type == OX_ARRAYTYPE_STRING) {
                char text[StringReadSize];
                if (reader.ReadString(key, valueName, text) < 0)
                    return -1;
                array->SetElementStringValue(row, column, text);
            }
        }
    }
    return 0;
}

// The setting chooses between a whole array and one entry; both ways end in Finish, so exactly one
// output fires per run. In array mode the entry name isn't looked at.
int ReadRegistry(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXContext* engine = context.Context;
    const std::string section = block.TextInput(0);
    // Fail returns -1, so the comparison is false: the text goes to the console and "FAILED"
    // fires.
    if (section.size() > SectionLimit)
        return Finish(block, Fail(engine, ReadFunction, "Registry path is too long") == 0);
    if (ArrayMode(block))
        return Finish(block, ReadArray(engine, block, section) == 0);

    const std::string entry = block.TextInput(1);
    if (entry.size() > ReadEntryLimit)
        return Finish(block, Fail(engine, ReadFunction, "Registry path is too long") == 0);
    // The type of the "Data" output, not that of the stored value, decides which read is tried. A
    // stored string therefore fails for an integer output.
    OXParameterOut* data = block.Behavior().GetOutputParameter(0);
    const OXGUID type = data ? data->GetGUID() : OXGUID();
    Reader reader(engine);
    if (IsFourByteType(type)) {
        uint32_t value = 0;
        // On failure the output parameter isn't written and keeps its earlier value.
        if (reader.ReadNumber(section, entry, value) < 0)
            return Finish(block, false);
        data->SetValue(&value, sizeof(value));
    } else if (type == OXTYPE_STRING) {
        char text[StringReadSize];
        if (reader.ReadString(section, entry, text) < 0)
            return Finish(block, false);
        // Passes on only the text and its terminator, not the whole buffer: "abc" sets 4 bytes.
        data->SetValue(text, static_cast<int>(std::strlen(text)) + 1);
    }
    return Finish(block, true);
}

// Writes column by column and stops at the first failure. Values already stored for rows or
// columns that the array no longer has aren't removed.
int WriteArray(OXContext* context, BlockAccess& block, const std::string& section)
{
    OXDataArray* array = OXDataArray::Cast(block.ObjectInput(2));
    if (!array)
        return Fail(context, WriteFunction, "Destination array is NULL");
    const std::string basePath = section + "\\" + (array->GetName() ? array->GetName() : "") + "\\";
    if (basePath.size() > WriteBasePathLimit)
        return Fail(context, WriteFunction, "Registry path is too long");
    for (int column = 0; column < array->GetColumnCount(); ++column) {
        const int type = array->GetColumnType(column);
        for (int row = 0; row < array->GetRowCount(); ++row) {
            // Built and tested inside the row loop, so a column without rows is neither tested nor
            // written.
            const std::string key = ColumnKey(basePath, column);
            if (key.size() > ColumnKeyLimit)
                return Fail(context, WriteFunction, "Registry path is too long");
            const std::string valueName = std::to_string(row);
            if (type == OX_ARRAYTYPE_PARAMETER && !IsBooleanCell(*array, row, column))
                return Fail(context, WriteFunction, InvalidColumnText);
            if (type == OX_ARRAYTYPE_INT || type == OX_ARRAYTYPE_FLOAT || type == OX_ARRAYTYPE_PARAMETER) {
                uint32_t value = 0;
                // Copies the cell's bits unconverted, the counterpart of SetElementValue in
                // ReadArray.
                array->GetElementValue(row, column, &value);
                if (WriteNumber(context, key, valueName, value) < 0)
                    return -1;
            } else if (type == OX_ARRAYTYPE_STRING) {
                // Zero-filled, so a cell that yields no text is written as an empty string.
                char text[StringReadSize] = {};
                array->GetElementStringValue(row, column, text, sizeof(text));
                if (WriteString(context, key, valueName, text) < 0)
                    return -1;
            }
        }
    }
    return 0;
}

int WriteRegistry(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXContext* engine = context.Context;
    const std::string section = block.TextInput(0);
    if (section.size() > SectionLimit)
        return Finish(block, Fail(engine, WriteFunction, "Registry path is too long") == 0);
    if (ArrayMode(block))
        return Finish(block, WriteArray(engine, block, section) == 0);

    const std::string entry = block.TextInput(1);
    if (entry.size() > WriteEntryLimit)
        return Finish(block, Fail(engine, WriteFunction, "Registry entry is too long") == 0);
    // The input's own type decides the kind of registry value; WriteRegistryCallback holds it to
    // the four known types when the block is edited.
    OXParameterIn* data = block.Behavior().GetInputParameter(3);
    const OXGUID type = data ? data->GetGUID() : OXGUID();
    if (IsFourByteType(type)) {
        uint32_t value = 0;
        block.ReadInput(3, &value, sizeof(value));
        return Finish(block, WriteNumber(engine, section, entry, value) == 0);
    }
    if (type == OXTYPE_STRING) {
        const std::string text = block.TextInput(3);
        // A text of 256 or more characters is refused whole and not shortened, because with its
        // terminator it wouldn't fit the read block's buffer.
        if (text.size() > StringLimit)
            return Finish(block, Fail(engine, WriteFunction, "Registry path is too long") == 0);
        return Finish(block, WriteString(engine, section, entry, text) == 0);
    }
    return Finish(block, true);
}

// Only these two messages lead to a check of "Data"; the callbacks set the enabled parameters on
// every message they receive.
bool IsEdit(uint32_t message) { return message == OXCB_EDITED || message == OXCB_SETTINGSEDITED; }

// "Data" is held to the four value types.
int ReadRegistryCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (IsEdit(context.CallbackMessage)) {
        OXParameterOut* data = block.Behavior().GetOutputParameter(0);
        if (!data) {
            block.Behavior().CreateOutputParameter("Data", OXTYPE_INT);
        } else if (!IsValueType(data->GetGUID())) {
            // The output is replaced, while the write block changes its input's type in place.
            // Removing the parameter only detaches it from the block, so it is destroyed through
            // the context as well.
            context.Context->DestroyObject(block.Behavior().RemoveOutputParameter(0));
            const int32_t zero = 0;
            // The new output starts at 0, and the test covers a creation that returned null.
            if (OXParameterOut* created = block.Behavior().CreateOutputParameter("Data", OXTYPE_INT))
                created->SetValue(&zero, sizeof(zero));
            context.Context->OutputToConsoleEx("%s: %s", ReadFunction, InvalidColumnText);
        }
    }
    const bool arrayMode = ArrayMode(block);
    // Entry and "Data" belong to the single value, the array and its name to array mode. The
    // section, input 0, is used by both and so isn't switched.
    block.Behavior().EnableInputParameter(1, !arrayMode);
    block.Behavior().EnableOutputParameter(0, !arrayMode);
    block.Behavior().EnableInputParameter(2, arrayMode);
    block.Behavior().EnableInputParameter(3, arrayMode);
    return 0;
}

int WriteRegistryCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (IsEdit(context.CallbackMessage)) {
        OXParameterIn* data = block.Behavior().GetInputParameter(3);
        if (!data) {
            block.Behavior().CreateInputParameter("Data", OXTYPE_INT);
        } else if (!IsValueType(data->GetGUID())) {
            // Keeps the parameter itself and changes only its type, back to the integer that the
            // prototype declares.
            data->SetGUID(OXTYPE_INT, 1, "Data");
            context.Context->OutputToConsoleEx("%s: %s", WriteFunction, InvalidColumnText);
        }
    }
    const bool arrayMode = ArrayMode(block);
    // Here "Data" is input 3, which in the read block is the array's name, so the two callbacks
    // switch it the opposite way.
    block.Behavior().EnableInputParameter(1, !arrayMode);
    block.Behavior().EnableInputParameter(3, !arrayMode);
    block.Behavior().EnableInputParameter(2, arrayMode);
    return 0;
}

} // namespace

OXERROR CreateReadRegistryPrototype(OXBehaviorPrototype** result)
{
    // The functions above address parameters by position: section 0, entry 1, array 2, array name
    // 3, and "Data" as output parameter 0. Reordering these lines means changing ReadRegistry,
    // ReadArray and the callback too.
    return MakeBlockPrototype(result, "BF_ReadRegistry", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("OK");
        p.DeclareOutput("FAILED");
        p.DeclareInParameter("Reg-Section  ...\\..\\", OXTYPE_STRING);
        p.DeclareInParameter("Reg-Entry", OXTYPE_STRING);
        p.DeclareInParameter("Destination-Array", OXTYPE_DATAARRAY);
        p.DeclareInParameter("Array to load", OXTYPE_STRING);
        p.DeclareOutParameter("Data", OXTYPE_INT);
        // Has to stay the first setting, because ArrayMode reads local parameter 0.
        p.DeclareSetting("SaveArray-Mode", OXTYPE_BOOL);
        p.SetBehaviorFlags(0x400);
        p.SetBehaviorCallbackFct(ReadRegistryCallback);
        p.SetFunction(ReadRegistry);
    });
}

OXERROR CreateWriteRegistryPrototype(OXBehaviorPrototype** result)
{
    // Inputs 0 to 2 match the read block's; input 3 is the value to write, declared as an integer
    // until the script's author picks another of the four types.
    return MakeBlockPrototype(result, "BF_WriteRegistry", [](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("OK");
        p.DeclareOutput("FAILED");
        p.DeclareInParameter("Reg-Section  ...\\..\\", OXTYPE_STRING);
        p.DeclareInParameter("Reg-Entry", OXTYPE_STRING);
        p.DeclareInParameter("Destination-Array", OXTYPE_DATAARRAY);
        p.DeclareInParameter("Data", OXTYPE_INT);
        p.DeclareSetting("SaveArray-Mode", OXTYPE_BOOL);
        p.SetBehaviorCallbackFct(WriteRegistryCallback);
        p.SetFunction(WriteRegistry);
    });
}
