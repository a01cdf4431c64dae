// A data array loaded from a hostile chunk, then read cell by cell, sorted,
// saved and loaded again. Input: a chunk in its buffer form.
#include <cstddef>
#include <cstdint>

#include "FuzzChunkInput.h"
#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXStateChunk.h"

namespace {

// Loads a data array from the input chunk, walks and sorts it, then saves it and loads the result
// into a second array. The engine is created once and shared, so both arrays are destroyed at the
// end of a run.
FuzzEngineContext& Engine()
{
    static FuzzEngineContext engine;
    return engine;
}

void Exercise(OXDataArray* array)
{
    char text[64];
    // Text is read from at most 64 rows, and the loop below handles at most 8 columns, which
    // bounds the work when a chunk declares a large array.
    for (int row = 0; row < array->GetRowCount() && row < 64; ++row)
        for (int column = 0; column < array->GetColumnCount(); ++column)
            array->GetElementStringValue(row, column, text, sizeof(text));
    int best = 0;
    for (int column = 0; column < array->GetColumnCount() && column < 8; ++column) {
        array->GetHighest(column, best);
        array->GetCount(column, OX_COMP_EQUAL, 0);
        array->Sort(column, 0);
    }
    array->PostLoad();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Engine().Context();
    OXStateChunk chunk;
    if (!context || !ChunkFromFuzzInput(data, size, chunk))
        return 0;
    OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Fuzzed"));
    if (!array)
        return 0;
    array->Load(&chunk, nullptr);
    Exercise(array);

    OXStateChunk* saved = array->Save(nullptr, 0);
    OXDataArray* copy = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Reloaded"));
    if (copy && saved)
        copy->Load(saved, nullptr);
    // The saved chunk is deleted only after the copy has read it.
    DeleteOXStateChunk(saved);
    context->DestroyObject(copy);
    context->DestroyObject(array);
    return 0;
}
