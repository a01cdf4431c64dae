#pragma once
// A typed value owned by an object. The value lives in one buffer of the
// size its type asks for; the type's callbacks create, copy, print, save and
// load it.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "OXObject.h"

struct OXParameterTypeDesc;
class OXParameterManager;
class XObjectArray;

// Object flags of the parameter classes.
constexpr OX_OBJECT_FLAGS OX_OBJECT_SAVEDASREFERENCE = 0x00001000;
constexpr OX_OBJECT_FLAGS OX_PARAMETER_SETTING = 0x00400000;
constexpr OX_OBJECT_FLAGS OX_PARAMETER_OPERATIONRESULT = 0x00800000;
constexpr OX_OBJECT_FLAGS OX_PARAMETER_DISABLED = 0x01000000;
constexpr OX_OBJECT_FLAGS OX_PARAMETER_MYSELF = 0x02000000;
constexpr OX_OBJECT_FLAGS OX_PARAMETER_SHARED = 0x04000000;
constexpr OX_OBJECT_FLAGS OX_PARAMETER_MESSAGEOWNED = 0x08000000;
// What a copy takes over from its source.
constexpr OX_OBJECT_FLAGS OX_PARAMETER_COPIEDFLAGS = 0x0FC00000;
// What a load clears before the chunk sets it again; the operation-result
// mark stays with the operation that set it.
constexpr OX_OBJECT_FLAGS OX_PARAMETER_LOADCLEAREDFLAGS = 0x0F400000;

// Types that earlier versions stored under GUIDs of their own become the
// current ones; any other GUID is returned as it is.
OXGUID OXTranslateOldParameterType(OXGUID guid);

// An object reference read from a chunk; null unless the object is there.
OXObject* OXReadChunkObject(OXStateChunk* chunk, OXContext* context);
// The same reference as a T only when the object's class is T's or derives
// from it: a file may name any object where a parameter is expected.
template <class T>
T* OXReadObjectAs(OXStateChunk* chunk, OXContext* context)
{
    return T::Cast(OXReadChunkObject(chunk, context));
}

// Moves on with every change that can give an input another final source:
// an input's source or sharing set, loaded, copied, remapped or cleared, an
// input or a parameter a resolution holds destroyed. Whatever keeps resolved
// sources keeps the number it resolved them at and resolves again once it
// differs; 0 is never a current number.
extern std::atomic<uint32_t> OXParameterTopologyGenerationCounter;
inline uint32_t OXParameterTopologyGeneration()
{
    return OXParameterTopologyGenerationCounter.load(std::memory_order_relaxed);
}
void OXNoteParameterTopologyChange();

class OXParameter : public OXObject
{
public:
    explicit OXParameter(OXContext* context, const char* name = nullptr, int type = -1);
    ~OXParameter() override;
    // With byte ReadLineStart on a cache line (see m_Size).
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* object) noexcept;
    static void operator delete(void* object, const std::nothrow_t&) noexcept;
    static constexpr size_t ReadLineStart = 16;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;

    virtual OXERROR GetValue(void* buffer, int update = 1);
    virtual OXERROR SetValue(const void* buffer, int size = 0);
    virtual OXERROR CopyValue(OXParameter* source, int update = 1);
    virtual void* GetReadDataPtr(int update = 1);
    virtual void* GetWriteDataPtr();
    virtual int SetStringValue(const char* text);
    virtual int GetStringValue(char* buffer, int update = 1);
    virtual void SetOwner(OXObject* owner);

    OXObject* GetOwner() const { return m_Owner; }
    // Type index of the parameter manager, -1 for none.
    int GetType() const;
    OXGUID GetGUID() const;
    int GetDataSize() const { return m_Size; }
    OX_CLASSID GetParameterClassID() const;
    void SetType(int type);
    void SetGUID(OXGUID guid);
    OXObject* GetValueObject(int update = 1);
    // GetValueObject for a value whose data ReadDataPtr gave.
    OXObject* ValueObjectAt(const void* data) const;
    // The 12 bytes a one-word value held in the object leaves unused, for
    // one reader that keeps beside the value what the value names (the
    // entity reads of blocks); null for other values and placements. A
    // change of the value's size clears them; no other route reads them.
    // data is what ReadDataPtr gave.
    uint8_t* SpareValueBytes(const void* data)
    {
        if (data != m_InlineValue || m_Size != 4 || m_AccessKind > AccessKind::Output)
            return nullptr;
        return m_InlineValue + 4;
    }
    static constexpr int SpareValueByteCount = 12;
    // The first byte a read of the value takes (size, access kind, then a
    // value kept in the object), for hints that fetch it early.
    const void* ValueLine() const { return &m_Size; }
    // GetReadDataPtr without the virtual call for the classes of this
    // library, whose reads are known: the value's buffer, after running the
    // operation whose result an output is.
    void* ReadDataPtr(int update = 1)
    {
        const AccessKind kind = m_AccessKind;
        if (kind <= AccessKind::Local)
            return ValueData();
        if (kind == AccessKind::Output) {
            if (update)
                RunOwningOperation();
            return ValueData();
        }
        return ReadDataPtrOfOtherKind(update);
    }
    // What ReadDataPtr(1) gives when it runs nothing and the value keeps at
    // least bytes (1 to 16) in the object. Null otherwise, where ReadDataPtr
    // answers. The usual read is of the value's own size and tests one byte,
    // the held tag: a plain value or a local then answers after one compare,
    // and only an output reads the line of the object's flags.
    [[gnu::always_inline]] const void* HeldValueFor(int bytes) const
    {
        if (ValuesInOwnBlocks)
            return nullptr;
        const unsigned tag = m_HeldTag;
        if (tag == static_cast<unsigned>(bytes)) [[likely]]
            return m_InlineValue;
        if (tag == (static_cast<unsigned>(bytes) | HeldOutputTag)) [[likely]]
            return (m_ObjectFlags & OX_PARAMETER_OPERATIONRESULT) ? nullptr : m_InlineValue;
        return HeldValueOfOtherSize(tag, bytes);
    }
    // What ReadDataPtr(0) gives for a value of exactly bytes (1 to 16) kept
    // in the object, of the kinds read alike or an output: a read that runs
    // nothing. Null otherwise, where ReadDataPtr answers.
    [[gnu::always_inline]] void* HeldValueOfSize(int bytes)
    {
        if (ValuesInOwnBlocks)
            return nullptr;
        return (m_HeldTag & ~HeldOutputTag) == static_cast<unsigned>(bytes) ? m_InlineValue : nullptr;
    }
    // WriteValue(buffer, Bytes) for a value of exactly Bytes kept in the
    // object, without WriteValue's general tests: whether it wrote. Nothing
    // is done otherwise (a value of another size or placement, a "myself"
    // local, a class written through its virtual call), and WriteValue
    // answers. Defined in OXParameterOut.h, beside WriteValue.
    template <int Bytes>
    __attribute__((always_inline)) inline bool OverwriteHeldValue(const void* buffer);
    // OverwriteHeldValue where the write runs nothing else: nothing is done
    // for an output with destinations either, whose push runs their copies.
    template <int Bytes>
    __attribute__((always_inline)) inline bool OverwriteHeldValueAlone(const void* buffer);
    // SetValue(buffer, size) without the virtual call for the classes of
    // this library when the value keeps its size: the bytes overwritten in
    // place, a local that is "myself" refused, an output's value pushed on.
    // Defined in OXParameterOut.h, where an output's destinations are known.
    // Always inline: a caller's constant size then folds the copy and the
    // size test.
    __attribute__((always_inline)) inline OXERROR WriteValue(const void* buffer, int size = 0);
    // Set by a cache of resolved sources that holds this parameter: its
    // destruction then makes every such cache resolve again.
    void NoteHeldAsSource() { m_HeldAsSource = true; }
    int IsCompatibleWith(OXParameter* parameter);
    void Enable(int enable);
    int IsEnabled() const { return (m_ObjectFlags & OX_PARAMETER_DISABLED) ? 0 : 1; }

    OXParameterTypeDesc* GetTypeDescription() const { return m_TypeDescription; }
    // Drops the description of a type being unregistered; the value stays.
    void ForgetTypeDescription() { m_TypeDescription = nullptr; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameter* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXParameterManager* ParameterManager() const;
    // Runs the operation whose result this parameter is, when it is one.
    void RunOwningOperation()
    {
        if (m_ObjectFlags & OX_PARAMETER_OPERATIONRESULT)
            RunOwningOperationOfResult();
    }
    void RunOwningOperationOfResult();
    // A zeroed buffer of the type's default size, then its create callback.
    void TakeType(OXParameterTypeDesc* description);
    // The delete callback (of a registered type), then the buffer goes.
    void DropType();
    bool ResizeBuffer(int size);
    // The id list a "Collection" value owns; null for other types.
    XObjectArray* HeldCollection() const;
    // The identifier-0x40 section: type GUID and value.
    void SaveTypeAndValue(OXStateChunk* chunk);
    OXERROR LoadTypeAndValue(OXStateChunk* chunk);
    void LoadStoredBuffer(OXStateChunk* chunk, OXGUID storedGuid);
    // Chunk of the object's class, holding the object's own section.
    OXStateChunk* StartSaveChunk(OXFile* file, uint32_t flags);
    void FinishSaveChunk(OXStateChunk* chunk, OX_CLASSID classId);

    // How ReadDataPtr and WriteValue reach the value: learnt from the class
    // at the first access; Virtual for any class they do not know.
    // The two kinds read alike come first, so that one test finds them.
    enum class AccessKind : uint8_t { Plain, Local, Output, Unknown, Virtual };
    AccessKind LearnAccessKind();
    void* ReadDataPtrOfOtherKind(int update);
    // OXParameter::SetValue(buffer, 0); bytes is the value's size.
    OXERROR OverwriteValue(const void* buffer, int bytes)
    {
        void* data = ValueData();
        if (!data || m_Size <= 0)
            return OXERR_NODATA;
        if (buffer && buffer != data)
            MoveValue(data, buffer, bytes);
        return OX_OK;
    }
    // The same for an output, whose destinations take the value on.
    inline OXERROR OverwriteOutputValue(const void* buffer, int bytes);
    // Most values are one to four words: those sizes copy without a call,
    // read whole before the write, as memmove would for overlapping bytes.
    template <size_t Bytes>
    static void MoveWords(void* destination, const void* source)
    {
        uint8_t value[Bytes];
        std::memcpy(value, source, Bytes);
        std::memcpy(destination, value, Bytes);
    }
    static void MoveValue(void* destination, const void* source, int size)
    {
        switch (size) {
        case 4: MoveWords<4>(destination, source); break;
        case 8: MoveWords<8>(destination, source); break;
        case 12: MoveWords<12>(destination, source); break;
        case 16: MoveWords<16>(destination, source); break;
        default: std::memmove(destination, source, static_cast<size_t>(size)); break;
        }
    }

    // Values up to four words live in the object, beside what reads take, so
    // a read or a write takes no further line and a parameter no allocation
    // of its own; the sanitizers' builds give every value a block, to see
    // writes past its end.
    static constexpr int InlineValueSize = 16;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool ValuesInOwnBlocks = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool ValuesInOwnBlocks = true;
#else
    static constexpr bool ValuesInOwnBlocks = false;
#endif
#else
    static constexpr bool ValuesInOwnBlocks = false;
#endif
    void ReleaseBuffer();
    // HeldValueFor where the tag is not that of the read's own size: a value
    // of the kinds read alike, or an output that is no operation's result,
    // kept in the object and at least as long as the read.
    const void* HeldValueOfOtherSize(unsigned tag, int bytes) const
    {
        if ((tag & HeldOutputTag) && (m_ObjectFlags & OX_PARAMETER_OPERATIONRESULT))
            return nullptr;
        return static_cast<int>(tag & ~HeldOutputTag) >= bytes ? m_InlineValue : nullptr;
    }
    // The held tag of the present size and kind; every change of either
    // sets it again.
    void Retag()
    {
        unsigned tag = 0;
        if (!ValuesInOwnBlocks && m_Size >= 1 && m_Size <= InlineValueSize) {
            if (m_AccessKind <= AccessKind::Local)
                tag = static_cast<unsigned>(m_Size);
            else if (m_AccessKind == AccessKind::Output)
                tag = static_cast<unsigned>(m_Size) | HeldOutputTag;
        }
        m_HeldTag = static_cast<uint8_t>(tag);
    }
    // m_Buffer: a value of one to four words is the object's own, found
    // from its size without a read of the pointer.
    void* ValueData()
    {
        if (!ValuesInOwnBlocks &&
            __builtin_expect(static_cast<unsigned>(m_Size - 1) < static_cast<unsigned>(InlineValueSize), 1))
            return m_InlineValue;
        return m_Buffer;
    }

    OXObject* m_Owner = nullptr;
    // What reads and writes take, size, kind and an inline value, lies from
    // offset 48 to 80, and the object's flags, which an output's read tests,
    // at 24: a parameter is placed with offset ReadLineStart on a line, so
    // that all of it, with a value of up to four words, is one line.
    int m_Size = 0;
    AccessKind m_AccessKind = AccessKind::Unknown;
    bool m_HeldAsSource = false;
    // Kept by OXParameterOut: whether its list of destinations has any, so
    // that a write without destinations reads no further line.
    bool m_HasDestinations = false;
    // HeldValueFor's answer in one byte, kept by Retag: the value's size
    // (1 to 16) where it lies in the object and a read of it runs nothing
    // (Plain, Local), the size with HeldOutputTag for an output, whose read
    // runs its operation when it is a result; 0 for any other value.
    static constexpr unsigned HeldOutputTag = 0x80;
    uint8_t m_HeldTag = 0;
    alignas(8) uint8_t m_InlineValue[InlineValueSize] = {};
    void* m_Buffer = nullptr;
    OXParameterTypeDesc* m_TypeDescription = nullptr;
};
