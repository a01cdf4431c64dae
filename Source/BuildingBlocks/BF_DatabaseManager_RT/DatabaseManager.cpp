/*
 * Keeps a list of data array names and moves those arrays between the running context and one
 * database file. SetProperties has to name the file before LoadArray or SaveArrays can do their
 * work; without it they return a result code. Loading reads the whole file, unscrambles it when
 * Crypted is set, finds the record by name and rebuilds the array from it, while saving goes the
 * other way for the registered names. A reset drops names and file, so both have to be given again
 * afterwards.
 */
#include "DatabaseManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "ArrayDatabaseFile.h"
#include "DatabaseScramble.h"
#include "NuDataPath.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXScene.h"
#include "OxFileWrite.h"

DatabaseManager::DatabaseManager(OXContext* context)
    : OXBaseManager(context, BF_DATABASE_MANAGER_GUID, "BF Database Manager")
{
    context->RegisterNewManager(this);
}

OXERROR DatabaseManager::OnOXReset()
{
    ClearArrays();
    // ClearArrays leaves the flag alone, so it is put back here to the value a new manager starts
    // with.
    Crypted = 1;
    return OX_OK;
}

int DatabaseManager::RegisterArray(const char* name)
{
    if (!name)
        return 0;
    // The comparison is exact, case included. A repeated name leaves the list unchanged, so a save
    // writes one record per name, in order of registration.
    if (std::find(RegisteredArrays.begin(), RegisteredArrays.end(), name) != RegisteredArrays.end())
        return AlreadyRegistered;
    RegisteredArrays.emplace_back(name);
    return Success;
}

void DatabaseManager::ClearArrays()
{
    RegisteredArrays.clear();
    FileName.reset();
}

bool DatabaseManager::SetProperties(const char* fileName, int crypted)
{
    // A refused name leaves the previous file and flag in place.
    if (!fileName || !*fileName)
        return false;
    FileName = fileName;
    Crypted = crypted;
    return true;
}

namespace {

// The whole file, or a result code.
int ReadWholeFile(OXContext* context, const std::string& name, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(NuDataPath::Resolve(name.c_str()).c_str(), "rb");
    if (!file) {
        // Copied at once, as the console call may change errno.
        const int error = errno;
        context->OutputToConsoleEx("BF_LoadDatabase: Error when opening file '%s' (errno=%d)", name.c_str(), error);
        return DatabaseManager::FileUnusable;
    }
    // Stays -1 when the seek fails, so the one test below catches a failed seek and a failed ftell
    // alike.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return DatabaseManager::FileUnusable;
    }
    // An empty file counts as a database without the array (33), not as an unusable file (31).
    if (size == 0) {
        std::fclose(file);
        return DatabaseManager::NoSuchArray;
    }
    bytes.resize(static_cast<size_t>(size));
    const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return read == bytes.size() ? DatabaseManager::Success : DatabaseManager::FileUnusable;
}

OXDataArray* ArrayToFill(OXContext* context, const char* name)
{
    OXDataArray* array = OXDataArray::Cast(context->GetObjectByNameAndClass(name, OXCID_DATAARRAY));
    if (!array) {
        array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name, OX_CREATE_NOCHECK));
        if (array && context->GetCurrentScene())
            context->GetCurrentScene()->AddObjectToScene(array, 0);
    }
    return array;
}

} // namespace

int DatabaseManager::LoadArray(OXContext* context, bool autoRegister, const char* arrayName)
{
    if (!arrayName) {
        context->OutputToConsole("BF_LoadDatabase: arrayName is NULL");
        return NoSuchArray;
    }
    if (!FileName || FileName->empty()) {
        context->OutputToConsoleEx("BF_LoadDatabase: database filename is NULL (arrayName='%s')", arrayName);
        return FileUnusable;
    }
    std::vector<uint8_t> bytes;
    const int read = ReadWholeFile(context, *FileName, bytes);
    if (read != Success)
        return read;
    // The flag alone decides, so it has to match the setting the file was saved with.
    if (Crypted)
        DatabaseScramble::Unscramble(bytes.data(), bytes.size());

    size_t offset = 0;
    // Searched before the array is fetched, so a name the file lacks neither creates an array nor
    // empties an existing one.
    const int found = ArrayDatabaseFile::FindRecord(bytes.data(), bytes.size(), arrayName, offset);
    if (found != ArrayDatabaseFile::Success)
        return found;
    OXDataArray* array = ArrayToFill(context, arrayName);
    if (!array)
        return FileUnusable;
    // A malformed record leaves the array emptied (or partly rebuilt).
    array->Clear(1);
    // From the last column down, so that a removal does not shift the indices still to come.
    for (int column = array->GetColumnCount() - 1; column >= 0; --column)
        array->RemoveColumn(column);
    // Registered before the record is read, so the name stays in the list even when ReadRecord
    // reports a failure.
    if (autoRegister)
        RegisterArray(arrayName);
    return ArrayDatabaseFile::ReadRecord(bytes.data(), bytes.size(), offset, *array);
}

int DatabaseManager::SaveArrays(OXContext* context)
{
    if (!FileName || FileName->empty() || RegisteredArrays.empty())
        return NothingSaved;
    std::vector<OXDataArray*> arrays;
    // All names are resolved before any bytes are built: one missing array ends the save with the
    // file untouched.
    for (const std::string& name : RegisteredArrays) {
        OXDataArray* array = OXDataArray::Cast(context->GetObjectByNameAndClass(name.c_str(), OXCID_DATAARRAY));
        if (!array)
            return ArrayGone;
        arrays.push_back(array);
    }
    std::vector<uint8_t> bytes;
    for (OXDataArray* array : arrays)
        ArrayDatabaseFile::AppendRecord(bytes, *array, context);
    if (Crypted)
        DatabaseScramble::Scramble(bytes.data(), bytes.size());

    // Written beside the old file and renamed over it once every byte is
    // on disk, keeping the old file's mode: a full disk keeps the old
    // database. A read-only database of the user's own is still replaced,
    // as making it writable first would allow; one the user could neither
    // write nor make writable is left as it is.
    const std::string path = NuDataPath::Resolve(FileName->c_str());
    if (!OxPlatform::MayReplaceFile(path.c_str()))
        return NothingSaved;
    OxPlatform::AtomicFileWriter writer;
    if (!writer.Open(path.c_str()) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit())
        return NothingSaved;
    return Success;
}
