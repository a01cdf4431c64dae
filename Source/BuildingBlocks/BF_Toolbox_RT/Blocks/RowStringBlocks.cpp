/*
 * Finds rows, cuts strings and copies parameter values for behavior graphs. The row search turns
 * its input into a SearchKey whose form depends on the column's type and hands that to the data
 * array. The string block leaves the cutting to SplitText, which works on plain strings and knows
 * the block just by its number of outputs. The write-back copies raw data between two parameters
 * once their types agree in both directions. None of the blocks keeps state between executions.
 */
#include "RowStringBlocks.h"

#include <cstring>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

namespace {

constexpr int EqualComparison = 1;
constexpr uint32_t VariableOutputParameters = 0x400;
constexpr uint32_t SharedInputParameters = 0x4000000;

// Two forms share this key: a plain value with Size 0, or the address of a string or parameter
// data in Value with its byte count in Size. The address is borrowed, so the data must outlive the
// search.
struct SearchKey
{
    uint64_t Value = 0;
    uint64_t Size = 0;
};

// A number or object key: the value itself when the pin has the column's
// own type, else 0.
SearchKey ValueKey(BlockAccess& block, int input, OXGUID columnPinType)
{
    SearchKey key;
    // The pin's type is compared at run time because its declared type, float, need not be that of
    // the column. An integer pin on a float column therefore searches with key 0.
    if (block.InputType(input) == columnPinType)
        key.Value = block.Input<uint32_t>(input, 0);
    return key;
}

int RunSearchRow(const OXBehaviorContext& context)
{
    enum { Column = 0, SearchValue };
    BlockAccess block(context);
    block.Switch(0, 0);
    OXDataArray* array = OXDataArray::Cast(block.TargetObject());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input(Column, 0);
    OXParameterIn* value = block.Behavior().GetInputParameter(SearchValue);
    if (!value)
        return BlockAccess::Done;
    SearchKey key;
    switch (array->GetColumnType(column)) {
    case OX_ARRAYTYPE_INT:
        key = ValueKey(block, SearchValue, OXTYPE_INT);
        break;
    case OX_ARRAYTYPE_FLOAT:
        key = ValueKey(block, SearchValue, OXTYPE_FLOAT);
        break;
    case OX_ARRAYTYPE_OBJECT:
        key = ValueKey(block, SearchValue, OXTYPE_BEOBJECT);
        break;
    case OX_ARRAYTYPE_STRING:
        // The size includes the terminator, so "abc" gives 4. Without a text the key stays 0 with
        // size 0.
        if (const char* text = block.InputText(SearchValue)) {
            key.Value = reinterpret_cast<uintptr_t>(text);
            key.Size = std::strlen(text) + 1;
        }
        break;
    case OX_ARRAYTYPE_PARAMETER:
        // The value's source must exist and the pin must have the column's exact parameter type,
        // otherwise the key stays empty. The source's own data is used without a copy.
        if (OXParameter* source = value->ResolveSource();
            source && array->GetColumnParameterGuid(column) == value->GetGUID()) {
            key.Value = reinterpret_cast<uintptr_t>(source->GetReadDataPtr(1));
            key.Size = key.Value ? static_cast<uint64_t>(source->GetDataSize()) : 0;
        }
        break;
    // Other column types print a message and leave "First Row Found" as it was.
    default:
        block.Context()->OutputToConsole("Wrong value type", 1);
        return BlockAccess::Done;
    }
    // Widened through the signed type first, so a column of -1 becomes a value with all 64 bits
    // set and not 4294967295.
    const int64_t row = array->FindRowIndex(static_cast<uint64_t>(static_cast<int64_t>(column)), EqualComparison,
                                            key.Value, key.Size, 0);
    block.SetOutput(0, static_cast<int>(row));
    return BlockAccess::Done;
}

int RunSplitString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch(0, 0);
    const char* text = block.InputText(0);
    if (!text)
        return BlockAccess::Done;
    const std::string given = block.TextInput(1);
    // An empty delimiter becomes one space. SplitText needs this: an empty string is found at
    // every position and the search would not move forward.
    const std::string delimiter = given.empty() ? std::string(1, ' ') : given;
    OXBehavior& behavior = block.Behavior();
    // Output parameter 0 is the count; the pieces go to the ones after it.
    const int pieceOutputs = behavior.GetOutputParameterCount() - 1;
    const SplitPieces split = SplitText(text, delimiter, pieceOutputs > 0 ? pieceOutputs : 0);
    // SplitText returns no more pieces than it was given outputs, so the index stays in range.
    // Outputs beyond the last piece keep their earlier values.
    for (size_t index = 0; index < split.Pieces.size(); ++index)
        behavior.GetOutputParameter(static_cast<int>(index) + 1)->SetStringValue(split.Pieces[index].c_str());
    block.SetOutput(0, split.Count);
    return BlockAccess::Done;
}

// A value written into the parameter that feeds "Parameter", taken from the
// source of "Value" (through any inputs it shares, a loop giving none).
int RunWriteBack(const OXBehaviorContext& context)
{
    enum { Destination = 0, Value };
    BlockAccess block(context);
    OXParameterIn* destinationInput = block.Behavior().GetInputParameter(Destination);
    OXParameterIn* valueInput = block.Behavior().GetInputParameter(Value);
    OXParameter* destination = destinationInput ? destinationInput->GetDirectSource() : nullptr;
    OXParameter* source = valueInput ? valueInput->ResolveSource() : nullptr;
    // Compatibility is asked in both directions, since the bytes are copied without conversion. A
    // parameter feeding both inputs is left alone.
    if (destination && source && destination != source && destination->IsCompatibleWith(source) &&
        source->IsCompatibleWith(destination)) {
        // A source that reports no size is copied with the destination's size.
        const int size = source->GetDataSize() > 0 ? source->GetDataSize() : destination->GetDataSize();
        if (const void* data = source->GetReadDataPtr(1); data && size > 0)
            destination->SetValue(data, size);
    }
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

// With "," and two outputs, "a,b,c" gives the pieces a and b and the count 3. With one output it
// gives a; b finds no output and stops the loop at count 2, and the tail "b,c" makes it 3. The
// delimiter must not be empty.
SplitPieces SplitText(const std::string& text, const std::string& delimiter, int outputs)
{
    SplitPieces split;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string::npos)
            break;
        // A delimiter right at the start position encloses an empty piece, so "a,,b" counts 2.
        if (found > start) {
            ++split.Count;
            // Leaves before start moves on, which keeps the piece without an output inside the
            // tail.
            if (split.Count > outputs)
                break;
            split.Pieces.push_back(text.substr(start, found - start));
        }
        start = found + delimiter.size();
    }
    // After a stop the tail starts at the piece that found no output.
    if (start < text.size()) {
        // Tells a stopped loop from one that ran out of delimiters. In the second case the tail is
        // an ordinary last piece and is stored if an output is left; a text ending in a delimiter
        // has no tail.
        if (split.Count > outputs)
            ++split.Count;
        else if (++split.Count <= outputs)
            split.Pieces.push_back(text.substr(start));
    }
    return split;
}

OXERROR CreateSearchRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SearchRow", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("Search Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Search Value", OXTYPE_FLOAT, "0");
        prototype.DeclareOutParameter("First Row Found", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSearchRow);
    });
}

OXERROR CreateSplitStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SplitString", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareInParameter("Delimiter", OXTYPE_STRING);
        // The one declared output is the count. RunSplitString asks the behavior how many outputs
        // follow it, so pieces need outputs added to the block.
        prototype.DeclareOutParameter("Elements Found", OXTYPE_INT);
        prototype.SetBehaviorFlags(VariableOutputParameters);
        prototype.SetFunction(RunSplitString);
    });
}

OXERROR CreateWriteBackPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF WriteBack", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Off");
        // The declared integer types are a starting point; RunWriteBack goes by the parameters
        // actually connected.
        prototype.DeclareInParameter("Parameter", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(SharedInputParameters);
        prototype.SetFunction(RunWriteBack);
    });
}
