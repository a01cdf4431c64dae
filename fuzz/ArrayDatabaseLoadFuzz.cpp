// An array database file made of the input, loaded by the database manager
// plain and scrambled: the named record of the input's first name, then a
// record that is not there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "DatabaseManager.h"
#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXDataArray.h"

namespace {

FuzzEngineContext& Engine()
{
    static FuzzEngineContext engine;
    return engine;
}

// Made after the engine, so it goes first.
DatabaseManager* Manager()
{
    static std::unique_ptr<DatabaseManager> manager(Engine().Context() ? new DatabaseManager(Engine().Context())
                                                                       : nullptr);
    return manager.get();
}

// A folder of the process's own for the file, removed at exit.
struct DatabaseFolder
{
    DatabaseFolder()
        : Folder(std::filesystem::temp_directory_path() / ("ArrayDatabaseLoadFuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(Folder);
        File = Folder / "input.db";
    }
    ~DatabaseFolder() { std::filesystem::remove_all(Folder); }

    std::filesystem::path Folder;
    std::filesystem::path File;
};

const std::filesystem::path& DatabaseFile()
{
    static DatabaseFolder folder;
    return folder.File;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Engine().Context();
    DatabaseManager* manager = Manager();
    if (!context || !manager)
        return 0;
    {
        std::ofstream file(DatabaseFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const char* text = reinterpret_cast<const char*>(data);
    const std::string first = size ? std::string(text, strnlen(text, size)) : std::string();
    for (const int crypted : {0, 1}) {
        manager->SetProperties(DatabaseFile().c_str(), crypted);
        for (const std::string& name : {first, std::string("\x01missing")}) {
            manager->LoadArray(context, true, name.c_str());
            if (OXObject* array = context->GetObjectByNameAndClass(name.c_str(), OXCID_DATAARRAY))
                context->DestroyObject(array);
        }
        manager->ClearArrays();
    }
    return 0;
}
