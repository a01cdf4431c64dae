#pragma once
// The model reader of the engine's own files. It only recognises the magic;
// reading and writing are OXFile's.
#include "OXModelReader.h"

class OXOrlaLoader : public OXModelReader
{
public:
    ~OXOrlaLoader() override = default;
    void Release() override;
    OXPluginInfo* GetInfo() override;
    int GetOptionCount() override { return 0; }
    const char* GetOptionText(int) override { return nullptr; }
    int GetReaderFlags() override;
    OXERROR Load(OXContext* context, const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags,
                 OXCharacter* character) override;
    OXERROR Save(OXContext* context, const char* fileName, OXObjectArray* list, uint32_t saveFlags) override;
};
