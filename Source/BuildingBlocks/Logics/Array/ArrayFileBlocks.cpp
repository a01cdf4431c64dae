/*
 * Loads the target array from a text file and saves a range of its columns to one. Both run
 * functions find the array, turn the "File" input into a path, call the array's own reader or
 * writer and end in FinishWith, which picks the output pin. Loading searches the data paths for
 * the name, while saving puts a relative name in the folder of the last loaded composition.
 */
#include "ArrayFileBlocks.h"

#include <cstring>
#include <string>

#include "ArrayMachinery.h"
#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXPathMaker.h"
#include "OXPathManager.h"
#include "OXPathSplitter.h"
#include "XString.h"

namespace {

// Pin indexes, in the order both prototypes declare their two outputs.
enum FileOutputs { Done = 0, FileError = 1 };

// A file failure is told through the second pin, and the run functions still return Done;
// TargetError is kept for a missing array.
void FinishWith(BlockAccess& block, bool succeeded)
{
    block.Consume(InPin);
    block.Fire(succeeded ? Done : FileError);
}

// ---------------------------------------------------------------------------
// Array Load

enum LoadInputs { LoadFile = 0, LoadAppend = 1, LoadFirstColumn = 2 };

int RunArrayLoad(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const char* text = block.InputText(LoadFile);
    // A copy of its own is needed because ResolveFileName replaces the name with the path it
    // finds.
    XString path(text ? text : "");
    OXPathManager* paths = context.Context->GetPathManager();
    // Without a path manager the name counts as unresolved.
    const bool resolved = paths && paths->ResolveFileName(path, OX_DATA_PATH_IDX, -1) == OX_OK;
    const int append = block.Input<int>(LoadAppend, 1);
    const int firstColumn = block.Input<int>(LoadFirstColumn, 0);
    // An unresolved name short-circuits the call, so the array is left untouched and "File Error"
    // fires.
    FinishWith(block, resolved && array->LoadElements(path.CStr(), append, firstColumn));
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Array Save

enum SaveInputs { SaveFile = 0, SaveFirstColumn = 1, SaveColumnCount = 2, SaveAppend = 3 };

// Longest path the folder of the composition and the name may make together.
constexpr size_t LongestJoinedPath = OXPathMaker::PathSize - 1;

// Drive and folder of the path, with the separator that ends the folder.
size_t FolderLength(const char* path)
{
    // Either separator may end the folder, and the later one counts. "C:\Data\a.olc" gives 8,
    // "C:a.olc" gives 2 and "a.olc" gives 0.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    if (last)
        return static_cast<size_t>(last - path) + 1;
    // Setting bit 0x20 lowers an ASCII letter, so "C:" and "c:" both pass. An empty path fails the
    // letter test before its second character is read.
    const bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
    return drive ? 2 : 0;
}

// The name as given when it is absolute, else joined to the folder of the
// last composition loaded; false when the joined path would not fit whole
// (it would name another file).
bool SavePath(OXContext& context, const char* name, std::string& path)
{
    OXPathManager* paths = context.GetPathManager();
    // An absolute name is taken whole, without the length limit that applies to joined paths.
    if (paths && paths->PathIsAbsolute(XString(name))) {
        path = name;
        return true;
    }
    const char* composition = context.GetLastOlcLoaded();
    const OXPathSplitter split(composition);
    const size_t folder = std::strlen(split.GetDrive()) + std::strlen(split.GetDir());
    // The first test catches a folder that the splitter did not return in full; the second keeps
    // room for the terminator. "C:\Data\" and "out.txt" need 8 + 7 = 15 characters.
    if (folder != FolderLength(composition) || folder + std::strlen(name) > LongestJoinedPath)
        return false;
    // The path maker is a temporary, so its text is copied into the string before it goes away.
    path = OXPathMaker(split.GetDrive(), split.GetDir(), name, nullptr).GetFileName();
    return true;
}

int RunArraySave(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const char* name = block.InputText(SaveFile);
    std::string path;
    const bool fits = SavePath(*context.Context, name ? name : "", path);
    const int firstColumn = block.Input<int>(SaveFirstColumn, 0);
    const int columnCount = block.Input<int>(SaveColumnCount, 1);
    const int append = block.Input<int>(SaveAppend, 0);
    // When the name did not fit, path is still empty and must not be written to; the short circuit
    // goes straight to "Write Error".
    FinishWith(block, fits && array->WriteElements(path.c_str(), firstColumn, columnCount, append));
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateArrayLoadPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Array Load", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out", "File Error");
        // No default is declared, so the run function replaces a null text with an empty name.
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.DeclareInParameter("Append", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("First Column", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunArrayLoad);
    });
}

OXERROR CreateArraySavePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Array Save", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out", "Write Error");
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.DeclareInParameter("First Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Number of Column", OXTYPE_INT, "1");
        // Saving declares FALSE where loading declares TRUE; each agrees with the fallback in its
        // run function.
        prototype.DeclareInParameter("Append", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunArraySave);
    });
}
