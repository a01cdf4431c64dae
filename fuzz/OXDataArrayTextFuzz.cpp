// A tab-separated text file imported into an array of every column type,
// replacing rows and appending them, then exported again. Input: the first
// byte picks the first column, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "FuzzEngineContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"

namespace {

// Writes the input to a text file, imports it into a typed array, exports the array and imports
// that export into a second one. The environment is made once: it owns the context and a folder
// for the two files, and removes the folder when it is destroyed. Both files keep the same names,
// so each run overwrites them, and MakeArray gives the two arrays the same columns.
class TextFuzzEnvironment : public FuzzEngineContext
{
public:
    TextFuzzEnvironment()
    {
        std::error_code error;
        // The process id keeps fuzzers running side by side from overwriting each other's files.
        m_Folder = std::filesystem::temp_directory_path(error) / ("OXDataArrayTextFuzz" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder, error);
        if (m_Context)
            m_Context->CreateObject(OXCID_BEOBJECT, "Named");
    }
    ~TextFuzzEnvironment()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    std::string PathOf(const char* leaf) const { return (m_Folder / leaf).string(); }

private:
    std::filesystem::path m_Folder;
};

TextFuzzEnvironment& Environment()
{
    static TextFuzzEnvironment environment;
    return environment;
}

OXDataArray* MakeArray(OXContext* context)
{
    OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Fuzzed"));
    if (!array)
        return nullptr;
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Int");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Float");
    array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "String");
    array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Object");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Vector", OXTYPE_VECTOR);
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Text", OXTYPE_STRING);
    // Rows that exist before the import, so that replacing has something to work on.
    for (int row = 0; row < 3; ++row)
        array->AddRow();
    return array;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextFuzzEnvironment& environment = Environment();
    OXContext* context = environment.Context();
    if (!context || !data || size == 0 || size > (1u << 20))
        return 0;
    // The byte is taken as signed, so the column runs from -7 to 7 and can fall outside the six
    // that exist: 0xFD gives -3, and 7 stays 7.
    const int firstColumn = static_cast<int>(static_cast<int8_t>(data[0])) % 8;
    const std::string input = environment.PathOf("input.txt");
    const std::string output = environment.PathOf("output.txt");
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        // An input of one byte leaves an empty file.
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    OXDataArray* array = MakeArray(context);
    if (!array)
        return 0;
    // Replacing comes first, so the appending import that follows works on rows already filled
    // from the same file.
    array->LoadElements(input.c_str(), 0, firstColumn);
    array->LoadElements(input.c_str(), 1, firstColumn);
    // The 6 matches the number of columns MakeArray inserts.
    array->WriteElements(output.c_str(), firstColumn, 6, 0);
    OXDataArray* again = MakeArray(context);
    if (again) {
        again->LoadElements(output.c_str(), 1, 0);
        context->DestroyObject(again);
    }
    context->DestroyObject(array);
    return 0;
}
