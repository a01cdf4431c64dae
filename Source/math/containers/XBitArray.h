#pragma once
// Growable set of bits in 32-bit words; bit n is bit n % 32 (least
// significant first) of word n / 32. The size in bits is always words * 32.
#include <cstdint>
#include <cstring>

class XBitArray
{
public:
    // Most arrays never pass their first word, which is kept in the array
    // itself: making one allocates nothing.
    XBitArray() : m_Size(32) {}

    XBitArray(const XBitArray& source) : m_Size(source.m_Size), m_Inline(source.m_Inline)
    {
        if (!IsInline() && WordCount() > 0) {
            m_Words = new uint32_t[WordCount()];
            std::memcpy(m_Words, source.m_Words, static_cast<size_t>(WordCount()) * 4);
        }
    }

    XBitArray(XBitArray&& source) noexcept : m_Words(source.m_Words), m_Size(source.m_Size), m_Inline(source.m_Inline)
    {
        source.m_Words = nullptr;
        source.m_Size = 0;
        source.m_Inline = 0;
    }

    ~XBitArray() { delete[] m_Words; }

    XBitArray& operator=(const XBitArray& source)
    {
        if (&source == this)
            return *this;
        if (m_Size != source.m_Size) {
            delete[] m_Words;
            m_Words = nullptr;
            m_Size = source.m_Size;
            if (!IsInline() && WordCount() > 0)
                m_Words = new uint32_t[WordCount()];
        }
        if (m_Size > 0)
            std::memcpy(Words(), source.Words(), static_cast<size_t>(m_Size / 8));
        return *this;
    }

    XBitArray& operator=(XBitArray&& source) noexcept
    {
        if (&source != this) {
            delete[] m_Words;
            m_Words = source.m_Words;
            m_Size = source.m_Size;
            m_Inline = source.m_Inline;
            source.m_Words = nullptr;
            source.m_Size = 0;
            source.m_Inline = 0;
        }
        return *this;
    }

    // Size in bits.
    int Size() const { return m_Size; }

    // A bit outside the array reads as clear.
    bool IsSet(int bit) const { return bit >= 0 && bit < m_Size && (Words()[bit >> 5] & (1u << (bit & 31))) != 0; }

    bool operator[](int bit) const { return IsSet(bit); }

    void Set(int bit)
    {
        if (bit < 0)
            return;
        CheckSize(bit);
        Words()[bit >> 5] |= 1u << (bit & 31);
    }

    void Unset(int bit)
    {
        if (bit >= 0 && bit < m_Size)
            Words()[bit >> 5] &= ~(1u << (bit & 31));
    }

    // Grows until the size exceeds `bit`.
    void CheckSize(int bit)
    {
        while (m_Size <= bit)
            Grow();
    }

    void Or(const XBitArray& other)
    {
        if (m_Size < other.m_Size)
            ResizeWords(other.WordCount());
        uint32_t* words = Words();
        const uint32_t* others = other.Words();
        for (int word = 0; word < other.WordCount(); ++word)
            words[word] |= others[word];
    }

    // Bits set in both arrays stay set; the size is kept.
    void And(const XBitArray& other)
    {
        uint32_t* words = Words();
        const uint32_t* others = other.Words();
        for (int word = 0; word < WordCount(); ++word)
            words[word] &= word < other.WordCount() ? others[word] : 0u;
    }

    // True when some bit is set in both arrays.
    bool CheckCommon(const XBitArray& other) const
    {
        const int words = WordCount() < other.WordCount() ? WordCount() : other.WordCount();
        const uint32_t* mine = Words();
        const uint32_t* others = other.Words();
        for (int word = 0; word < words; ++word)
            if (mine[word] & others[word])
                return true;
        return false;
    }

    // Position of the `rank`-th clear bit (counted from 0). Without that many
    // clear bits the array grows past its old end, which is returned.
    int GetUnsetBitPosition(int rank)
    {
        int seen = 0;
        const uint32_t* words = Words();
        for (int bit = 0; bit < m_Size; ++bit) {
            if ((words[bit >> 5] & (1u << (bit & 31))) == 0) {
                if (seen == rank)
                    return bit;
                ++seen;
            }
        }
        const int scanned = m_Size;
        CheckSize(scanned);
        return scanned;
    }

    int BitSetCount() const
    {
        int count = 0;
        const uint32_t* words = Words();
        for (int word = 0; word < WordCount(); ++word)
            count += __builtin_popcount(words[word]);
        return count;
    }

    // Clears every bit; the size is kept.
    void Clear()
    {
        if (m_Size > 0)
            std::memset(Words(), 0, static_cast<size_t>(WordCount()) * 4);
    }

    void Free()
    {
        delete[] m_Words;
        m_Words = nullptr;
        m_Size = 0;
        m_Inline = 0;
    }

    // Null for an array of no words.
    const uint32_t* GetWords() const { return m_Size > 0 ? Words() : nullptr; }

private:
    int WordCount() const { return m_Size >> 5; }
    // One word lives in m_Inline; more on the heap in m_Words (null otherwise),
    // so the array holds no pointer into itself and may be moved as bytes.
    bool IsInline() const { return m_Size == 32; }
    uint32_t* Words() { return IsInline() ? &m_Inline : m_Words; }
    const uint32_t* Words() const { return IsInline() ? &m_Inline : m_Words; }

    void Grow() { ResizeWords(WordCount() == 0 ? 1 : WordCount() * 2); }

    // Grows to that many words, the new ones clear.
    void ResizeWords(int words)
    {
        const int kept = WordCount();
        if (words == 1) {
            // Only an array of no words grows to one.
            m_Inline = 0;
            m_Size = 32;
            return;
        }
        uint32_t* block = new uint32_t[words];
        if (kept > 0)
            std::memcpy(block, Words(), static_cast<size_t>(kept) * 4);
        std::memset(block + kept, 0, static_cast<size_t>(words - kept) * 4);
        delete[] m_Words;
        m_Words = block;
        m_Size = words * 32;
    }

    uint32_t* m_Words = nullptr;
    int m_Size = 0;
    uint32_t m_Inline = 0;
};
