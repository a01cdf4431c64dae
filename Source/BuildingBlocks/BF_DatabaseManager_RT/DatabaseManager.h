#pragma once
// The game's database manager: the names of the data arrays that make up
// the database, the file they are saved into, and whether it is scrambled.
// A context reset forgets the names and the file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OXBaseManager.h"

class OXContext;

constexpr OXGUID BF_DATABASE_MANAGER_GUID(0x4DB6188E, 0x287E1410);

class DatabaseManager : public OXBaseManager
{
public:
    enum Result : int {
        Success = 1,
        AlreadyRegistered = 21,
        FileUnusable = 31,
        FileMalformed = 32,
        NoSuchArray = 33,
        NothingSaved = 41,
        ArrayGone = 42,
    };

    explicit DatabaseManager(OXContext* context);

    // PostProcess, PreClearAll, PostClearAll, OnOXInit, OnOXEnd, OnOXPlay
    // and OnOXReset, of which only the reset acts.
    uint32_t GetValidFunctionsMask() override { return 0x41F8; }
    OXERROR OnOXReset() override;

    // 0 for no name.
    int RegisterArray(const char* name);
    void ClearArrays();
    bool SetProperties(const char* fileName, int crypted);
    int LoadArray(OXContext* context, bool autoRegister, const char* arrayName);
    // The file is replaced whole or not at all.
    int SaveArrays(OXContext* context);

    const std::vector<std::string>& GetRegisteredArrays() const { return RegisteredArrays; }
    const std::optional<std::string>& GetFileName() const { return FileName; }
    int GetCrypted() const { return Crypted; }

private:
    std::vector<std::string> RegisteredArrays;
    std::optional<std::string> FileName;
    int32_t Crypted = 1;
};
