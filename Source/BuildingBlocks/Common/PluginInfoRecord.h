#pragma once
// The plug-in information records of a block library and of its managers
// (rows of PluginInfoFields, PluginInfoAt), and the declarations of its
// blocks, each made from rows of data: what every library's three exports
// (info count, info by index, register declarations) hand the plug-in
// manager.
#include <new>
#include <span>

#include "BlockDeclaration.h"
#include "OXContext.h"
#include "OXPluginInfoRecord.h"
#include "XArray.h"

class OXObjectDeclaration;

// One declaration per row, in the rows' order.
void RegisterDeclarationRows(XArray<OXObjectDeclaration*>* declarations, std::span<const BlockDeclarationFields> rows);

// A manager plug-in's init and exit: the manager registers itself with the
// context, which owns it from then on; the exit deletes the manager of the
// GUID.
template <class Manager>
OXERROR CreateContextManager(OXContext* context)
{
    if (context)
        new (std::nothrow) Manager(context);
    return OX_OK;
}

template <const OXGUID& Guid>
OXERROR DeleteContextManager(OXContext* context)
{
    if (context)
        delete context->GetManagerByGuid(Guid);
    return OX_OK;
}
