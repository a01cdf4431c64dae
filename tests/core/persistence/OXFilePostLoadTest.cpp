/*
 * Checks OXFilePostLoad::Passes against a plain three-walk reference by running both on randomly
 * built tables and comparing the callbacks they make. For each seed, two worlds are built alike
 * and filled by MakeTable; OldPasses drives one, while the other is driven through Note for every
 * entry and then Run. Callbacks are logged and may also change the object table, so a single call
 * made out of order shifts the random draws of that world and shows up in later records. At the
 * end the logs and removal counts must agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "OXFilePostLoad.h"

namespace {

using OXFilePostLoad::MadeEntry;
using OXFilePostLoad::MadeToLoad;
using OXFilePostLoad::MadeWithChunk;
using OXFilePostLoad::UnrecordedClass;

struct FakeObject
{
    OX_ID Id;
    OX_CLASSID ClassId;
};

enum class Call { Owner, PostLoad, Behavior, Patch };

// Objects are compared by id rather than address, because each world allocates its own. Index is
// the entry's position for a patch call and 0 for the others.
struct Record
{
    Call What;
    OX_ID Id;
    size_t Index;
    bool operator==(const Record&) const = default;
};

// A table of objects by id whose callbacks log themselves and, now and
// then, take objects out of the table or put other objects under their ids.
// Its side effects come from its own generator, so two worlds of one seed
// act alike for as long as they are called alike.
class World
{
public:
    using Object = FakeObject;

    World(uint32_t seed, int classCount) : m_Random(seed), m_ClassCount(classCount)
    {
        std::uniform_int_distribution<int> kind(0, 3);
        for (int classId = 0; classId < classCount + 4; ++classId)
            m_ClassKinds.push_back(static_cast<uint8_t>(kind(m_Random)));
        // A quarter of the worlds get 0 and never edit the table from a callback; the rest edit
        // after 1 to 30 percent of calls.
        m_EditChance = std::uniform_int_distribution<int>(0, 3)(m_Random) == 0 ? 0 : 1 + int(m_Random() % 30);
    }

    FakeObject* Make(OX_CLASSID classId)
    {
        // The id is the table's size before the push, so an object's id is also its slot, which
        // Lookup relies on.
        m_Objects.push_back(std::make_unique<FakeObject>(FakeObject{static_cast<OX_ID>(m_Table.size()), classId}));
        m_Table.push_back(m_Objects.back().get());
        return m_Objects.back().get();
    }

    size_t TableSize() const { return m_Table.size(); }
    std::mt19937& Random() { return m_Random; }
    void SetWatched(bool watched) { m_Watched = watched; }
    // Counts only when a live object leaves its slot; unknown ids and slots already empty change
    // nothing.
    void Remove(OX_ID id)
    {
        if (id < m_Table.size() && m_Table[id]) {
            m_Table[id] = nullptr;
            ++m_Removals;
        }
    }
    uint64_t Removals() const { return m_Removals; }
    void SetRemovalsAtCreation(uint64_t removals) { m_RemovalsAtCreation = removals; }
    const std::vector<Record>& Log() const { return m_Log; }

    // Removals only grow, so once one moves the count past the baseline this stays false until the
    // baseline is set anew. An unwatched world is never still, even with no removal.
    bool TableStill() const { return m_Watched && m_Removals == m_RemovalsAtCreation; }
    FakeObject* Lookup(OX_ID id) { return id < m_Table.size() ? m_Table[id] : nullptr; }
    static OX_CLASSID ClassOf(FakeObject* object) { return object->ClassId; }
    bool ClassIsBeObject(OX_CLASSID classId) const { return (KindOf(classId) & 1) != 0; }
    bool ClassIsBehavior(OX_CLASSID classId) const { return (KindOf(classId) & 2) != 0; }
    bool IsBeObject(FakeObject* object) const { return ClassIsBeObject(object->ClassId); }
    bool IsBehavior(FakeObject* object) const { return ClassIsBehavior(object->ClassId); }
    void ApplyOwner(FakeObject* object) { Called(Call::Owner, object, 0); }
    void PostLoad(FakeObject* object) { Called(Call::PostLoad, object, 0); }
    void LoadBehavior(FakeObject* object) { Called(Call::Behavior, object, 0); }
    void ApplyPatch(FakeObject* object, size_t index) { Called(Call::Patch, object, index); }

private:
    // Classes past the registry's count are asked of a rule of their own.
    uint8_t KindOf(OX_CLASSID classId) const
    {
        // The vector holds four kinds more than the class count. With a count of 2 it answers for
        // ids 0 to 5; id 6 falls to the formula, 6 * 7 + 3 = 45, and 45 & 3 = 1, a BeObject that
        // is no behavior. Either way the answer depends on the id alone, so caching it per class
        // is sound.
        if (classId >= 0 && static_cast<size_t>(classId) < m_ClassKinds.size())
            return m_ClassKinds[static_cast<size_t>(classId)];
        return static_cast<uint8_t>((classId * 7 + 3) & 3);
    }

    void Called(Call what, FakeObject* object, size_t index)
    {
        // Logged before any edit, so the record stands even if the call then removes its own
        // object.
        m_Log.push_back({what, object->Id, index});
        if (m_EditChance == 0 || int(m_Random() % 100) >= m_EditChance)
            return;
        const OX_ID id = static_cast<OX_ID>(m_Random() % m_Table.size());
        switch (m_Random() % 3) {
        case 0:
            Remove(id);
            break;
        case 1:
            Remove(object->Id);
            break;
        default:
            // Another object, of another class, answers for the id.
            if (m_Table[id]) {
                // Going through Remove makes a replacement count as a removal. Without it
                // TableStill would stay true and an entry's old pointer would be used in place of
                // the new object.
                Remove(id);
                m_Objects.push_back(std::make_unique<FakeObject>(
                    FakeObject{id, static_cast<OX_CLASSID>(m_Random() % (m_ClassCount + 3))}));
                m_Table[id] = m_Objects.back().get();
            }
            break;
        }
    }

    std::mt19937 m_Random;
    int m_ClassCount;
    std::vector<uint8_t> m_ClassKinds;
    int m_EditChance = 0;
    // Owns every object ever made, including removed ones, so pointers held by entries and by
    // running callbacks stay valid after an edit.
    std::vector<std::unique_ptr<FakeObject>> m_Objects;
    std::vector<FakeObject*> m_Table;
    uint64_t m_Removals = 0;
    uint64_t m_RemovalsAtCreation = 0;
    bool m_Watched = true;
    std::vector<Record> m_Log;
};

// The passes as the load made them before they knew their entries ahead:
// three walks of every entry, each class asked through a cast of its first
// object.
template <bool BeObject>
class OldCastByClass
{
public:
    OldCastByClass(World& world, int classCount)
        : m_World(world), m_Answers(static_cast<size_t>(classCount > 0 ? classCount : 0), -1)
    {
    }
    FakeObject* operator()(FakeObject* object) { return object ? Of(World::ClassOf(object), object) : nullptr; }
    FakeObject* Of(OX_CLASSID classId, FakeObject* object)
    {
        // Classes outside the registry have no slot in the cache and are asked anew each time;
        // with a count of 0 that is every class.
        if (classId < 0 || static_cast<size_t>(classId) >= m_Answers.size())
            return Cast(object);
        int8_t& answer = m_Answers[static_cast<size_t>(classId)];
        if (answer == -1)
            answer = Cast(object) ? 1 : 0;
        return answer ? object : nullptr;
    }

private:
    FakeObject* Cast(FakeObject* object)
    {
        return (BeObject ? m_World.IsBeObject(object) : m_World.IsBehavior(object)) ? object : nullptr;
    }
    World& m_World;
    // One slot per registry class: -1 not asked yet, 0 no, 1 yes.
    std::vector<int8_t> m_Answers;
};

void OldPasses(World& world, int classCount, const MadeEntry<FakeObject>* entries, const uint8_t* kinds, size_t size)
{
    // Evaluated afresh for each entry, since any callback may have edited the table. From the
    // first removal on, entries are resolved by id instead of by their stored pointer.
    auto recorded = [&](const MadeEntry<FakeObject>& entry) {
        return entry.CreatedCid != UnrecordedClass && world.TableStill();
    };
    auto made = [&](const MadeEntry<FakeObject>& entry) {
        return recorded(entry) ? entry.ObjPtr : world.Lookup(entry.CreatedObject);
    };
    auto of = [&](auto& cast, const MadeEntry<FakeObject>& entry) -> FakeObject* {
        if (!recorded(entry))
            return cast(world.Lookup(entry.CreatedObject));
        return entry.ObjPtr ? cast.Of(entry.CreatedCid, entry.ObjPtr) : nullptr;
    };
    OldCastByClass<true> asBeObject(world, classCount);
    OldCastByClass<false> asBehavior(world, classCount);
    // Needs both flags, so an entry with only one of them gets no owner call.
    for (size_t index = 0; index < size; ++index)
        if (kinds[index] == (MadeWithChunk | MadeToLoad))
            if (FakeObject* owner = of(asBeObject, entries[index]))
                world.ApplyOwner(owner);
    for (size_t index = 0; index < size; ++index)
        if (kinds[index] & MadeToLoad)
            if (FakeObject* object = made(entries[index]))
                world.PostLoad(object);
    // Every entry is tried as a behavior whatever its flags. An object that is both kinds gets
    // LoadBehavior and no patch.
    for (size_t index = 0; index < size; ++index) {
        if (FakeObject* behavior = of(asBehavior, entries[index])) {
            world.LoadBehavior(behavior);
        } else if (kinds[index] & MadeWithChunk) {
            if (FakeObject* owner = of(asBeObject, entries[index]))
                world.ApplyPatch(owner, index);
        }
    }
}

struct Table
{
    std::vector<MadeEntry<FakeObject>> Entries;
    std::vector<uint8_t> Kinds;
};

// A load's table as creation leaves it: most entries name the object made
// for them with its class, some are unrecorded, name no object or an id the
// table never had, and objects of classes past the registry's count.
Table MakeTable(World& world, int classCount)
{
    std::mt19937& random = world.Random();
    // A quarter of the tables have 0 to 3 entries, so empty and tiny loads come up often; the
    // others have up to 119.
    const size_t size = random() % 4 == 0 ? random() % 4 : random() % 120;
    Table table;
    for (size_t index = 0; index < size; ++index) {
        const OX_CLASSID classId = static_cast<OX_CLASSID>(random() % (classCount + 3));
        FakeObject* object = random() % 10 == 0 ? nullptr : world.Make(classId);
        // An entry without an object carries id 0, which is a real slot once anything was made.
        // Being unrecorded, it resolves through Lookup to whatever object 0 is at that moment.
        MadeEntry<FakeObject> entry{object, object ? object->Id : 0, object ? classId : UnrecordedClass};
        switch (random() % 8) {
        case 0:
            entry.CreatedCid = UnrecordedClass;
            break;
        case 1:
            // At most 119 objects exist here, so ids from 100000 up find nothing. The pointer
            // stays set, but the unrecorded class keeps it from being used.
            if (object)
                entry.CreatedObject = 100000 + static_cast<OX_ID>(random() % 4);
            entry.CreatedCid = UnrecordedClass;
            break;
        default:
            break;
        }
        table.Entries.push_back(entry);
        table.Kinds.push_back(static_cast<uint8_t>(random() % 4));
    }
    // Sometimes the table moved before the passes, or no manager watches it.
    switch (random() % 8) {
    case 0:
        // The size check avoids a modulo by zero when no object was made. The removal means no
        // entry can be taken at its stored pointer from the first pass on.
        if (world.TableSize() > 0)
            world.Remove(static_cast<OX_ID>(random() % world.TableSize()));
        break;
    case 1:
        world.SetWatched(false);
        break;
    default:
        break;
    }
    return table;
}

TEST(OXFilePostLoadTest, PassesOverTheEntriesKnownAheadCallWhatWalksOfEveryEntryCall)
{
    int runsWithEdits = 0;
    int runsStillThroughout = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        const int classCount = static_cast<int>(seed % 9);
        World oldWorld(seed, classCount);
        World newWorld(seed, classCount);
        // Both tables must come from equal seeds and equal calls, which leaves the two generators
        // at the same point before the passes begin.
        const Table oldTable = MakeTable(oldWorld, classCount);
        const Table newTable = MakeTable(newWorld, classCount);
        OldPasses(oldWorld, classCount, oldTable.Entries.data(), oldTable.Kinds.data(), oldTable.Entries.size());
        OXFilePostLoad::Passes<World> passes(newWorld, classCount, newTable.Entries.size());
        for (size_t index = 0; index < newTable.Entries.size(); ++index)
            passes.Note(index, newTable.Entries[index], newTable.Kinds[index]);
        passes.Run();
        // Equal sizes are required first, as the loop below indexes both logs by the old one's
        // length.
        ASSERT_EQ(oldWorld.Log().size(), newWorld.Log().size()) << "seed " << seed;
        for (size_t call = 0; call < oldWorld.Log().size(); ++call) {
            const Record& expected = oldWorld.Log()[call];
            const Record& actual = newWorld.Log()[call];
            ASSERT_EQ(expected, actual) << "seed " << seed << ", call " << call << ": expected call "
                                        << int(expected.What) << " of " << expected.Id << ", got "
                                        << int(actual.What) << " of " << actual.Id;
        }
        // The log does not record edits, so their number is compared separately.
        ASSERT_EQ(oldWorld.Removals(), newWorld.Removals()) << "seed " << seed;
        runsWithEdits += oldWorld.Removals() > 0;
        // Still at the end means watched and without a single removal, so stored pointers were
        // used for recorded entries all through.
        runsStillThroughout += oldWorld.TableStill() && !oldWorld.Log().empty();
    }
    // Both kinds of run are met often.
    EXPECT_GT(runsWithEdits, 500);
    EXPECT_GT(runsStillThroughout, 500);
}

} // namespace
