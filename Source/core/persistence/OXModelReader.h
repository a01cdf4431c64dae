#pragma once
// A reader of whole composition and object files.
#include <cstdint>

#include "OXDataReader.h"
#include "OXDefines.h"

class OXContext;
class OXObjectArray;
class OXCharacter;

class OXModelReader : public OXDataReader
{
public:
    // Loads the file into the context and appends the objects loaded to the list.
    virtual OXERROR Load(OXContext* context, const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags,
                         OXCharacter* character) = 0;
    // Called only on a reader whose flags have OX_READER_CANSAVE.
    virtual OXERROR Save(OXContext* context, const char* fileName, OXObjectArray* list, uint32_t saveFlags) = 0;
};
