#pragma once
// Root of every engine object class: id, name, flags and owning context, and
// the virtual operations through which the context, the object manager, the
// dependency walk and the file reader and writer treat every object alike.
#include <cstddef>
#include <cstdint>
#include <new>

#include "OXDefines.h"

class OXContext;
class OXStateChunk;
class OXFile;
class OXDependencies;
class OXDependenciesContext;

// One 32-bit word per object. Bits from 0x400000 up belong to the parameter
// and behaviour classes and are only carried here.
typedef uint32_t OX_OBJECT_FLAGS;
constexpr OX_OBJECT_FLAGS OX_OBJECT_INTERFACEOBJ = 0x1;
constexpr OX_OBJECT_FLAGS OX_OBJECT_PRIVATE = 0x2;
constexpr OX_OBJECT_FLAGS OX_OBJECT_REUSEID = 0x8;
constexpr OX_OBJECT_FLAGS OX_OBJECT_TOBEDELETED = 0x10;
constexpr OX_OBJECT_FLAGS OX_OBJECT_NOTTOBESAVED = 0x20;
constexpr OX_OBJECT_FLAGS OX_OBJECT_VISIBLE = 0x40;
constexpr OX_OBJECT_FLAGS OX_OBJECT_NAMESHARED = 0x80;
constexpr OX_OBJECT_FLAGS OX_OBJECT_DYNAMIC = 0x108; // both bits 0x100 and 0x8
constexpr OX_OBJECT_FLAGS OX_OBJECT_HIERARCHICALHIDE = 0x200;
constexpr OX_OBJECT_FLAGS OX_OBJECT_UPTODATE = 0x400;
constexpr OX_OBJECT_FLAGS OX_OBJECT_TEMPMARK = 0x800;
// The same scratch mark under the name the building blocks use for it.
constexpr OX_OBJECT_FLAGS OX_OBJECT_TEMPMARKER = OX_OBJECT_TEMPMARK;
constexpr OX_OBJECT_FLAGS OX_OBJECT_FILEREFERENCE = 0x1000;

enum OX_OBJECT_SHOWOPTION
{
    OX_HIDE = 0,
    OX_SHOW = 1,
    OX_HIERARCHICALHIDE = 2,
};

class OXObject
{
public:
    OXObject(OXContext* context, const char* name = nullptr);
    // Sets nothing but the class identity, for classes built in two steps.
    OXObject();
    OXObject(const OXObject&) = delete;
    OXObject& operator=(const OXObject&) = delete;

    // Objects made while a load's arena is open come from it (OXObjectArena.h).
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* object) noexcept;
    static void operator delete(void* object, const std::nothrow_t&) noexcept;

    virtual void Show(OX_OBJECT_SHOWOPTION show = OX_SHOW);
    virtual int IsHiddenByParent();
    virtual int CanBeHide();
    virtual int IsVisible();
    virtual ~OXObject();
    virtual OX_CLASSID GetClassID();
    virtual void PreSave(OXFile* file, uint32_t flags);
    // Returns a chunk still open: derived classes append to it, the caller closes it.
    virtual OXStateChunk* Save(OXFile* file, uint32_t flags);
    virtual OXERROR Load(OXStateChunk* chunk, OXFile* file);
    virtual void PostLoad();
    virtual void PreDelete();
    virtual void CheckPreDeletion();
    virtual void CheckPostDeletion();
    virtual int GetMemoryOccupation();
    virtual int IsObjectUsed(OXObject* object, OX_CLASSID classId);
    virtual OXERROR PrepareDependencies(OXDependenciesContext& context);
    virtual OXERROR RemapDependencies(OXDependenciesContext& context);
    virtual OXERROR Copy(OXObject& source, OXDependenciesContext& context);

    OX_ID GetID() const { return m_ID; }
    // Ids are reused once their object is gone; the serial of a creation
    // never is, so an id kept with its serial names one object or none.
    uint32_t GetCreationSerial() const { return m_CreationSerial; }
    char* GetName() const { return m_Name; }
    OXContext* GetOXContext() const { return m_Context; }
    void SetName(const char* name, int shared = 0);
    // What SetName(name) does, in fewer steps for an object without a name
    // of its own or shared: one its creator has just made.
    void NameMadeObject(const char* name);
    // The same for an object a load has just made, named with one of the
    // table names the load's arena took (OXArenaAdoptNames): the object
    // borrows that name when it came from that arena, and copies it
    // otherwise. Only for such a name.
    void NameLoadedObject(const char* name);

    uint32_t GetObjectFlags() const { return m_ObjectFlags; }
    void ModifyObjectFlags(uint32_t add, uint32_t remove) { m_ObjectFlags = (m_ObjectFlags | add) & ~remove; }

    int IsDynamic() const { return (m_ObjectFlags & OX_OBJECT_DYNAMIC) == OX_OBJECT_DYNAMIC ? 1 : 0; }
    int IsHierarchicallyHide() const { return (m_ObjectFlags & OX_OBJECT_HIERARCHICALHIDE) ? 1 : 0; }
    int IsInterfaceObj() const { return static_cast<int>(m_ObjectFlags & OX_OBJECT_INTERFACEOBJ); }
    int IsPrivate() const { return static_cast<int>(m_ObjectFlags & OX_OBJECT_PRIVATE); }
    int IsNotToBeSaved() const { return static_cast<int>(m_ObjectFlags & OX_OBJECT_NOTTOBESAVED); }
    int IsToBeDeleted() const { return static_cast<int>(m_ObjectFlags & OX_OBJECT_TOBEDELETED); }
    int IsUpToDate() const { return static_cast<int>(m_ObjectFlags & OX_OBJECT_UPTODATE); }

    // Forwarded to the object's context.
    OXObject* GetOXObject(OX_ID id);
    OXERROR OXDestroyObject(OX_ID id, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    OXERROR OXDestroyObject(OXObject* object, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    OXERROR OXDestroyObjects(OX_ID* ids, int count, uint32_t options = 0, OXDependencies* dependencies = nullptr);

    // Kept by the object manager under the object's id, not in the object.
    void* GetAppData();
    void SetAppData(void* data);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // The name a copy takes from its source, by the copy options of the class.
    void CopyName(OXObject& source, OXDependenciesContext& context);

    OX_ID m_ID = 0;
    uint32_t m_CreationSerial = 0;
    char* m_Name = nullptr;
    uint32_t m_ObjectFlags = 0;
    // The name is on the heap (0), a copy in a load's arena (NameCopied) or
    // lent from the table names that arena holds (NameLent).
    uint8_t m_NameInArena = 0;
    static constexpr uint8_t NameCopied = 1;
    static constexpr uint8_t NameLent = 2;
    OXContext* m_Context = nullptr;

private:
    char* CopyOfName(const char* name, uint8_t& inArena);
    void FreeName();
};

// Null for a null context.
OXObject* OXGetObject(OXContext* context, OX_ID id);
// Nothing for a null object or one without context.
void OXDestroyObject(OXObject* object, uint32_t options = 0, OXDependencies* dependencies = nullptr);
