/*
 * Script blocks here wrap the platform's file calls. A typical run reads its texts by parameter
 * number, turns them into native paths with DataPath, makes one call and lets Report choose
 * between the success and the failure output; a missing text counts as a failure without any call.
 * Replacing a search path differs, comparing joined texts with the path manager's entries, and the
 * listing reports through its return value. The name cutting and the listing are free functions
 * that need no block. The factories at the end declare pins and parameters in the order the run
 * functions number them.
 */
#include "FileBlocks.h"

#include <cstring>

#include "BlockAccess.h"
#include "NuDataPath.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXPathManager.h"
#include "OxFileCopy.h"
#include "OxFileSearch.h"
#include "OxFolders.h"

namespace {

// The current folder's buffer of the blocks' scripts, terminator included.
constexpr size_t CurrentDirectoryCapacity = 260;
// Bounds the PathIDX input, whose label offers 0, 1 and 2.
constexpr int PathCategoryCount = 3;

// The factories whose run functions use these declare the success output first and the failure
// output second.
enum { OkOutput = 0, FailOutput = 1 };

// The native path of a script's text; empty for no text.
std::string DataPath(const char* text) { return text ? NuDataPath::Resolve(text) : std::string(); }

// Exactly one of the two outputs fires per call.
void Report(BlockAccess& block, bool succeeded) { block.Fire(succeeded ? OkOutput : FailOutput); }

int RunCopyFile(const OXBehaviorContext& context)
{
    // Same order as the parameters in CreateCopyFilePrototype.
    enum { Source = 0, Destination, Overwrite };
    BlockAccess block(context);
    const char* source = block.InputText(Source);
    const char* destination = block.InputText(Destination);
    const bool overwrite = block.BoolInput(Overwrite, false);
    // A null text stops the && chain before the copy. The temporary strings from DataPath live
    // until the full expression ends, so their c_str() pointers stay valid during the call.
    Report(block, source && destination &&
                      OxPlatform::CopyFile(DataPath(source).c_str(), DataPath(destination).c_str(), overwrite));
    return BlockAccess::Done;
}

int RunCreateDirectory(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const char* folder = block.InputText(0);
    Report(block, folder && OxPlatform::MakeDirectory(DataPath(folder).c_str()));
    return BlockAccess::Done;
}

int RunDeleteFile(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const char* file = block.InputText(0);
    Report(block, file && OxPlatform::DeleteFile(DataPath(file).c_str()));
    return BlockAccess::Done;
}

int RunExistFile(const OXBehaviorContext& context)
{
    enum { YesOutput = 0, NoOutput };
    BlockAccess block(context);
    const char* file = block.InputText(0);
    // Every path kind except Missing counts as existing, so the answer does not promise that the
    // path can be opened as a file.
    const bool exists = file && OxPlatform::GetPathKind(DataPath(file).c_str()) != OxPlatform::PathKind::Missing;
    block.Fire(exists ? YesOutput : NoOutput);
    return BlockAccess::Done;
}

// A folder that cannot be read or does not fit the scripts' buffer fails
// and leaves the output as it was.
int RunGetCurrentDirectory(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    std::string folder;
    // The strict comparison leaves room for the terminator: 259 characters pass, 260 fail. The
    // size is looked at only after the read has succeeded.
    const bool read =
        OxPlatform::GetCurrentDirectory(&folder) && !folder.empty() && folder.size() < CurrentDirectoryCapacity;
    if (read)
        block.SetOutputText(0, folder.c_str());
    Report(block, read);
    return BlockAccess::Done;
}

int RunSetCurrentDirectory(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const char* folder = block.InputText(0);
    Report(block, folder && OxPlatform::SetCurrentDirectory(DataPath(folder).c_str()));
    return BlockAccess::Done;
}

// A path without a value gives the empty name.
int RunGetFileNameFromPath(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The "Use Slash" setting is local number 0, as the block declares no other local.
    const bool slash = block.BoolLocal(0, false);
    block.SetOutputText(0, FileNameFromPath(block.InputText(0), slash).c_str());
    block.Fire(0);
    return BlockAccess::Done;
}

int RunRemoveDirectory(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const char* folder = block.InputText(0);
    Report(block, folder && OxPlatform::RemoveDirectory(DataPath(folder).c_str()));
    return BlockAccess::Done;
}

// Prints the reason, fires the failure output and returns Done, so each check in RunReplacePath
// can leave with a single return.
int ReplacePathFailed(BlockAccess& block, const char* message)
{
    block.Context()->OutputToConsole(message, 1);
    block.Fire(FailOutput);
    return BlockAccess::Done;
}

// Checks the manager, the texts and the category in turn, each with its own console message,
// before it looks at any path; then it renames the entry that equals the old path.
int RunReplacePath(const OXBehaviorContext& context)
{
    enum { OldPath = 0, NewPath, WorkingFolder, Category };
    BlockAccess block(context);
    OXPathManager* paths = block.Context()->GetPathManager();
    if (!paths)
        return ReplacePathFailed(block, "BF_ReplacePath: path manager unavailable");
    const char* oldPath = block.InputText(OldPath);
    const char* newPath = block.InputText(NewPath);
    const char* folder = block.InputText(WorkingFolder);
    const int category = block.Input(Category, 0);
    if (!oldPath || !newPath || !folder)
        return ReplacePathFailed(block, "BF_ReplacePath: invalid path parameters");
    // Tested before the category is handed to the path manager; 0 to 2 pass, -1 and 3 are refused.
    if (category < 0 || category >= PathCategoryCount)
        return ReplacePathFailed(block, "BF_ReplacePath: invalid PathIDX");
    // The parts are joined without adding a separator: folder "C:\Game" and old path "\Textures"
    // give "C:\Game\Textures", so one of the two must bring the backslash.
    const std::string wanted = std::string(folder) + oldPath;
    const std::string replacement = std::string(folder) + newPath;
    const int count = paths->GetPathCount(category);
    for (int index = 0; index < count; ++index) {
        XString name;
        paths->GetPathName(category, index, name);
        // The match is exact, including upper and lower case and any trailing separator. Only the
        // first matching entry is renamed, as the function returns straight after it.
        if (wanted == name.CStr()) {
            paths->RenamePath(category, index, XString(replacement.c_str()));
            block.Fire(OkOutput);
            return BlockAccess::Done;
        }
    }
    // Reached when no entry matches, also for an empty category; unlike the checks above this
    // prints nothing.
    block.Fire(FailOutput);
    return BlockAccess::Done;
}

// The listing never fires "OUT" and leaves "IN" active.
int RunListDir(const OXBehaviorContext& context)
{
    enum { SearchPath = 0, ArrayInput };
    BlockAccess block(context);
    OXDataArray* array = OXDataArray::Cast(block.ObjectInput(ArrayInput));
    // NoSearch covers both a missing search text and a search that could not start. A missing
    // array is no error here: the search still runs and the block returns Done.
    if (ListDirectory(block.InputText(SearchPath), array) == ListDirResult::NoSearch) {
        block.Context()->OutputToConsole("Invalid file handle", 1);
        return BlockAccess::NoFunction;
    }
    return BlockAccess::Done;
}

// Compares whole names, so an entry such as ".config" is still listed.
bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Adds one row at the end and writes the name into column 0; a failed insertion drops the name and
// the listing goes on.
void AppendName(OXDataArray& array, const char* name)
{
    if (!array.InsertRow(-1))
        return;
    // The row added with -1 is the last one, hence the count minus one.
    const int row = array.GetRowCount() - 1;
    // A row whose cell cannot be written is taken out again, so no blank row stays behind.
    if (!array.SetElementStringValue(row, 0, name))
        array.RemoveRow(row);
}

} // namespace

// Only the chosen separator is searched for: "a/b\c.txt" gives "c.txt" with the backslash and
// "b\c.txt" with the slash. A path that ends in the separator gives an empty name.
std::string FileNameFromPath(const char* path, bool slash)
{
    if (!path)
        return std::string();
    const char* separator = std::strrchr(path, slash ? '/' : '\\');
    return separator ? std::string(separator + 1) : std::string(path);
}

ListDirResult ListDirectory(const char* searchPath, OXDataArray* array)
{
    if (!searchPath)
        return ListDirResult::NoSearch;
    OxPlatform::FileSearchRecord entry;
    // The first call already fills the entry, which is why the loop below handles it before asking
    // for the next one.
    const intptr_t search = OxPlatform::FileSearchFirst(DataPath(searchPath).c_str(), &entry);
    if (search == -1)
        return ListDirResult::NoSearch;
    do {
        // Names are added behind rows the array already holds; nothing is cleared first, so
        // running the listing twice on one array doubles the names.
        if (array && !IsDotEntry(entry.name))
            AppendName(*array, entry.name);
    } while (OxPlatform::FileSearchNext(search, &entry));
    // Nothing returns between opening and closing the search, so the handle is released on every
    // path that got one. An early exit added to the loop would have to close it too.
    OxPlatform::FileSearchClose(search);
    return ListDirResult::Listed;
}

OXERROR CreateCopyFilePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_CopyFile", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Copy");
        prototype.DeclareOutput("OK");
        prototype.DeclareOutput("Fail");
        prototype.DeclareInParameter("Source", OXTYPE_STRING);
        prototype.DeclareInParameter("Destination", OXTYPE_STRING);
        // Declared without a default; RunCopyFile falls back to false, which means no overwriting.
        prototype.DeclareInParameter("Overwrite", OXTYPE_BOOL);
        prototype.SetFunction(RunCopyFile);
    });
}

OXERROR CreateCreateDirectoryPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_CreateDirectory", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OK");
        prototype.DeclareOutput("Fail");
        prototype.DeclareInParameter("Directory", OXTYPE_STRING);
        prototype.SetFunction(RunCreateDirectory);
    });
}

OXERROR CreateDeleteFilePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_DeleteFile", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OK");
        prototype.DeclareOutput("Fail");
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.SetFunction(RunDeleteFile);
    });
}

// The outputs answer a question instead of reporting success, so RunExistFile numbers them with
// its own enum: Yes is 0 and No is 1.
OXERROR CreateExistFilePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ExistFile", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("Yes");
        prototype.DeclareOutput("No");
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.SetFunction(RunExistFile);
    });
}

OXERROR CreateGetCurrentDirectoryPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GetCurrentDirectory", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OK");
        prototype.DeclareOutput("Fail");
        // Output parameters have their own numbering, so this is number 0 for SetOutputText.
        prototype.DeclareOutParameter("CurrentDirectory", OXTYPE_STRING);
        prototype.SetFunction(RunGetCurrentDirectory);
    });
}

OXERROR CreateSetCurrentDirectoryPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SetCurrentDirectory", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OK");
        prototype.DeclareOutput("Fail");
        prototype.DeclareInParameter("CurrentDirectory", OXTYPE_STRING);
        prototype.SetFunction(RunSetCurrentDirectory);
    });
}

// There is no failure output, because cutting a name always yields a text, if only an empty one.
OXERROR CreateGetFileNameFromPathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GetFileNameFromPath", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OK");
        prototype.DeclareInParameter("Path+Name", OXTYPE_STRING);
        prototype.DeclareOutParameter("FileName", OXTYPE_STRING);
        prototype.DeclareSetting("Use Slash '/'", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunGetFileNameFromPath);
    });
}

OXERROR CreateRemoveDirectoryPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_RemoveDirectory", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OK");
        prototype.DeclareOutput("Fail");
        prototype.DeclareInParameter("Directory", OXTYPE_STRING);
        prototype.SetFunction(RunRemoveDirectory);
    });
}

OXERROR CreateReplacePathPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ReplacePath", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Ok");
        prototype.DeclareOutput("Failed");
        prototype.DeclareInParameter("Old_relative_Path(\\..)", OXTYPE_STRING);
        prototype.DeclareInParameter("New_relative_Path(\\..)", OXTYPE_STRING);
        prototype.DeclareInParameter("CurrentWorking_Directory(Drive:\\..\\..)", OXTYPE_STRING);
        // The label and PathCategoryCount have to agree; a further category needs a change in
        // both.
        prototype.DeclareInParameter("PathIDX(0=Texture/1=Data/2=Sound)", OXTYPE_INT);
        prototype.SetFunction(RunReplacePath);
    });
}

OXERROR CreateListDirPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ListDir", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("IN");
        prototype.DeclareOutput("OUT");
        prototype.DeclareInParameter("SearchPath", OXTYPE_STRING);
        // Number 1, read as ArrayInput; the found names land in this array, not in an output
        // parameter.
        prototype.DeclareInParameter("Array", OXTYPE_DATAARRAY);
        prototype.SetFunction(RunListDir);
    });
}
