/*
 * Ends a message's life when its last reference is released.
 */
#include "OXMessage.h"

int OXMessage::Release()
{
    // Kept in a local because the member is gone after the delete.
    const int left = --m_RefCount;
    if (left <= 0)
        delete this;
    return left;
}
