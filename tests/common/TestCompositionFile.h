// Saves the objects a test composition is made of, with every save flag, to
// the file the player then plays.
#pragma once

#include "OXContext.h"
#include "OXFile.h"
#include "OXObjectArray.h"

inline OXERROR SaveTestComposition(OXContext* context, const char* path, OXObjectArray& saved)
{
    OXFile* file = context->CreateOXFile();
    OXERROR written = file ? file->StartSave(path, 0xFFFFFFFF) : OXERR_OUTOFMEMORY;
    if (written == OX_OK) {
        file->SaveObjects(&saved, 0xFFFFFFFF);
        written = file->EndSave();
    }
    delete file;
    return written;
}
