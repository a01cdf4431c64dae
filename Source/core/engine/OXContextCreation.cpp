// Object creation by class id, and the naming rules that settle a clash
// with an existing object of the same class.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXInterfaceModeManager.h"
#include "OXObject.h"
#include "OXObjectManager.h"

namespace {

// Room for a numbered name and its terminator.
constexpr int NumberedNameSize = 512;

// Slots of the automatic load modes.
enum AutomaticModeSlot { ObjectSlot = 0, EntitySlot = 1, MeshSlot = 2, MaterialSlot = 3, NoSlot = -1 };

// The integer value of a name's tail, read like atoi but saturated, so a
// tail of many digits cannot overflow.
int64_t TailValue(const char* text)
{
    // These are the characters isspace accepts in the C locale, so "Box 5" and "Box5" give the
    // same tail value after "Box".
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    // The limit is tested before each step, so value stays under about 2.2e10 and cannot overflow
    // 64 bits. For "99999999999" the first ten digits give 9999999999, the eleventh is passed
    // over, and the clamp below returns 2147483647.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value < INT32_MAX)
            value = value * 10 + (*text - '0');
    if (value > INT32_MAX)
        value = INT32_MAX;
    // A negative tail stays below the -1 that both naming methods start from or equals it, so
    // "Box-5" does not raise their highest number.
    return negative ? -value : value;
}

bool StartsWith(const char* text, const char* prefix, size_t prefixLength)
{
    // The comparison is case-sensitive. A text shorter than the prefix differs at its terminator,
    // so callers may index text[prefixLength] once this returns true.
    return std::strncmp(text, prefix, prefixLength) == 0;
}

uint32_t ClassOptions(OX_CLASSID classId)
{
    const OXClassDesc* record = OXGetClassDesc(classId);
    // An unknown class reads as one with no options, which makes it an ordinary, non-resource
    // class to the callers.
    return record ? record->DefaultOptions : 0;
}

// The name check a creation asks for, as the class's options settle it.
uint32_t CheckModeOf(const OXClassDesc* record, OX_OBJECTCREATION_OPTIONS options)
{
    const uint32_t classOptions = record ? record->DefaultOptions : 0;
    uint32_t checkMode = options & OX_CREATE_NAMECHECKMASK;
    // The class's options override the caller's request. With both options set, REUSE wins because
    // it is tested last.
    if (classOptions & OX_CLASSOPTION_NOCHECK)
        checkMode = OX_CREATE_NOCHECK;
    if (classOptions & OX_CLASSOPTION_REUSE)
        checkMode = OX_CREATE_REUSE;
    return checkMode;
}

// The class's creation function run, the context's dynamic mode set while
// it runs, and the object it made marked and registered: null without one.
// Inline in both routes: a load makes tens of thousands of objects.
[[gnu::always_inline]] inline OXObject* RunCreationFunction(OXContext* context, const OXClassDesc* record, OX_OBJECTCREATION_OPTIONS options,
                              int& inDynamicCreation, OXObjectManager* const& objects)
{
    // No object results for an unknown class or one without a creation function; callers must
    // expect null even though the reported load mode is still CREATE.
    if (!record || !record->CreationFct)
        return nullptr;
    const bool dynamic = (options & OX_CREATE_DYNAMIC) != 0;
    // The flag is a reference to the context's member, so code run by the creation function can
    // see it through the context. It goes back to 0 straight after the call.
    inDynamicCreation = dynamic ? 1 : 0;
    OXObject* object = record->CreationFct(context);
    inDynamicCreation = 0;
    if (object) {
        if (dynamic)
            object->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
        // The manager is passed as a reference to the member, so this reads the pointer as it
        // stands after the creation function has run.
        if (objects)
            objects->FinishRegisterObject(object);
    }
    return object;
}

int AutomaticSlot(OX_CLASSID classId)
{
    // Resource classes are sorted into meshes and materials or textures; another resource class
    // has no slot, and a clash on it goes on to the remembered answer. Classes that are not
    // resources always get a slot.
    if (ClassOptions(classId) & OX_CLASSOPTION_RESOURCE) {
        if (OXIsChildClassOf(classId, OXCID_MESH))
            return MeshSlot;
        if (OXIsChildClassOf(classId, OXCID_MATERIAL) || OXIsChildClassOf(classId, OXCID_TEXTURE))
            return MaterialSlot;
        return NoSlot;
    }
    return OXIsChildClassOf(classId, OXCID_3DENTITY) ? EntitySlot : ObjectSlot;
}

} // namespace

// Lent picks the naming call at compile time: NameLoadedObject for CreateLoadObject,
// NameMadeObject for CreateObject. The choice matters on the unchecked route alone, since
// CreateCheckedObject names through SetName in both cases.
template <bool Lent>
[[gnu::always_inline]] inline OXObject* OXContext::CreateNamedObject(OX_CLASSID classId, const char* name,
                                                                     OX_OBJECTCREATION_OPTIONS options,
                                                                     OX_LOADMODE* result)
{
    // Most objects are made without a name check (a load's, nearly all);
    // they take no room for a numbered name and no second class lookup.
    const OXClassDesc* record = OXGetClassDesc(classId);
    const uint32_t checkMode = CheckModeOf(record, options);
    // RENAME and REUSE need both a name and a manager to search; lacking either, there can be no
    // clash to find and the short route serves. ASK always takes the checked route, which does its
    // own test for the two.
    if (checkMode == OX_CREATE_ASK ||
        (name && m_ObjectManager && (checkMode == OX_CREATE_RENAME || checkMode == OX_CREATE_REUSE)))
        return CreateCheckedObject(classId, name, options, result);

    OXObject* object = RunCreationFunction(this, record, options, m_InDynamicCreation, m_ObjectManager);
    if (object && name) {
        if constexpr (Lent)
            object->NameLoadedObject(name);
        else
            object->NameMadeObject(name);
    }
    // The short route never looks for an existing object, so the mode is CREATE even when the
    // creation function gave null.
    if (result)
        *result = OX_LOADMODE_CREATE;
    return object;
}

OXObject* OXContext::CreateObject(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options,
                                  OX_LOADMODE* result)
{
    return CreateNamedObject<false>(classId, name, options, result);
}

OXObject* OXContext::CreateLoadObject(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options,
                                      OX_LOADMODE* result)
{
    return CreateNamedObject<true>(classId, name, options, result);
}

OXObject* OXContext::CreateCheckedObject(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options,
                                         OX_LOADMODE* result)
{
    // The numbered name is kept apart from the shared string buffer: a
    // create function may write console text, which reuses that buffer.
    char numberedName[NumberedNameSize + 1];
    numberedName[0] = '\0';
    // The array has one byte more than the size handed to GetSecureName, so this last terminator
    // stays in place whatever is written within that size.
    numberedName[NumberedNameSize] = '\0';
    const OXClassDesc* record = OXGetClassDesc(classId);
    const uint32_t checkMode = CheckModeOf(record, options);

    OXObject* object = nullptr;
    OX_LOADMODE outcome = OX_LOADMODE_CREATE;
    if (name && m_ObjectManager) {
        switch (checkMode) {
        case OX_CREATE_RENAME:
            // The numbered name is worked out before the new object exists, so the new object
            // cannot count itself. Without a clash the outcome stays CREATE and the name is used
            // as given.
            if (m_ObjectManager->GetObjectByName(name, classId, nullptr)) {
                GetSecureName(numberedName, name, classId, NumberedNameSize);
                outcome = OX_LOADMODE_RENAME;
            }
            break;
        case OX_CREATE_REUSE:
            // A failed search leaves object null and the outcome CREATE, so the code below makes a
            // new object.
            if ((object = m_ObjectManager->GetObjectByName(name, classId, nullptr)))
                outcome = OX_LOADMODE_REUSE;
            break;
        case OX_CREATE_ASK:
            // The host's callback may fill the buffer without terminating it.
            std::memset(numberedName, 0, sizeof numberedName);
            outcome = LoadVerifyObjectUnicity(name, classId, numberedName, &object, NumberedNameSize);
            break;
        default:
            break;
        }
    }

    // Under ASK, object may already hold the clashing object. For an outcome other than REUSE it
    // is overwritten here by the new one, or by null if creation fails.
    if (outcome != OX_LOADMODE_REUSE) {
        // The host's answer to a name clash may have changed the classes.
        if (checkMode == OX_CREATE_ASK)
            record = OXGetClassDesc(classId);
        object = RunCreationFunction(this, record, options, m_InDynamicCreation, m_ObjectManager);
    }

    if (object && name) {
        // CREATE and DUPLICATE both end in a new object bearing the requested name; RENAME alone
        // uses the numbered one.
        if (outcome == OX_LOADMODE_RENAME) {
            object->SetName(numberedName);
        } else {
            object->SetName(name);
        }
    }
    if (result)
        *result = outcome;
    return object;
}

OX_LOADMODE OXContext::LoadVerifyObjectUnicity(const char* name, OX_CLASSID classId, char* numberedName,
                                               OXObject** existingObject, int bufferSize)
{
    const uint32_t classOptions = ClassOptions(classId);
    // CreateCheckedObject has already ruled these cases out, as CheckModeOf replaces ASK for a
    // NOCHECK class. The test serves a direct call.
    if (!name || (classOptions & OX_CLASSOPTION_NOCHECK) || !m_ObjectManager)
        return OX_LOADMODE_CREATE;
    OXObject* existing = m_ObjectManager->GetObjectByName(name, classId, nullptr);
    if (!existing)
        return OX_LOADMODE_CREATE;
    // The clashing object is handed out before the answer is known. The rename lambda clears it
    // again, while the automatic modes leave it set, so a caller must go by the returned mode and
    // not by this pointer.
    if (existingObject)
        *existingObject = existing;
    if (classOptions & OX_CLASSOPTION_REUSE)
        return OX_LOADMODE_REUSE;
    // The user callback comes before the automatic modes and the remembered answers, and its
    // result is returned unaltered. It gets existingObject too and may replace what was stored
    // there.
    if (m_UserLoadCallback)
        return m_UserLoadCallback(classId, name, numberedName, existingObject, m_UserLoadCallbackData);

    const int slot = AutomaticSlot(classId);
    // UNSET means no automatic choice for this slot, and the decision passes to the remembered
    // answers and then to the interface manager.
    if (slot != NoSlot && m_AutomaticLoadModes[slot] != OX_LOADMODE_UNSET) {
        if (m_AutomaticLoadModes[slot] == OX_LOADMODE_RENAME)
            GetSecureName(numberedName, name, classId, bufferSize);
        return m_AutomaticLoadModes[slot];
    }

    auto rename = [&]() {
        GetSecureName(numberedName, name, classId, bufferSize);
        if (existingObject)
            *existingObject = nullptr;
        return OX_LOADMODE_RENAME;
    };
    // Resources and other objects remember their answers separately. This is a reference, so the
    // "all" replies below store into the member and settle later clashes without asking again.
    int& remembered = (classOptions & OX_CLASSOPTION_RESOURCE) ? m_RememberedResourceAnswer : m_RememberedObjectAnswer;
    switch (remembered) {
    case OX_LOADMODE_RENAME:
        return rename();
    case OX_LOADMODE_DUPLICATE:
        return OX_LOADMODE_DUPLICATE;
    case OX_LOADMODE_REUSE:
        return OX_LOADMODE_REUSE;
    default:
        break;
    }

    OXBaseManager* asked = GetManagerByGuid(INTERFACE_MODE_MANAGER_GUID);
    // The cast is unchecked: whatever is registered under this GUID must be an
    // OXInterfaceModeManager. With no such manager the reply is 0.
    const int reply = asked ? static_cast<OXInterfaceModeManager*>(asked)->AskNameClash(name, classId) : 0;
    switch (reply) {
    case OX_NAMECLASH_DUPLICATEALL:
        // This first clash reports CREATE and later ones report DUPLICATE from the switch above;
        // CreateCheckedObject treats the two alike.
        remembered = OX_LOADMODE_DUPLICATE;
        return OX_LOADMODE_CREATE;
    case OX_NAMECLASH_RENAMEALL:
        remembered = OX_LOADMODE_RENAME;
        return rename();
    case OX_NAMECLASH_RENAME:
        return rename();
    case OX_NAMECLASH_REUSEALL:
        remembered = OX_LOADMODE_REUSE;
        return OX_LOADMODE_REUSE;
    case OX_NAMECLASH_REUSE:
        return OX_LOADMODE_REUSE;
    default:
        return OX_LOADMODE_CREATE;
    }
}

void OXContext::GetSecureName(char* secureName, const char* name, OX_CLASSID classId, int bufferSize)
{
    if (!secureName || bufferSize <= 0)
        return;
    if (!name) {
        secureName[0] = '\0';
        return;
    }
    const size_t nameLength = std::strlen(name);
    // Starting at -1 makes the first number 000 when no other name has a numbered tail.
    int64_t highest = -1;
    const int count = GetObjectsCountByClassID(classId);
    const OX_ID* ids = GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index) {
        const OXObject* object = GetObjectA(ids[index]);
        const char* objectName = object ? object->GetName() : nullptr;
        // An object named exactly like the base has no tail and is skipped. With "Box" alone the
        // result is Box000; with "Box", "Box004" and "Boxer" the tails give 4 and 0, and the
        // result is Box005.
        if (!objectName || !StartsWith(objectName, name, nameLength) || objectName[nameLength] == '\0')
            continue;
        const int64_t value = TailValue(objectName + nameLength);
        if (value > highest)
            highest = value;
    }
    // Three digits are a minimum width, so 7 prints as 007 and 1000 in full. The sum is 64-bit, so
    // adding one to a saturated tail does not overflow. The text is cut to bufferSize, terminator
    // included.
    std::snprintf(secureName, static_cast<size_t>(bufferSize), "%s%03lld", name,
                  static_cast<long long>(highest + 1));
}

void OXContext::GetObjectSecureName(XString& secureName, const char* name, OX_CLASSID classId)
{
    if (!name) {
        secureName = "";
        return;
    }
    size_t baseLength = std::strlen(name);
    int64_t highest = -1;
    auto isDigit = [](char character) { return character >= '0' && character <= '9'; };
    // A number of three digits at the end is taken off and continued: "Box007" becomes base "Box"
    // with highest 7. The length of at least 4 keeps one character in the base, so "007" is left
    // whole.
    if (baseLength >= 4 && isDigit(name[baseLength - 1]) && isDigit(name[baseLength - 2]) &&
        isDigit(name[baseLength - 3])) {
        baseLength -= 3;
        highest = TailValue(name + baseLength);
    }
    const int count = GetObjectsCountByClassID(classId);
    const OX_ID* ids = GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index) {
        const OXObject* object = GetObjectA(ids[index]);
        const char* objectName = object ? object->GetName() : nullptr;
        if (!objectName || !StartsWith(objectName, name, baseLength))
            continue;
        // Unlike GetSecureName, an object with exactly the base name counts as 0, so a lone "Box"
        // leads to Box001 and not Box000.
        const int64_t value = objectName[baseLength] ? TailValue(objectName + baseLength) : 0;
        if (value > highest)
            highest = value;
    }
    XString result;
    result.Create(name, static_cast<int>(baseLength));
    // Still -1 means the name had no number and no object starts with it, so it is returned
    // unchanged.
    if (highest != -1) {
        // The whole number: cut to three digits, Box999 would become Box100,
        // a name that may well exist.
        char number[24];
        std::snprintf(number, sizeof(number), "%03lld", static_cast<long long>(highest + 1));
        result << number;
    }
    // The output is assigned last, after name has been read for the final time.
    secureName = result;
}

void OXContext::SetAutomaticLoadMode(OX_LOADMODE objectMode, OX_LOADMODE entityMode, OX_LOADMODE meshMode,
                                     OX_LOADMODE materialAndTextureMode)
{
    // LoadVerifyObjectUnicity reads these by the slot AutomaticSlot gives. Passing UNSET for a
    // slot turns its automatic choice off.
    m_AutomaticLoadModes[ObjectSlot] = objectMode;
    m_AutomaticLoadModes[EntitySlot] = entityMode;
    m_AutomaticLoadModes[MeshSlot] = meshMode;
    m_AutomaticLoadModes[MaterialSlot] = materialAndTextureMode;
}

void OXContext::SetUserLoadCallback(OX_USERLOADCALLBACK callback, void* userData)
{
    // A null callback switches this step off, and clashes fall to the automatic modes again.
    m_UserLoadCallback = callback;
    m_UserLoadCallbackData = userData;
}
