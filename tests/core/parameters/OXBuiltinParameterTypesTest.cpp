/*
 * Pins down the parameter types that the engine registers itself: their order and descriptions,
 * the text forms of their values, and how types that hold objects copy, save and load them. Most
 * tests make a parameter of a type, put a value in as raw bytes or as text, and read it back the
 * other way. For owned values, the bytes are a pointer to a list, set, chunk or curve, which the
 * tests edit directly. Save and load functions are called with 0 to write a chunk and 1 to read
 * it, with a rewind in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OX2dCurve.h"
#include "OXBuiltinParameterCallbacks.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXMessageManager.h"
#include "OXStateChunk.h"
#include "OXStructHelper.h"
#include "ParameterTypesFixture.h"
#include "XObjectArray.h"

namespace {

// Store and Read work on a parameter's raw bytes, so the C++ type given must match the layout of
// the parameter's value.
class OXBuiltinParameterTypesTest : public ParameterTypesFixture
{
protected:
    // The assertion returns from Store alone, so a failed write is recorded but the calling test
    // goes on.
    template <class Value> void Store(OXParameter* parameter, const Value& value)
    {
        ASSERT_EQ(parameter->SetValue(&value, static_cast<int>(sizeof(Value))), OX_OK);
    }

    // The bytes are copied out, so the result stays valid after the parameter changes. The value
    // must hold at least sizeof(Value) bytes.
    template <class Value> Value Read(OXParameter* parameter)
    {
        Value value{};
        std::memcpy(&value, parameter->GetReadDataPtr(0), sizeof(Value));
        return value;
    }

    // Hands back the pointer stored in the value, not a copy of the object behind it. Changes made
    // through it change the parameter, which keeps ownership.
    template <class Owned> Owned* Held(OXParameter* parameter) { return Read<Owned*>(parameter); }
};

// Pi divided by 180, as angles are stored in radians while their text is in degrees.
constexpr float DegreesToRadians = 0.017453292f;

TEST_F(OXBuiltinParameterTypesTest, ValueTypesTakeTheFirstIndicesWithTheirGuids)
{
    // One expected type description; an empty Parent means that the type derives from no other.
    struct Row
    {
        const char* Name;
        OXGUID Guid;
        int Size;
        OX_PTYPE_FLAGS Flags;
        OXGUID Parent;
    };
    // A row's position is the index its type must have, so inserting or moving a row shifts all
    // rows after it. The 28 rows take indices 0 to 27, and the next test starts at 28. Sizes are
    // in bytes: a vector of three floats has 12, a box of six has 24, and types that hold an owned
    // object have the 8 of a pointer.
    const Row rows[] = {
        { "None", OXGUID(0x1CB10760, 0x419F50C5), 0, 0, OXGUID() },
        { "Pointer", OXGUID(0x50766059, 0x159D4BDE), 8, 0x4, OXGUID() },
        { "Buffer", OXGUID(0x4D082C90, 0x0C8339A2), 10, 0x85, OXGUID() },
        { "Copy Dependencies", OXGUID(0x748D4E0D, 0x3BF7195B), 8, 0, OXGUID() },
        { "Delete Dependencies", OXGUID(0x69590C80, 0x30B61630), 8, 0, OXGUID() },
        { "Replace Dependencies", OXGUID(0x7F2E61BD, 0x007D6890), 8, 0, OXGUID() },
        { "Save Dependencies", OXGUID(0x0C187C6F, 0x54F87691), 8, 0, OXGUID() },
        { "State Chunk", OXGUID(0x9FB5E33C, 0x134CB77E), 8, 0, OXGUID() },
        { "Float", OXGUID(0x47884C3F, 0x432C2C20), 4, 0, OXGUID() },
        { "Percentage", OXGUID(0xF3C84B4E, 0x0FFACC34), 4, 0, OXTYPE_FLOAT },
        { "Angle", OXGUID(0x11262CF5, 0x30B0233A), 4, 0, OXTYPE_FLOAT },
        { "Integer", OXGUID(0x5A5716FD, 0x44E276D7), 4, 0, OXGUID() },
        { "Time", OXGUID(0x54B4422B, 0x730F0F4F), 4, 0, OXTYPE_FLOAT },
        { "Boolean", OXGUID(0x1AD52A8E, 0x5E741920), 4, 0, OXTYPE_INT },
        { "String", OXGUID(0x6BD010E2, 0x115617EA), 64, 0x81, OXGUID() },
        { "Vector", OXGUID(0x48824EAE, 0x2FE47960), 12, 0, OXGUID() },
        { "Quaternion", OXGUID(0x06C439EE, 0x45B50FC2), 16, 0, OXGUID() },
        { "Euler Angles", OXGUID(0x13B01B3C, 0x1942583E), 12, 0, OXTYPE_VECTOR },
        { "Rectangle", OXGUID(0x7AB20D20, 0x693044A9), 16, 0, OXGUID() },
        { "Vector 2D", OXGUID(0x4EFCB34A, 0x6079E42F), 8, 0, OXGUID() },
        { "Matrix", OXGUID(0x643F046E, 0x65211B71), 64, 0, OXGUID() },
        { "Color", OXGUID(0x57D42FEE, 0x7CBB3B91), 16, 0, OXGUID() },
        { "Box", OXGUID(0x668649C8, 0x283E2EE1), 24, 0, OXGUID() },
        { "Collection", OXGUID(0x71DF7142, 0xC437133A), 8, 0, OXGUID() },
        { "Message", OXGUID(0x03881E12, 0x5BA34E2B), 4, 0, OXGUID() },
        { "Attribute", OXGUID(0x3EA34EE9, 0x09FA5366), 4, 0, OXGUID() },
        { "2D Curve", OXGUID(0x20AD345D, 0x1AFB25B1), 8, 0, OXGUID() },
        { "Script", OXGUID(0x7EA4176D, 0x1B405D30), 4, 0, OXGUID(0x30EC20AB, 0x6DF6517D) },
    };
    for (int index = 0; index < static_cast<int>(std::size(rows)); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.Name);
        const OXParameterTypeDesc* description = m_Manager->GetParameterTypeDescription(index);
        ASSERT_NE(description, nullptr);
        EXPECT_STREQ(m_Manager->ParameterTypeToName(index), row.Name);
        EXPECT_EQ(description->TypeGuid, row.Guid);
        EXPECT_EQ(description->DefaultSize, row.Size);
        EXPECT_EQ(description->TypeFlags, row.Flags);
        EXPECT_EQ(description->ParentGuid, row.Parent);
        EXPECT_NE(description->CopyFunction, nullptr);
    }
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(OXTYPE_MESSAGE)->ManagerGuid, OXGUID(0x466A0FAC, 0));
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(OXTYPE_ATTRIBUTE)->ManagerGuid, OXGUID(0x3D242466, 0));
    // A script value is an object id limited to behaviours, which is why a lookup by name in a
    // later test ignores objects of other classes.
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(OXTYPE_SCRIPT)->ObjectClassId, OXCID_BEHAVIOR);
}

TEST_F(OXBuiltinParameterTypesTest, ListTypesFollowThenClassTypesThenTheRegistries)
{
    const char* names[] = { "Direction", "Texture Blend Mode", "Filter Mode", "Blend Factor", "Fill Mode", "Lit Mode",
                            "Shade Mode", "Global Shade Mode", "Z Compare Function", "Address Mode", "Wrap Mode",
                            "3DSprite Mode", "Fog Mode", "Light Type", "Comparison Operator", "Binary Operator",
                            "Sets Operator", "Sprite Text Alignment", "Array Column Type", "Filter",
                            "Scene Activity Options", "Scene Reset Options", "Render Options" };
    // The 23 names take indices 28 to 50. The two GUID lookups after the loop fix both ends of
    // that range.
    for (int index = 0; index < static_cast<int>(std::size(names)); ++index)
        EXPECT_STREQ(m_Manager->ParameterTypeToName(28 + index), names[index]);
    EXPECT_EQ(m_Manager->ParameterGuidToType(OXGUID(0x0286652D, 0x5EA709C2)), 28);
    EXPECT_EQ(m_Manager->ParameterGuidToType(OXGUID(0x745655A9, 0x61BB29A1)), 50);

    struct ClassRow
    {
        OX_CLASSID Class;
        const char* Name;
        OXGUID Guid;
        OXGUID Parent;
    };
    // A sample of the class types, in the order in which they must have been registered.
    const ClassRow classes[] = {
        { 1, "Basic Object", OXGUID(0x30EC20AB, 0x6DF6517D), OXGUID() },
        { 10, "Scene", OXGUID(0x25AE6BD7, 0x7C8F73A2), OXGUID(0x71D80779, 0x402F42F3) },
        { 11, "Scene Object", OXGUID(0x5BDF2D37, 0x64EA731F), OXGUID(0x30EC20AB, 0x6DF6517D) },
        { 23, "Group", OXGUID(0x5C0F151B, 0x6F0547FD), OXGUID(0x71D80779, 0x402F42F3) },
        { 25, "Wave Sound", OXGUID(0x4BF74E5E, 0x45F409EF), OXGUID(0x40194410, 0x3A773F80) },
        { 52, "Array", OXGUID(0x024D52F1, 0x678223B2), OXGUID(0x71D80779, 0x402F42F3) },
    };
    // Starts at the last list type. Each sampled class must come later than the one before it, but
    // gaps are allowed because classes between the samples have types too.
    int previous = 50;
    for (const ClassRow& row : classes) {
        SCOPED_TRACE(row.Name);
        const int type = m_Manager->ParameterGuidToType(row.Guid);
        EXPECT_GT(type, previous);
        previous = type;
        EXPECT_STREQ(m_Manager->ParameterTypeToName(type), row.Name);
        EXPECT_EQ(m_Manager->TypeToClassID(type), row.Class);
        EXPECT_EQ(m_Manager->GetParameterTypeDescription(type)->ParentGuid, row.Parent);
    }
    const int count = m_Manager->GetParameterTypesCount();
    // These two lists are registered last, so their positions are counted back from the end and do
    // not depend on how many classes there are.
    EXPECT_EQ(m_Manager->ParameterGuidToType(OXTYPE_CLASSID), count - 2);
    EXPECT_EQ(m_Manager->ParameterGuidToType(OXTYPE_PARAMETERTYPE), count - 1);
}

// The list is sorted by name and not by id: Array has id 52 and Basic Object id 1, yet Array comes
// first.
TEST_F(OXBuiltinParameterTypesTest, RegisteredClassListsClassesInByteOrder)
{
    OXEnumStruct* record = m_Manager->GetEnumDescByType(m_Manager->ParameterGuidToType(OXTYPE_CLASSID));
    ASSERT_NE(record, nullptr);
    int array = -1;
    int basicObject = -1;
    for (int entry = 0; entry < record->Count; ++entry) {
        // Name and value must match in the same entry, so a name paired with the wrong class id
        // counts as not found.
        if (std::strcmp(record->Names[entry], "Array") == 0 && record->Values[entry] == 52)
            array = entry;
        if (std::strcmp(record->Names[entry], "Basic Object") == 0 && record->Values[entry] == 1)
            basicObject = entry;
    }
    ASSERT_GE(array, 0);
    // This also proves that Basic Object was found, since its starting value of -1 could not
    // exceed an index of 0 or more.
    EXPECT_GT(basicObject, array);
    // A class id is stored as its number and becomes a name only when written as text.
    OXParameter* parameter = MakeParameter(OXTYPE_CLASSID);
    Store(parameter, 52);
    EXPECT_EQ(TextOf(parameter), "Array");
}

// Read is the text given to the parameter and Written the text it must give back; they differ
// where reading is lenient or writing normalises.
struct TextCase
{
    OXGUID Type;
    const char* Read;
    const char* Written;
};

// Numbers are read as far as they make sense, so leading spaces and a trailing x do no harm and a
// word gives 0. Floats are written with six significant digits, which turns 1234567 into
// 1.23457e+06. Angles are written as turns and degrees, so 400 becomes 1:40. Booleans accept true
// or TRUE as the whole text, and anything else tried here gives FALSE.
TEST_F(OXBuiltinParameterTypesTest, TextFormsReadBackAsWritten)
{
    // A list type matches names by exact case, so a small y is not found and gives 0. A value that
    // has no name is written as its number, as 0 and 9 are.
    const OXGUID direction(0x0286652D, 0x5EA709C2);
    // Flag names are matched whatever their case. An unknown name is skipped, so Vertical Sync is
    // still found after Nothing. A space after the comma becomes part of the name and spoils the
    // match, and an empty name ends the reading, which loses what follows it.
    const OXGUID renderOptions(0x745655A9, 0x61BB29A1);
    // Flags are written in an order of the type's own, whatever order they were read in, so 32,1
    // comes back as 1,32.
    const OXGUID filter(0x4A5D4963, 0x4D28883F);
    // Missing parts get defaults that depend on the type: a vector's third number is 0, a
    // quaternion's fourth is 1, the rest of a matrix is 0 and a box's second corner is -1e+06 on
    // each axis. A matrix element as small as 1e-8 is written as 0.
    const TextCase cases[] = {
        { OXTYPE_INT, "42", "42" },
        { OXTYPE_INT, " -7x", "-7" },
        { OXTYPE_INT, "none", "0" },
        { OXTYPE_FLOAT, "1.5", "1.5" },
        { OXTYPE_FLOAT, "1234567", "1.23457e+06" },
        { OXTYPE_FLOAT, "abc", "0" },
        { OXTYPE_PERCENTAGE, "25", "25%" },
        { OXTYPE_PERCENTAGE, "12.5%", "12.5%" },
        { OXTYPE_ANGLE, "1:90", "1:90" },
        { OXTYPE_ANGLE, "0:90", "0:90" },
        { OXTYPE_ANGLE, "30.0", "0:30" },
        { OXTYPE_ANGLE, "400", "1:40" },
        { OXTYPE_ANGLE, "0:-90", "0:-90" },
        { OXTYPE_ANGLE, "-1:-90", "-1:-90" },
        { OXTYPE_TIME, "1m 1s 500ms", "01m 01s 500ms" },
        { OXTYPE_TIME, "0m 0s 7ms", "00m 00s 007ms" },
        { OXTYPE_BOOL, "true", "TRUE" },
        { OXTYPE_BOOL, "TRUE", "TRUE" },
        { OXTYPE_BOOL, "TRUEX", "FALSE" },
        { OXTYPE_BOOL, "yes", "FALSE" },
        { OXTYPE_STRING, "hello world", "hello world" },
        { OXTYPE_VECTOR, "0,1,0", "0,1,0" },
        { OXTYPE_VECTOR, "1,2", "1,2,0" },
        { OXTYPE_2DVECTOR, "1.5,-2", "1.5,-2" },
        { OXTYPE_QUATERNION, "0,0,0", "0,0,0,1" },
        { OXTYPE_EULERANGLES, "1:90,0:45,0:-30", "1:90,0:45,0:-30" },
        { OXTYPE_RECT, "(1,2),(3,4)", "(1,2),(3,4)" },
        { OXTYPE_MATRIX, "[1,2,3,4][5,6,7,8][9,10,11,12][13,14,15,16]",
          "[1,2,3,4][5,6,7,8][9,10,11,12][13,14,15,16]" },
        { OXTYPE_MATRIX, "[1e-8,1,0,0]", "[0,1,0,0][0,0,0,0][0,0,0,0][0,0,0,0]" },
        { OXTYPE_COLOR, "255,127,63,255", "255,127,63,255" },
        { OXTYPE_BOX, "(1,2,3),(4,5,6)", "(1,2,3),(4,5,6)" },
        { OXTYPE_BOX, "(1,2,3)", "(1,2,3),(-1e+06,-1e+06,-1e+06)" },
        { direction, "Y", "Y" },
        { direction, "-Z", "-Z" },
        { direction, "y", "0" },
        { direction, "9", "9" },
        { renderOptions, "background sprites,Foreground Sprites", "Background Sprites,Foreground Sprites" },
        { renderOptions, "Background Sprites, Foreground Sprites", "Background Sprites" },
        { renderOptions, "Background Sprites,,Foreground Sprites", "Background Sprites" },
        { renderOptions, "Nothing,Vertical Sync", "Vertical Sync" },
        { renderOptions, "", "" },
        { filter, "32,1", "1,32" },
    };
    for (const TextCase& test : cases) {
        SCOPED_TRACE(std::string(m_Manager->ParameterGuidToName(test.Type)) + " '" + test.Read + "'");
        OXParameter* parameter = MakeParameter(test.Type);
        ASSERT_NE(parameter, nullptr);
        // The result is 0 even for text that cannot be understood, so it does not tell a caller
        // whether the text made sense.
        EXPECT_EQ(parameter->SetStringValue(test.Read), 0);
        EXPECT_EQ(TextOf(parameter), test.Written);
        // The text read back from its own written form does not change.
        const std::string written = TextOf(parameter);
        // Normalising happens once: the written form must be a fixed point, or values would drift
        // each time they went through text.
        parameter->SetStringValue(written.c_str());
        EXPECT_EQ(TextOf(parameter), written);
        // Destroying the parameter keeps the cases independent and the context from filling up
        // over the loop.
        m_Context->DestroyObject(parameter);
    }
}

TEST_F(OXBuiltinParameterTypesTest, TextFormsWriteValuesByTheirRules)
{
    OXParameter* time = MakeParameter(OXTYPE_TIME);
    // 61500.7 milliseconds are one minute, one second and 500 milliseconds; the remaining fraction
    // is cut off.
    Store(time, 61500.7f);
    EXPECT_EQ(TextOf(time), "01m 01s 500ms");

    OXParameter* angle = MakeParameter(OXTYPE_ANGLE);
    // 450 degrees are one full turn of 360 plus 90. A negative angle of less than a turn keeps its
    // sign on the degrees.
    Store(angle, 450.0f * DegreesToRadians);
    EXPECT_EQ(TextOf(angle), "1:90");
    Store(angle, -90.0f * DegreesToRadians);
    EXPECT_EQ(TextOf(angle), "0:-90");

    OXParameter* color = MakeParameter(OXTYPE_COLOR);
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is written as 127, 0.25
    // gives 63.75 and is written as 63.
    const float channels[4] = { 1.0f, 0.5f, 0.25f, 1.0f };
    Store(color, channels);
    EXPECT_EQ(TextOf(color), "255,127,63,255");

    OXParameter* percentage = MakeParameter(OXTYPE_PERCENTAGE);
    // The stored value is a fraction; multiplying by 100 happens only in the text.
    Store(percentage, 0.25f);
    EXPECT_EQ(TextOf(percentage), "25%");

    OXParameter* matrix = MakeParameter(OXTYPE_MATRIX);
    // Nothing has been stored yet, so this shows that a new matrix value starts as the identity.
    EXPECT_EQ(TextOf(matrix), "[1,0,0,0][0,1,0,0][0,0,1,0][0,0,0,1]");

    OXParameter* vector = MakeParameter(OXTYPE_VECTOR);
    const float xyz[3] = { 1.0f, 2.0f, 3.0f };
    Store(vector, xyz);
    EXPECT_EQ(TextOf(vector), "1,2,3");

    // Six long numbers of a box go past 64 characters.
    OXParameter* box = MakeParameter(OXTYPE_BOX);
    // The last three numbers are written first because the value holds the maximum corner ahead of
    // the minimum one. The text is longer than a 64-character buffer, so it must not be cut.
    const float corners[6] = { -1.23456e+38f, -2.34567e+37f, -3.45678e+36f, -4.56789e+35f, -5.67891e+34f,
                               -6.78912e+33f };
    Store(box, corners);
    EXPECT_EQ(TextOf(box), "(-4.56789e+35,-5.67891e+34,-6.78912e+33),(-1.23456e+38,-2.34567e+37,-3.45678e+36)");

    OXParameter* direction = MakeParameter(OXGUID(0x0286652D, 0x5EA709C2));
    Store(direction, 3);
    EXPECT_EQ(TextOf(direction), "Y");

    OXParameter* renderOptions = MakeParameter(OXGUID(0x745655A9, 0x61BB29A1));
    // The number 3 has two bits set and gives two names; with no bit set the text is empty, not 0.
    Store(renderOptions, 3);
    EXPECT_EQ(TextOf(renderOptions), "Background Sprites,Foreground Sprites");
    Store(renderOptions, 0);
    EXPECT_EQ(TextOf(renderOptions), "");

    OXParameter* text = MakeParameter(OXTYPE_STRING);
    text->SetStringValue("abc");
    // Three characters and the terminator take four bytes, so the value takes its size from the
    // text instead of keeping the default 64.
    EXPECT_EQ(text->GetDataSize(), 4);
    // With a null buffer nothing is written, and the length needed, terminator included, is
    // returned.
    EXPECT_EQ(text->GetStringValue(nullptr, 0), 4);
}

// Checks the stored numbers themselves, since a text round trip would hide an error made the same
// way in reading and in writing.
TEST_F(OXBuiltinParameterTypesTest, TextFormsReadValuesByTheirRules)
{
    struct AngleCase
    {
        const char* Text;
        float Degrees;
    };
    // "turns:degrees" adds whole turns; a lone number is degrees.
    const AngleCase angles[] = { { "1:90", 450.0f }, { "0:90", 90.0f }, { "30.0", 30.0f }, { "30", 30.0f },
                                 { "-1:-90", -450.0f }, { "", 0.0f } };
    // One parameter serves all the cases, so the empty text at the end must really overwrite the
    // -450 degrees of the case before it.
    OXParameter* angle = MakeParameter(OXTYPE_ANGLE);
    for (const AngleCase& test : angles) {
        SCOPED_TRACE(test.Text);
        angle->SetStringValue(test.Text);
        EXPECT_NEAR(Read<float>(angle), test.Degrees * DegreesToRadians, 1e-5f);
    }

    OXParameter* time = MakeParameter(OXTYPE_TIME);
    time->SetStringValue("1m 1s 500ms");
    // One minute, one second and 500 milliseconds add up to 60000 + 1000 + 500.
    EXPECT_FLOAT_EQ(Read<float>(time), 61500.0f);

    OXParameter* boolean = MakeParameter(OXTYPE_BOOL);
    boolean->SetStringValue("true");
    EXPECT_EQ(Read<int>(boolean), 1);
    // A null text resets a boolean to 0, whereas an integer given a null text keeps its old value,
    // as the end of this test shows.
    boolean->SetStringValue(nullptr);
    EXPECT_EQ(Read<int>(boolean), 0);

    OXParameter* percentage = MakeParameter(OXTYPE_PERCENTAGE);
    percentage->SetStringValue("25");
    EXPECT_FLOAT_EQ(Read<float>(percentage), 0.25f);

    OXParameter* quaternion = MakeParameter(OXTYPE_QUATERNION);
    quaternion->SetStringValue("0,0,0");
    const float* xyzw = static_cast<const float*>(quaternion->GetReadDataPtr(0));
    // Three components are enough: the fourth is taken as 1, so three zeros give the identity
    // rotation.
    EXPECT_EQ(std::vector<float>(xyzw, xyzw + 4), (std::vector<float>{ 0, 0, 0, 1 }));

    // The value holds Max then Min; the text names Min first.
    OXParameter* box = MakeParameter(OXTYPE_BOX);
    box->SetStringValue("(1,2,3)");
    const float* corners = static_cast<const float*>(box->GetReadDataPtr(0));
    // The given corner lands in the last three floats, the minimum, while the missing maximum
    // fills the first three with -1000000.
    EXPECT_EQ(std::vector<float>(corners, corners + 6),
              (std::vector<float>{ -1000000, -1000000, -1000000, 1, 2, 3 }));

    OXParameter* integer = MakeParameter(OXTYPE_INT);
    Store(integer, 5);
    integer->SetStringValue(nullptr);
    EXPECT_EQ(Read<int>(integer), 5);
}

// A reference holds an object's id; its text is the object's name, looked up when read and again
// when written.
TEST_F(OXBuiltinParameterTypesTest, ObjectReferencesGoByNameAndClass)
{
    OXParameter* named = MakeParameter(OXTYPE_INT, "Target");
    OXParameter* reference = MakeParameter(OXTYPE_OBJECT, "reference");
    reference->SetStringValue("Target");
    EXPECT_EQ(Read<OX_ID>(reference), named->GetID());
    EXPECT_EQ(TextOf(reference), "Target");

    // A behaviour reference finds no parameter of that name.
    OXParameter* script = MakeParameter(OXTYPE_SCRIPT, "script");
    script->SetStringValue("Target");
    EXPECT_EQ(Read<OX_ID>(script), 0u);
    // The filler shows whether the buffer is touched. An empty reference returns 0 but still
    // writes a terminator, unlike the message type below.
    char text[8] = "xxxxxxx";
    EXPECT_EQ(script->GetStringValue(text, 0), 0);
    EXPECT_STREQ(text, "");

    // The deletion notification runs the type's check, which forgets the id.
    m_Context->DestroyObject(named);
    EXPECT_EQ(Read<OX_ID>(reference), 0u);
    EXPECT_EQ(TextOf(reference), "");
}

TEST_F(OXBuiltinParameterTypesTest, MessageTextsAreTheMessageManagersTypeNames)
{
    OXMessageManager* messages = m_Context->GetMessageManager();
    ASSERT_NE(messages, nullptr);
    // Taken before any text is set, because reading an unknown message name can add a type.
    const int typeCount = messages->GetMessageTypeCount();
    OXParameter* message = MakeParameter(OXTYPE_MESSAGE, "message");
    EXPECT_EQ(message->SetStringValue("OnDblClick"), 0);
    // The value is the message type's index in the manager: OnDblClick is 1 here and OnClick,
    // further down, is 0.
    EXPECT_EQ(Read<int>(message), 1);
    EXPECT_EQ(TextOf(message), "OnDblClick");
    // Ten characters and the terminator make 11.
    EXPECT_EQ(message->GetStringValue(nullptr, 0), 11) << "the length with its terminator";

    // An unknown name becomes the next message type.
    message->SetStringValue("OnHover");
    // The new type gets the next free index, which equals the old count. Reading a misspelt name
    // therefore succeeds and leaves an extra type behind.
    EXPECT_EQ(Read<int>(message), typeCount);
    EXPECT_EQ(messages->GetMessageTypeCount(), typeCount + 1);
    EXPECT_EQ(TextOf(message), "OnHover");

    // An empty name stores -1, which writes nothing; a null text changes nothing.
    message->SetStringValue("");
    EXPECT_EQ(Read<int>(message), -1);
    char text[8] = "xxxxxxx";
    // With no name to write, the call returns 0 and leaves the caller's buffer as it was, so the
    // buffer must not be read on a result of 0.
    EXPECT_EQ(message->GetStringValue(text, 0), 0);
    EXPECT_STREQ(text, "xxxxxxx");
    message->SetStringValue("OnClick");
    message->SetStringValue(nullptr);
    EXPECT_EQ(Read<int>(message), 0);
}

// The same id may stand in the list twice, and the text counts entries, not distinct objects:
// first, second, first gives 3 Elements.
TEST_F(OXBuiltinParameterTypesTest, CollectionsOwnTheirIdLists)
{
    OXParameter* first = MakeParameter(OXTYPE_INT, "first");
    OXParameter* second = MakeParameter(OXTYPE_INT, "second");
    OXParameter* collection = MakeParameter(OXTYPE_COLLECTION, "collection");
    XObjectArray* list = Held<XObjectArray>(collection);
    ASSERT_NE(list, nullptr);
    list->PushBack(first->GetID());
    list->PushBack(second->GetID());
    list->PushBack(first->GetID());
    EXPECT_EQ(TextOf(collection), "3 Elements");

    OXParameter* copy = MakeParameter(OXTYPE_COLLECTION, "copy");
    ASSERT_EQ(copy->CopyValue(collection, 0), OX_OK);
    // The copy must have a list of its own; with a shared pointer, an edit to one collection would
    // change the other.
    ASSERT_NE(Held<XObjectArray>(copy), list);
    EXPECT_EQ(Held<XObjectArray>(copy)->Size(), 3);

    OXStateChunk* chunk = nullptr;
    // Given a null chunk pointer, saving creates the chunk, and the caller then deletes it.
    OXCollectionSaveLoadFunction(collection, &chunk, 0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 80);
    OXParameter* loaded = MakeParameter(OXTYPE_COLLECTION, "loaded");
    chunk->StartRead();
    OXCollectionSaveLoadFunction(loaded, &chunk, 1);
    delete chunk;
    EXPECT_EQ(TextOf(loaded), "3 Elements");

    const OX_ID firstId = first->GetID();
    m_Context->DestroyObject(second);
    // Unlike the array's own Check, this sets a dead id to 0 in place, so the size stays 3 and
    // later entries keep their indices.
    OXCollectionCheckFunction(collection);
    ASSERT_EQ(list->Size(), 3);
    EXPECT_EQ((*list)[0], firstId);
    EXPECT_EQ((*list)[1], 0u);
}

// A set is either none, all or per class, and each mode is saved under its own identifier.
// Per-class words are saved only where they differ from the default set for saving.
TEST_F(OXBuiltinParameterTypesTest, DependencySetsSaveOnlyWhatDiffersFromTheDefaults)
{
    OXParameter* dependencies = MakeParameter(OXTYPE_SAVEDEPENDENCIES);
    OXDependencies* set = Held<OXDependencies>(dependencies);
    ASSERT_NE(set, nullptr);
    // A new value starts from the defaults of its own operation, so an untouched set has nothing
    // to save per class.
    EXPECT_EQ(set->GetFlags(), OXGetDefaultClassDependencies(OX_DEPENDENCIES_SAVE)->GetFlags());

    struct Case
    {
        int Mode;
        uint32_t Identifier;
    };
    for (const Case& test : { Case{ OX_DEPENDENCIES_NONE, 0x12248766u }, Case{ OX_DEPENDENCIES_ALL, 0x12248767u },
                              Case{ OX_DEPENDENCIES_PERCLASS, 0x12248768u } }) {
        SCOPED_TRACE(test.Mode);
        set->SetFlags(test.Mode);
        OXStateChunk* chunk = nullptr;
        OXDependenciesSaveLoadFunction(dependencies, &chunk, 0);
        ASSERT_NE(chunk, nullptr);
        chunk->StartRead();
        // The per-class section is present but empty, as no word differs yet. For the other two
        // modes the identifier alone carries the meaning.
        if (test.Mode == OX_DEPENDENCIES_PERCLASS)
            EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(test.Identifier), 0);
        else
            EXPECT_EQ(chunk->SeekIdentifier(test.Identifier), 1);

        OXParameter* loaded = MakeParameter(OXTYPE_SAVEDEPENDENCIES, "loaded");
        // The seek above moved the read position, so the chunk is rewound before loading.
        chunk->StartRead();
        OXDependenciesSaveLoadFunction(loaded, &chunk, 1);
        EXPECT_EQ(Held<OXDependencies>(loaded)->GetFlags(), test.Mode);
        delete chunk;
        m_Context->DestroyObject(loaded);
    }

    // The index is checked before use. Flipping the low 16 bits of the default word makes it
    // differ for certain, and the loop has left the set in per-class mode, which the save below
    // relies on.
    ASSERT_GT(set->Size(), OXCID_GROUP);
    (*set)[OXCID_GROUP] = ~OXGetDefaultClassDependencies(OX_DEPENDENCIES_SAVE)->GetClassWord(OXCID_GROUP) & 0xFFFF;
    OXStateChunk* chunk = nullptr;
    OXDependenciesSaveLoadFunction(dependencies, &chunk, 0);
    chunk->StartRead();
    // One differing class takes up eight bytes; classes that match the defaults add nothing.
    EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(0x12248768), 8);
    OXParameter* loaded = MakeParameter(OXTYPE_SAVEDEPENDENCIES, "loaded");
    chunk->StartRead();
    OXDependenciesSaveLoadFunction(loaded, &chunk, 1);
    delete chunk;
    // The loaded set has to combine the saved word with defaults for the other classes, so this
    // word must match the source and not the default.
    EXPECT_EQ((*Held<OXDependencies>(loaded))[OXCID_GROUP], (*set)[OXCID_GROUP]);

    OXParameter* copy = MakeParameter(OXTYPE_SAVEDEPENDENCIES, "copy");
    ASSERT_EQ(copy->CopyValue(dependencies, 0), OX_OK);
    EXPECT_EQ(Held<OXDependencies>(copy)->GetFlags(), OX_DEPENDENCIES_PERCLASS);
    EXPECT_EQ((*Held<OXDependencies>(copy))[OXCID_GROUP], (*set)[OXCID_GROUP]);
}

// Each parameter owns a chunk, so copying a value has to duplicate the contents and not the
// pointer.
TEST_F(OXBuiltinParameterTypesTest, StateChunkValuesCopyDeeply)
{
    OXParameter* source = MakeParameter(OXTYPE_STATECHUNK, "source");
    OXParameter* destination = MakeParameter(OXTYPE_STATECHUNK, "destination");
    OXStateChunk* held = Held<OXStateChunk>(source);
    ASSERT_NE(held, nullptr);
    held->StartWrite();
    held->WriteIdentifier(5);
    held->WriteInt(1234);
    held->CloseChunk();
    ASSERT_EQ(destination->CopyValue(source, 0), OX_OK);
    OXStateChunk* copy = Held<OXStateChunk>(destination);
    ASSERT_NE(copy, held);
    // Rewriting the source as an empty chunk after the copy would destroy the 1234 if both shared
    // their data.
    held->StartWrite();
    held->CloseChunk();
    copy->StartRead();
    ASSERT_EQ(copy->SeekIdentifier(5), 1);
    EXPECT_EQ(copy->ReadInt(), 1234);
}

TEST_F(OXBuiltinParameterTypesTest, CurveValuesCopyAndSaveTheirPoints)
{
    OXParameter* source = MakeParameter(OXTYPE_2DCURVE, "source");
    OX2dCurve* curve = Held<OX2dCurve>(source);
    ASSERT_NE(curve, nullptr);
    // A new curve already has its two end points, so the point added next makes three.
    EXPECT_EQ(curve->GetControlPointCount(), 2);
    curve->AddControlPoint(Nu2DVector(0.5f, 0.25f));
    // The curve is updated after the new point is added, before it is copied or evaluated.
    curve->Update();

    OXParameter* copy = MakeParameter(OXTYPE_2DCURVE, "copy");
    ASSERT_EQ(copy->CopyValue(source, 0), OX_OK);
    ASSERT_NE(Held<OX2dCurve>(copy), curve);
    EXPECT_EQ(Held<OX2dCurve>(copy)->GetControlPointCount(), 3);

    OXStateChunk* chunk = nullptr;
    OXCurveSaveLoadFunction(source, &chunk, 0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 14);
    OXParameter* loaded = MakeParameter(OXTYPE_2DCURVE, "loaded");
    chunk->StartRead();
    OXCurveSaveLoadFunction(loaded, &chunk, 1);
    delete chunk;
    OX2dCurve* read = Held<OX2dCurve>(loaded);
    ASSERT_EQ(read->GetControlPointCount(), 3);
    // Evaluating both curves at the added point compares their shape as well as the number of
    // points.
    EXPECT_FLOAT_EQ(read->GetY(0.5f), curve->GetY(0.5f));

    // The whole parameter: its chunk carries the curve, and the loaded one
    // keeps the curve it owns.
    OXStateChunk* saved = source->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(saved, nullptr);
    saved->CloseChunk();
    OXParameter* reloaded = MakeParameter(OXTYPE_2DCURVE, "reloaded");
    // Noted before loading, to show that loading fills the existing curve and does not put another
    // pointer in its place.
    OX2dCurve* owned = Held<OX2dCurve>(reloaded);
    ASSERT_EQ(reloaded->Load(saved, nullptr), OX_OK);
    DeleteOXStateChunk(saved);
    EXPECT_EQ(Held<OX2dCurve>(reloaded), owned);
    ASSERT_EQ(owned->GetControlPointCount(), 3);
    // The point added last sits at index 1, between the two ends, because points are kept in order
    // along the curve.
    EXPECT_FLOAT_EQ(owned->GetControlPoint(1)->m_Position.y, 0.25f);
}

// A structure's text joins the texts of its members with semicolons, and reading splits it again.
// The members are parameters themselves, reached here through OXStructHelper.
TEST_F(OXBuiltinParameterTypesTest, StructureTextsJoinMemberTexts)
{
    const OXGUID pairType(0xC0000001, 1);
    // Member names are one comma-separated string, followed by one type GUID for each name in the
    // same order.
    ASSERT_EQ(m_Manager->RegisterNewStructure(pairType, "Pair", "Note,Amount", OXTYPE_MESSAGE, OXTYPE_FLOAT), OX_OK);
    OXParameter* pair = MakeParameter(pairType, "pair");
    OXStructHelper pairHelper(pair);
    ASSERT_NE(pairHelper.GetMember(1), nullptr);
    // A message number without a type writes an empty text.
    const int unnamedMessage = 1000;
    ASSERT_NE(pairHelper.GetMember(0), nullptr);
    pairHelper.GetMember(0)->SetValue(&unnamedMessage);
    pairHelper.GetMember(1)->SetStringValue("1.5");
    // A member whose text is empty is written as NULL, so its place between the semicolons stays
    // visible.
    EXPECT_EQ(TextOf(pair), "NULL;1.5");

    const OXGUID tripleType(0xC0000002, 2);
    ASSERT_EQ(m_Manager->RegisterNewStructure(tripleType, "Triple", "A,B,C", OXTYPE_INT, OXTYPE_INT, OXTYPE_INT),
              OX_OK);
    OXParameter* triple = MakeParameter(tripleType, "triple");
    OXStructHelper helper(triple);
    // Sets the middle member first, so that the empty part in 2;;7 can show that such a member
    // keeps its old value of 5.
    helper.GetMember(1)->SetStringValue("5");
    triple->SetStringValue("2;;7");
    EXPECT_EQ(TextOf(triple), "2;5;7");

    // Saved and loaded into another structure of the type.
    OXStateChunk* chunk = nullptr;
    OXStructSaveLoadFunction(triple, &chunk, 0);
    ASSERT_NE(chunk, nullptr);
    OXParameter* other = MakeParameter(tripleType, "other");
    chunk->StartRead();
    OXStructSaveLoadFunction(other, &chunk, 1);
    EXPECT_EQ(TextOf(other), "2;5;7");
    // A structure of another member count loads nothing and says so.
    chunk->StartRead();
    // The chunk holds three members and the pair has two. Loading stops before changing anything,
    // so the pair's text is the same as before, and one console message reports it.
    OXStructSaveLoadFunction(pair, &chunk, 1);
    delete chunk;
    EXPECT_EQ(ConsoleCount("Structure member count mismatch!"), 1);
    EXPECT_EQ(TextOf(pair), "NULL;1.5");

    OXParameter* copy = MakeParameter(tripleType, "copy");
    // Members are parameters of their own, so copying the structure has to copy each member's
    // value.
    ASSERT_EQ(copy->CopyValue(triple, 0), OX_OK);
    EXPECT_EQ(TextOf(copy), "2;5;7");

    // The id is read while the member still exists. Looking it up afterwards shows that destroying
    // a structure parameter destroys its members as well.
    const OX_ID member = helper.GetMember(0)->GetID();
    m_Context->DestroyObject(triple);
    EXPECT_EQ(m_Context->GetObjectA(member), nullptr);
}

} // namespace
