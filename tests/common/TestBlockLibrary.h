// The entry points the tests' own plug-ins share: each reports one plug-in
// record at version 1 and declares its few blocks at version 1.0 under one
// category. The exported functions stay in each library (C linkage, default
// visibility); these fill what they return.
#pragma once

#include <initializer_list>

#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXPluginManager.h"

struct TestBlock
{
    const char* Name;
    OXGUID Guid;
    OXPrototypeCreateFunction Create;
};

// The record for index 0, null for any other: the library holds one plug-in.
inline OXPluginInfo* TestLibraryInfo(OXPluginInfo& info, int index, OXGUID guid, const char* description,
                                     OX_PLUGIN_TYPE type = OX_PLUGIN_BUILDINGBLOCKS)
{
    if (index != 0)
        return nullptr;
    info.Guid = guid;
    info.Description = description;
    info.Type = type;
    info.Version = 1;
    return &info;
}

inline void DeclareTestBlocks(XArray<OXObjectDeclaration*>* declarations, OX_CLASSID compatibleClass,
                              const char* category, std::initializer_list<TestBlock> blocks)
{
    for (const TestBlock& block : blocks) {
        OXObjectDeclaration* declaration = CreateOXObjectDeclaration(block.Name);
        declaration->SetGuid(block.Guid);
        declaration->SetVersion(0x10000);
        declaration->SetCompatibleClassId(compatibleClass);
        declaration->SetCategory(category);
        declaration->SetCreationFunction(block.Create);
        OXStoreDeclaration(declarations, declaration);
    }
}
