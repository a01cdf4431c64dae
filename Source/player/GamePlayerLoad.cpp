// Loading a composition and starting its level.
#include "GamePlayer.h"

#include "CGameInfo.h"
#include "InterfaceManager.h"
#include "NuEnvironment.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXMessageManager.h"
#include "OXObjectArray.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "PlayerLogger.h"
#include "PlayerPaths.h"
#include "PlayerRefusal.h"
#include "ScriptHotfixes.h"
#include "XString.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Load resolves names in this category and SearchedFolders lists the same one, so a refusal names
// the folders the search went through.
constexpr int DataPathsCategory = 1;
constexpr OX_LOAD_FLAGS CompositionLoadFlags = 0x83;
constexpr const char* CompositionFolderVariable = "Gravity";

// Gives null for a null context as well as for a manager that is not found, so callers need just
// one test. The cast is unchecked and relies on the GUID belonging to this class.
InterfaceManager* FindInterfaceManager(OXContext* context)
{
    return static_cast<InterfaceManager*>(context ? context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID) : nullptr);
}

// Looks the path up first, so loading from the same folder again does not make the category's list
// grow.
void AddPathOnce(OXPathManager* pathManager, const char* category, const std::string& path)
{
    const int index = pathManager->GetCategoryIndex(category);
    const XString text(path.c_str());
    if (pathManager->GetPathIndex(index, text) < 0)
        pathManager->AddPath(index, text);
}

void CopyText(char* destination, size_t size, const char* source)
{
    // strncpy writes no terminator when the source fills the space, hence the zero in the last
    // byte. With a size of 8, "composition" becomes "composi". The size must be at least 1,
    // because size - 1 would wrap at 0. A null source gives an empty text.
    std::strncpy(destination, source ? source : "", size - 1);
    destination[size - 1] = 0;
}

} // namespace

// Finds the file, empties the context, reads the objects in and hands over to StartLevel. Failures
// up to the name search leave the context's present contents alone; later ones come after it was
// emptied. Refuse fills m_LoadRefusal where the composition itself is at fault, while internal
// failures such as a missing path manager are only logged and leave it empty.
bool GamePlayer::Load(const char* name)
{
    m_LoadRefusal.clear();
    if (state == NotInitialized) {
        PlayerLog().Error("Player is not initialized!");
        return false;
    }
    // A null or empty name falls back to the composition path in the settings.
    const std::string requested = name && name[0] ? name : settings.GetPath(PlayerPathComposition);
    if (requested.empty()) {
        PlayerLog().Error("No filename specified!");
        return false;
    }
    if (!context) {
        PlayerLog().Error("OXContext is not initialized!");
        return false;
    }
    OXPathManager* pathManager = context->GetPathManager();
    if (!pathManager) {
        PlayerLog().Error("Failed to get OXPathManager!");
        return false;
    }
    XString resolvedText(requested.c_str());
    if (pathManager->ResolveFileName(resolvedText, DataPathsCategory, -1) != OX_OK) {
        PlayerLog().Error("Failed to resolve filename %s", requested.c_str());
        // The folders are gathered before AddCompositionPaths runs, so they are those of the
        // search that failed.
        Refuse(requested, PlayerRefusal::FromTheSearch(requested, SearchedFolders(pathManager)));
        return false;
    }
    // From here on three names are in use: requested is what was asked for, resolved is what gets
    // opened, and shown appears in messages.
    const std::string resolved = resolvedText.CStr();
    const std::string shown = PlayerPaths::ForDisplay(resolved);
    AddCompositionPaths(pathManager, resolved.c_str());

    const std::string folder = PlayerPaths::FolderOf(resolved);
    // An empty folder skips the call and leaves the variable as it was. Either failure is only a
    // warning, and the load goes on.
    if (folder.empty() || !NuSetEnvironmentVariable(CompositionFolderVariable, folder.c_str()))
        PlayerLog().Warn("Failed to set composition environment path.");

    // The old objects must go before the new file is read, or the two compositions would share one
    // context.
    context->Reset();
    context->ClearAll();
    OXFile* file = context->CreateOXFile();
    if (!file) {
        PlayerLog().Error("Failed to create OXFile!");
        return false;
    }
    const OXERROR opened = file->OpenFile(resolved.c_str(), CompositionLoadFlags);
    if (opened != OX_OK) {
        if (opened == OXERR_PLUGINSMISSING)
            ReportMissingPlugins(file, resolved.c_str());
        // The reason is built before DeleteOXFile, because it is read from the file object's
        // damage and missing plug-in records.
        const std::string reason = OpeningRefusal(file, opened, resolved);
        context->DeleteOXFile(file);
        PlayerLog().Error("Failed to open file: %s", shown.c_str());
        Refuse(shown, reason);
        return false;
    }
    OXObjectArray* objects = CreateOXObjectArray();
    if (!objects) {
        PlayerLog().Error("Failed to create OXObjectArray!");
        context->DeleteOXFile(file);
        return false;
    }
    const OXERROR loaded = file->LoadFileData(objects);
    // A load can succeed as a whole while its level object failed, so the failures are searched
    // even after OX_OK. The text is taken while the file still exists; only then are file and
    // array released, once for both outcomes.
    const std::string damage = loaded != OX_OK ? LoadingRefusal(file, loaded) : LevelRefusal(file);
    context->DeleteOXFile(file);
    DeleteOXObjectArray(objects);
    if (loaded != OX_OK) {
        PlayerLog().Error("Failed to load file: %s", shown.c_str());
        Refuse(shown, damage);
        return false;
    }
    if (!damage.empty()) {
        // Nothing half loaded stays behind, as after any other failed load.
        context->Reset();
        context->ClearAll();
        Refuse(shown, damage);
        return false;
    }
    // StartLevel keeps the requested name as the loaded composition and uses the resolved one only
    // for the script hotfixes.
    if (!StartLevel(requested.c_str(), resolved.c_str())) {
        if (!context->GetCurrentLevel())
            Refuse(shown, "it holds no level");
        return false;
    }
    return true;
}

void GamePlayer::Refuse(const std::string& file, const std::string& reason)
{
    // An empty reason is allowed: OpeningRefusal returns one when it finds nothing to tell, and
    // the general wording takes its place.
    m_LoadRefusal = PlayerRefusal::Line(file, reason.empty() ? "it could not be read" : reason);
    PlayerLog().Error("%s", m_LoadRefusal.c_str());
}

std::vector<std::string> GamePlayer::SearchedFolders(OXPathManager* pathManager) const
{
    // The start folder and the current folder come first, then the category's own paths in index
    // order. Repeated folders are not removed, and an entry whose name cannot be fetched is left
    // out.
    std::vector<std::string> folders{ startFolder, PlayerPaths::CurrentFolder() };
    const int category = DataPathsCategory;
    for (int index = 0; index < pathManager->GetPathCount(category); ++index) {
        XString path;
        if (pathManager->GetPathName(category, index, path) == OX_OK)
            folders.emplace_back(path.CStr());
    }
    return folders;
}

std::string GamePlayer::OpeningRefusal(OXFile* file, OXERROR result, const std::string& resolved) const
{
    // What the file is comes first: a file that is no composition has no
    // damage to tell.
    if (const std::string what = PlayerRefusal::FromTheFile(resolved); !what.empty())
        return what;
    // A damage record counts as filled in only when its Part has text. It goes before missing
    // plug-ins, so a damaged file is not reported as merely lacking a plug-in.
    if (file->GetDamage().Part.Length() > 0)
        return PlayerRefusal::FromDamage(file->GetDamage());
    if (result == OXERR_PLUGINSMISSING)
        return PlayerRefusal::FromMissingPlugins(*file->GetMissingPlugins());
    return std::string();
}

std::string GamePlayer::LoadingRefusal(OXFile* file, OXERROR result) const
{
    // Falls back to the bare error number when no damage was recorded, so this text is never empty
    // and Refuse keeps it as it is.
    if (file->GetDamage().Part.Length() > 0)
        return PlayerRefusal::FromDamage(file->GetDamage());
    return "its data could not be read (error " + std::to_string(result) + ")";
}

// Reports the first failed object that is a level or derives from one. Failures of other objects
// are passed over, so they do not stop the composition from starting. An empty result means no
// level failed.
std::string GamePlayer::LevelRefusal(OXFile* file) const
{
    for (const OXFileObjectFailure& failure : file->GetObjectFailures()) {
        if (!OXIsChildClassOf(failure.ClassId, OXCID_LEVEL))
            continue;
        const OXFileDamage& damage = failure.Damage;
        std::string text = "its level \"" + std::string(failure.Name.CStr()) + "\" is damaged";
        // Offset 0 is a real position; a negative one leaves the place out. For a level "Main"
        // with offset 120, inflated data and What "bad size", the text ends: is damaged: its chunk
        // at byte 120 of the data section once inflated: bad size.
        if (damage.Offset >= 0)
            text += ": its chunk at byte " + std::to_string(damage.Offset) + " of the data section" +
                    (damage.Inflated ? " once inflated" : "");
        text += damage.What.Length() > 0
                    ? std::string(": ") + damage.What.CStr()
                    : ": its state could not be read (error " + std::to_string(failure.Error) + ")";
        return text;
    }
    return std::string();
}

void GamePlayer::AddCompositionPaths(OXPathManager* pathManager, const char* resolvedName)
{
    // A null name becomes an empty one, which is expected to give no folder and so adds nothing.
    const std::string folder = PlayerPaths::FolderOf(resolvedName ? resolvedName : "");
    if (!pathManager || folder.empty())
        return;
    const struct
    {
        const char* Leaf; // null: the folder itself
        const char* Category;
    } additions[] = {
        { nullptr, "Data Paths" },        { "3D Entities\\", "Data Paths" }, { nullptr, "Sound Paths" },
        { "Sounds\\", "Sound Paths" },    { "Sounds_low\\", "Sound Paths" }, { nullptr, "Bitmap Paths" },
        { "Textures\\", "Bitmap Paths" },
    };
    // Rows are added in table order, so in each category the composition's folder is offered
    // before its subfolders. The folder itself goes in untested, while a subfolder is added only
    // if it exists on disk.
    for (const auto& addition : additions) {
        if (!addition.Leaf) {
            AddPathOnce(pathManager, addition.Category, folder);
            continue;
        }
        const std::string subFolder = PlayerPaths::Join(folder, addition.Leaf);
        if (PlayerPaths::IsFolder(subFolder))
            AddPathOnce(pathManager, addition.Category, subFolder);
    }
}

void GamePlayer::ReportMissingPlugins(OXFile* file, const char* name)
{
    if (!file)
        return;
    XClassArray<OXFilePluginDependencies>* dependencies = file->GetMissingPlugins();
    if (!dependencies)
        return;
    OXPluginManager* plugins = OXGetPluginManager();
    // Without a plug-in manager the count is 0, so categories from 0 up are all skipped and
    // nothing is logged.
    const int categoryCount = plugins ? plugins->GetCategoryCount() : 0;
    for (const OXFilePluginDependencies& category : *dependencies) {
        // A list of a category that does not exist is damage, which the
        // refusal tells; its GUIDs are no plug-ins that could be installed.
        if (category.m_PluginCategory >= categoryCount)
            continue;
        for (int index = 0; index < category.m_Guids.Size(); ++index) {
            // A set bit marks a GUID that is not missing. With three GUIDs and only bit 1 set,
            // entries 0 and 2 are logged.
            if (category.ValidityMask.IsSet(index))
                continue;
            if (name)
                PlayerLog().Error("File Name : %s\nMissing GUIDS:\n", name);
            const OXGUID& guid = category.m_Guids[index];
            PlayerLog().Error("%x,%x\n", guid.d1, guid.d2);
        }
    }
}

// Passes the settings on, prepares the view and the script, then launches the scene and draws a
// first frame. It fails only without a name, a context or a level; the other parts are optional
// and skipped when absent.
bool GamePlayer::StartLevel(const char* name, const char* resolvedName)
{
    if (!name || !context)
        return false;
    if (InterfaceManager* interfaceManager = FindInterfaceManager(context)) {
        interfaceManager->ScreenMode = settings.ScreenMode;
        interfaceManager->Driver = settings.Driver;
        interfaceManager->Rookie = settings.Rookie;
        interfaceManager->TaskSwitchEnabled = true;
        // The record is filled completely before it is handed over and is not touched afterwards.
        auto* record = new CGameInfo;
        CopyText(record->OlcFile, sizeof(record->OlcFile), name);
        CopyText(record->Folder, sizeof(record->Folder), ".");
        interfaceManager->AdoptGameInfo(record);
    }
    loadedComposition = name;
    OXLevel* level = context->GetCurrentLevel();
    if (!level) {
        PlayerLog().Error("Failed to retrieve the level!");
        return false;
    }
    if (renderContext)
        level->AddRenderContext(renderContext, 1);

    // Copies: the context's lists change as objects are shown and hidden.
    const XObjectPointerArray cameras = context->GetObjectListByType(OXCID_CAMERA, 1);
    // The first camera in the list gives the starting view. Without cameras the viewpoint is left
    // as it was.
    if (renderContext && cameras.Size() > 0)
        renderContext->AttachViewpointToCamera(OXCamera::Cast(cameras[0]));
    const XObjectPointerArray curves = context->GetObjectListByType(OXCID_CURVE, 0);
    for (OXObject* object : curves) {
        OX3dEntity* curve = OX3dEntity::Cast(object);
        // Objects that are no 3D entity, or have no current mesh, are passed over.
        if (OXMesh* mesh = curve ? curve->GetCurrentMesh() : nullptr)
            mesh->Show(OX_HIDE);
    }

    // The log names the edits applied only when they ran through.
    if (settings.ApplyHotfix && FindInterfaceManager(context)) {
        if (ApplyScriptHotfixes(level, settings, resolvedName))
            PlayerLog().Debug("Hotfixes applied on script.");
        else
            PlayerLog().Warn("Failed to apply hotfixes on script!");
    }

    // Comes after the camera, the curves and the hotfixes, so the scene starts with all of them in
    // place.
    level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_RESET);
    if (messageManager) {
        onClickType = messageManager->AddMessageType("OnClick");
        onDblClickType = messageManager->AddMessageType("OnDblClick");
    }
    if (renderContext)
        renderContext->Render(0);
    return true;
}
