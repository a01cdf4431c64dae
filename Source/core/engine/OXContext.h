/*
 * Declares the context object through which the parts of a running composition reach one another,
 * with the small records it exchanges with its host, file readers and profiling code. Managers are
 * kept in a table keyed by GUID, and per-event lists derived from it say which of them receive
 * each event. Most calls are only declared here, while simple state is read and set inline. Flags
 * such as loading, saving, playing and clearing are shared state that other classes set through
 * plain setters. Id lookup is defined at the end, because it needs the full object manager type.
 */
#pragma once
// The owner of every manager and object of one running composition: the
// manager table and event lists, the play cycle, object creation, naming,
// destruction and copying, loading and saving, and the one callback
// through which the engine talks to its host.
#include <cstdarg>
#include <cstdint>

#include "NuTimeProfiler.h"
#include "OXBehaviorContext.h"
#include "OXDefines.h"
#include "XArray.h"
#include "XBitArray.h"
#include "XHashTable.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"
#include "XString.h"

// Forward declarations are enough because the class uses these types only through pointers and
// references. OXObjectManager is the exception: the inline lookup at the bottom calls into it, so
// its header is included after the class.
class OXBaseManager;
class OXObjectManager;
class OXParameterManager;
class OXAttributeManager;
class OXTimeManager;
class OXMessageManager;
class OXBehaviorManager;
class OXPathManager;
class OXRenderManager;
class OXRenderContext;
class OXDebugContext;
class OXDependencies;
class OXDependenciesContext;
class OXObject;
class OXLevel;
class OXScene;
class OXFile;
class OXStateChunk;
class OXCharacter;
class OXObjectArray;
class OXParameterIn;
class OXParameterOut;
class OXParameterLocal;
class OXParameterOperation;
struct OXBitmapProperties;

// The table is keyed by GUID, so code that has only a manager's name or index needs another route
// than a direct key lookup.
typedef XHashTable<OXBaseManager*, OXGUID> OXManagerHashTable;
typedef XHashTableIt<OXBaseManager*, OXGUID> OXManagerHashTableIt;

// Frame statistics: times in milliseconds, counts as ints.
struct OXStats
{
    float TotalFrameTime = 0.0f;
    float EstimatedInterfaceTime = 0.0f;
    float ProcessTime = 0.0f;
    float RenderTime = 0.0f;
    float ParametricOperations = 0.0f;
    float TotalBehaviorExecution = 0.0f;
    float AnimationManagement = 0.0f;
    float IKManagement = 0.0f;
    float BehaviorCodeExecution = 0.0f;
    int ActiveObjectsExecuted = 0;
    int BehaviorsExecuted = 0;
    int BuildingBlockExecuted = 0;
    int BehaviorLinksParsed = 0;
    int BehaviorDelayedLinks = 0;
    // The eight slots match the eight user profilers and eight stored times in OXContext, so
    // change all three sizes together, along with the size check below.
    float UserProfiles[8] = {};
};
// The sum is 9 floats, 5 ints and 8 user profile floats, giving 22 words or 88 bytes. Adding a
// field stops the build until this count is changed too.
static_assert(sizeof(OXStats) == 22 * 4, "OXStats is 22 words of 32 bits");

// What the engine asks or tells its host; the values are ints or pointers
// by kind.
struct OXUICallbackStruct
{
    // The zero default matches none of the named reasons, which begin at 1, so a struct whose
    // Reason was not filled in can be told apart from a real message.
    int Reason = 0;
    // Both parameters are 64 bits wide so that a pointer fits without being cut. The receiver has
    // to look at Reason before deciding whether to read them as ints or as pointers.
    int64_t Param1 = 0;
    int64_t Param2 = 0;
};

// Kinds of OXUICallbackStruct::Reason.
enum OX_UICALLBACK_REASON {
    // The numbers are written out because host and engine must agree on them. Append new kinds
    // with a fresh number and leave the present ones alone, or a host built against the old values
    // will misread messages.
    OXUIM_LOADSAVEPROGRESS = 1,
    OXUIM_MSGSENT = 2,
    OXUIM_OUTTOCONSOLE = 3,
    OXUIM_OUTTOINFOBAR = 4,
    OXUIM_SHOWSETUP = 5,
    OXUIM_SELECT = 6,
    OXUIM_CHOOSEOBJECT = 7,
    // The numbering steps from 7 to 9 here. Removing the explicit value would make this 8 and
    // shift each later entry that relied on counting.
    OXUIM_OBJECTSTOSAVE = 9,
    OXUIM_COPYOBJECTS = 10,
    OXUIM_PASTEOBJECTS = 11,
    OXUIM_SCENEADDEDTOLEVEL = 12,
    OXUIM_REFRESHBUILDINGBLOCKS = 13,
};

// The struct is passed by non-const reference, so the host can write into it as well as return an
// int. The userData pointer carries the host's own state, since a plain function pointer cannot
// hold any.
typedef int (*OXUICALLBACKFCT)(OXUICallbackStruct& parameters, void* userData);
// The name and class come in as input, while numberedName and existingObject are writable, so the
// callback can hand back a new name or an object along with the mode it returns. The size of
// numberedName is not passed, so a callback must not assume room for an arbitrary length.
typedef OX_LOADMODE (*OX_USERLOADCALLBACK)(OX_CLASSID classId, const char* name, char* numberedName,
                                           OXObject** existingObject, void* userData);

// Header summary of a composition or object file.
struct OXFileInfo
{
    // Each field is an unsigned 32-bit value starting at zero, so a fresh record reads as all
    // zeros until it is filled in.
    uint32_t ProductVersion = 0;
    uint32_t ProductBuild = 0;
    uint32_t FileWriteMode = 0;
    uint32_t FileVersion = 0;
    uint32_t EngineVersion = 0;
    uint32_t FileSize = 0;
    uint32_t ObjectCount = 0;
    uint32_t ManagerCount = 0;
    uint32_t MaxIDSaved = 0;
    uint32_t Crc = 0;
    uint32_t Hdr1PackSize = 0;
    uint32_t Hdr1UnPackSize = 0;
    uint32_t DataPackSize = 0;
    uint32_t DataUnPackSize = 0;
};
// Fourteen fields of 4 bytes make 56 bytes. The check catches an added field or a widened type,
// either of which would change the size.
static_assert(sizeof(OXFileInfo) == 14 * 4, "OXFileInfo is fourteen 32-bit values");

// One reusable scratch block: its 16-byte aligned memory and its size in
// 4-byte units.
struct OXMemoryPoolRecord
{
    // This is a plain pointer and the record has no destructor, so copying a record shares the
    // memory and dropping one does not free it. Whoever removes a record has to deal with its
    // block first.
    void* Block = nullptr;
    // The unit matters when comparing with a byte count: a Size of 256 stands for 1024 bytes.
    int64_t Size = 0;
};

class OXContext
{
public:
    OXContext(void* mainWindow, int renderEngine, uint32_t startOptions);
    ~OXContext();
    // Copying is forbidden because the context holds raw pointers to managers, scratch buffers and
    // pool blocks. A memberwise copy would leave two contexts claiming the same ones.
    OXContext(const OXContext&) = delete;
    OXContext& operator=(const OXContext&) = delete;

    // Managers.
    OXERROR RegisterNewManager(OXBaseManager* manager);
    void ActivateManager(OXBaseManager* manager, int activate);
    OXBaseManager* GetManagerByGuid(OXGUID guid);
    OXBaseManager* GetManagerByName(const char* name);
    int GetManagerCount();
    OXBaseManager* GetManager(int index);
    OXManagerHashTableIt GetManagers();
    int GetInactiveManagerCount();
    OXBaseManager* GetInactiveManager(int index);
    int HasManagerDuplicates(OXBaseManager* manager);
    int IsManagerActive(OXBaseManager* manager);
    OXRenderManager* GetRenderManager();
    void BuildSortedLists();
    // Drops a manager that is being deleted while the context lives.
    void UnRegisterManager(OXBaseManager* manager);
    // Meaningful while an event is being delivered, when DeliverTo sets it to the manager being
    // called. It starts null, so callers outside a delivery must be ready for null.
    OXBaseManager* GetCurrentManager() const { return m_CurrentManager; }

    // These accessors return stored pointers without searching the manager table. The pointers
    // start null, so code that may run before the managers are set up has to check the result.
    OXAttributeManager* GetAttributeManager() const { return m_AttributeManager; }
    OXBehaviorManager* GetBehaviorManager() const { return m_BehaviorManager; }
    OXMessageManager* GetMessageManager() const { return m_MessageManager; }
    OXParameterManager* GetParameterManager() const { return m_ParameterManager; }
    OXPathManager* GetPathManager() const { return m_PathManager; }
    OXTimeManager* GetTimeManager() const { return m_TimeManager; }

    // Event delivery, one list per OXMANAGER_FUNCTIONS bit.
    OXERROR ExecuteManagersOnSequenceToBeDeleted(OX_ID* objectIds, int count);
    OXERROR ExecuteManagersOnSequenceDeleted(OX_ID* objectIds, int count);
    OXERROR ExecuteManagersPreProcess();
    OXERROR ExecuteManagersPostProcess();
    OXERROR ExecuteManagersPreClearAll();
    OXERROR ExecuteManagersPostClearAll();
    OXERROR ExecuteManagersOnOXInit();
    OXERROR ExecuteManagersOnOXEnd();
    OXERROR ExecuteManagersOnOXPlay();
    OXERROR ExecuteManagersOnOXPause();
    OXERROR ExecuteManagersPreLoad();
    OXERROR ExecuteManagersPreSave();
    OXERROR ExecuteManagersPreLaunchScene(OXScene* oldScene, OXScene* newScene);
    OXERROR ExecuteManagersPostLaunchScene(OXScene* oldScene, OXScene* newScene);
    OXERROR ExecuteManagersOnOXReset();
    OXERROR ExecuteManagersPostLoad();
    OXERROR ExecuteManagersPostSave();
    OXERROR ExecuteManagersOnOXPostReset();
    OXERROR ExecuteManagersOnSequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count);
    OXERROR ExecuteManagersOnSequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count);
    OXERROR ExecuteManagersOnPreCopy(OXDependenciesContext& dependenciesContext);
    OXERROR ExecuteManagersOnPostCopy(OXDependenciesContext& dependenciesContext);
    OXERROR ExecuteManagersOnPreRender(OXRenderContext* renderContext);
    OXERROR ExecuteManagersOnPostRender(OXRenderContext* renderContext);
    OXERROR ExecuteManagersOnPostSpriteRender(OXRenderContext* renderContext);

    // Play cycle and profiling.
    OXERROR Play();
    OXERROR Pause();
    OXERROR Reset();
    OXERROR Process();
    OXERROR ClearAll();
    OXERROR ProcessDebugStart(float deltaTime = 0.0f);
    int ProcessDebugStep();
    OXERROR ProcessDebugEnd();
    int IsPlaying() const { return m_Playing; }
    int IsReseted() const { return m_Reseted; }
    int IsInClearAll() const { return m_InClearAll; }
    int IsRunTime() const { return m_RunTime; }
    // Only records the state and clears nothing itself. Whoever sets it must also put it back,
    // since nothing in the setter undoes it.
    void SetInClearAll(int inClearAll) { m_InClearAll = inClearAll; }
    void SetRunTime(int runTime) { m_RunTime = runTime; }
    void SetCurrentLevel(OXLevel* level);
    OXLevel* GetCurrentLevel();
    OXScene* GetCurrentScene();
    // Also tells the graph runs in progress, which read the switch once.
    void EnableProfiling(int enable);
    int IsProfilingEnable() const { return m_ProfilingEnabled; }
    void GetProfileStats(OXStats* stats);
    void AddProfileTime(OX_PROFILE_CATEGORY category, float time);
    // The index selects one of eight profilers, so it must lie between 0 and 7. Start and end have
    // to be given the same index to time the same section.
    void UserProfileStart(int index);
    float UserProfileEnd(int index);
    float GetLastUserProfileTime(int index);
    // Read and rolled by the time manager at each frame start.
    OXStats& GetCurrentFrameStats() { return m_CurrentStats; }
    // This and the current-frame accessor return live references into the context, so values
    // change under a holder when the time manager rolls the frames. Copy the struct to keep a
    // stable snapshot.
    OXStats& GetLastFrameStats() { return m_LastStats; }
    // The result points to the context's own array of eight floats. The length is not carried by
    // the type, so callers must stop at index 7.
    float* GetUserProfileTimes() { return m_UserProfileTimes; }

    // Object creation and naming.
    OXObject* CreateObject(OX_CLASSID classId, const char* name = nullptr,
                           OX_OBJECTCREATION_OPTIONS options = OX_CREATE_NOCHECK, OX_LOADMODE* result = nullptr);
    // CreateObject for a load whose arena took its table's names, name being
    // one of them: an object made without a name check borrows it
    // (OXObject::NameLoadedObject).
    OXObject* CreateLoadObject(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options,
                               OX_LOADMODE* result);
    // Besides the returned mode, this reports through numberedName and existingObject. The
    // bufferSize argument describes the caller's name buffer, so pass its real capacity.
    OX_LOADMODE LoadVerifyObjectUnicity(const char* name, OX_CLASSID classId, char* numberedName,
                                        OXObject** existingObject, int bufferSize);
    void GetSecureName(char* secureName, const char* name, OX_CLASSID classId, int bufferSize);
    // Takes an XString, which manages its own storage, so no buffer size is needed, unlike
    // GetSecureName.
    void GetObjectSecureName(XString& secureName, const char* name, OX_CLASSID classId);
    OXGUID GetSecureGuid();
    // One mode for each of four groups of classes, matching the four entries of
    // m_AutomaticLoadModes, which begin as OX_LOADMODE_UNSET.
    void SetAutomaticLoadMode(OX_LOADMODE objectMode, OX_LOADMODE entityMode, OX_LOADMODE meshMode,
                              OX_LOADMODE materialAndTextureMode);
    void SetUserLoadCallback(OX_USERLOADCALLBACK callback, void* userData);
    int IsInDynamicCreationMode() const { return m_InDynamicCreation; }
    // The type can be given as an int, a GUID or a type name, and the overload is picked by
    // argument type. A literal 0 selects the int version, as an exact match beats the conversion
    // to a null pointer.
    OXParameterIn* CreateOXParameterIn(const char* name, int type, int dynamic = 0);
    OXParameterIn* CreateOXParameterIn(const char* name, OXGUID type, int dynamic = 0);
    OXParameterIn* CreateOXParameterIn(const char* name, const char* typeName, int dynamic = 0);
    OXParameterOut* CreateOXParameterOut(const char* name, int type, int dynamic = 0);
    OXParameterOut* CreateOXParameterOut(const char* name, OXGUID type, int dynamic = 0);
    OXParameterOut* CreateOXParameterOut(const char* name, const char* typeName, int dynamic = 0);
    OXParameterLocal* CreateOXParameterLocal(const char* name, int type, int dynamic = 0);
    OXParameterLocal* CreateOXParameterLocal(const char* name, OXGUID type, int dynamic = 0);
    OXParameterLocal* CreateOXParameterLocal(const char* name, const char* typeName, int dynamic = 0);
    OXParameterOperation* CreateOXParameterOperation(const char* name, OXGUID operation, OXGUID resultType,
                                                     OXGUID firstOperandType, OXGUID secondOperandType);

    // Destruction, copying and lookup.
    OXERROR DestroyObject(OX_ID id, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    OXERROR DestroyObject(OXObject* object, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    OXERROR DestroyObjects(OX_ID* ids, int count, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    // Destruction in two halves, to be called in this order. FinishDestroyObjects receives no ids,
    // so it depends on what the first half left behind, and another destruction should not be
    // started between the two.
    OXERROR PrepareDestroyObjects(OX_ID* ids, int count, uint32_t options, OXDependencies* dependencies);
    OXERROR FinishDestroyObjects(uint32_t options);
    void DeferredDestroyObjects(OX_ID* ids, int count, OXDependencies* dependencies, uint32_t options);
    void DestroyAllDynamicObjects();
    void ChangeObjectDynamic(OXObject* object, int dynamic);
    OXObject* CopyObject(OXObject* source, OXDependencies* dependencies = nullptr, const char* appendName = nullptr,
                         OX_OBJECTCREATION_OPTIONS options = OX_CREATE_NOCHECK);
    // Returns a const reference, so the caller does not own the array. Copy it if it must outlast
    // later copy calls.
    const XObjectArray& CopyObjects(const XObjectArray& sourceObjects, OXDependencies* dependencies = nullptr,
                                    OX_OBJECTCREATION_OPTIONS options = OX_CREATE_NOCHECK,
                                    const char* appendName = nullptr);
    // Inline (below): loads and graph runs look objects up by id at every step.
    OXObject* GetObjectA(OX_ID id);
    OXObject* GetObjectByName(const char* name, OXObject* previous = nullptr);
    OXObject* GetObjectByNameAndClass(const char* name, OX_CLASSID classId, OXObject* previous = nullptr);
    OXObject* GetObjectByNameAndParentClass(const char* name, OX_CLASSID classId, OXObject* previous = nullptr);
    int GetObjectCount();
    int GetObjectsCountByClassID(OX_CLASSID classId);
    // The returned pointer carries no length. Take the count from GetObjectsCountByClassID for the
    // same class, and do not create or destroy objects between the two calls, or they may
    // disagree.
    OX_ID* GetObjectsListByClassID(OX_CLASSID classId);
    // The list comes back by reference and belongs to the context. Copy it before making another
    // list query if both results are needed.
    const XObjectPointerArray& GetObjectListByType(OX_CLASSID classId, int derived);
    int GetObjectSize(OXObject* object);
    const XObjectPointerArray& OXFillObjectsUnused();
    int IsInDeferredDestroyPhase() const { return m_DeferredDestroyPhase; }
    // Merely stores the phase flag and does not destroy anything that was put off.
    void SetDeferredDestroyPhase(int deferred) { m_DeferredDestroyPhase = deferred; }

    // Loading and saving.
    OXERROR Load(const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags = 0, OXGUID* readerGuid = nullptr);
    OXERROR Load(int bufferSize, void* buffer, OXObjectArray* list, OX_LOAD_FLAGS flags = 0);
    OXERROR LoadAnimationOnCharacter(const char* fileName, OXObjectArray* list, OXCharacter* character,
                                     OXGUID* readerGuid = nullptr, int dynamic = 0);
    OXERROR LoadAnimationOnCharacter(int bufferSize, void* buffer, OXObjectArray* list, OXCharacter* character,
                                     int dynamic = 0);
    OXERROR Save(const char* fileName, OXObjectArray* list, uint32_t saveFlags, OXDependencies* dependencies = nullptr,
                 OXGUID* readerGuid = nullptr);
    OXERROR GetFileInfo(int bufferSize, void* buffer, OXFileInfo* fileInfo);
    OXERROR GetFileInfo(const char* fileName, OXFileInfo* fileInfo);
    // Pair each created file object with DeleteOXFile on the same context.
    OXFile* CreateOXFile();
    OXERROR DeleteOXFile(OXFile* file);
    void SetFileWriteMode(OX_FILE_WRITEMODE mode) { m_FileWriteMode = mode; }
    OX_FILE_WRITEMODE GetFileWriteMode() const { return m_FileWriteMode; }
    void SetCompressionLevel(int level);
    int GetCompressionLevel() const { return m_CompressionLevel; }
    void SetGlobalImagesSaveFormat(OXBitmapProperties* format);
    // Hands out the stored pointer itself, which is null until a format has been set.
    OXBitmapProperties* GetGlobalImagesSaveFormat() const { return m_GlobalImagesSaveFormat; }
    void SetGlobalImagesSaveOptions(OX_TEXTURE_SAVEOPTIONS options);
    OX_TEXTURE_SAVEOPTIONS GetGlobalImagesSaveOptions() const { return m_GlobalImagesSaveOptions; }
    void SetGlobalSoundsSaveOptions(OX_SOUND_SAVEOPTIONS options);
    OX_SOUND_SAVEOPTIONS GetGlobalSoundsSaveOptions() const { return m_GlobalSoundsSaveOptions; }
    // The text lives in the context's own string, so the pointer holds only until that string
    // changes, as another load may do. Copy the text to keep it.
    const char* GetLastFileLoaded() const { return m_LastFileLoaded.CStr(); }
    const char* GetLastOlcLoaded() const { return m_LastOlcLoaded.CStr(); }
    void SetLastOlcLoaded(const char* fileName);
    void SetLumivoreVersion(OX_LUMIVORE_VERSION edition, uint32_t build);
    // The two product values a saved file carries.
    uint32_t GetLumivoreEdition() const { return static_cast<uint32_t>(m_Edition); }
    uint32_t GetLumivoreBuild() const { return m_Build; }
    int GetPVInformation() const { return m_PVInformation; }
    void SetPVInformation(int information) { m_PVInformation = information; }
    uint32_t GetStartOptions() const { return m_StartOptions; }
    int IsInLoad() const { return m_InLoad; }
    int IsInSave() const { return m_InSave; }
    // A plain store, not a counter: if a nested operation sets it to 0, the outer one also appears
    // finished. Save and restore the earlier value when nesting is possible.
    void SetInLoad(int inLoad) { m_InLoad = inLoad; }
    void SetInSave(int inSave) { m_InSave = inSave; }

    // Host interface and console.
    void SetInterfaceMode(int mode = 1, OXUICALLBACKFCT callback = nullptr, void* userData = nullptr);
    int IsInInterfaceMode() const { return m_InterfaceMode; }
    OXERROR OutputToConsole(const char* text, int beep = 1);
    // In the format attribute the hidden this pointer counts as argument 1, so the format string
    // is 2 and the variable arguments start at 3. Adding a parameter before the format means
    // raising both numbers.
    OXERROR OutputToConsoleEx(const char* format, ...) __attribute__((format(printf, 2, 3)));
    OXERROR OutputToConsoleExBeep(const char* format, ...) __attribute__((format(printf, 2, 3)));
    OXERROR OutputToInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The parameters are 32 bits wide, so a 64-bit pointer would lose its upper half here. Pass
    // pointers through CallInterface instead.
    uint32_t SendInterfaceMessage(uint32_t reason, uint32_t param1, uint32_t param2);
    // The host callback with values that may be pointers (kinds 2 and 9);
    // 0 without a callback.
    OXERROR CallInterface(int reason, int64_t param1, int64_t param2);
    OXERROR ShowSetup(uint32_t value);
    OXERROR Select(const XObjectArray& objects, int flag);
    OX_ID ChooseObject(void* dialogData);
    OXERROR UICopyObjects(const XObjectArray& objects, int flag = 1);
    OXERROR UIPasteObjects(const XObjectArray& objects);
    OXERROR RefreshBuildingBlocks(const XArray<OXGUID>& guids);
    int WarnAllBehaviors(uint32_t message);
    char* GetStringBuffer(int size);
    // The block is identified for release by the index written to the reference parameter, not by
    // the returned pointer. Keep that index and pass it to ReleaseMemoryPool once the memory is no
    // longer used.
    void* AllocateMemoryPool(int size, int& index);
    void ReleaseMemoryPool(int index);
    void* GetMainWindow() const { return m_MainWindow; }
    // The player's render context is stored inside the behavior context rather than in a field of
    // its own, so behaviors that read it there see the same pointer as callers of this pair.
    OXRenderContext* GetPlayerRenderContext() const { return m_BehaviorContext.CurrentRenderContext; }
    void SetPlayerRenderContext(OXRenderContext* renderContext) { m_BehaviorContext.CurrentRenderContext = renderContext; }
    int GetSelectedRenderEngine() const { return m_SelectedRenderEngine; }
    OXDebugContext* GetDebugContext() const { return m_DebugContext; }
    // Returns the single shared instance for reading and writing. Changes made through the
    // reference are seen by everyone else who uses it, including the render context accessors
    // above.
    OXBehaviorContext& GetBehaviorContext() { return m_BehaviorContext; }

    int IsBeingDestroyed() const { return m_BeingDestroyed; }
    int IsInitialized() const { return m_Initialized; }
    void SetInitialized(int initialized) { m_Initialized = initialized; }

protected:
    // These friends can reach the protected state directly, so a change to a field's meaning or
    // type must be checked against their code as well as the context's own methods.
    friend class OXObject;
    friend class OXObjectManager;
    // Load resets the remembered answers to the name-clash question.
    friend class OXPluginManager;

    // CreateObject where a clash of names is looked for or asked about.
    OXObject* CreateCheckedObject(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options,
                                  OX_LOADMODE* result);
    // CreateObject and CreateLoadObject, which differ only in how the new
    // object takes its name: a copy, or one lent by the load (Lent).
    template <bool Lent>
    OXObject* CreateNamedObject(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options,
                                OX_LOADMODE* result);
    void ClearManagersData();
    // Takes a va_list so that variadic methods can forward their arguments. The caller keeps the
    // duty of va_start and va_end, and must not read the list again after it has been consumed by
    // formatting.
    OXERROR DeliverConsoleText(int reason, int beep, const char* format, va_list arguments);
    // Calls one manager's event with the current manager set to it.
    template <class Event> void DeliverTo(OXBaseManager* manager, Event&& event);
    // Walks the event list of one OXMANAGER_FUNCTIONS bit.
    template <class Event> OXERROR DeliverEvent(OXMANAGER_FUNCTIONS function, bool profiled, Event&& event);
    // Reset of every object in the list of exactly that class.
    template <class ResetClass> void ResetObjectsOfClass(OX_CLASSID classId);
    // A manager leaving the table: blanked in the lists and forgotten as
    // the cached render manager.
    void ForgetActiveManager(OXBaseManager* manager);

    // Fields several parts share, in this order.
    OXManagerHashTable m_ManagerTable;
    XArray<OXBaseManager*> m_InactiveManagers;
    // A manager can stand in several lists, one for each event it handles. Because a departing
    // manager is blanked rather than removed during a walk, a loop over a list must skip null
    // entries.
    XArray<OXBaseManager*> m_ManagerEventLists[OXMANAGER_EVENTLISTCOUNT];
    // The table's managers in table order, rebuilt with the event lists, for
    // the walk that clears their processing times every frame.
    XArray<OXBaseManager*> m_ActiveManagers;
    // Starts null, and the inline GetObjectA tests for that, so an id lookup before the object
    // manager exists gives null instead of a crash.
    OXObjectManager* m_ObjectManager = nullptr;
    OXParameterManager* m_ParameterManager = nullptr;
    OXAttributeManager* m_AttributeManager = nullptr;
    OXTimeManager* m_TimeManager = nullptr;
    OXMessageManager* m_MessageManager = nullptr;
    OXBehaviorManager* m_BehaviorManager = nullptr;
    OXPathManager* m_PathManager = nullptr;
    OXBehaviorContext m_BehaviorContext;
    OXRenderManager* m_RenderManager = nullptr;
    OXDebugContext* m_DebugContext = nullptr;
    void* m_MainWindow = nullptr;
    int m_InterfaceMode = 0;
    int m_Edition = 0;
    uint32_t m_Build = OX_DEFAULT_BUILD;
    int m_Playing = 0;
    // Starts at 1 while m_Playing starts at 0, so a new context already reports itself as reset
    // and not playing.
    int m_Reseted = 1;
    int m_DeferredDestroyPhase = 0;
    // Held as an id rather than a pointer, so it has to be resolved to an object on use. The
    // initial 0 stands for no level chosen yet.
    OX_ID m_CurrentLevelId = 0;
    int m_InLoad = 0;
    int m_InSave = 0;
    int m_BeingDestroyed = 0;
    int m_Initialized = 0;
    int m_InClearAll = 0;
    int m_RunTime = 0;
    uint32_t m_StartOptions = 0;
    int m_SelectedRenderEngine = 0;
    OXBaseManager* m_CurrentManager = nullptr;
    // Event lists being walked are not rebuilt until the outermost walk
    // ends; a manager leaving the table meanwhile is blanked in them.
    int m_EventWalkDepth = 0;
    // Works with the depth counter above. With an event raised inside another, the depth goes 1,
    // 2, 1, 0, and a rebuild marked here has to wait for the 0, since at 1 the outer loop is still
    // indexing its list.
    int m_EventListsStale = 0;
    // The context's own dependencies context, used by destruction.
    OXDependenciesContext* m_DependenciesContext = nullptr;

    // Play cycle and profiling.
    OXStats m_CurrentStats;
    OXStats m_LastStats;
    int m_ProfilingEnabled = 0;
    NuTimeProfiler m_UserProfilers[8];
    // Slot i belongs to profiler i in the array above, and is separate from UserProfiles in the
    // frame statistics.
    float m_UserProfileTimes[8] = {};

    // Object creation and naming.
    OX_LOADMODE m_AutomaticLoadModes[4] = { OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET,
                                            OX_LOADMODE_UNSET };
    OX_USERLOADCALLBACK m_UserLoadCallback = nullptr;
    void* m_UserLoadCallbackData = nullptr;
    int m_RememberedObjectAnswer = 0;
    // Kept apart from the object answer, so a remembered choice for one kind does not settle
    // clashes of the other. Both begin at 0.
    int m_RememberedResourceAnswer = 0;
    int m_InDynamicCreation = 0;

    // Loading and saving.
    OX_TEXTURE_SAVEOPTIONS m_GlobalImagesSaveOptions = 0;
    OX_SOUND_SAVEOPTIONS m_GlobalSoundsSaveOptions = 0;
    OXBitmapProperties* m_GlobalImagesSaveFormat = nullptr;
    OX_FILE_WRITEMODE m_FileWriteMode = 0;
    XString m_LastFileLoaded;
    XString m_LastOlcLoaded;
    int m_PVInformation = 0;
    int m_CompressionLevel = 5;
    // Raw buffers with no owner type, so they are not released when the members are destroyed.
    // Their memory must be freed explicitly, and both are null until allocated.
    char* m_ScratchPath = nullptr;
    char* m_ScratchName = nullptr;

    // Host interface and scratch memory.
    OXUICALLBACKFCT m_InterfaceCallback = nullptr;
    void* m_InterfaceCallbackData = nullptr;
    // One buffer per context, so text placed in it lasts only until the next user asks for it.
    XString m_StringBuffer;
    XArray<OXMemoryPoolRecord> m_MemoryPools;
    XBitArray m_MemoryPoolBits;

    // Destruction, copying and lookup.
    XObjectArray m_CopyResult;
    // Storage that outlives a call, which lets a list be returned by reference. A later query that
    // refills it changes what earlier callers still refer to.
    XObjectPointerArray m_ObjectListResult;
};

#include "OXObjectManager.h"

// Defined here because the body needs the complete OXObjectManager type from the header just
// above. Moving it into the class would require that include before OXContext is complete.
inline OXObject* OXContext::GetObjectA(OX_ID id)
{
    // Null comes back when there is no object manager, and otherwise the manager's answer is
    // passed on unchanged. Callers should test the result before using it.
    return m_ObjectManager ? m_ObjectManager->GetObjectA(id) : nullptr;
}
