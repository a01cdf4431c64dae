#pragma once
// One per rasterizer plug-in: its drivers and the object-index allocator
// shared by all their contexts. The base class alone is the null rasterizer.
#include "OXRasterizerTypes.h"
#include "XArray.h"
#include "XString.h"

#include <cstdint>

class OXRasterizerContext;
class OXRasterizerDriver;

// Kept for derived rasterizers; the base class only frees them.
struct OXRasterizerReservedRecord {
    XString Strings[4];
    XArray<void*> Arrays[2];
};

class OXRasterizer
{
public:
    static constexpr int InitialIndexTableSize = 512;
    static constexpr int DynamicVertexBufferSlots = 256;
    static constexpr int ObjectTypeCount = 6;

    OXRasterizer();
    virtual ~OXRasterizer();
    OXRasterizer(const OXRasterizer&) = delete;
    OXRasterizer& operator=(const OXRasterizer&) = delete;

    virtual int Start(void* mainWindow);
    virtual void Close() {}
    virtual int GetDriverCount();
    virtual OXRasterizerDriver* GetDriver(int index);
    virtual int CreateObjectIndex(uint32_t objectType, int propagate = 1);
    virtual int ReleaseObjectIndex(int index, uint32_t objectType, int propagate = 1);
    virtual void* GetScratchBuffer(int size);

    // The hint slot of an object-type bit; unknown bits use slot 0.
    static int ObjectTypeIndex(uint32_t objectType);

    int GetObjectIndexTableSize() const { return m_ObjectsIndex.Size(); }
    void LinkRasterizer(OXRasterizer* other);

    OXRasterizerContext* m_FullscreenContext = nullptr;
    uint32_t* m_ScratchBuffer = nullptr;
    int32_t m_ScratchBufferSize = 0;
    XArray<uint8_t> m_ObjectsIndex;
    int32_t m_FirstFreeIndex[ObjectTypeCount];
    XArray<OXRasterizer*> m_OtherRasterizers;
    void* m_MainWindow = nullptr;
    XArray<OXRasterizerReservedRecord*> m_ReservedRecords;
    XArray<OXRasterizerDriver*> m_Drivers;

protected:
    void UpdateContextObjectArrays();
    void DeleteObjectInContexts(int index, uint32_t objectType);
};
