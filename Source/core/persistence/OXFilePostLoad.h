// The passes a load makes over the objects it made, once every object has
// read its state: owners applied, then every object's PostLoad, then each
// behaviour's operations and load callback, or each owner's patch for older
// files. Written over an environment so that the passes run on the file's
// objects and, in tests, on objects of a test's own.
//
// The environment gives:
//   using Object = ...;
//   bool TableStill() const;               the table answers what creation recorded
//   Object* Lookup(OX_ID id);              the object the table answers for id
//   OX_CLASSID ClassOf(Object* object);
//   bool ClassIsBeObject(OX_CLASSID), ClassIsBehavior(OX_CLASSID);
//                                          what a cast of an object of the class answers
//   void ApplyOwner(Object*), PostLoad(Object*), LoadBehavior(Object*);
//   void ApplyPatch(Object* object, size_t index);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OXDefines.h"

namespace OXFilePostLoad {

// What the passes read of a table entry, taken before they start.
template <class Object>
struct MadeEntry
{
    Object* ObjPtr;
    OX_ID CreatedObject;
    // UnrecordedClass where the table must be asked.
    OX_CLASSID CreatedCid;
};

constexpr OX_CLASSID UnrecordedClass = -1;

// Of each entry, whether it kept its chunk and whether its object loads.
constexpr uint8_t MadeWithChunk = 1;
constexpr uint8_t MadeToLoad = 2;

// The passes reach each object once, in table order, each object a cold
// read: the object some entries ahead is asked for early. A hint only. Most
// objects' PostLoad does nothing, so that pass asks farther ahead: a few
// calls take less time than one read from memory.
constexpr size_t ObjectsAhead = 8;
constexpr size_t LoadedObjectsAhead = 32;

template <class Env>
class Passes
{
public:
    using Object = typename Env::Object;
    using Entry = MadeEntry<Object>;

    // size: the entries the passes will have, each noted once before Run.
    Passes(Env& env, int classCount, size_t size)
        : m_Env(env), m_ClassKinds(classCount > 0 ? size_t(classCount) : 0), m_Size(size),
          m_Entries(std::make_unique_for_overwrite<Entry[]>(size)),
          m_Kinds(std::make_unique_for_overwrite<uint8_t[]>(size)),
          m_Owners(std::make_unique_for_overwrite<uint32_t[]>(size)),
          m_Lasts(std::make_unique_for_overwrite<uint32_t[]>(size))
    {
        for (size_t classId = 0; classId < m_ClassKinds.size(); ++classId)
            m_ClassKinds[classId] = AskClass(static_cast<OX_CLASSID>(classId));
    }

    // While the table stands still, the entries the first and the last pass
    // act on are known from the classes creation recorded; those passes walk
    // them alone. Unrecorded entries are walked in any case.
    void Note(size_t index, const Entry& entry, uint8_t kind)
    {
        m_Entries[index] = entry;
        m_Kinds[index] = kind;
        const uint32_t position = static_cast<uint32_t>(index);
        if (entry.CreatedCid == UnrecordedClass) {
            m_Owners[m_OwnerCount] = position;
            m_OwnerCount += kind == (MadeWithChunk | MadeToLoad);
            m_Lasts[m_LastCount++] = position;
            return;
        }
        const uint8_t classKind = entry.ObjPtr ? ClassKind(entry.CreatedCid) : 0;
        m_Owners[m_OwnerCount] = position;
        m_OwnerCount += (classKind & BeObjectKind) && kind == (MadeWithChunk | MadeToLoad);
        m_Lasts[m_LastCount] = position;
        m_LastCount += (classKind & BehaviorKind) || ((classKind & BeObjectKind) && (kind & MadeWithChunk));
    }

    // Once an object leaves the table, a pass asks the table for every entry
    // from there on, as a walk of every entry would.
    void Run()
    {
        if (!m_Env.TableStill()) {
            RunEveryEntry();
            return;
        }
        Walk(m_Owners.get(), m_OwnerCount, &Passes::Owner);
        for (size_t index = 0; index < m_Size; ++index)
            Loaded(index);
        Walk(m_Lasts.get(), m_LastCount, &Passes::Last);
    }

    // Every pass over every entry.
    void RunEveryEntry()
    {
        for (size_t index = 0; index < m_Size; ++index)
            Owner(index);
        for (size_t index = 0; index < m_Size; ++index)
            Loaded(index);
        for (size_t index = 0; index < m_Size; ++index)
            Last(index);
    }

private:
    static constexpr uint8_t BeObjectKind = 1;
    static constexpr uint8_t BehaviorKind = 2;

    uint8_t AskClass(OX_CLASSID classId) const
    {
        return static_cast<uint8_t>((m_Env.ClassIsBeObject(classId) ? BeObjectKind : 0) |
                                    (m_Env.ClassIsBehavior(classId) ? BehaviorKind : 0));
    }

    uint8_t ClassKind(OX_CLASSID classId) const
    {
        return static_cast<size_t>(classId) < m_ClassKinds.size() ? m_ClassKinds[static_cast<size_t>(classId)]
                                                                  : AskClass(classId);
    }

    // The entries passed by between two of the list are ones the pass leaves
    // alone while the table stands still; it is asked before each is passed.
    void Walk(const uint32_t* indices, size_t count, void (Passes::*step)(size_t))
    {
        size_t next = 0;
        for (size_t position = 0; position < count; ++position) {
            if (position + ObjectsAhead < count)
                __builtin_prefetch(m_Entries[indices[position + ObjectsAhead]].ObjPtr);
            if (!m_Env.TableStill())
                break;
            const size_t index = indices[position];
            (this->*step)(index);
            next = index + 1;
        }
        if (!m_Env.TableStill())
            for (size_t index = next; index < m_Size; ++index)
                (this->*step)(index);
    }

    void Owner(size_t index)
    {
        if (m_Kinds[index] == (MadeWithChunk | MadeToLoad))
            if (Object* owner = Of(BeObjectKind, m_Entries[index]))
                m_Env.ApplyOwner(owner);
    }

    void Loaded(size_t index)
    {
        if (index + LoadedObjectsAhead < m_Size)
            __builtin_prefetch(m_Entries[index + LoadedObjectsAhead].ObjPtr);
        if (m_Kinds[index] & MadeToLoad)
            if (Object* object = Made(m_Entries[index]))
                m_Env.PostLoad(object);
    }

    void Last(size_t index)
    {
        if (Object* behavior = Of(BehaviorKind, m_Entries[index])) {
            m_Env.LoadBehavior(behavior);
        } else if (m_Kinds[index] & MadeWithChunk) {
            if (Object* owner = Of(BeObjectKind, m_Entries[index]))
                m_Env.ApplyPatch(owner, index);
        }
    }

    bool Recorded(const Entry& entry) const { return entry.CreatedCid != UnrecordedClass && m_Env.TableStill(); }

    Object* Made(const Entry& entry) { return Recorded(entry) ? entry.ObjPtr : m_Env.Lookup(entry.CreatedObject); }

    // The entry's object when its class is of classKind.
    Object* Of(uint8_t classKind, const Entry& entry)
    {
        if (!Recorded(entry)) {
            Object* object = m_Env.Lookup(entry.CreatedObject);
            return object && (ClassKind(m_Env.ClassOf(object)) & classKind) ? object : nullptr;
        }
        return entry.ObjPtr && (ClassKind(entry.CreatedCid) & classKind) ? entry.ObjPtr : nullptr;
    }

    Env& m_Env;
    std::vector<uint8_t> m_ClassKinds;
    size_t m_Size;
    std::unique_ptr<Entry[]> m_Entries;
    std::unique_ptr<uint8_t[]> m_Kinds;
    std::unique_ptr<uint32_t[]> m_Owners;
    std::unique_ptr<uint32_t[]> m_Lasts;
    size_t m_OwnerCount = 0;
    size_t m_LastCount = 0;
};

} // namespace OXFilePostLoad
