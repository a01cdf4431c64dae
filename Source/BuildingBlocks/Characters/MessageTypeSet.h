#pragma once
// The message types an object received in the last frame, as a bit set:
// one bit test per question. It starts with 32 bits and doubles its number
// of 32-bit words while a type does not fit; the first words live inside
// the set, so that most frames allocate nothing.
#include <cstdint>
#include <vector>

class OXBeObject;

class MessageTypeSet
{
public:
    // The types of the object's last-frame messages; negative ones are left out.
    explicit MessageTypeSet(OXBeObject& object);

    void Add(int32_t type);
    bool Has(int32_t type) const
    {
        if (type < 0)
            return false;
        const uint32_t word = static_cast<uint32_t>(type) >> 5;
        return word < m_WordCount && (Words()[word] & (1u << (type & 31)));
    }

private:
    static constexpr uint32_t InlineWords = 8;
    const uint32_t* Words() const { return m_Heap.empty() ? m_Inline : m_Heap.data(); }
    uint32_t* Words() { return m_Heap.empty() ? m_Inline : m_Heap.data(); }
    void Grow(uint32_t wordsNeeded);

    uint32_t m_Inline[InlineWords] = {};
    std::vector<uint32_t> m_Heap;
    uint32_t m_WordCount = 1;
};
