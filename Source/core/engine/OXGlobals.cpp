/*
 * Starts and stops the engine core and keeps the list of open contexts. One shared state holds the
 * module handle, the paths, the plug-in manager and that list. OXStartUp has to run before the
 * first OXCreateContext, because it adds the plug-in categories and registers the core classes
 * that contexts build on. OXShutdown takes things down from users to providers: contexts, then
 * prototypes, then plug-ins, then the class table.
 */
#include "OXGlobals.h"

#include <ctime>
#include <new>

#include "NuEnvironment.h"
#include "NuFileSystem.h"
#include "NuRandom.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXCriticalSectionObject.h"
#include "OXDeclarationRegistry.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXInterfaceObjectManager.h"
#include "OXLevel.h"
#include "OXMidiSound.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXPathSplitter.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "OXSceneObject.h"
#include "OXSound.h"
#include "OXStateObject.h"
#include "OXSynchroObject.h"
#include "OXWaveSound.h"
#include "XArray.h"
#include "XString.h"

namespace {

constexpr int ModulePathSize = 260;

struct OXCoreState
{
    void* ModuleHandle = nullptr;
    XString StartPath;
    XString PluginsPath;
    OXPluginManager PluginManager;
    XArray<OXContext*> OpenContexts;
};

// Built on first use, because coreAttach below already needs it while the library's static objects
// are being initialised.
OXCoreState& Core()
{
    static OXCoreState state;
    return state;
}

// The core library's own module, kept when the library is loaded.
const struct OXCoreAttach {
    // Looks the module up by the address of a function inside it, which finds this library itself
    // and not the program that loaded it.
    OXCoreAttach() { Core().ModuleHandle = NuGetModuleHandleFromAddress(reinterpret_cast<const void*>(&OXStartUp)); }
} coreAttach;

template <class Class>
void RegisterCoreClass(OX_CLASSID parentId)
{
    OX_CLASSID classId = Class::m_ClassID;
    // A class with a positive id keeps it; otherwise a new one is drawn and stored in m_ClassID
    // before registration, so that the class and its table entry agree.
    if (classId <= 0)
        Class::m_ClassID = classId = OXClassGetNewIdentifier();
    OXClassRegister(classId, parentId, Class::Register, Class::CreateInstance, Class::GetClassNameA,
                    Class::GetDependencies, Class::GetDependenciesCount);
}

void FindCorePaths()
{
    char modulePath[ModulePathSize] = {};
    // If the module's file name can't be had, both paths stay as they were and no library search
    // path is added; OXStartUp carries on all the same.
    if (NuGetModuleFileName(Core().ModuleHandle, modulePath, ModulePathSize) == 0)
        return;
    const OXPathSplitter splitter(modulePath);
    XString startPath(splitter.GetDrive());
    startPath << splitter.GetDir();
    Core().StartPath = startPath;
    NuAddLibrarySearchPath(startPath.CStr());
    char pluginsPath[ModulePathSize] = {};
    // PluginsPath is set only when the joined path could be made, so it can be empty while
    // StartPath is filled.
    if (NuMakePath(pluginsPath, startPath.CStr(), "Plugins"))
        Core().PluginsPath = pluginsPath;
}

void CreatePluginCategories()
{
    // The order must match the OX_PLUGIN_ constants, since a type is used as a category index:
    // "Managers" is entry 3, as OX_PLUGIN_MANAGER, and "Render Engines" is entry 5, as
    // OX_PLUGIN_RENDERENGINE. A new category belongs at the end, with a constant of its own.
    static const char* const categories[] = {
        "Bitmap Readers", "Sound Readers",  "Model Readers", "Managers",
        "BuildingBlocks", "Render Engines", "Movie Readers", "Extensions",
    };
    for (const char* category : categories)
        Core().PluginManager.AddCategory(category);
}

void RegisterCoreClasses()
{
    // The root class names itself as its parent. Each class further down is registered after its
    // parent, for example OXSound before OXWaveSound.
    RegisterCoreClass<OXObject>(OXCID_OBJECT);
    RegisterCoreClass<OXParameterIn>(OXCID_OBJECT);
    RegisterCoreClass<OXParameter>(OXCID_OBJECT);
    RegisterCoreClass<OXParameterOut>(OXCID_PARAMETER);
    RegisterCoreClass<OXParameterLocal>(OXCID_PARAMETER);
    RegisterCoreClass<OXParameterOperation>(OXCID_OBJECT);
    RegisterCoreClass<OXBehaviorLink>(OXCID_OBJECT);
    RegisterCoreClass<OXBehaviorIO>(OXCID_OBJECT);
    RegisterCoreClass<OXSceneObject>(OXCID_OBJECT);
    RegisterCoreClass<OXSynchroObject>(OXCID_OBJECT);
    RegisterCoreClass<OXStateObject>(OXCID_OBJECT);
    RegisterCoreClass<OXCriticalSectionObject>(OXCID_OBJECT);
    RegisterCoreClass<OXInterfaceObjectManager>(OXCID_OBJECT);
    RegisterCoreClass<OXBeObject>(OXCID_SCENEOBJECT);
    RegisterCoreClass<OXBehavior>(OXCID_SCENEOBJECT);
    RegisterCoreClass<OXScene>(OXCID_BEOBJECT);
    RegisterCoreClass<OXLevel>(OXCID_BEOBJECT);
    RegisterCoreClass<OXGroup>(OXCID_BEOBJECT);
    RegisterCoreClass<OXSound>(OXCID_BEOBJECT);
    RegisterCoreClass<OXDataArray>(OXCID_BEOBJECT);
    RegisterCoreClass<OXWaveSound>(OXCID_SOUND);
    RegisterCoreClass<OXMidiSound>(OXCID_SOUND);
}

} // namespace

OXERROR OXStartUp()
{
    FindCorePaths();
    // The seed counts whole seconds, so two starts within the same second get the same random
    // sequence.
    NuSrand(static_cast<unsigned>(std::time(nullptr)));
    CreatePluginCategories();
    RegisterCoreClasses();
    // Runs after the registrations, so that the hierarchy is built with all the core classes in
    // the table.
    OXBuildClassHierarchyTable();
    return OX_OK;
}

OXERROR OXShutdown()
{
    // Contexts still open are closed first: their managers and objects may
    // live in plug-in code that is about to be unloaded.
    while (Core().OpenContexts.Size() > 0)
        OXCloseContext(Core().OpenContexts[0]);
    // Prototypes go before the plug-ins are released, because their code may live in a plug-in
    // library.
    OXClearPrototypeDeclarations();
    Core().PluginManager.ReleaseAllPlugins();
    Core().StartPath = "";
    Core().PluginsPath = "";
    OXClassClearTable();
    Core().OpenContexts = XArray<OXContext*>();
    return OX_OK;
}

OXERROR OXCreateContext(OXContext** context, void* mainWindow, int renderEngine, uint32_t startOptions)
{
    if (!context)
        return OXERR_INVALIDPARAMETER;
    OXPluginManager& pluginManager = Core().PluginManager;
    // A number out of range falls back to engine 0: with two engines registered, both -1 and 2
    // become 0. The same happens when none is registered, so 0 doesn't prove that an engine
    // exists.
    if (renderEngine < 0 || renderEngine >= pluginManager.GetPluginCount(OX_PLUGIN_RENDERENGINE))
        renderEngine = 0;
    OXContext* created = new (std::nothrow) OXContext(mainWindow, renderEngine, startOptions);
    if (!created)
        return OXERR_OUTOFMEMORY;
    // Listed before the plug-ins are initialised, so their code can already find the context
    // through GetOXContext. The caller's own pointer is filled in only after the managers have had
    // their init event.
    Core().OpenContexts.PushBack(created);
    pluginManager.InitializePlugins(created);
    created->SetInitialized(1);
    created->ExecuteManagersOnOXInit();
    *context = created;
    return OX_OK;
}

OXERROR OXCloseContext(OXContext* context)
{
    if (!context)
        return OXERR_INVALIDPARAMETER;
    // Taken off the list first, so GetOXContext no longer offers a context that is being cleared.
    // The loop in OXShutdown also depends on this, since it keeps closing entry 0 until the list
    // is empty.
    Core().OpenContexts.Remove(context);
    // The result of ClearAll is only passed on: the context is deleted even if clearing failed, so
    // the caller must not use it again.
    const OXERROR result = context->ClearAll();
    delete context;
    return result;
}

OXContext* GetOXContext(int index)
{
    XArray<OXContext*>& contexts = Core().OpenContexts;
    // Valid indexes run from 0 to the number of open contexts less one. They are positions in the
    // list, not lasting handles, because closing a context shortens it.
    if (index < 0 || index >= contexts.Size())
        return nullptr;
    return contexts[index];
}

uint32_t OXGetVersion() { return OX_ENGINE_VERSION; }

// Points into the shared state, so copy the text if it has to outlive OXShutdown, which resets
// both paths.
const char* OXGetStartPath() { return Core().StartPath.CStr(); }

const char* OXGetPluginsPath() { return Core().PluginsPath.CStr(); }

OXPluginManager* OXGetPluginManager() { return &Core().PluginManager; }

const char* OXErrorToString(OXERROR) { return "Unknown Error"; }
