// A data array built from the input (its columns' kinds and parameter
// types, its row count and every cell's bytes) read as the flare array of
// the toolbox's "BF_LensFlare", read again with the same rows, then faded
// and view-tested frame by frame with values from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Blocks/LensFlare.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"

namespace {

FuzzEngineContext& Engine()
{
    static FuzzEngineContext engine;
    return engine;
}

// The kinds the flare columns take, and some they do not.
const OXGUID ParameterTypes[] = { OXTYPE_RECT,   OXTYPE_COLOR, OXTYPE_2DVECTOR, OXTYPE_ANGLE,
                                  OXTYPE_VECTOR, OXTYPE_FLOAT, OXTYPE_BOOL,     OXTYPE_STRING };
constexpr int MaximumColumns = 12;
constexpr int MaximumRows = 40;
constexpr size_t MaximumCell = 48;

float NextFloat(FuzzBytes& bytes)
{
    const int32_t word = bytes.NextInt();
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

void BuildArray(OXDataArray& array, FuzzBytes& bytes)
{
    const int columns = bytes.Next() % (MaximumColumns + 1);
    for (int column = 0; column < columns; ++column) {
        // Kinds outside the five are offered too: the array refuses them.
        const auto kind = static_cast<OX_ARRAYTYPE>(bytes.Next() % 7);
        const OXGUID type = ParameterTypes[bytes.Next() % (sizeof(ParameterTypes) / sizeof(ParameterTypes[0]))];
        array.InsertColumn(-1, kind, "Column", type);
    }
    const int rows = bytes.Next() % (MaximumRows + 1);
    for (int row = 0; row < rows; ++row) {
        array.AddRow();
        for (int column = 0; column < array.GetColumnCount(); ++column) {
            if (array.GetColumnType(column) == OX_ARRAYTYPE_STRING ||
                array.GetColumnType(column) == OX_ARRAYTYPE_OBJECT)
                continue;
            // A size of 0 would copy the parameter's own size: at least a byte.
            const size_t size = 1 + bytes.Next() % MaximumCell;
            std::vector<uint8_t> cell = bytes.Take(size);
            // Number cells read a word whatever the size.
            cell.resize(std::max<size_t>(size, 4));
            array.SetElementValue(row, column, cell.data(), static_cast<int>(size));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Engine().Context();
    if (!context)
        return 0;
    auto* array = static_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, "Flares"));
    if (!array)
        return 0;
    FuzzBytes bytes(data, size);
    BuildArray(*array, bytes);
    FlareList list;
    ReadFlareArray(list, *array);
    ReadFlareArray(list, *array);
    for (FlareRecord& flare : list.Records)
        flare.State = bytes.Next() % 5;
    for (int frame = 0; frame < 8; ++frame) {
        UpdateFlareStates(list, NextFloat(bytes), NextFloat(bytes), bytes.NextInt(), NextFloat(bytes));
        for (FlareRecord& flare : list.Records)
            AdvanceFlareFade(flare);
    }
    context->DestroyObject(array);
    return 0;
}
