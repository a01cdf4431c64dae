/*
 * Borrows a scratch block by index for one scope; a null context yields none.
 */
#include "OXMemoryPool.h"

#include "OXContext.h"

OXMemoryPool::OXMemoryPool(OXContext* context, int size) : m_Context(context)
{
    if (m_Context)
        m_Memory = m_Context->AllocateMemoryPool(size, m_Index);
}

OXMemoryPool::~OXMemoryPool()
{
    if (m_Context)
        m_Context->ReleaseMemoryPool(m_Index);
}
