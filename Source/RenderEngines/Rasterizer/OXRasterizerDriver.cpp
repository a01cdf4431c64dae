/*
 * Creates contexts tied to this driver and owns them through m_Contexts until DestroyContext or
 * the destructor deletes them.
 */
#include "OXRasterizerDriver.h"

#include "OXRasterizerContext.h"

OXRasterizerDriver::~OXRasterizerDriver()
{
    for (OXRasterizerContext* context : m_Contexts)
        delete context;
}

OXRasterizerContext* OXRasterizerDriver::CreateContext()
{
    OXRasterizerContext* context = new OXRasterizerContext(this);
    m_Contexts.PushBack(context);
    // The owner's index table may have outgrown the initial tables.
    if (m_Owner)
        context->UpdateObjectArrays(m_Owner);
    return context;
}

int OXRasterizerDriver::DestroyContext(OXRasterizerContext* context)
{
    // Only a context found in the list is deleted, so one already removed is not freed twice.
    if (m_Contexts.Remove(context))
        delete context;
    return 1;
}
