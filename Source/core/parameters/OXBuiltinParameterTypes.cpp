// The types the core registers when a parameter manager is built. Their
// order fixes their indices in a fresh registry.
#include "OXBuiltinParameterTypes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "OXBuiltinParameterCallbacks.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"

namespace {

// One row of the value type table, copied field by field into an OXParameterTypeDesc at
// registration. Rows are filled by position, so adding or moving a field here shifts the meaning
// of the values in the rows below.
struct BuiltinValueType
{
    const char* Name;
    OXGUID Guid;
    // NoGuid for a type without a parent. Parent rows stand before their children, except for
    // OXTYPE_OBJECT, which no row defines.
    OXGUID Parent;
    // In bytes. Buffer and String, the types flagged as variable in size, give 10 and 64 here.
    int DefaultSize;
    OX_PTYPE_FLAGS Flags;
    // Null in this and the next callback fields means the type brings none. The dependencies sets,
    // State Chunk, Collection and 2D Curve have both a create and a delete callback.
    OX_PARAMETERCREATEFUNCTION Create;
    OX_PARAMETERDELETEFUNCTION Delete;
    OX_PARAMETERSAVELOADFUNCTION SaveLoad;
    OX_PARAMETERCHECKFUNCTION Check;
    OX_PARAMETERCOPYFUNCTION Copy;
    OX_PARAMETERSTRINGFUNCTION String;
    // Message and Attribute name a manager; the other rows leave NoGuid.
    OXGUID Manager;
    // 0 in the table except for Script, whose values refer to OXCID_BEHAVIOR objects.
    OX_CLASSID ObjectClassId;
};

constexpr OXGUID NoGuid;

// Rows are registered from top to bottom, so inserting one moves the index of each later type,
// list types included. Percentage, Angle and Time keep Float's size and copy function and differ
// from it in their text form.
const BuiltinValueType ValueTypes[] = {
    { "None", OXTYPE_NONE, NoGuid, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, NoGuid, 0 },
    { "Pointer", OXTYPE_POINTER, NoGuid, 8, OX_PTYPE_HIDDEN, nullptr, nullptr, OXPointerSaveLoadFunction, nullptr,
      OXCopyNothing, nullptr, NoGuid, 0 },
    { "Buffer", OXTYPE_BUFFER, NoGuid, 10, OX_PTYPE_RAWBYTES | OX_PTYPE_HIDDEN | OX_PTYPE_VARIABLESIZE, nullptr,
      nullptr, nullptr, nullptr, OXCopyParameterBySetValue, nullptr, NoGuid, 0 },
    { "Copy Dependencies", OXTYPE_COPYDEPENDENCIES, NoGuid, 8, 0, OXDependenciesCreateFunction,
      OXDependenciesDeleteFunction, OXDependenciesSaveLoadFunction, nullptr, OXDependenciesCopyFunction, nullptr,
      NoGuid, 0 },
    { "Delete Dependencies", OXTYPE_DELETEDEPENDENCIES, NoGuid, 8, 0, OXDependenciesCreateFunction,
      OXDependenciesDeleteFunction, OXDependenciesSaveLoadFunction, nullptr, OXDependenciesCopyFunction, nullptr,
      NoGuid, 0 },
    { "Replace Dependencies", OXTYPE_REPLACEDEPENDENCIES, NoGuid, 8, 0, OXDependenciesCreateFunction,
      OXDependenciesDeleteFunction, OXDependenciesSaveLoadFunction, nullptr, OXDependenciesCopyFunction, nullptr,
      NoGuid, 0 },
    { "Save Dependencies", OXTYPE_SAVEDEPENDENCIES, NoGuid, 8, 0, OXDependenciesCreateFunction,
      OXDependenciesDeleteFunction, OXDependenciesSaveLoadFunction, nullptr, OXDependenciesCopyFunction, nullptr,
      NoGuid, 0 },
    { "State Chunk", OXTYPE_STATECHUNK, NoGuid, 8, 0, OXStateChunkCreateFunction, OXStateChunkDeleteFunction,
      OXStateChunkSaveLoadFunction, nullptr, OXStateChunkCopyFunction, nullptr, NoGuid, 0 },
    { "Float", OXTYPE_FLOAT, NoGuid, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord, OXFloatStringFunction,
      NoGuid, 0 },
    { "Percentage", OXTYPE_PERCENTAGE, OXTYPE_FLOAT, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXPercentageStringFunction, NoGuid, 0 },
    { "Angle", OXTYPE_ANGLE, OXTYPE_FLOAT, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXAngleStringFunction, NoGuid, 0 },
    { "Integer", OXTYPE_INT, NoGuid, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXIntegerStringFunction, NoGuid, 0 },
    { "Time", OXTYPE_TIME, OXTYPE_FLOAT, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXTimeStringFunction, NoGuid, 0 },
    { "Boolean", OXTYPE_BOOL, OXTYPE_INT, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXBoolStringFunction, NoGuid, 0 },
    { "String", OXTYPE_STRING, NoGuid, 64, OX_PTYPE_RAWBYTES | OX_PTYPE_VARIABLESIZE, nullptr, nullptr, nullptr,
      nullptr, OXCopyParameterBySetValue, OXStringStringFunction, NoGuid, 0 },
    { "Vector", OXTYPE_VECTOR, NoGuid, 12, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize,
      OXVectorStringFunction, NoGuid, 0 },
    { "Quaternion", OXTYPE_QUATERNION, NoGuid, 16, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize,
      OXQuaternionStringFunction, NoGuid, 0 },
    { "Euler Angles", OXTYPE_EULERANGLES, OXTYPE_VECTOR, 12, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize,
      OXEulerAnglesStringFunction, NoGuid, 0 },
    { "Rectangle", OXTYPE_RECT, NoGuid, 16, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize, OXRectStringFunction,
      NoGuid, 0 },
    { "Vector 2D", OXTYPE_2DVECTOR, NoGuid, 8, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize,
      OX2DVectorStringFunction, NoGuid, 0 },
    { "Matrix", OXTYPE_MATRIX, NoGuid, 64, 0, OXMatrixCreateFunction, nullptr, nullptr, nullptr, OXCopyBySize,
      OXMatrixStringFunction, NoGuid, 0 },
    { "Color", OXTYPE_COLOR, NoGuid, 16, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize, OXColorStringFunction,
      NoGuid, 0 },
    { "Box", OXTYPE_BOX, NoGuid, 24, 0, nullptr, nullptr, nullptr, nullptr, OXCopyBySize, OXBoxStringFunction, NoGuid,
      0 },
    { "Collection", OXTYPE_COLLECTION, NoGuid, 8, 0, OXCollectionCreateFunction, OXCollectionDeleteFunction,
      OXCollectionSaveLoadFunction, OXCollectionCheckFunction, OXCollectionCopyFunction, OXCollectionStringFunction,
      NoGuid, 0 },
    { "Message", OXTYPE_MESSAGE, NoGuid, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXMessageStringFunction, MESSAGE_MANAGER_GUID, 0 },
    { "Attribute", OXTYPE_ATTRIBUTE, NoGuid, 4, 0, nullptr, nullptr, nullptr, nullptr, OXCopyFirstWord,
      OXAttributeStringFunction, ATTRIBUTE_MANAGER_GUID, 0 },
    { "2D Curve", OXTYPE_2DCURVE, NoGuid, 8, 0, OXCurveCreateFunction, OXCurveDeleteFunction, OXCurveSaveLoadFunction,
      nullptr, OXCurveCopyFunction, nullptr, NoGuid, 0 },
    { "Script", OXTYPE_SCRIPT, OXTYPE_OBJECT, 4, 0, nullptr, nullptr, nullptr, OXObjectCheckFunction, OXCopyFirstWord,
      OXObjectStringFunction, NoGuid, OXCID_BEHAVIOR },
};
// Adding or dropping a row stops the build here, because the range 28 to 50 of the next table
// would move with it.
static_assert(sizeof(ValueTypes) / sizeof(ValueTypes[0]) == 28, "the value types take indices 0 to 27");

// An enumeration or flags type, described by a text of name=value items separated by commas.
struct BuiltinListType
{
    const char* Name;
    // True registers through RegisterNewFlags, false through RegisterNewEnum.
    bool IsFlags;
    OXGUID Guid;
    // Null asks for the text that FilterList builds.
    const char* List;
};

// Item values are written out and need not be consecutive: Global Shade Mode goes from 2 to 4. In
// Binary Operator, "+=1" gives the item + the value 1.
const BuiltinListType ListTypes[] = {
    { "Direction", false, OXGUID(0x0286652D, 0x5EA709C2), "X=1,-X=2,Y=3,-Y=4,Z=5,-Z=6" },
    { "Texture Blend Mode", false, OXGUID(0x3C2A6ACA, 0x6F0E5865),
      "Decal=1,Modulate=2,DecalAlpha=3,ModulateAlpha=4,DecalMask=5,ModulateMask=6,Copy=7,Add=8" },
    { "Filter Mode", false, OXGUID(0x2BD753B3, 0x563E5165),
      "Nearest=1,Linear=2,MipNearest=3,MipLinear=4,LinearMipNearest=5,LinearMipLinear=6,Anisotropic=7" },
    { "Blend Factor", false, OXGUID(0x089E28D4, 0x2EF031D2),
      "Zero=1,One=2,Source Color=3,Inverse Source Color=4,Source Alpha=5,Inverse Source Alpha=6,Destination "
      "Alpha=7,Inverse Destination Alpha=8,Destination Color=9,Inverse Destination Color=10,Source Alpha "
      "Saturation=11,Both Source Alpha=12,Both Inverse Source Alpha=13" },
    { "Fill Mode", false, OXGUID(0x2B0F1617, 0x53CE1B0E), "Point=1,WireFrame=2,Solid=3,OnlyZ=4" },
    { "Lit Mode", false, OXGUID(0x6DD30F0A, 0x74671D2E), "Prelit=0,Lit=1" },
    { "Shade Mode", false, OXGUID(0x7990258F, 0x60326351), "Flat=1,Gouraud=2" },
    { "Global Shade Mode", false, OXGUID(0x0259699F, 0x6EDA4960), "Wireframe=0,Flat=1,Gouraud=2,Material Default=4" },
    { "Z Compare Function", false, OXGUID(0x51CD1CF5, 0x1D5C2D9B),
      "Never=1,Less=2,Equal=3,Less Equal=4,Greater=5,Not Equal=6,Greater Equal=7,Always=8" },
    { "Address Mode", false, OXGUID(0x080D38D5, 0x02CF7A30), "Wrap=1,Mirror=2,Clamp=3,Border=4" },
    { "Wrap Mode", false, OXGUID(0x14E14BD8, 0x32A738E7), "None=0,V Looping=1,U Looping=2,UV Looping=3" },
    { "3DSprite Mode", false, OXGUID(0x1D1A3403, 0x535E7252), "Billboard=0,XRotate=1,YRotate=2,Orientable=3" },
    { "Fog Mode", false, OXGUID(0x686F28EF, 0x5ECC7766), "None=0,Exponential=1,Exponential Squared=2,Linear=3" },
    { "Light Type", false, OXGUID(0x4F0F4891, 0x340A05D1), "Point=1,Spot=2,Directional=3" },
    { "Comparison Operator", false, OXGUID(0x79B90856, 0x75D070FF),
      "Equal=1,Not Equal=2,Less than=3,Less or equal=4,Greater than=5,Greater or equal=6" },
    { "Binary Operator", false, OXGUID(0x2CE46C85, 0x4B791332), "+=1,-=2,*=3,/=4" },
    { "Sets Operator", false, OXGUID(0x02011B99, 0x1EFB0B91), "Union=1,Intersection=2,Subtraction=3" },
    { "Sprite Text Alignment", false, OXGUID(0x6E49509A, 0x2F067425),
      "Center=1,Left=2,Right=4,Top=8,Bottom=16,VCenter=32,HCenter=64" },
    { "Array Column Type", false, OXGUID(0x615D017C, 0x54A9524F), "Integer=1,Float=2,String=3,Object=4,Parameter=5" },
    // Its list is built: item n is named n and has the value 2 to the power n-1.
    { "Filter", true, OXGUID(0x4A5D4963, 0x4D28883F), nullptr },
    { "Scene Activity Options", false, OXGUID(0x1CD24241, 0x533C0F8F),
      "Scene Defaults=0,Force activate=1,Force deactivate=2,Do nothing=3" },
    { "Scene Reset Options", false, OXGUID(0x18170AFB, 0x687D5DA7), "Scene Defaults=0,Force Reset=1,Do nothing=2" },
    { "Render Options", true, OXGUID(0x745655A9, 0x61BB29A1),
      "Background Sprites=1,Foreground Sprites=2,Use Camera Ratio=8,Clear ZBuffer=16,Clear Back Buffer=32,Clear "
      "Stencil Buffer=64,Buffer Swapping=128,Clear Only Viewport=256,Vertical Sync=512,Disable 3D=1024" },
};
// 28 value types and 23 list types fill the indices 0 to 50, so the first class type follows at 51
// in a fresh registry.
static_assert(sizeof(ListTypes) / sizeof(ListTypes[0]) == 23, "the list types take indices 28 to 50");

std::string FilterList()
{
    std::string list;
    for (int bit = 1; bit <= 32; ++bit) {
        if (bit > 1)
            list += ',';
        // The shift is done in 64 bits because the last value does not fit a signed 32-bit int:
        // bit 3 gives "3=4" and bit 32 gives "32=2147483648".
        list += std::to_string(bit) + "=" + std::to_string(1ull << (bit - 1));
    }
    return list;
}

// Reorders the caller's vector in place. Whole entries are compared, equals sign included, and in
// ASCII a space sorts before that sign, so an entry for "Scene Object" comes before one for
// "Scene".
std::string JoinSorted(std::vector<std::string>& entries)
{
    std::sort(entries.begin(), entries.end());
    std::string list;
    for (const std::string& entry : entries) {
        // The list is empty only before the first entry, since each entry the caller builds has at
        // least its equals sign.
        if (!list.empty())
            list += ',';
        list += entry;
    }
    return list;
}

// The nearest ancestor class that carries a parameter type.
OXGUID InheritedClassGuid(OX_CLASSID classId)
{
    const int classCount = OXGetClassCount();
    const OXClassDesc* record = OXGetClassDesc(classId);
    OX_CLASSID parent = record ? record->Parent : 0;
    // The walk ends at parent 0, at an id outside the registry or on coming back to classId. The
    // step limit also ends it when the parents form a ring without classId; a chain with no
    // repeats cannot be longer than classCount.
    for (int step = 0; step < classCount && parent > 0 && parent < classCount && parent != classId; ++step) {
        const OXClassDesc* parentRecord = OXGetClassDesc(parent);
        if (!parentRecord)
            break;
        // If class 9 has parent 5 and 5 has parent 2, and of these ancestors only 2 carries a
        // GUID, the second step returns it.
        if (parentRecord->ParameterGuid.IsValid())
            return parentRecord->ParameterGuid;
        parent = parentRecord->Parent;
    }
    // No ancestor carries a type, so the class type is registered without a parent.
    return OXGUID();
}

} // namespace

// Registers value types, list types and class types in that order and then two more enumerations.
// The order of the passes matters because a type's index follows from its turn. The class pass
// does two jobs at once: it registers types and gathers the entries for the Registered Class
// enumeration.
void OXParameterManager::RegisterBuiltinParameterTypes()
{
    for (const BuiltinValueType& type : ValueTypes) {
        OXParameterTypeDesc description;
        description.TypeName = type.Name;
        description.TypeGuid = type.Guid;
        description.ParentGuid = type.Parent;
        description.DefaultSize = type.DefaultSize;
        description.TypeFlags = type.Flags;
        description.CreateFunction = type.Create;
        description.DeleteFunction = type.Delete;
        description.SaveLoadFunction = type.SaveLoad;
        description.CheckFunction = type.Check;
        description.CopyFunction = type.Copy;
        description.StringFunction = type.String;
        description.ManagerGuid = type.Manager;
        description.ObjectClassId = type.ObjectClassId;
        RegisterParameterType(&description);
    }

    // Held in a named string so that the c_str() pointer used in the loop stays valid throughout.
    const std::string filterList = FilterList();
    for (const BuiltinListType& type : ListTypes) {
        const char* list = type.List ? type.List : filterList.c_str();
        if (type.IsFlags)
            RegisterNewFlags(type.Guid, type.Name, list);
        else
            RegisterNewEnum(type.Guid, type.Name, list);
    }

    const int classCount = OXGetClassCount();
    std::vector<std::string> classEntries;
    // Starting at 1 means class 0 gets neither an entry nor a type.
    for (OX_CLASSID classId = 1; classId < classCount; ++classId) {
        const OXClassDesc* record = OXGetClassDesc(classId);
        if (!record || !record->NameFct)
            continue;
        const char* className = record->NameFct();
        // A named class enters the list even when it has no parameter GUID and so gets no type of
        // its own.
        classEntries.push_back(std::string(className ? className : "") + "=" + std::to_string(classId));
        if (!record->ParameterGuid.IsValid())
            continue;
        OXParameterTypeDesc description;
        description.TypeGuid = record->ParameterGuid;
        description.TypeName = className;
        // Found through the class registry, not among the types registered so far, so a parent
        // with a higher class id can be named too.
        description.ParentGuid = InheritedClassGuid(classId);
        // The value is one object id, so copying the first word copies it whole.
        description.DefaultSize = 4;
        description.ObjectClassId = classId;
        description.CheckFunction = OXObjectCheckFunction;
        description.CopyFunction = OXCopyFirstWord;
        description.StringFunction = OXObjectStringFunction;
        RegisterParameterType(&description);
    }

    // Has to follow the class loop, which fills classEntries. The joined string is a temporary
    // that lives until the call returns.
    RegisterNewEnum(OXTYPE_CLASSID, "Registered Class", JoinSorted(classEntries).c_str());
    RegisterNewEnum(OXTYPE_PARAMETERTYPE, "Registered Parameter", "NA=0");
    // RegisterNewEnum takes no callbacks, so the create function is put on the registered
    // description, if the lookup finds it.
    if (OXParameterTypeDesc* registeredParameter = GetParameterTypeDescription(OXTYPE_PARAMETERTYPE))
        registeredParameter->CreateFunction = OXRegisteredParameterCreateFunction;
}

// Calls ForgetTypeDescription on the parameters that use this description and returns how many
// there were, or 0 without a context. The description is compared by address and not read here.
int OXParameterManager::DetachParametersOfType(OXParameterTypeDesc* description)
{
    if (!m_Context)
        return 0;
    int detached = 0;
    for (OX_CLASSID classId : { OXCID_PARAMETERIN, OXCID_PARAMETER, OXCID_PARAMETEROUT, OXCID_PARAMETERLOCAL }) {
        const int count = m_Context->GetObjectsCountByClassID(classId);
        const OX_ID* ids = m_Context->GetObjectsListByClassID(classId);
        for (int index = 0; ids && index < count; ++index) {
            OXObject* object = m_Context->GetObjectA(ids[index]);
            // Only an exact class match passes, so an object is counted under a single class id
            // and the casts below fit its type.
            if (!object || object->GetClassID() != classId)
                continue;
            // Input parameters are reached through OXParameterIn, the other three classes through
            // OXParameter.
            if (classId == OXCID_PARAMETERIN) {
                auto* input = static_cast<OXParameterIn*>(object);
                if (input->GetTypeDescription() == description) {
                    input->ForgetTypeDescription();
                    ++detached;
                }
            } else {
                auto* parameter = static_cast<OXParameter*>(object);
                if (parameter->GetTypeDescription() == description) {
                    parameter->ForgetTypeDescription();
                    ++detached;
                }
            }
        }
    }
    return detached;
}

// Neither argument is read, so callers get null whatever the type.
void* OXGetParameterEditorHook(OXContext*, OXParameterTypeDesc*)
{
    // Only an authoring host's interface-mode manager hands out editing
    // hooks, and its interface here has no operation for them.
    return nullptr;
}
