#pragma once
// A scope handle on one of the context's reusable scratch blocks: taken at
// construction, given back (and kept for reuse) at destruction.
class OXContext;

class OXMemoryPool
{
public:
    // size counts 4-byte units.
    OXMemoryPool(OXContext* context, int size);
    ~OXMemoryPool();
    OXMemoryPool(const OXMemoryPool&) = delete;
    OXMemoryPool& operator=(const OXMemoryPool&) = delete;

    void* Mem() const { return m_Memory; }

protected:
    OXContext* m_Context = nullptr;
    void* m_Memory = nullptr;
    int m_Index = -1;
};
