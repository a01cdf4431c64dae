#pragma once
// Identifiers, option words and event bits shared by the core and every
// plug-in.
#include <cstdint>

#include "OXErrors.h"
#include "OXGUID.h"

typedef uint32_t OX_ID;
typedef int OX_CLASSID;

// Fixed ids of the core classes and of the engine classes the core names.
constexpr OX_CLASSID OXCID_OBJECT = 1;
constexpr OX_CLASSID OXCID_PARAMETERIN = 2;
constexpr OX_CLASSID OXCID_PARAMETEROUT = 3;
constexpr OX_CLASSID OXCID_PARAMETEROPERATION = 4;
constexpr OX_CLASSID OXCID_STATEOBJECT = 5;
constexpr OX_CLASSID OXCID_BEHAVIORLINK = 6;
constexpr OX_CLASSID OXCID_BEHAVIOR = 8;
constexpr OX_CLASSID OXCID_BEHAVIORIO = 9;
constexpr OX_CLASSID OXCID_SCENE = 10;
constexpr OX_CLASSID OXCID_SCENEOBJECT = 11;
constexpr OX_CLASSID OXCID_RENDERCONTEXT = 12;
constexpr OX_CLASSID OXCID_BEOBJECT = 19;
constexpr OX_CLASSID OXCID_SYNCHRO = 20;
constexpr OX_CLASSID OXCID_LEVEL = 21;
constexpr OX_CLASSID OXCID_PLACE = 22;
constexpr OX_CLASSID OXCID_GROUP = 23;
constexpr OX_CLASSID OXCID_SOUND = 24;
constexpr OX_CLASSID OXCID_WAVESOUND = 25;
constexpr OX_CLASSID OXCID_MIDISOUND = 26;
constexpr OX_CLASSID OXCID_SPRITE = 28;
constexpr OX_CLASSID OXCID_MATERIAL = 30;
constexpr OX_CLASSID OXCID_TEXTURE = 31;
constexpr OX_CLASSID OXCID_MESH = 32;
constexpr OX_CLASSID OXCID_3DENTITY = 33;
constexpr OX_CLASSID OXCID_CHARACTER = 40;
constexpr OX_CLASSID OXCID_PARAMETERLOCAL = 45;
constexpr OX_CLASSID OXCID_PARAMETER = 46;
constexpr OX_CLASSID OXCID_RENDEROBJECT = 47;
constexpr OX_CLASSID OXCID_INTERFACEOBJECTMANAGER = 48;
constexpr OX_CLASSID OXCID_CRITICALSECTION = 49;
constexpr OX_CLASSID OXCID_DATAARRAY = 52;
// One more than the highest id the core hands out before any plug-in asks.
constexpr OX_CLASSID OXCID_MAXCLASSID = 55;

// Object creation options: the low four bits choose the name check.
typedef uint32_t OX_OBJECTCREATION_OPTIONS;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_NOCHECK = 0;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_RENAME = 2;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_REUSE = 3;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_ASK = 4;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_NAMECHECKMASK = 0xF;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_DYNAMIC = 0x10;
constexpr OX_OBJECTCREATION_OPTIONS OX_CREATE_ACTIVATE = 0x20;

// Default options of a class (its class table record).
constexpr uint32_t OX_CLASSOPTION_NOCHECK = 0x1;
constexpr uint32_t OX_CLASSOPTION_RESOURCE = 0x2;
constexpr uint32_t OX_CLASSOPTION_REUSE = 0x4;

typedef int OX_LOADMODE;
constexpr OX_LOADMODE OX_LOADMODE_UNSET = -1;
constexpr OX_LOADMODE OX_LOADMODE_CREATE = 0;
constexpr OX_LOADMODE OX_LOADMODE_DUPLICATE = 1;
constexpr OX_LOADMODE OX_LOADMODE_RENAME = 2;
constexpr OX_LOADMODE OX_LOADMODE_REUSE = 3;

// Destroy options; only 0 to 3 are meaningful.
constexpr uint32_t OX_DESTROY_REUSEID = 1;
constexpr uint32_t OX_DESTROY_NONOTIFY = 2;

// Operation modes of the default dependency sets.
enum OX_DEPENDENCIES_OPMODE : int {
    OX_DEPENDENCIES_COPY = 1,
    OX_DEPENDENCIES_DELETE = 2,
    OX_DEPENDENCIES_REPLACE = 3,
    OX_DEPENDENCIES_SAVE = 4,
};

// Event bits of the managers; bit i selects the context's event list i.
enum OXMANAGER_FUNCTIONS : uint32_t {
    OXMANAGER_FUNC_OnSequenceToBeDeleted = 0x00000001,
    OXMANAGER_FUNC_OnSequenceDeleted = 0x00000002,
    OXMANAGER_FUNC_PreProcess = 0x00000004,
    OXMANAGER_FUNC_PostProcess = 0x00000008,
    OXMANAGER_FUNC_PreClearAll = 0x00000010,
    OXMANAGER_FUNC_PostClearAll = 0x00000020,
    OXMANAGER_FUNC_OnOXInit = 0x00000040,
    OXMANAGER_FUNC_OnOXEnd = 0x00000080,
    OXMANAGER_FUNC_OnOXPlay = 0x00000100,
    OXMANAGER_FUNC_OnOXPause = 0x00000200,
    OXMANAGER_FUNC_PreLoad = 0x00000400,
    OXMANAGER_FUNC_PreSave = 0x00000800,
    OXMANAGER_FUNC_PreLaunchScene = 0x00001000,
    OXMANAGER_FUNC_PostLaunchScene = 0x00002000,
    OXMANAGER_FUNC_OnOXReset = 0x00004000,
    OXMANAGER_FUNC_PostLoad = 0x00008000,
    OXMANAGER_FUNC_PostSave = 0x00010000,
    OXMANAGER_FUNC_OnOXPostReset = 0x00020000,
    OXMANAGER_FUNC_OnSequenceAddedToScene = 0x00040000,
    OXMANAGER_FUNC_OnSequenceRemovedFromScene = 0x00080000,
    OXMANAGER_FUNC_OnPreCopy = 0x00100000,
    OXMANAGER_FUNC_OnPostCopy = 0x00200000,
    OXMANAGER_FUNC_OnPreRender = 0x00400000,
    OXMANAGER_FUNC_OnPostRender = 0x00800000,
    OXMANAGER_FUNC_OnPostSpriteRender = 0x01000000,
};
constexpr int OXMANAGER_EVENTLISTCOUNT = 32;

// Plug-in types; a type is also the index of its category.
typedef int OX_PLUGIN_TYPE;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_BITMAPREADER = 0;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_SOUNDREADER = 1;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_MODELREADER = 2;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_MANAGER = 3;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_BUILDINGBLOCKS = 4;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_RENDERENGINE = 5;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_MOVIEREADER = 6;
constexpr OX_PLUGIN_TYPE OX_PLUGIN_EXTENSION = 7;

// Settings words handed between the context, the file writer and the
// savers.
typedef uint32_t OX_LOAD_FLAGS;
typedef int OX_FILE_WRITEMODE;
typedef int OX_TEXTURE_SAVEOPTIONS;
typedef int OX_SOUND_SAVEOPTIONS;
typedef int OX_LUMIVORE_VERSION;
typedef int OX_PROFILE_CATEGORY;

// Engine version and the build word of a new context.
constexpr uint32_t OX_ENGINE_VERSION = 0x13022002;
constexpr uint32_t OX_DEFAULT_BUILD = 0x02010000;

// Well-known manager GUIDs.
constexpr OXGUID OBJECT_MANAGER_GUID(0x7CBB3B91, 0);
constexpr OXGUID PARAMETER_MANAGER_GUID(0x9CE57AB6, 0);
constexpr OXGUID ATTRIBUTE_MANAGER_GUID(0x3D242466, 0);
constexpr OXGUID TIME_MANAGER_GUID(0x89CE7B32, 0);
constexpr OXGUID MESSAGE_MANAGER_GUID(0x466A0FAC, 0);
constexpr OXGUID BEHAVIOR_MANAGER_GUID(0x58D621AE, 0);
constexpr OXGUID PATH_MANAGER_GUID(0x15FD54B9, 0);
constexpr OXGUID RENDER_MANAGER_GUID(0xA213C8D5, 0);
constexpr OXGUID INTERFACE_MODE_MANAGER_GUID(0x9A4B8E3D, 0);
