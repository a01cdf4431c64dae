/*
 * Runs the string blocks and describes each to the engine. A Create...Prototype function declares
 * a block's pins and parameters and names its Run function, which reads inputs through
 * BlockAccess, fires an output and writes its result. The Run functions address pins and
 * parameters by index, so the order of the declarations must match the indices used in them.
 * Create String also has a callback that keeps one format setting per element, which BuildText
 * relies on when it pairs inputs with formats.
 */
#include "StringBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "BlockAccess.h"
#include "ElementFormat.h"
#include "LogicsPrototype.h"
#include "NuDataPath.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPathManager.h"
#include "StringPieces.h"
#include "XString.h"

namespace {

// The size passed counts the terminating null, so an empty text is stored as one byte.
void SetText(OXParameterOut& output, const std::string& text)
{
    output.SetValue(text.c_str(), static_cast<int>(text.size()) + 1);
}

// The parameter's value as text; empty when its type has none.
std::string TextForm(OXParameter& parameter)
{
    const int size = parameter.GetStringValue(nullptr, 1);
    if (size <= 0)
        return std::string();
    // The buffer is zero-filled and one byte longer than the reported size, then cut at the first
    // null, so the result has no padding whether or not that size counted the terminator.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    parameter.GetStringValue(text.data(), 0);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// ---------------------------------------------------------------------------
// Create String: input 0 is the delimiter, each further input an element
// whose format is the setting one index lower.

enum CreateStringPins { Create = 0, AddLine = 1, Clear = 2 };
constexpr int FirstElement = 1;

// Numbers are formatted from their raw bytes, everything else from its text form. With "%04d" an
// integer 7 becomes "0007"; with "%s" the same integer is refused by ElementFormat and appears in
// its text form.
std::string ElementText(OXParameter& source, const char* format)
{
    if (!format || !format[0])
        return TextForm(source);
    const ElementFormat element(format);
    std::string text;
    const OXGUID type = source.GetGUID();
    const void* data = source.GetReadDataPtr(1);
    const int size = data ? source.GetDataSize() : 0;
    if (type == OXTYPE_INT || type == OXTYPE_FLOAT) {
        // The word starts at zero and at most four bytes are copied, so a source without data
        // formats as 0 and a larger one cannot overrun it.
        uint32_t word = 0;
        if (data)
            std::memcpy(&word, data, static_cast<size_t>(std::clamp(size, 0, 4)));
        float number = 0.0f;
        // The same four bytes are read as a float by copying them, since a pointer cast would
        // break the aliasing rules.
        std::memcpy(&number, &word, sizeof(number));
        const bool formatted = type == OXTYPE_INT ? element.Format(static_cast<int>(word), text)
                                                  : element.Format(static_cast<double>(number), text);
        return formatted ? text : TextForm(source);
    }
    // A type without a text form gives nothing to format.
    if (source.GetStringValue(nullptr, 1) <= 0)
        return std::string();
    const std::string form = TextForm(source);
    // Only a format ending with "s" formats a text; any other shows it as it is.
    if (element.EndsWithS() && element.Format(form.c_str(), text))
        return text;
    return form;
}

// An input without a source is left out together with its delimiter, but an element whose text is
// empty still gets one. With "-" as the delimiter, "a", an empty text and "c" give "a--c"; if the
// second input has no source, the result is "a-c".
std::string BuildText(BlockAccess& block, const char* delimiter)
{
    OXBehavior& behavior = block.Behavior();
    std::string built;
    for (int index = FirstElement; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        OXParameter* source = input ? input->ResolveSource() : nullptr;
        if (!source)
            continue;
        const char* format = TerminatedText(behavior.GetLocalParameter(index - FirstElement));
        // The delimiter goes before every element but the first input's,
        // also when that one was left out.
        if (index != FirstElement)
            built += delimiter;
        built += ElementText(*source, format);
    }
    return built;
}

// Clear is handled first and can share a call with another input: Clear with Add Line empties the
// text and then adds to the empty one. When Create and Add Line are both active, Create wins and
// Add Line is not taken in that call.
int RunCreateString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // Older behaviours answer on "Create Out" whichever input fired.
    if (behavior.GetVersion() < CreateStringVersion)
        block.Fire(Create);
    OXParameterOut* output = behavior.GetOutputParameter(0);
    if (!output)
        return BlockAccess::Done;
    const char* delimiter = block.InputText(0);
    if (block.Take(Clear)) {
        block.Fire(Clear);
        output->SetValue("", 1);
        if (!block.IsActive(Create) && !block.IsActive(AddLine))
            return BlockAccess::Done;
    }
    const std::string built = BuildText(block, delimiter ? delimiter : "");
    if (block.Take(Create)) {
        block.Fire(Create);
        SetText(*output, built);
    } else if (block.Take(AddLine)) {
        block.Fire(AddLine);
        const char* present = TerminatedText(output);
        // A copy is needed because SetText writes to the same parameter that present was read
        // from.
        const std::string kept = present ? present : "";
        // "a" followed by "b" gives "a\nb", and an empty text takes the new line without a leading
        // break. A block with no elements has no setting 0 and adds the break even to an empty
        // text, so that each Add Line still gives a line.
        SetText(*output, !behavior.GetLocalParameter(0) || !kept.empty() ? kept + "\n" + built : built);
    }
    return BlockAccess::Done;
}

// The format a new element starts with.
const char* DefaultFormat(OXParameterIn& input)
{
    if (input.GetGUID() == OXTYPE_INT)
        return "%d";
    if (input.GetGUID() == OXTYPE_FLOAT)
        return "%g";
    return "%s";
}

// Keeps setting N paired with input N + 1 after the author adds, removes or retypes elements.
// Missing settings are created with a format suited to the input's type, and surplus ones are
// dropped.
void KeepFormatsInStepWithElements(OXBehavior& behavior, OXContext& context)
{
    const int inputs = behavior.GetInputParameterCount();
    for (int index = FirstElement; index < inputs; ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input)
            continue;
        if (OXParameterLocal* format = behavior.GetLocalParameter(index - FirstElement)) {
            // An existing setting keeps its format text even if the element's type has changed; at
            // most its name follows the input.
            if (format->GetType() != input->GetType())
                format->SetName(input->GetName());
            continue;
        }
        OXParameterLocal* format = behavior.CreateLocalParameter(input->GetName(), OXTYPE_STRING);
        if (!format)
            return;
        format->ModifyObjectFlags(OX_PARAMETER_SETTING, 0);
        const char* text = DefaultFormat(*input);
        format->SetValue(text, static_cast<int>(std::strlen(text)) + 1);
    }
    // The delimiter has no setting, hence the subtraction. With three inputs and four settings,
    // kept is 2 and the settings at index 3 and then 2 go; taking them from the end leaves the
    // lower pairs in place.
    const int kept = std::max(inputs - FirstElement, 0);
    while (behavior.GetLocalParameterCount() > kept) {
        OXParameterLocal* surplus = behavior.RemoveLocalParameter(behavior.GetLocalParameterCount() - 1);
        // Stopping here also prevents an endless loop, since the count would not fall if nothing
        // was removed.
        if (!surplus)
            return;
        context.DestroyObject(surplus);
    }
}

// Loading only marks the existing settings as settings again, while an edit brings their number in
// line with the inputs.
int CreateStringCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage == OXCB_LOAD) {
        for (int index = 0; index < behavior.GetLocalParameterCount(); ++index)
            if (OXParameterLocal* format = behavior.GetLocalParameter(index))
                format->ModifyObjectFlags(OX_PARAMETER_SETTING, 0);
    } else if (context.CallbackMessage == OXCB_EDITED) {
        KeepFormatsInStepWithElements(behavior, *context.Context);
    }
    return 0;
}

// Load and Edited only.
constexpr uint32_t CreateStringMessages = 0x600;

// ---------------------------------------------------------------------------
// Scan String

// With more pieces than outputs, the outputs there are are set and
// "Elements Found" keeps its value.
int RunScanString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(0);
    const char* text = block.InputText(0);
    if (!text)
        return BlockAccess::Done;
    // The pieces are cut from a copy, because an output written during the walk might be the very
    // source the text is read from.
    const std::string scanned = text;
    const char* delimiter = block.InputText(1);
    OXBehavior& behavior = block.Behavior();
    int found = 0;
    const bool whole = ForEachPiece(scanned, delimiter ? delimiter : "", [&](std::string_view piece) {
        // Output 0 holds the count, so the increment comes first and the pieces start at output 1.
        // "a,b,,c" cut at "," fills outputs 1 to 3 and stores 3 as the count.
        OXParameterOut* output = behavior.GetOutputParameter(++found);
        if (!output)
            return false;
        // A piece is a view without a terminating null, so it is copied into a string first.
        output->SetStringValue(std::string(piece).c_str());
        return true;
    });
    if (whole)
        block.StoreOutput(0, found);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Get SubString

// The built-in defaults differ from the declared ones; both are kept.
// Positions are computed on 64 bits, where Start + Length cannot overflow.
int RunGetSubString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(0);
    const char* text = block.InputText(0);
    OXParameterOut* output = block.Behavior().GetOutputParameter(0);
    if (!text || !output)
        return BlockAccess::Done;
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t start = block.Input<int>(1, 1);
    int64_t count = block.Input<int>(2, 0);
    // A length of 0, or one that reaches past the end, means the rest of the text. For a text of 5
    // characters, start 2 with length 10 gives a count of 3. A start beyond the end makes the
    // count negative, which ends as an empty result.
    if (count == 0 || length < start + count)
        count = length - start;
    // Never larger than the text itself needs.
    if (count >= output->GetDataSize() || output->GetDataSize() < 1)
        output->SetValue(nullptr, static_cast<int>(std::clamp<int64_t>(count, 0, length) + 1));
    // The part before the text is cut off the count. Start -2 with length 4 leaves the first two
    // characters, not four.
    if (start < 0) {
        count += start;
        start = 0;
    }
    char* substring = static_cast<char*>(output->GetWriteDataPtr());
    if (!substring)
        return BlockAccess::Done;
    if (count > 0 && start < length) {
        // The copy is bounded by the wanted count, by what is left of the text and by the output's
        // room less one byte for the terminator. The last bound holds even if the output could not
        // be enlarged.
        const int64_t copied = std::min({ count, length - start, int64_t{ output->GetDataSize() } - 1 });
        std::memcpy(substring, text + start, static_cast<size_t>(copied));
        substring[copied] = '\0';
    } else {
        substring[0] = '\0';
    }
    // The text was written straight into the output's buffer, so the change has to be announced
    // separately.
    output->DataChanged();
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Load String

enum LoadStringOutputs { Loaded = 0, FileError = 1 };

// The file's bytes as a text-mode read gives them on the original platform:
// each CR LF read as LF, and a Ctrl-Z ending the text; false when the file
// cannot be read.
bool ReadText(const std::string& path, std::string& text)
{
    // On some platforms fopen opens a directory for reading without an error, so directories are
    // turned away first.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Up to the length the file has when it is opened; a device or a pipe,
    // whose length is none, gives no text.
    long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        length = 0;
    std::string bytes(static_cast<size_t>(length), '\0');
    // The text shrinks to what was really read, so a short read leaves no zero bytes at its end.
    bytes.resize(length > 0 ? std::fread(bytes.data(), 1, bytes.size(), file) : 0);
    std::fclose(file);
    text.clear();
    text.reserve(bytes.size());
    constexpr char EndOfText = 0x1A;
    // Only a CR directly before an LF is dropped. "a\r\nb\rc" becomes "a\nb\rc", and a CR as the
    // last byte stays.
    for (size_t index = 0; index < bytes.size() && bytes[index] != EndOfText; ++index)
        if (bytes[index] != '\r' || index + 1 >= bytes.size() || bytes[index + 1] != '\n')
            text += bytes[index];
    return true;
}

// On failure only "File Error" fires and the output parameter keeps its former text. An empty file
// counts as loaded and gives an empty text.
int RunLoadString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    const char* name = block.InputText(0);
    XString path(name ? name : "");
    // Whether the name was found or not, it is opened as it stands then.
    if (OXPathManager* paths = context.Context->GetPathManager())
        paths->ResolveFileName(path, OX_DATA_PATH_IDX, -1);
    std::string text;
    if (!ReadText(NuDataPath::Resolve(path.CStr()), text)) {
        block.Fire(FileError);
        return BlockAccess::Done;
    }
    block.Fire(Loaded);
    block.Behavior().SetOutputParameterValue(0, text.c_str(), static_cast<int>(text.size()) + 1);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Reverse String: the text of the source is reversed where it is kept.

int RunReverseString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    // The reversal goes byte by byte, so a character stored in several bytes does not survive it.
    // A missing text changes nothing, yet Out still fires.
    if (char* text = const_cast<char*>(block.InputText(0)))
        std::reverse(text, text + std::strlen(text));
    block.Fire(0);
    return BlockAccess::Done;
}

} // namespace

// The three inputs and three outputs follow the order of CreateStringPins, which serves both. The
// elements are not declared here: they are the inputs an author adds after the delimiter.
OXERROR CreateCreateStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create String", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Create");
        prototype.DeclareInput("Add Line");
        prototype.DeclareInput("Clear");
        prototype.DeclareOutput("Create Out");
        prototype.DeclareOutput("Add Line Out");
        prototype.DeclareOutput("Clear Out");
        prototype.DeclareInParameter("Delimiter", OXTYPE_STRING);
        prototype.DeclareOutParameter("Text", OXTYPE_STRING);
        prototype.SetBehaviorFlags(LogicsCreatesLocals | LogicsVariableInputParameters);
        prototype.SetFunction(RunCreateString);
        prototype.SetBehaviorCallbackFct(CreateStringCallback, CreateStringMessages);
    });
}

OXERROR CreateScanStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Scan String", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareInParameter("Delimiter", OXTYPE_STRING);
        // Declared first so that it is output 0; the outputs added later receive the pieces.
        prototype.DeclareOutParameter("Elements Found", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsVariableOutputParameters);
        prototype.SetFunction(RunScanString);
    });
}

OXERROR CreateGetSubStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get SubString", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("String", OXTYPE_STRING);
        prototype.DeclareInParameter("Start", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Length", OXTYPE_INT, "1");
        prototype.DeclareOutParameter("SubString", OXTYPE_STRING);
        prototype.SetFunction(RunGetSubString);
    });
}

OXERROR CreateLoadStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Load String", [](OXBehaviorPrototype& prototype) {
        // "Out" and "File Error" must stay in this order to match LoadStringOutputs.
        DeclareInAndOutputs(prototype, "Out", "File Error");
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.DeclareOutParameter("String", OXTYPE_STRING);
        prototype.SetFunction(RunLoadString);
    });
}

// There is no output parameter, because the result replaces the text in the input's source.
OXERROR CreateReverseStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Reverse String", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("String", OXTYPE_STRING);
        prototype.SetFunction(RunReverseString);
    });
}
