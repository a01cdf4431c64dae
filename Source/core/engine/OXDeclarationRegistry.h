#pragma once
// The process-wide registry of building-block declarations by GUID, shared
// by every context. It owns the declarations and, through them, the
// prototypes made from them on first request.
#include "OXDefines.h"
#include "XArray.h"
#include "XHashTable.h"

class OXObjectDeclaration;
class OXBehaviorPrototype;

typedef XHashTable<OXObjectDeclaration*, OXGUID> OXObjectDeclarationTable;
typedef XHashTableIt<OXObjectDeclaration*, OXGUID> OXObjectDeclarationTableIt;

OXObjectDeclaration* CreateOXObjectDeclaration(const char* name);
OXBehaviorPrototype* CreateOXBehaviorPrototype(const char* name);
OXBehaviorPrototype* CreateOXBehaviorPrototypeRunTime(const char* name);
void OXStoreDeclaration(XArray<OXObjectDeclaration*>* declarations, OXObjectDeclaration* declaration);

OXObjectDeclaration* OXGetObjectDeclarationFromGuid(OXGUID guid);
OXBehaviorPrototype* OXGetPrototypeFromGuid(OXGUID guid);
int OXGetPrototypeDeclarationCount();
OXObjectDeclaration* OXGetPrototypeDeclaration(int index);
OXObjectDeclarationTableIt OXGetPrototypeDeclarationStartIterator();
OXObjectDeclarationTableIt OXGetPrototypeDeclarationEndIterator();
int OXRemovePrototypeDeclaration(OXObjectDeclaration* declaration);

// Enters a declaration under its GUID; false when the GUID is taken.
bool OXInsertPrototypeDeclaration(OXObjectDeclaration* declaration);
// Deletes every declaration and its prototype and empties the registry.
void OXClearPrototypeDeclarations();
