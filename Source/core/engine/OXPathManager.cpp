/*
 * Keeps named lists of folders and turns data file names into names that open here.
 * ResolveFileName first runs the tries that need no category, then SearchCategory walks the
 * folders of one category from a given position. A try replaces the name only when the candidate
 * opens, so a failed one leaves it intact for the next; URLs and, outside the categories, file and
 * UNC names need not open. The temporary folder is named at construction, made on first request
 * and deleted at destruction only if made here.
 */
#include "OXPathManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "NuDataPath.h"
#include "NuEscapeURL.h"
#include "NuFileSystem.h"
#include "NuRandom.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPathMaker.h"
#include "OXPathSplitter.h"
#include "OxUniqueFolder.h"

namespace {

constexpr int MaximumPath = 260;
// Length of "file://": what is left after it is opened as a local path.
constexpr int FileSchemeLength = 7;

// The comparison heeds letter case, so "HTTP:" does not begin with "http:".
bool BeginsWith(const XString& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.Length() >= length && std::strncmp(text.CStr(), prefix, length) == 0;
}

// Names from compositions carry '\' separators and letter case of another
// system: the name that opens is the one the data path layer finds.
bool OpensForReading(const char* path, std::string& opened)
{
    if (!path || !path[0])
        return false;
    opened = NuDataPath::Resolve(path);
    if (opened.empty())
        return false;
    // fopen opens folders here, not on the system the data was made for.
    std::error_code error;
    // With an error code passed in, the test does not throw; a failure counts as "not a folder"
    // and fopen decides.
    if (std::filesystem::is_directory(opened, error))
        return false;
    std::FILE* file = std::fopen(opened.c_str(), "rb");
    if (!file)
        return false;
    // The file is opened only as a test; whoever uses the name opens it again.
    std::fclose(file);
    return true;
}

XString MakeTemporaryFolderLeaf()
{
    XString leaf;
    leaf.Format("LTmp%d", NuRand());
    return leaf;
}

} // namespace

OXPathManager::OXPathManager(OXContext* context) : OXBaseManager(context, PATH_MANAGER_GUID, "Path Manager")
{
    // The order fixes the indices: bitmap 0, data 1 and sound 2, as OX_PATHCATEGORY expects them.
    AddCategory("Bitmap Paths");
    AddCategory("Data Paths");
    AddCategory("Sound Paths");

    m_TemporaryFolderLeaf = MakeTemporaryFolderLeaf();
    m_TemporaryFolderParent = NuGetTempPath();
    char folder[MaximumPath] = {};
    // Only the expected path so far; nothing is made on disk until GetLumivoreTemporaryFolder
    // runs.
    if (NuMakePath(folder, m_TemporaryFolderParent.CStr(), m_TemporaryFolderLeaf.CStr()))
        TemporaryFolder = folder;
    context->RegisterNewManager(this);
}

OXPathManager::~OXPathManager()
{
    // Only a folder this manager made itself goes; links in it are removed
    // as links, never followed.
    if (TemporaryFolderCreated)
        NuDeleteDirectory(TemporaryFolder.CStr());
}

// A name already present is refused with -1, not answered with its index.
int OXPathManager::AddCategory(const XString& name)
{
    if (GetCategoryIndex(name) >= 0)
        return -1;
    OXPathCategory category;
    category.Name = name;
    m_Categories.PushBack(category);
    return m_Categories.Size() - 1;
}

int OXPathManager::RemoveCategory(int category)
{
    if (!IsValidCategory(category))
        return -1;
    m_Categories.RemoveAt(category);
    return 0;
}

int OXPathManager::RenameCategory(int category, const XString& name)
{
    if (!IsValidCategory(category))
        return -1;
    m_Categories[category].Name = name;
    return 0;
}

int OXPathManager::GetCategoryIndex(const XString& name) const
{
    for (int index = 0; index < m_Categories.Size(); ++index)
        if (m_Categories[index].Name.Compare(name) == 0)
            return index;
    return -1;
}

int OXPathManager::GetCategoryName(int category, XString& name) const
{
    if (!IsValidCategory(category))
        return -1;
    name = m_Categories[category].Name;
    return 0;
}

bool OXPathManager::IsValidPath(int category, int path) const
{
    return IsValidCategory(category) && path >= 0 && path < m_Categories[category].Paths.Size();
}

// Paths are compared as plain text, so "/data" and "/data/" count as two folders.
int OXPathManager::AddPath(int category, const XString& path)
{
    if (!IsValidCategory(category) || GetPathIndex(category, path) >= 0)
        return -1;
    XClassArray<XString>& paths = m_Categories[category].Paths;
    paths.PushBack(path);
    return paths.Size() - 1;
}

int OXPathManager::RemovePath(int category, int path)
{
    if (!IsValidPath(category, path))
        return -1;
    m_Categories[category].Paths.RemoveAt(path);
    return 0;
}

int OXPathManager::RenamePath(int category, int path, const XString& newPath)
{
    if (!IsValidPath(category, path))
        return -1;
    m_Categories[category].Paths[path] = newPath;
    return 0;
}

// The position of a path is its rank, since SearchCategory tries them from the front; swapping
// changes which of two equally named files is found.
int OXPathManager::SwapPaths(int category, int first, int second)
{
    if (!IsValidPath(category, first) || !IsValidPath(category, second))
        return -1;
    XClassArray<XString>& paths = m_Categories[category].Paths;
    const XString kept = paths[first];
    paths[first] = paths[second];
    paths[second] = kept;
    return 0;
}

int OXPathManager::GetPathCount(int category) const
{
    // An invalid category answers 0, just like an empty one.
    return IsValidCategory(category) ? m_Categories[category].Paths.Size() : 0;
}

int OXPathManager::GetPathIndex(int category, const XString& path) const
{
    if (!IsValidCategory(category))
        return -1;
    const XClassArray<XString>& paths = m_Categories[category].Paths;
    for (int index = 0; index < paths.Size(); ++index)
        if (paths[index].Compare(path) == 0)
            return index;
    return -1;
}

int OXPathManager::GetPathName(int category, int path, XString& name) const
{
    if (!IsValidPath(category, path))
        return -1;
    name = m_Categories[category].Paths[path];
    return 0;
}

XString OXPathManager::GetLumivoreTemporaryFolder()
{
    // One attempt per context. The folder is made under a name nobody else
    // can have taken (a planted folder or link of the name is refused), and
    // it counts as ours only when the creation worked.
    if (!m_TemporaryFolderAttempted) {
        m_TemporaryFolderAttempted = 1;
        std::string created;
        if (OxPlatform::MakeUniqueFolder(m_TemporaryFolderParent.CStr(), m_TemporaryFolderLeaf.CStr(),
                                         &created)) {
            TemporaryFolder = created.c_str();
            TemporaryFolderCreated = 1;
        }
    }
    // When the creation failed this is still the path from the constructor, while
    // TemporaryFolderCreated stays 0 and keeps the destructor away from it.
    return TemporaryFolder;
}

int OXPathManager::PathIsAbsolute(const XString& path) const
{
    // "//server/data" passes this test too, so such a name is first tried as a local path.
    if (path.Length() >= 1 && path[0] == '/')
        return 1;
    // "C:\a.bmp" is absolute; "C:a.bmp" is not, since a separator must follow the colon.
    return path.Length() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') ? 1 : 0;
}

int OXPathManager::PathIsUNC(const XString& path) const
{
    if (path.Length() < 2)
        return 0;
    return (path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/') ? 1 : 0;
}

int OXPathManager::PathIsURL(const XString& path) const
{
    // "https:" and the like are not URLs here: only these three schemes.
    return BeginsWith(path, "http:") || BeginsWith(path, "ftp:") || BeginsWith(path, "javascript:") ? 1 : 0;
}

int OXPathManager::PathIsFile(const XString& path) const { return BeginsWith(path, "file:") ? 1 : 0; }

void OXPathManager::AddEscapedSpace(XString& path) const
{
    XString escaped;
    NuEscapeURL(path.CStr(), escaped);
    path = escaped;
}

void OXPathManager::RemoveEscapedSpace(char* path) const
{
    if (!path || !path[0])
        return;
    XString decoded(path);
    const size_t length = std::strlen(path);
    // The decoded text is written back into the caller's buffer below, so the copy must hold the
    // whole text first.
    if (decoded.Length() != length)
        return;
    NuUnEscapeUrl(decoded);
    // Decoding never lengthens the text, so it fits where it came from.
    std::memcpy(path, decoded.CStr(), static_cast<size_t>(decoded.Length()) + 1);
}

bool OXPathManager::TryCandidate(XString& fileName, const char* candidate) const
{
    std::string opened;
    if (!OpensForReading(candidate, opened))
        return false;
    fileName = opened.c_str();
    return true;
}

bool OXPathManager::TryJoinedCandidate(XString& fileName, const char* drive, const char* folder) const
{
    // The joined path takes the name with any folders in it, while SearchCategory keeps only the
    // leaf.
    const OXPathMaker maker(drive, folder, fileName.CStr(), nullptr);
    return TryCandidate(fileName, maker.GetFileName());
}

bool OXPathManager::ResolveWithoutCategory(XString& fileName)
{
    std::string opened;
    // An absolute name that does not open is not given up yet: it goes on through the tries below.
    if (PathIsAbsolute(fileName) && OpensForReading(fileName.CStr(), opened)) {
        fileName = opened.c_str();
        return true;
    }
    // A URL is escaped and accepted unopened, which ends the search.
    if (PathIsURL(fileName)) {
        AddEscapedSpace(fileName);
        return true;
    }
    if (PathIsFile(fileName) || PathIsUNC(fileName))
        return true;

    // Plain appending adds no separator, so the start path has to end with one.
    XString startCandidate(OXGetStartPath());
    startCandidate << fileName;
    if (TryCandidate(fileName, startCandidate.CStr()))
        return true;

    // Data lying beside the last loaded composition is found here.
    const OXPathSplitter composition(m_Context ? m_Context->GetLastOlcLoaded() : "");
    if (TryJoinedCandidate(fileName, composition.GetDrive(), composition.GetDir()))
        return true;

    char folder[MaximumPath] = {};
    char candidate[MaximumPath] = {};
    if (NuGetCurrentDirectory(folder) && NuMakePath(candidate, folder, fileName.CStr()) &&
        TryCandidate(fileName, candidate))
        return true;

    // Asking for the folder may make it on disk, so a name not found before this point can cause
    // its creation.
    const XString temporaryFolder = GetLumivoreTemporaryFolder();
    if (NuMakePath(candidate, temporaryFolder.CStr(), fileName.CStr()) && TryCandidate(fileName, candidate))
        return true;
    return false;
}

OXERROR OXPathManager::SearchCategory(XString& fileName, int category, int start)
{
    // Only the leaf is searched: for "textures/wall.bmp" each folder is tried with "wall.bmp".
    const OXPathSplitter splitter(fileName.CStr());
    XString leaf(splitter.GetName());
    leaf << splitter.GetExtension();
    // A full search with category -1 ends here with OXERR_INVALIDPARAMETER once the tries before
    // it have failed.
    if (!IsValidCategory(category))
        return OXERR_INVALIDPARAMETER;
    if (start < 0)
        return OXERR_INVALIDPARAMETER;
    const XClassArray<XString>& paths = m_Categories[category].Paths;
    for (int index = start; index < paths.Size(); ++index) {
        const XString& path = paths[index];
        char joined[MaximumPath] = {};
        // A folder whose joined path cannot be built is passed over, and the search goes on.
        if (!NuMakePath(joined, path.CStr(), leaf.CStr()))
            continue;
        XString candidate(joined);
        if (PathIsAbsolute(path) || PathIsUNC(path)) {
            NuUnEscapeUrl(candidate);
            if (TryCandidate(fileName, candidate.CStr()))
                return OX_OK;
        } else if (PathIsFile(path)) {
            NuUnEscapeUrl(candidate);
            if (candidate.Length() > FileSchemeLength &&
                TryCandidate(fileName, candidate.CStr() + FileSchemeLength))
                return OX_OK;
        } else if (PathIsURL(path)) {
            // A URL folder ends the search unchecked, so folders after it are reached only with a
            // higher start.
            AddEscapedSpace(candidate);
            fileName = candidate;
            return OX_OK;
        }
        // A relative folder is never searched: it would depend on the
        // working folder of the moment.
    }
    return OXERR_NOTFOUND;
}

OXERROR OXPathManager::ResolveFileName(XString& fileName, int category, int start)
{
    if (fileName.IsEmpty())
        return OXERR_INVALIDFILE;
    if (start == -1) {
        if (ResolveWithoutCategory(fileName))
            return OX_OK;
        // A start of -1 becomes 0 here; other negative values are refused by SearchCategory.
        start = 0;
    }
    return SearchCategory(fileName, category, start);
}
