/*
 * Checks what the parameter operations plug-in declares to a context, and checks the table of its
 * functions on its own. The fixture starts the engine and loads the plug-in from its folder; each
 * test then creates its own contexts and asks their parameter managers for operation types by
 * GUID, name and code, and for functions by signature. The expected names and GUIDs are written
 * out here, while the expected functions come from the plug-in's own binding table. The last tests
 * need no engine: they walk that table for its counts, its order and its repeated signature.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "ParameterOperationTable.h"
#include "ParameterOperationTypes.h"
#include "ParameterOps.h"

namespace {

// One expected operation type: its full name, before any shortening by the manager, and its GUID.
struct NamedType
{
    const char* Name;
    // Written as a literal and not through the OXOP_ constants, so that a changed constant shows
    // up as a mismatch.
    OXGUID Guid;
};

// Compositions store operations by these GUIDs; a file written elsewhere
// finds its operations only through these exact values.
const NamedType ExpectedTypes[] = {
    { "Modulo", OXGUID(0x2A3F4AB6, 0x753A4A20) },
    { "Square Root", OXGUID(0x5AF143AA, 0x24751D48) },
    { "Sine", OXGUID(0x7EC428B2, 0x5B8F0AD1) },
    { "Get Curve Point", OXGUID(0x4E9426C2, 0x04E50E5F) },
    { "Cosine", OXGUID(0x51D66B9A, 0x03514475) },
    { "Tangent", OXGUID(0x31E02E80, 0x7475246B) },
    { "Arc Tangent 2", OXGUID(0x30547441, 0x611F682C) },
    { "Arc Sine", OXGUID(0x07181CEF, 0x4C632C22) },
    { "Arc Cosine", OXGUID(0x7EED1D16, 0x345B7184) },
    { "Addition", OXGUID(0x33CC6B49, 0x3589282B) },
    { "Subtraction", OXGUID(0x67641171, 0x6499077A) },
    { "Multiplication", OXGUID(0x38996B85, 0x334E35C2) },
    { "Spheric To Cartesian", OXGUID(0x078D5EF5, 0x0A012012) },
    { "Division", OXGUID(0x748C3502, 0x0FEA0CF1) },
    { "Inferior", OXGUID(0x74A36EF4, 0x61262B24) },
    { "Inferior or Equal", OXGUID(0x287F6201, 0x7FC624CA) },
    { "Max", OXGUID(0x7C2E01A8, 0x6E702206) },
    { "Min", OXGUID(0x6EA214CB, 0x43BE6B56) },
    { "Equal", OXGUID(0x6C62476B, 0x7A922973) },
    { "Not Equal", OXGUID(0xCF50ABBB, 0x0B50A0C8) },
    { "Is Active", OXGUID(0x2F6E7455, 0x5FB82AC8) },
    { "Is Content Equal", OXGUID(0x3DDA41E5, 0x036C6833) },
    { "Convert", OXGUID(0x428009B4, 0x1CAA5C78) },
    { "Set X", OXGUID(0x48C20DEF, 0xFECD00A1) },
    { "Set Y", OXGUID(0x48C20DEE, 0xFEC200AF) },
    { "Set Z", OXGUID(0x48C20DED, 0xFEC20DA1) },
    { "Set W", OXGUID(0x3E996C46, 0x1637414A) },
    { "Set Width", OXGUID(0x4DC46044, 0x49206AEF) },
    { "Set Height", OXGUID(0x043A1965, 0x48561C3E) },
    { "Set Left", OXGUID(0x278F2E90, 0x592B37FB) },
    { "Set Top", OXGUID(0x258D7032, 0x46DB1796) },
    { "Set Right", OXGUID(0x0B8435E0, 0x324C16F2) },
    { "Set Bottom", OXGUID(0x73983F3E, 0x09FC1C6A) },
    { "Set Red", OXGUID(0x48CDCA00, 0xFECDC5A0) },
    { "Set Green", OXGUID(0x48CDDA00, 0xFECDD5A0) },
    { "Set Blue", OXGUID(0x48CDEA00, 0xFECDE5A0) },
    { "Set Alpha", OXGUID(0x48C10000, 0xFEC100A0) },
    { "Set Geometric Center", OXGUID(0x6A8C9874, 0x7B2AA566) },
    { "Degre To Radian", OXGUID(0x49C100E0, 0xFEB105A9) },
    { "Radian To Degre", OXGUID(0x47C10F00, 0xFEC1B0A0) },
    { "Get X", OXGUID(0x12926657, 0x6228322E) },
    { "Get Y", OXGUID(0x389F72BD, 0x7AEF3482) },
    { "Get Z", OXGUID(0x093D5158, 0x53EF47A0) },
    { "Get W", OXGUID(0x098D8765, 0x53EA46A0) },
    { "Get Red", OXGUID(0x12926111, 0x6228122E) },
    { "Get Green", OXGUID(0x389F7111, 0x7AEF1482) },
    { "Get Blue", OXGUID(0x093D5111, 0x53EF17A0) },
    { "Get Alpha", OXGUID(0x098D8111, 0x53EA16A0) },
    { "Random", OXGUID(0x3DCB6039, 0x7B744E45) },
    { "And", OXGUID(0x4A450980, 0x6B230426) },
    { "Or", OXGUID(0x26D81CC1, 0x340273B0) },
    { "Xor", OXGUID(0x014405EB, 0x2E087EEC) },
    { "Not", OXGUID(0x0E5C02E8, 0x3AAD7BB8) },
    { "Inverse", OXGUID(0x7C27550B, 0x32A32E99) },
    { "Get Name", OXGUID(0x5939156E, 0x62AB3472) },
    { "Get ID", OXGUID(0x4EE13D44, 0x0A2C0241) },
    { "Get Column Count", OXGUID(0x2B554B23, 0x69B22A72) },
    { "Get Row Count", OXGUID(0xFB556B23, 0x69B22A75) },
    { "Get Object By Name", OXGUID(0x599203F6, 0x23B06096) },
    { "Get Geometric Center", OXGUID(0x6A8C4838, 0x7B026566) },
    { "Get Bounding Box", OXGUID(0x31A7649F, 0x305E5164) },
    { "Get Hierarchical Bounding Box", OXGUID(0x31A764AF, 0x305E5165) },
    { "Get Diffuse Color", OXGUID(0x0F9E20CC, 0x6EA10A47) },
    { "Get Ambient Color", OXGUID(0x62280787, 0x1E5A3CB9) },
    { "Get Specular Color", OXGUID(0x5C7D536D, 0x439E65E3) },
    { "Get Specular Color Power", OXGUID(0x1DDB48EF, 0x0ADB4EAE) },
    { "Get Emissive Color", OXGUID(0x13684596, 0x0AB57F34) },
    { "Get Texture", OXGUID(0x0F9E4F74, 0x0D14175E) },
    { "Get Width", OXGUID(0x5A4E13FE, 0x628B7CA2) },
    { "Get Height", OXGUID(0x37F9040E, 0x52C05C4E) },
    { "Get Slot Count", OXGUID(0x05841A08, 0x3ADC7B84) },
    { "Get Material", OXGUID(0x6B8C78BD, 0x7B846D3C) },
    { "Get Parent", OXGUID(0x5BF9718F, 0x030B698C) },
    { "Get Children", OXGUID(0x0DD635D5, 0x47E62A28) },
    { "Get Referentiel Place", OXGUID(0x6B603781, 0x47607025) },
    { "Get Distance", OXGUID(0x265C7D00, 0x5C8F1702) },
    { "Is Collision", OXGUID(0x66AE6C61, 0x038658E8) },
    { "Get World Matrix", OXGUID(0x472851BA, 0x5CCC2831) },
    { "Get Local Matrix", OXGUID(0x14A024C7, 0x050D4228) },
    { "Get Target", OXGUID(0x4E3309DE, 0x5DE92367) },
    { "Pick Object", OXGUID(0x028E497B, 0x3DB86786) },
    { "Get Range", OXGUID(0x0D2929E5, 0x66F121DE) },
    { "Get Field Of View", OXGUID(0x55BA1216, 0x1C255F06) },
    { "Get Near Clip", OXGUID(0x12BAAF11, 0x2CD5CC09) },
    { "Get Far Clip", OXGUID(0x15B5FA12, 0xCA255F92) },
    { "Get Orthographic Zoom", OXGUID(0x55BA9574, 0x13469F06) },
    { "Get Character", OXGUID(0x07FD40BE, 0x375C1CCF) },
    { "Get Animation", OXGUID(0x1E705297, 0x352407B6) },
    { "Get Animation Count", OXGUID(0x1E705297, 0x352407AA) },
    { "Get Root", OXGUID(0x28EE420C, 0x5AD223E7) },
    { "Get BodyParts", OXGUID(0x5A605A7F, 0x2DC05974) },
    { "Get Kinematic Chain", OXGUID(0x770C1332, 0x49861D5B) },
    { "Get Length", OXGUID(0x556A69AF, 0x076E3F09) },
    { "Get Curve Position", OXGUID(0x61323B67, 0x3A282F1C) },
    { "Get Curve Tangent", OXGUID(0x54BA6299, 0x51BF236D) },
    { "Get Group Type", OXGUID(0x429C3FF2, 0x0E4A4938) },
    { "Get Text", OXGUID(0x764E2B8B, 0x6B430BAF) },
    { "Get Size", OXGUID(0x54F52B51, 0x564C4812) },
    { "Get Type", OXGUID(0x35AA0DDB, 0x7A5E3335) },
    { "Get Color", OXGUID(0x75445DF6, 0x3570366B) },
    { "Get Position", OXGUID(0x4BC87AEA, 0x6B5B643E) },
    { "Get Euler Angles", OXGUID(0x4FAA099F, 0x2DCC48A5) },
    { "Get Matrix", OXGUID(0x35EA4F7A, 0x631B0CA0) },
    { "Get Dir", OXGUID(0x48C20DED, 0xFED12252) },
    { "Get Up", OXGUID(0x48C20DED, 0xFED12457) },
    { "Get Right", OXGUID(0x48C20DED, 0xF15A5781) },
    { "Get Element", OXGUID(0x660F5C52, 0x0ADF7BE9) },
    { "Get Radius", OXGUID(0x0AE164FF, 0x3A735FE9) },
    { "Get Count", OXGUID(0x44DF6F61, 0x5F8F55C8) },
    { "Cross Product", OXGUID(0x3BE05DF3, 0x143A49E0) },
    { "Dot Product", OXGUID(0x229F54E2, 0x751350BD) },
    { "Get Screen Origin", OXGUID(0x2225467A, 0x295E223C) },
    { "Superior", OXGUID(0x05B92E50, 0x5FC91D82) },
    { "Superior or Equal", OXGUID(0x16581103, 0x0A1977BB) },
    { "Is Derived From", OXGUID(0x6AB94F5A, 0x1A6376A9) },
    { "Is Visible", OXGUID(0x0A547387, 0x410851AF) },
    { "Opposite", OXGUID(0x599C2CB6, 0x3E7D4DE8) },
    { "Rainbow Color", OXGUID(0x48CDFA00, 0xFECDF5A0) },
    { "Get Angle", OXGUID(0x48C20000, 0xFEC200A0) },
    { "Normalize", OXGUID(0x35CC27A6, 0x25D2209D) },
    { "Reflect", OXGUID(0x538727E4, 0x1FC54E78) },
    { "Absolute Value", OXGUID(0x1ADA7470, 0x62097629) },
    { "Is In", OXGUID(0x540E1450, 0x593F1692) },
    { "Get Current", OXGUID(0x6A5C5061, 0x5EFE7428) },
    { "Get Magnitude", OXGUID(0x68FD46F9, 0x26E07E46) },
    { "Get Scale", OXGUID(0x25991E7E, 0x32CC55E7) },
    { "Get BodyPart", OXGUID(0x513666B8, 0x24FB34CF) },
    { "Contain String", OXGUID(0x5E866012, 0x5860306D) },
    { "Get Script Count", OXGUID(0x551C20BA, 0x20DA6D50) },
    { "Get Script", OXGUID(0x250020D4, 0x10D51B91) },
    { "Get View Rect", OXGUID(0x2A143038, 0x03D126B9) },
    { "Is Child Of", OXGUID(0x08333942, 0x00973FD1) },
    { "Is Body Part Of", OXGUID(0x4E084898, 0x52E37010) },
    { "Transform", OXGUID(0x38865F64, 0x5EC70752) },
    { "Transform Vector", OXGUID(0x5FD15589, 0x6652037F) },
    { "Inverse Transform", OXGUID(0x09AE53F3, 0x0DC769D6) },
    { "Inverse Transform Vector", OXGUID(0x72213B67, 0x52FB2B56) },
    { "Dynamic Cast", OXGUID(0x39697E76, 0x538376EC) },
    { "Symmetry", OXGUID(0x2E3D0A30, 0x0CB14B58) },
    { "Get Mesh List", OXGUID(0x7EF97C3D, 0x74453060) },
    { "Get Material List", OXGUID(0x765F7AA3, 0x33D679B2) },
    { "Get Aspect Ratio", OXGUID(0x7370134F, 0x004621C6) },
    { "Get Vertex Count", OXGUID(0x7A140F0B, 0x583817F9) },
    { "Get Vertex Color", OXGUID(0x451764E4, 0x7DED068D) },
    { "Get Vertex Position", OXGUID(0x38FA7EBA, 0x06CB3FF2) },
    { "Get Vertex Specular Color", OXGUID(0x06A76830, 0x4F9A7603) },
    { "Get Vertex Normal", OXGUID(0x3ABB7401, 0x60923471) },
    { "Get Vertex UVs", OXGUID(0x6AD14794, 0x24C068FD) },
    { "Get Material Count", OXGUID(0x153768E3, 0x5F576A09) },
    { "Get Channel Count", OXGUID(0x3DB9075C, 0x7718126F) },
    { "Get Channel By Material", OXGUID(0x73F70725, 0x39247024) },
    { "Get Face Count", OXGUID(0x011174F4, 0x42985ACB) },
    { "Get PM Rendered Vertices Count", OXGUID(0x011244F4, 0x42985ACB) },
    { "Get Face Material", OXGUID(0x38851EB5, 0x1848668B) },
    { "Get Face Normal", OXGUID(0x584E0516, 0x04AE72AD) },
    { "Get Face Vertex Indices", OXGUID(0x1E0613BE, 0x7C6004B0) },
    { "Get Vertex Weight", OXGUID(0x3E151DBC, 0x4B1036B2) },
    { "From Rotation", OXGUID(0x1B6253AD, 0x65F35D88) },
    { "Get Portals", OXGUID(0x38BC419A, 0x7FFF0707) },
    { "Get Place", OXGUID(0x1814113A, 0x5DC54C26) },
    { "Get Played Time", OXGUID(0x33A2705A, 0x3CF97C32) },
    { "Get Sound file Name", OXGUID(0x49E832A5, 0x58E8612C) },
    { "Get Sampling Rate", OXGUID(0x4B600CE3, 0xF0526471) },
    { "Get Pitch", OXGUID(0x383B2C54, 0x5BFF28CB) },
    { "Get Gain", OXGUID(0x144C1161, 0x0AB87CB4) },
    { "Is Looping", OXGUID(0x1B584B4D, 0x7DB27422) },
    { "Is Streaming", OXGUID(0x5AC136BE, 0x6FD04A75) },
    { "Is Playing", OXGUID(0x026D192C, 0x1DAB270E) },
    { "Is Paused", OXGUID(0x11483B48, 0x60642931) },
    { "Get Pan", OXGUID(0x40F22EAE, 0x75D53DA0) },
    { "Get Relative Position", OXGUID(0x0D5B2865, 0x4D5F7DF7) },
    { "Get Relative Direction", OXGUID(0x54CC3C64, 0x55BF239C) },
    { "Get Cone", OXGUID(0x2DA46F8F, 0x33643C47) },
    { "Get Min Max", OXGUID(0x3DE17F0E, 0x5A1C1FE3) },
    { "Get Velocity", OXGUID(0x339F17A4, 0x6C925668) },
    { "Get Bottom-Right Corner", OXGUID(0x55906EBE, 0x2F961CB9) },
    { "Per Second", OXGUID(0x68EC3C11, 0x41F36A69) },
    { "Set Position", OXGUID(0x48C20DED, 0xFEC20DA4) },
    { "Get In Tangent", OXGUID(0x19016E82, 0x13EA0F10) },
    { "Get Out Tangent", OXGUID(0xABC16E82, 0x73EF6952) },
};
// Guards against a lost or doubled row. The number agrees with the table tests below: 177
// operations with functions plus the three without. A new operation type needs a row above and a
// new number here.
static_assert(sizeof(ExpectedTypes) / sizeof(ExpectedTypes[0]) == 180);

// Identifies the plug-in's record among the others of its category; PluginEntry compares against
// it.
constexpr OXGUID PluginGuid(0x4C8F620E, 0x64521F0A);

// The engine with the plug-in loaded from the build tree's "Managers" folder,
// as the player loads it.
class ParameterOpsPluginTest : public ::testing::Test
{
protected:
    // Order matters: the plug-in manager comes from the started engine, and the plug-ins must be
    // parsed before a test creates a context, since the tests expect a fresh context to have the
    // operations already.
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        // At least one and not exactly one, so further plug-ins in the folder do not fail the
        // tests. OX_MANAGERS_DIR has to be defined by the build.
        ASSERT_GE(OXGetPluginManager()->ParsePlugins(OX_MANAGERS_DIR), 1);
    }
    // GoogleTest calls this even when an assertion in SetUp has failed, so the engine is shut down
    // on that path too.
    void TearDown() override { OXShutdown(); }

    // Searches only the manager category and returns null when no record has the GUID, so callers
    // must check the result before they use it. The entry belongs to the plug-in manager.
    static const OXPluginEntry* PluginEntry()
    {
        OXPluginManager* plugins = OXGetPluginManager();
        for (int index = 0; index < plugins->GetPluginCount(OX_PLUGIN_MANAGER); ++index) {
            const OXPluginEntry* entry = plugins->GetPluginInfo(OX_PLUGIN_MANAGER, index);
            if (entry && entry->Info.Guid == PluginGuid)
                return entry;
        }
        return nullptr;
    }

    // Checks one context against both lists. The checks are non-fatal, so one run reports each
    // type and binding that is missing instead of stopping at the first.
    static void ExpectEveryTypeAndBinding(OXContext* context)
    {
        OXParameterManager* manager = context->GetParameterManager();
        for (const NamedType& type : ExpectedTypes) {
            // The manager keeps 29 characters of a name. "Get PM Rendered Vertices Count" has 30
            // and loses its last letter; the other names fit and pass through substr unchanged.
            const std::string stored = std::string(type.Name).substr(0, 29);
            // Codes count from 0, and a lookup that finds nothing gives a negative one, as the -1
            // expected in the test of shortened names shows.
            EXPECT_GE(manager->OperationGuidToCode(type.Guid), 0) << type.Name;
            const char* name = manager->OperationGuidToName(type.Guid);
            // An unknown GUID may give a null name, and building a std::string from null is
            // undefined, so an empty string stands in and the comparison fails cleanly.
            EXPECT_EQ(std::string(name ? name : ""), stored);
            // The way back from name to GUID works only while the shortened names stay distinct.
            // If two types agreed in their first 29 characters, one of them would come back with
            // the other's GUID and fail here.
            EXPECT_EQ(manager->OperationNameToGuid(stored.c_str()), type.Guid) << type.Name;
        }
        // Looks up each table row by its full signature of operation, result and two operand
        // types. Only the presence of a function is checked, not that it is the one in the row.
        for (const ParameterOperationBinding& binding : ParameterOperationBindings())
            EXPECT_NE(manager->GetOperationFunction(binding.Operation, binding.Result, binding.First, binding.Second),
                      nullptr)
                << manager->OperationGuidToName(binding.Operation);
    }
};

// The descriptive strings, version and callbacks are compared literally, so a change to the
// plug-in's info record has to be repeated here.
TEST_F(ParameterOpsPluginTest, InfoIsOneManagerRecordWithoutExitCallback)
{
    const OXPluginEntry* entry = PluginEntry();
    // Fatal, because the lines below dereference the entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Info.Type, OX_PLUGIN_MANAGER);
    EXPECT_STREQ(entry->Info.Description.CStr(), "Parameters Operations");
    EXPECT_STREQ(entry->Info.Author.CStr(), "Lumivore");
    EXPECT_STREQ(entry->Info.Summary.CStr(), "Parameter Operations");
    EXPECT_EQ(entry->Info.Version, 1u);
    // The init callback is required and the exit callback must be null: a context is given its
    // operations through the plug-in, but nothing is called in it when the context goes.
    EXPECT_NE(entry->Info.InitFunction, nullptr);
    EXPECT_EQ(entry->Info.ExitFunction, nullptr);
}

TEST_F(ParameterOpsPluginTest, EveryContextGetsEveryTypeAndBinding)
{
    // The second round shows that registration happens for each new context and not just once per
    // process: the first context is closed before the second is created, so nothing can be carried
    // over from it.
    for (int round = 0; round < 2; ++round) {
        OXContext* context = nullptr;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        ExpectEveryTypeAndBinding(context);
        OXCloseContext(context);
    }
}

// Covers both sides of the limit: a name of 30 characters is cut to 29, and one of exactly 29 is
// kept whole.
TEST_F(ParameterOpsPluginTest, NamesAreKeptToTwentyNineCharacters)
{
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXParameterManager* manager = context->GetParameterManager();
    const OXGUID rendered = OXOP_GET_PM_RENDERED_VERTICES_COUNT;
    EXPECT_STREQ(manager->OperationGuidToName(rendered), "Get PM Rendered Vertices Coun");
    EXPECT_EQ(manager->OperationNameToGuid("Get PM Rendered Vertices Coun"), rendered);
    // The argument of a lookup is not shortened, so the full 30-character name matches nothing.
    // Code that searches for this type by name must pass the stored form.
    EXPECT_EQ(manager->OperationNameToCode("Get PM Rendered Vertices Count"), -1);
    // Exactly 29 characters, the longest name that survives uncut.
    EXPECT_STREQ(manager->OperationGuidToName(OXOP_GET_HIERARCHICAL_BOUNDING_BOX), "Get Hierarchical Bounding Box");
    // Declaring the types again finds each one declared.
    const int count = manager->GetParameterOperationCount();
    // The plug-in has already declared the types in this context, so this is the second
    // declaration. An unchanged count shows that no type was appended twice.
    RegisterParameterOperationTypes(context);
    EXPECT_EQ(manager->GetParameterOperationCount(), count);
    OXCloseContext(context);
}

// These types are declared, so their GUIDs and names resolve, but no function is bound to them.
// They are the difference between the 180 expected types and the 177 operations counted in the
// table.
TEST_F(ParameterOpsPluginTest, ThreeTypesHaveNoFunction)
{
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXParameterManager* manager = context->GetParameterManager();
    for (const OXGUID operation : { OXOP_GET_ID, OXOP_GET_KINEMATIC_CHAIN, OXOP_GET_MATRIX }) {
        EXPECT_GE(manager->OperationGuidToCode(operation), 0);
        // Only the operation is given; the operand and result types stay null, so a function of
        // any signature would be counted.
        EXPECT_EQ(manager->GetAvailableOperationsDesc(operation, nullptr, nullptr, nullptr, nullptr), 0)
            << manager->OperationGuidToName(operation);
    }
    OXCloseContext(context);
}

// ---------------------------------------------------------------------------
// The table itself

using Signature = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

// Turns a binding into a key for the ordered containers below: a tuple of integers has the
// ordering they need, with each GUID split into its two words. The function is left out on
// purpose, so two rows with the same types but different functions collide.
Signature SignatureOf(const ParameterOperationBinding& binding)
{
    return { binding.Operation.d1, binding.Operation.d2, binding.Result.d1, binding.Result.d2,
             binding.First.d1,     binding.First.d2,     binding.Second.d1, binding.Second.d2 };
}

// Fixes the size of the table in three ways. 422 rows but 421 distinct signatures mean that
// exactly one signature is listed twice. A new row with a new signature raises the first two
// numbers, and the third as well if its operation had no function before.
TEST(ParameterOperationTable, CountsBindingsAndSignatures)
{
    std::set<Signature> signatures;
    std::set<std::pair<uint32_t, uint32_t>> operations;
    for (const ParameterOperationBinding& binding : ParameterOperationBindings()) {
        signatures.insert(SignatureOf(binding));
        // Both words are needed to tell operations apart: "Get Animation" and "Get Animation
        // Count" share the first word, and "Get Face Count" and "Get PM Rendered Vertices Count"
        // share the second.
        operations.insert({ binding.Operation.d1, binding.Operation.d2 });
    }
    EXPECT_EQ(ParameterOperationBindings().size(), 422u);
    EXPECT_EQ(signatures.size(), 421u);
    EXPECT_EQ(operations.size(), 177u) << "every type but the three without a function";
}

// Bindings follow the order of the operation types, and a signature listed
// twice keeps one function, so the order of registration cannot matter.
TEST(ParameterOperationTable, FollowsTheTypeOrderWithOneFunctionPerSignature)
{
    // Below each valid index, so the first row passes the order check whatever its type.
    int lastType = -1;
    std::map<Signature, OXOperationFunction> functions;
    for (const ParameterOperationBinding& binding : ParameterOperationBindings()) {
        int typeIndex = 0;
        // The bound is tested before the element is read, so a GUID that is in no row ends the
        // search at ParameterOperationTypeCount.
        while (typeIndex < ParameterOperationTypeCount && ParameterOperationTypes[typeIndex].Guid != binding.Operation)
            ++typeIndex;
        // Fatal, because the messages below index the type table with typeIndex.
        ASSERT_LT(typeIndex, ParameterOperationTypeCount);
        // Equal is allowed, since the rows of one operation follow each other; only a step back to
        // an earlier type fails.
        EXPECT_GE(typeIndex, lastType) << ParameterOperationTypes[typeIndex].Name;
        lastType = typeIndex;
        EXPECT_NE(binding.Function, nullptr);
        // emplace does not overwrite: for a repeated signature, inserted is false and place points
        // at the function stored by the earlier row, which the next line compares with this one.
        auto [place, inserted] = functions.emplace(SignatureOf(binding), binding.Function);
        EXPECT_TRUE(inserted || place->second == binding.Function) << ParameterOperationTypes[typeIndex].Name;
    }
}

} // namespace
