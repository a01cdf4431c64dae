// What a state chunk asks of the file it is bound to.
#include "OXFile.h"
#include "OXStateChunk.h"

int OXStateChunk::FileIndexOf(OX_ID id) const
{
    return m_File ? m_File->SaveFindObjectIndex(id) : -1;
}

OX_ID OXStateChunk::FileObjectId(int index) const
{
    return m_File ? m_File->LoadFindObject(index) : 0;
}

OXContext* OXStateChunk::FileContext() const
{
    return m_File ? m_File->GetContext() : nullptr;
}
