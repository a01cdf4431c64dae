/*
 * Fills a growable bit set from an object's last-frame messages, where type 70 lands in bit 6 of
 * word 2.
 */
#include "MessageTypeSet.h"

#include <algorithm>

#include "OXBeObject.h"
#include "OXMessage.h"

MessageTypeSet::MessageTypeSet(OXBeObject& object)
{
    for (int index = 0; index < object.GetLastFrameMessageCount(); ++index)
        if (const OXMessage* message = object.GetLastFrameMessage(index))
            Add(message->MessageType);
}

void MessageTypeSet::Add(int32_t type)
{
    if (type < 0)
        return;
    const uint32_t word = static_cast<uint32_t>(type) >> 5;
    if (word >= m_WordCount)
        Grow(word + 1);
    Words()[word] |= 1u << (type & 31);
}

void MessageTypeSet::Grow(uint32_t wordsNeeded)
{
    uint32_t count = m_WordCount;
    while (count < wordsNeeded)
        count *= 2;
    if (count > InlineWords) {
        // The inline words are copied only on the first move to the heap; later growth resizes the
        // vector, which keeps its bits.
        if (m_Heap.empty())
            m_Heap.assign(m_Inline, m_Inline + m_WordCount);
        m_Heap.resize(count, 0);
    }
    m_WordCount = count;
}
