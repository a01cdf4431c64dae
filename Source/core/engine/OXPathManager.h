#pragma once
// Keeps the path categories of one context, resolves data file names against
// them and owns the context's temporary folder.
#include "OXBaseManager.h"
#include "XClassArray.h"
#include "XString.h"

// One named list of folders searched for data files.
struct OXPathCategory
{
    XString Name;
    XClassArray<XString> Paths;
};

// Fixed indices of the categories every path manager starts with.
enum OX_PATHCATEGORY {
    OX_BITMAP_PATH_IDX = 0,
    OX_DATA_PATH_IDX = 1,
    OX_SOUND_PATH_IDX = 2,
};

class OXPathManager : public OXBaseManager
{
public:
    explicit OXPathManager(OXContext* context);
    ~OXPathManager() override;

    // Categories.
    int AddCategory(const XString& name);
    int RemoveCategory(int category);
    int RenameCategory(int category, const XString& name);
    int GetCategoryCount() const { return m_Categories.Size(); }
    int GetCategoryIndex(const XString& name) const;
    int GetCategoryName(int category, XString& name) const;

    // Paths of one category.
    int AddPath(int category, const XString& path);
    int RemovePath(int category, int path);
    int RenamePath(int category, int path, const XString& newPath);
    int SwapPaths(int category, int first, int second);
    int GetPathCount(int category) const;
    int GetPathIndex(int category, const XString& path) const;
    int GetPathName(int category, int path, XString& name) const;

    // Rewrites the name into one that opens on this machine; start -1 runs
    // the whole order of tries, any other value searches the category only,
    // from that path on.
    OXERROR ResolveFileName(XString& fileName, int category, int start = -1);

    // Made on the first call; its path stays the same for the context.
    XString GetLumivoreTemporaryFolder();

    // Tests on the text as given.
    int PathIsAbsolute(const XString& path) const;
    int PathIsUNC(const XString& path) const;
    int PathIsURL(const XString& path) const;
    int PathIsFile(const XString& path) const;

    void AddEscapedSpace(XString& path) const;
    void RemoveEscapedSpace(char* path) const;

protected:
    bool IsValidCategory(int category) const { return category >= 0 && category < m_Categories.Size(); }
    bool IsValidPath(int category, int path) const;
    // The tries of the full search before the categories; true when one of
    // them settled the name.
    bool ResolveWithoutCategory(XString& fileName);
    // Replaces the name by the candidate when the candidate opens.
    bool TryCandidate(XString& fileName, const char* candidate) const;
    bool TryJoinedCandidate(XString& fileName, const char* drive, const char* folder) const;
    OXERROR SearchCategory(XString& fileName, int category, int start);

    XClassArray<OXPathCategory> m_Categories;
    XString TemporaryFolder;
    // 1 only when this manager made the folder on disk.
    int TemporaryFolderCreated = 0;
    int m_TemporaryFolderAttempted = 0;
    // "LTmp" and the number drawn at construction; the folder made on disk
    // carries further characters that make it unique.
    XString m_TemporaryFolderLeaf;
    XString m_TemporaryFolderParent;
};
