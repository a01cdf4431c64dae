#pragma once
// The description of one parameter type. A registrant fills one and hands it
// to OXParameterManager::RegisterParameterType; the registry keeps its own
// copy, which is the live description that lookups return.
#include <cstdint>

#include "OXDefines.h"
#include "XBitArray.h"
#include "XString.h"

class OXParameter;
class OXStateChunk;
struct OXPluginEntry;

// Runs after a parameter has taken the type and its zeroed buffer.
typedef OXERROR (*OX_PARAMETERCREATEFUNCTION)(OXParameter* parameter);
// Runs before a parameter drops the type or is destroyed.
typedef void (*OX_PARAMETERDELETEFUNCTION)(OXParameter* parameter);
// load 0: makes a new chunk holding the value; load 1: reads the value from *chunk.
typedef void (*OX_PARAMETERSAVELOADFUNCTION)(OXParameter* parameter, OXStateChunk** chunk, int load);
// Runs after objects were deleted.
typedef void (*OX_PARAMETERCHECKFUNCTION)(OXParameter* parameter);
typedef void (*OX_PARAMETERCOPYFUNCTION)(OXParameter* destination, OXParameter* source);
// write 1: sets the value from the text; write 0: writes the value as text
// when text is not null and returns the text length including its zero.
typedef int (*OX_PARAMETERSTRINGFUNCTION)(OXParameter* parameter, char* text, int write);

typedef uint32_t OX_PTYPE_FLAGS;
constexpr OX_PTYPE_FLAGS OX_PTYPE_VARIABLESIZE = 0x01;
constexpr OX_PTYPE_FLAGS OX_PTYPE_HIDDEN = 0x04;
constexpr OX_PTYPE_FLAGS OX_PTYPE_ISFLAGS = 0x08;
constexpr OX_PTYPE_FLAGS OX_PTYPE_ISSTRUCTURE = 0x10;
constexpr OX_PTYPE_FLAGS OX_PTYPE_ISENUM = 0x20;
constexpr OX_PTYPE_FLAGS OX_PTYPE_RAWBYTES = 0x80;

struct OXParameterTypeDesc
{
    int TypeIndex = -1;
    OXGUID TypeGuid;
    OXGUID ParentGuid;
    XString TypeName;
    int Registered = 0;
    int DefaultSize = 0;
    OX_PARAMETERCREATEFUNCTION CreateFunction = nullptr;
    OX_PARAMETERDELETEFUNCTION DeleteFunction = nullptr;
    OX_PARAMETERSAVELOADFUNCTION SaveLoadFunction = nullptr;
    OX_PARAMETERCHECKFUNCTION CheckFunction = nullptr;
    OX_PARAMETERCOPYFUNCTION CopyFunction = nullptr;
    OX_PARAMETERSTRINGFUNCTION StringFunction = nullptr;
    // An authoring host's editing hook; stored, never called.
    void* EditorFunction = nullptr;
    OXPluginEntry* CreatorPlugin = nullptr;
    int SubDescIndex = 0;
    OX_PTYPE_FLAGS TypeFlags = 0;
    OX_CLASSID ObjectClassId = 0;
    // Bit j set when this type is type j or derives from it.
    XBitArray DerivedFromMask;
    OXGUID ManagerGuid;
};
