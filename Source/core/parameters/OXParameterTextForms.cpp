// Text forms of the built-in value types, of enumerations and of flags.
// Texts follow the printf and scanf conversions the engine has always used
// ("%g", "%d", "%f"), always in the C locale.
#include <cmath>
#include <cstring>

#include "OXAttributeManager.h"
#include "OXBuiltinParameterCallbacks.h"
#include "OXContext.h"
#include "OXMessageManager.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXParameterTextScanner.h"
#include "OXParameterTextWriter.h"
#include "XObjectArray.h"

namespace {

// Large enough for the longest text of every fixed form (six "%g" numbers
// of a box need 81 characters, three angle pairs 74).
constexpr int WorkBufferSize = 256;
// Counts characters without the terminator, so the buffers built from it add one. It bounds both
// the text written for an enumeration entry and each piece of a flags text that is compared, so
// longer names are cut at 255 characters.
constexpr int EnumNameLimit = 255;
// The whole list of flag names stays within this length, commas included and terminator excluded.
// A name that would pass it is left out entirely, not cut.
constexpr int FlagsTextLimit = 1023;
// These three factors are rounded decimals, so an angle that goes out as text and back in can
// differ in its last digits. DegreesToTurns is 1/360.
constexpr double RadiansToDegrees = 57.295776;
constexpr double DegreesToTurns = 0.0027777778;
constexpr double DegreesToRadians = 0.017453292;

// Null when the parameter has no context. The enumeration and flag forms then find no record and
// fall back on the plain number.
OXParameterManager* ManagerOf(OXParameter* parameter)
{
    OXContext* context = parameter->GetOXContext();
    return context ? context->GetParameterManager() : nullptr;
}

// The value's bytes, at most count of them, into values; the rest stay zero.
void ReadValueBytes(OXParameter* parameter, void* values, int count)
{
    // Clearing first gives callers defined bytes even when the value has no data or is shorter
    // than the destination.
    std::memset(values, 0, static_cast<size_t>(count));
    const void* data = parameter->GetReadDataPtr(0);
    const int size = parameter->GetDataSize();
    // Takes the smaller of the two sizes: a 12-byte value read with count 4 yields its first 4
    // bytes, and a 4-byte value read with count 12 leaves 8 zero bytes.
    if (data && size > 0)
        std::memcpy(values, data, static_cast<size_t>(size < count ? size : count));
}

// SetValue with size 0 keeps the value's size; a value larger than what was
// parsed keeps its further bytes rather than having them read past the end.
void StoreValue(OXParameter* parameter, const void* value, int count)
{
    const int size = parameter->GetDataSize();
    // The caller's buffer holds count bytes, so it can be handed over directly only when the value
    // needs no more than that.
    if (size <= count) {
        parameter->SetValue(value, 0);
        return;
    }
    // For a 16-byte value and 12 parsed bytes, all 16 are copied out, the first 12 are overwritten
    // and the last 4 go back unchanged.
    XArray<char> whole;
    whole.Resize(size);
    ReadValueBytes(parameter, whole.Begin(), size);
    std::memcpy(whole.Begin(), value, static_cast<size_t>(count));
    parameter->SetValue(whole.Begin(), 0);
}

// The value as a 32-bit integer. A value shorter than 4 bytes is filled up with zero bytes and not
// sign-extended, so on a little-endian machine a single byte 0xFF reads as 255, not -1.
int FirstWord(OXParameter* parameter)
{
    int value = 0;
    ReadValueBytes(parameter, &value, 4);
    return value;
}

void StoreFirstWord(OXParameter* parameter, int value) { StoreValue(parameter, &value, 4); }

// A nonzero write parses text into the value and returns 0. Otherwise the number's text is
// delivered and its length with the terminator returned, so 42 gives 3; a null text only asks for
// that size. Enumerations and flags without a record also end up here.
int IntegerText(OXParameter* parameter, char* text, int write)
{
    if (write) {
        if (!text)
            return 0;
        OXParameterTextScanner scanner(text);
        int value = 0;
        // The result can be ignored because a failed read leaves value at 0: "12abc" stores 12 and
        // "abc" stores 0.
        scanner.Int(value);
        StoreFirstWord(parameter, value);
        return 0;
    }
    OXParameterTextWriter writer(WorkBufferSize);
    writer.Int(FirstWord(parameter));
    return writer.Deliver(text);
}

// Compares at most limit characters, folding only the ASCII letters A to Z. Texts that agree over
// the whole limit count as equal even if they go on differently after it.
bool SameTextIgnoringCase(const char* left, const char* right, int limit)
{
    for (int index = 0; index < limit; ++index) {
        const char first = OXParameterTextScanner::LowerAscii(left[index]);
        const char second = OXParameterTextScanner::LowerAscii(right[index]);
        if (first != second)
            return false;
        // Both characters are equal at this point, so a zero means that both texts end here.
        // Returning now also keeps the loop from reading past the terminators.
        if (!first)
            return true;
    }
    return true;
}

// Whole turns and the remaining degrees, for "%d:%g".
void WriteAngle(OXParameterTextWriter& writer, float radians)
{
    // About 7.853982 radians are 450 degrees or 1.25 turns, which truncates to 1 and leaves 90:
    // "1:90". Truncation goes toward zero, so -450 degrees becomes "-1:-90"; both fields carry the
    // sign and simply add up when read back.
    const double degrees = radians * RadiansToDegrees;
    const int turns = OXParameterTextWriter::TruncateToInt(degrees * DegreesToTurns);
    writer.Int(turns);
    writer.Text(":");
    writer.General(degrees - turns * 360.0);
}

// "turns:degrees" back into radians. A text with no second field is a
// plain number of degrees.
float AngleFromFields(int turns, float degrees, int fieldsRead)
{
    // "1:90" arrives as two fields and gives 360 + 90 = 450 degrees. "90" arrives as one field,
    // held in turns, and is taken as 90 degrees. With no field read the angle is 0.
    double total = 0.0;
    if (fieldsRead >= 2)
        total = turns * 360.0 + degrees;
    else if (fieldsRead == 1)
        total = turns;
    return static_cast<float>(total * DegreesToRadians);
}

// Reads one "%d:%f" pair; the number of its fields that were read.
int ReadAngleFields(OXParameterTextScanner& scanner, int& turns, float& degrees)
{
    if (!scanner.Int(turns))
        return 0;
    // A colon without a number after it still counts as one field, so "2:" ends up as 2 degrees
    // and not 2 turns.
    if (!scanner.Literal(':') || !scanner.Float(degrees))
        return 1;
    return 2;
}

// Shared form for values made of Count floats. separators[i] stands before number i and the extra
// last entry closes the text, which is why there are Count + 1 of them. Reading and writing use
// the same table, so changing an entry changes both the text produced and the text accepted.
template <int Count>
int FloatsText(OXParameter* parameter, char* text, int write, const char* const (&separators)[Count + 1],
               const float (&defaults)[Count])
{
    float values[Count];
    if (write) {
        if (!text)
            return 0;
        // Defaults go in before parsing, so the numbers that a short text does not supply still
        // have a defined value.
        for (int index = 0; index < Count; ++index)
            values[index] = defaults[index];
        OXParameterTextScanner scanner(text);
        // Parsing ends at the first separator or number that does not fit and keeps what was read:
        // "1,2" for a three-part vector gives 1, 2, 0. The closing separator is not looked for, so
        // a rectangle text may lack its last bracket.
        for (int index = 0; index < Count; ++index)
            if (!scanner.Literals(separators[index]) || !scanner.Float(values[index]))
                break;
        StoreValue(parameter, values, static_cast<int>(sizeof(values)));
        return 0;
    }
    // Parts beyond the value's own size come out as 0, not as the defaults, which apply to parsing
    // alone.
    ReadValueBytes(parameter, values, static_cast<int>(sizeof(values)));
    OXParameterTextWriter writer(WorkBufferSize);
    for (int index = 0; index < Count; ++index) {
        writer.Text(separators[index]);
        writer.General(values[index]);
    }
    writer.Text(separators[Count]);
    return writer.Deliver(text);
}

} // namespace

// Only guards against a null parameter; the work is in IntegerText.
int OXIntegerStringFunction(OXParameter* parameter, char* text, int write)
{
    return parameter ? IntegerText(parameter, text, write) : 0;
}

// A single number with empty separators, so the text is the bare "%g" form and a text without a
// number stores 0.
int OXFloatStringFunction(OXParameter* parameter, char* text, int write)
{
    static const char* const separators[] = { "", "" };
    static const float defaults[] = { 0.0f };
    return parameter ? FloatsText<1>(parameter, text, write, separators, defaults) : 0;
}

int OXPercentageStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    if (write) {
        if (!text)
            return 0;
        OXParameterTextScanner scanner(text);
        float percent = 0.0f;
        scanner.Float(percent);
        // The value is a fraction: "50%" stores 0.5. Parsing stops after the number, so the
        // percent sign may be left out.
        const float value = static_cast<float>(percent * 0.01);
        StoreValue(parameter, &value, 4);
        return 0;
    }
    float value = 0.0f;
    ReadValueBytes(parameter, &value, 4);
    OXParameterTextWriter writer(WorkBufferSize);
    // Widened to double by the multiplication; a stored 0.25 gives "25%".
    writer.General(value * 100.0);
    writer.Text("%");
    return writer.Deliver(text);
}

int OXAngleStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    if (write) {
        if (!text)
            return 0;
        OXParameterTextScanner scanner(text);
        int turns = 0;
        float degrees = 0.0f;
        // The field count must reach AngleFromFields along with the numbers, since it decides
        // whether the first one means turns or degrees.
        const int fields = ReadAngleFields(scanner, turns, degrees);
        const float value = AngleFromFields(turns, degrees, fields);
        StoreValue(parameter, &value, 4);
        return 0;
    }
    float value = 0.0f;
    ReadValueBytes(parameter, &value, 4);
    OXParameterTextWriter writer(WorkBufferSize);
    WriteAngle(writer, value);
    return writer.Deliver(text);
}

int OXTimeStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    if (write) {
        if (!text)
            return 0;
        // Parts missing from the text stay 0 in the sum below.
        float minutes = 0.0f;
        float seconds = 0.0f;
        float milliseconds = 0.0f;
        OXParameterTextScanner scanner(text);
        // The chain stops at the first part that does not fit, so "3" alone means 3 minutes. The
        // space in "m " and "s " matches any run of white space, even none, so "2m5s" is read like
        // "2m 5s". The final "ms" is not looked for.
        if (scanner.Float(minutes) && scanner.Literals("m ") && scanner.Float(seconds) && scanner.Literals("s "))
            scanner.Float(milliseconds);
        // The value is in milliseconds: "2m 5s 250ms" gives (2 * 60 + 5) * 1000 + 250 = 125250.
        const float value = (minutes * 60.0f + seconds) * 1000.0f + milliseconds;
        StoreValue(parameter, &value, 4);
        return 0;
    }
    float value = 0.0f;
    ReadValueBytes(parameter, &value, 4);
    // The fraction of a millisecond is dropped before splitting. 125250 gives 125250 / 60000 = 2,
    // then 5250 / 1000 = 5, then 250, written "02m 05s 250ms". For a negative time each nonzero
    // part carries its own minus sign, so the sum built when reading still comes out right.
    const int whole = OXParameterTextWriter::TruncateToInt(value);
    OXParameterTextWriter writer(WorkBufferSize);
    writer.Int(whole / 60000, 2);
    writer.Text("m ");
    writer.Int((whole % 60000) / 1000, 2);
    writer.Text("s ");
    writer.Int(whole % 1000, 3);
    writer.Text("ms");
    return writer.Deliver(text);
}

int OXBoolStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    // The limit of 5 takes in the terminator of "TRUE", so "true" matches and "TRUEX" does not.
    // Any other text, "1" included, stores 0.
    if (write) {
        // A null text also reads as false.
        StoreFirstWord(parameter, text && SameTextIgnoringCase(text, "TRUE", 5) ? 1 : 0);
        return 0;
    }
    OXParameterTextWriter writer(WorkBufferSize);
    // Any nonzero word counts as true, not just the 1 that parsing stores.
    writer.Text(FirstWord(parameter) ? "TRUE" : "FALSE");
    return writer.Deliver(text);
}

int OXStringStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    if (write) {
        // The terminator is stored as part of the value, so the size returned on reading already
        // has room for it. A null text leaves the value as it is.
        if (text)
            parameter->SetValue(text, static_cast<int>(std::strlen(text)) + 1);
        return 0;
    }
    // The whole value, its size counted rather than its length.
    const int size = parameter->GetDataSize();
    const void* data = parameter->GetReadDataPtr(0);
    // Copies as many bytes as the value holds, with no limit from the caller, so text must have
    // room for the size this function returns. A call with a null text gives that size beforehand.
    if (text && data && size > 0)
        std::memcpy(text, data, static_cast<size_t>(size));
    return size;
}

// Three floats as "x,y,z"; parts missing from the text become 0.
int OXVectorStringFunction(OXParameter* parameter, char* text, int write)
{
    static const char* const separators[] = { "", ",", ",", "" };
    static const float defaults[] = { 0.0f, 0.0f, 0.0f };
    return parameter ? FloatsText<3>(parameter, text, write, separators, defaults) : 0;
}

int OX2DVectorStringFunction(OXParameter* parameter, char* text, int write)
{
    static const char* const separators[] = { "", ",", "" };
    static const float defaults[] = { 0.0f, 0.0f };
    return parameter ? FloatsText<2>(parameter, text, write, separators, defaults) : 0;
}

int OXQuaternionStringFunction(OXParameter* parameter, char* text, int write)
{
    static const char* const separators[] = { "", ",", ",", ",", "" };
    // The fourth part defaults to 1, so a text without any number stores 0, 0, 0, 1, the identity
    // rotation, and not a quaternion of length zero.
    static const float defaults[] = { 0.0f, 0.0f, 0.0f, 1.0f };
    return parameter ? FloatsText<4>(parameter, text, write, separators, defaults) : 0;
}

int OXRectStringFunction(OXParameter* parameter, char* text, int write)
{
    // Writes four numbers as "(1,2),(3,4)". The three characters of "),(" must follow each other
    // when read.
    static const char* const separators[] = { "(", ",", "),(", ",", ")" };
    static const float defaults[] = { 0.0f, 0.0f, 0.0f, 0.0f };
    return parameter ? FloatsText<4>(parameter, text, write, separators, defaults) : 0;
}

int OXEulerAnglesStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    float angles[3] = { 0.0f, 0.0f, 0.0f };
    if (write) {
        if (!text)
            return 0;
        OXParameterTextScanner scanner(text);
        for (int axis = 0; axis < 3; ++axis) {
            // From the second axis on a comma must come first; without it the remaining axes keep
            // 0.
            if (axis > 0 && !scanner.Literal(','))
                break;
            int turns = 0;
            float degrees = 0.0f;
            const int fields = ReadAngleFields(scanner, turns, degrees);
            // Stored before the field count is checked, so a lone number still sets its axis:
            // "0:90,45" gives 90 degrees, 45 degrees and 0.
            angles[axis] = AngleFromFields(turns, degrees, fields);
            if (fields < 2)
                break;
        }
        StoreValue(parameter, angles, static_cast<int>(sizeof(angles)));
        return 0;
    }
    ReadValueBytes(parameter, angles, static_cast<int>(sizeof(angles)));
    OXParameterTextWriter writer(WorkBufferSize);
    for (int axis = 0; axis < 3; ++axis) {
        if (axis > 0)
            writer.Text(",");
        WriteAngle(writer, angles[axis]);
    }
    return writer.Deliver(text);
}

int OXMatrixStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    // Starts at zero, so elements missing from a short text are stored as 0, those on the diagonal
    // included.
    float elements[16] = {};
    if (write) {
        if (!text)
            return 0;
        OXParameterTextScanner scanner(text);
        for (int element = 0; element < 16; ++element) {
            // Rows hold four elements. Element 0 follows "[", elements 4, 8 and 12 follow "][",
            // and the others follow a comma, as in "[1,0,0,0][0,1,0,0]".
            const char* separator = element % 4 == 0 ? (element == 0 ? "[" : "][") : ",";
            if (!scanner.Literals(separator) || !scanner.Float(elements[element]))
                break;
        }
        StoreValue(parameter, elements, static_cast<int>(sizeof(elements)));
        return 0;
    }
    ReadValueBytes(parameter, elements, static_cast<int>(sizeof(elements)));
    // A "%g" number of a float takes at most 12 characters, so 16 of them with 8 brackets and 12
    // commas make 212, which fits the work buffer.
    OXParameterTextWriter writer(WorkBufferSize);
    for (int element = 0; element < 16; ++element) {
        writer.Text(element % 4 == 0 ? "[" : ",");
        const float value = elements[element];
        // Magnitudes below the float epsilon are written as 0. This hides rounding residue in the
        // text and also turns a negative zero into "0" instead of "-0".
        writer.General(std::fabs(value) < 1.1920929e-7f ? 0.0f : value);
        if (element % 4 == 3)
            writer.Text("]");
    }
    return writer.Deliver(text);
}

int OXColorStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    float channels[4] = {};
    if (write) {
        if (!text)
            return 0;
        OXParameterTextScanner scanner(text);
        for (int channel = 0; channel < 4; ++channel) {
            int level = 0;
            // The test for channel > 0 keeps the first level from needing a comma. Missing
            // channels, the fourth included, stay 0.
            if ((channel > 0 && !scanner.Literal(',')) || !scanner.Int(level))
                break;
            // The factor lies just above 1/255, enough to outweigh rounding to float. A level from
            // 0 to 255 therefore comes back unchanged when the writing side multiplies by 255 and
            // truncates. Levels outside that range are not clamped: 510 stores about 2.
            channels[channel] = static_cast<float>(level * 0.003921569);
        }
        StoreValue(parameter, channels, static_cast<int>(sizeof(channels)));
        return 0;
    }
    ReadValueBytes(parameter, channels, static_cast<int>(sizeof(channels)));
    OXParameterTextWriter writer(WorkBufferSize);
    for (int channel = 0; channel < 4; ++channel) {
        if (channel > 0)
            writer.Text(",");
        // Truncates, so 0.5 becomes 127.5 and is written as 127.
        writer.Int(OXParameterTextWriter::TruncateToInt(channels[channel] * 255.0f));
    }
    return writer.Deliver(text);
}

int OXBoxStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    // The value holds Max, then Min; the text gives Min first.
    float corners[6] = {};
    static const char* const separators[] = { "(", ",", ",", "),(", ",", ",", ")" };
    if (write) {
        if (!text)
            return 0;
        // In text order, minimum first. The defaults form an inside-out box, minimum above
        // maximum, so a text without numbers does not look like a box of size zero at the origin.
        // A partial text such as "(5" replaces just the first minimum.
        float read[6] = { 1000000.0f, 1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f, -1000000.0f };
        OXParameterTextScanner scanner(text);
        for (int index = 0; index < 6; ++index)
            if (!scanner.Literals(separators[index]) || !scanner.Float(read[index]))
                break;
        // Swaps the halves into the stored order: "(0,0,0),(1,2,3)" is stored as 1, 2, 3, 0, 0, 0.
        for (int axis = 0; axis < 3; ++axis) {
            corners[axis] = read[3 + axis];
            corners[3 + axis] = read[axis];
        }
        StoreValue(parameter, corners, static_cast<int>(sizeof(corners)));
        return 0;
    }
    ReadValueBytes(parameter, corners, static_cast<int>(sizeof(corners)));
    OXParameterTextWriter writer(WorkBufferSize);
    for (int index = 0; index < 6; ++index) {
        writer.Text(separators[index]);
        // The reverse swap: indices 0 to 2 take corners 3 to 5, and indices 3 to 5 take corners 0
        // to 2.
        writer.General(index < 3 ? corners[3 + index] : corners[index - 3]);
    }
    writer.Text(separators[6]);
    return writer.Deliver(text);
}

namespace {

// The text of a name read from a manager: its length with the terminator,
// copied when there is a buffer; 0 without a name.
int DeliverName(const char* name, char* text)
{
    if (!name)
        return 0;
    const int length = static_cast<int>(std::strlen(name));
    // The terminator is copied too. No limit applies, so the buffer must hold the count returned,
    // which a call with a null text reports first.
    if (text)
        std::memcpy(text, name, static_cast<size_t>(length) + 1);
    return length + 1;
}

} // namespace

int OXAttributeStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    OXContext* context = parameter->GetOXContext();
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    if (write) {
        // The value is the attribute's type number. Without a manager it becomes -1; a null text
        // leaves it alone.
        if (text)
            StoreFirstWord(parameter, attributes ? attributes->GetAttributeTypeByName(text) : -1);
        return 0;
    }
    // Without a manager or a name, DeliverName returns 0 and leaves the caller's buffer as it was.
    const char* name = attributes ? attributes->GetAttributeNameByType(FirstWord(parameter)) : nullptr;
    return DeliverName(name, text);
}

int OXMessageStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    OXContext* context = parameter->GetOXContext();
    OXMessageManager* messages = context ? context->GetMessageManager() : nullptr;
    if (write) {
        // An unknown name becomes a new message type; an empty one stores -1.
        if (text)
            StoreFirstWord(parameter, messages ? messages->AddMessageType(text) : -1);
        return 0;
    }
    const char* name = messages ? messages->GetMessageTypeName(FirstWord(parameter)) : nullptr;
    return DeliverName(name, text);
}

int OXCollectionStringFunction(OXParameter* parameter, char* text, int write)
{
    // A list has no parsed form, so a write changes nothing.
    if (!parameter || write)
        return 0;
    XObjectArray* list = nullptr;
    // The value holds a pointer to the list, so the read takes the size of a pointer and not the 4
    // bytes of FirstWord.
    ReadValueBytes(parameter, &list, static_cast<int>(sizeof(list)));
    // A null list returns 0 with text untouched, while an empty one gives "0 Elements".
    if (!list)
        return 0;
    OXParameterTextWriter writer(WorkBufferSize);
    writer.Int(list->Size());
    writer.Text(" Elements");
    return writer.Deliver(text);
}

int OXObjectStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    OXContext* context = parameter->GetOXContext();
    if (write) {
        if (!text || !context)
            return 0;
        OXParameterTypeDesc* description = parameter->GetTypeDescription();
        // The class id of the parameter's type goes into the lookup together with the name; it is
        // 0 when the type has no description.
        const OX_CLASSID classId = description ? description->ObjectClassId : 0;
        OXObject* object = context->GetObjectByNameAndParentClass(text, classId);
        // The value holds the object's id, not a pointer, and 0 stands for no object, so an
        // unknown name clears the reference.
        StoreFirstWord(parameter, object ? static_cast<int>(object->GetID()) : 0);
        return 0;
    }
    OXObject* object = context ? context->GetObjectA(static_cast<OX_ID>(FirstWord(parameter))) : nullptr;
    const char* name = object ? object->GetName() : nullptr;
    // Unlike DeliverName, this empties the caller's buffer when there is no object or name, though
    // the return is still 0 and not 1.
    if (!name) {
        if (text)
            text[0] = '\0';
        return 0;
    }
    const int length = static_cast<int>(std::strlen(name));
    if (text)
        std::memcpy(text, name, static_cast<size_t>(length) + 1);
    return length + 1;
}

int OXEnumStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    OXParameterManager* manager = ManagerOf(parameter);
    OXEnumStruct* record = manager ? manager->GetEnumDescByType(parameter->GetType()) : nullptr;
    if (!record)
        return IntegerText(parameter, text, write);
    if (write) {
        if (!text)
            return 0;
        // An enumeration without entries stores 0 for every text, even for a number.
        if (record->Count <= 0) {
            StoreFirstWord(parameter, 0);
            return 0;
        }
        for (int entry = 0; entry < record->Count; ++entry) {
            // The match is exact, case included, unlike the one for flags, and the first entry
            // with the name wins.
            if (record->Names[entry] && std::strcmp(record->Names[entry], text) == 0) {
                StoreFirstWord(parameter, record->Values[entry]);
                return 0;
            }
        }
        // A text that is no entry name is read as a number: "7" stores 7 even if no entry has that
        // value, and an unknown word stores 0.
        return IntegerText(parameter, text, write);
    }
    const int value = FirstWord(parameter);
    for (int entry = 0; entry < record->Count; ++entry) {
        // When several entries share a value, the first one gives the text.
        if (record->Values[entry] != value)
            continue;
        OXParameterTextWriter writer(EnumNameLimit + 1);
        writer.Text(record->Names[entry] ? record->Names[entry] : "Invalid Enum Value");
        return writer.Deliver(text);
    }
    // A value without an entry is written as its number, which the write branch can read back.
    return IntegerText(parameter, text, write);
}

int OXFlagsStringFunction(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    OXParameterManager* manager = ManagerOf(parameter);
    OXFlagsStruct* record = manager ? manager->GetFlagsDescByType(parameter->GetType()) : nullptr;
    if (!record)
        return IntegerText(parameter, text, write);
    if (write) {
        // Starts from 0, so the text replaces all former bits. A null or empty text stores 0.
        int value = 0;
        const char* piece = text;
        while (piece && *piece) {
            const char* end = std::strchr(piece, ',');
            const int length = end ? static_cast<int>(end - piece) : static_cast<int>(std::strlen(piece));
            // An empty piece ends the reading: "A,,B" sets the bits of A alone.
            if (length == 0)
                break;
            char compared[EnumNameLimit + 1];
            // Longer pieces are cut to fit compared. The comparison below stops at the same limit,
            // so a name longer than 255 characters can still match on its beginning.
            const int kept = length < EnumNameLimit ? length : EnumNameLimit;
            std::memcpy(compared, piece, static_cast<size_t>(kept));
            compared[kept] = '\0';
            for (int entry = 0; entry < record->Count; ++entry) {
                // Spaces are part of the piece, so "A, B" does not find B. A piece without a
                // matching entry adds no bits.
                if (record->Names[entry] && SameTextIgnoringCase(compared, record->Names[entry], EnumNameLimit)) {
                    value |= record->Values[entry];
                    break;
                }
            }
            // Without a further comma the null pointer ends the loop; after a trailing comma the
            // empty rest does.
            piece = end ? end + 1 : nullptr;
        }
        StoreFirstWord(parameter, value);
        return 0;
    }
    const int value = FirstWord(parameter);
    OXParameterTextWriter writer(FlagsTextLimit + 1);
    bool first = true;
    for (int entry = 0; entry < record->Count; ++entry) {
        // One shared bit is enough to list an entry: with A = 1, B = 2 and AB = 3, a value of 1
        // gives "A,AB". An entry whose value is 0 is never listed.
        if (!(record->Values[entry] & value) || !record->Names[entry])
            continue;
        const int needed = static_cast<int>(std::strlen(record->Names[entry])) + (first ? 0 : 1);
        // Checked before anything is appended, so the list ends with a whole name and no stray
        // comma.
        if (writer.Length() + needed > FlagsTextLimit)
            break;
        if (!first)
            writer.Text(",");
        writer.Text(record->Names[entry]);
        first = false;
    }
    // With no entry listed the text is empty and the return is 1, for the terminator.
    return writer.Deliver(text);
}
