// A data array built from the input, read as a flare array by the readers
// of the add-on library in the table below (the toolbox's "BF_LensFlare" has
// a target of its own: the two libraries define the same block entry points
// and cannot be linked into one program): whatever the columns' types, the
// parameter types of parameter columns, the cells' values and sizes and the
// row count, nothing is read past a cell, every row gives an entry, and the
// entries' fades then run without a division by a zero time.
// Input: a byte choosing the reader (past the table: all of them), the
// column count (low nibble), per column its type byte and a byte choosing
// its parameter type, the row count (a byte), then per cell a size byte and
// that many value bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "LensFlare.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArray.h"

namespace {

constexpr OXGUID ParameterTypes[] = { OXTYPE_RECT,  OXTYPE_COLOR, OXTYPE_2DVECTOR, OXTYPE_ANGLE,
                                      OXTYPE_FLOAT, OXTYPE_VECTOR, OXTYPE_INT,     OXTYPE_STRING };

void ReadAsLensFlare(OXDataArray& array)
{
    FlareTable table;
    ReadFlareArray(array, table);
    if (table.Entries.size() != static_cast<size_t>(array.GetRowCount()))
        std::abort();
    ReadFlareArray(array, table);
    FlareEntry* entries = table.Entries.data();
    const int count = static_cast<int>(table.Entries.size());
    FadeFlaresByCone(entries, count, 1.0f);
    for (int frame = 0; frame < 3; ++frame)
        for (FlareEntry& entry : table.Entries)
            if (!std::isfinite(AdvanceFlareFade(entry, 16.0f)))
                std::abort();
    FadeOutFlares(entries, count);
    FadeFlaresByCone(entries, count, 0.5f);
}

// Every block that reads a flare array, one row each.
struct FlareArrayReader
{
    const char* Name;
    void (*Read)(OXDataArray& array);
};

const FlareArrayReader Readers[] = {
    { "Lens Flare", ReadAsLensFlare },
};

OXDataArray* ArrayOf(OXContext& context, FuzzBytes& input)
{
    auto* array = dynamic_cast<OXDataArray*>(context.CreateObject(OXCID_DATAARRAY, "Flares"));
    if (!array)
        return nullptr;
    const int columns = input.Next() & 0x0F;
    for (int column = 0; column < columns; ++column) {
        const auto type = static_cast<OX_ARRAYTYPE>(input.Next() % 7);
        const OXGUID parameterType = ParameterTypes[input.Next() % std::size(ParameterTypes)];
        array->InsertColumn(-1, type, "column", parameterType);
    }
    const int rows = input.Next();
    for (int row = 0; row < rows; ++row) {
        array->AddRow();
        for (int column = 0; column < array->GetColumnCount(); ++column) {
            const std::vector<uint8_t> value = input.Take(input.Next() % 24);
            if (array->GetColumnType(column) == OX_ARRAYTYPE_STRING)
                continue;
            uint8_t cell[24] = {};
            std::copy(value.begin(), value.end(), cell);
            array->SetElementValue(row, column, cell, static_cast<int>(value.size()));
        }
    }
    return array;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEngineContext engine;
    OXContext* context = engine.Context();
    if (!context)
        return 0;
    FuzzBytes input(data, size);
    const size_t chosen = input.Next();
    OXDataArray* array = ArrayOf(*context, input);
    if (!array)
        return 0;
    for (size_t reader = 0; reader < std::size(Readers); ++reader)
        if (chosen >= std::size(Readers) || chosen == reader)
            Readers[reader].Read(*array);
    context->DestroyObject(array);
    return 0;
}
