// The end of a load against the plain routes. Behaviours: lists read through
// a class test per entry, graphs claimed depth first with the in-place
// compaction that drops repeats, cycles and claimed behaviours, then each
// graph sorted by qsort on the priority comparator. The table's release on
// every kind of entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "behaviors/OXBehaviorTestFixture.h"
#include "NuMemory.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXStateChunk.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"

namespace behaviortest {
namespace {

// ChunkOf writes these words by hand, so they must match what OXBehavior::Load reads; a mismatch
// shows up as a failed load or as wrong lists in the read-back.
constexpr uint32_t LayoutIdentifier = 0x20;
constexpr uint32_t HeaderPriority = 0x4;
constexpr uint32_t ContentSubBehaviors = 0x100;
constexpr uint32_t ContentInputs = 0x800;
constexpr OXGUID UnknownBlockGuid(0x5A17E001, 0x0BADF00D);

// One behaviour of the model: what its chunk says and what the old route
// made of it.
struct Model
{
    int object = -1; // index into the world's objects
    bool graph = false;
    bool topmost = false;
    int priority = 0;
    // RunWorld rewrites this list after the chunks are written: from then on it holds behaviour
    // indices, while inputs keeps object indices.
    std::vector<int> subs;   // object indices as written
    std::vector<int> inputs; // object indices as written
    int parent = -1;         // behaviour index
};

// A Gone object is created as a pin and destroyed once the chunks name it, so its references lead
// nowhere at load. A BeObject stays alive but has the wrong class for both lists.
enum class Kind { Behavior, Pin, BeObject, Gone };

class BehaviorLoadFinishTest : public BehaviorTest
{
protected:
    // objects, kinds, behaviorOf and pinOwner run in parallel by object index; models goes by
    // behaviour index. Behaviours are created before anything else, so for them the two indices
    // are equal.
    struct World
    {
        std::vector<OXObject*> objects; // null where deleted before the load
        std::vector<Kind> kinds;
        std::vector<int> behaviorOf; // object index -> behaviour index, or -1
        std::vector<Model> models;
        std::vector<int> pinOwner; // object index -> owner behaviour index, or -1
        std::vector<std::string> warnings;
    };

    // Returns 0 to count - 1; count must be positive, since the modulo would otherwise divide by
    // zero.
    static int Pick(std::mt19937& random, int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); }

    // The old route: the model's FinishLoad of behaviour b.
    static void OldFinish(World& world, int b)
    {
        Model& model = world.models[static_cast<size_t>(b)];
        // A later finish overwrites an earlier owner. Pins are taken before the recursion below,
        // so a pin listed by both a graph and its sub-behaviour ends up with the sub-behaviour.
        for (int pin : model.inputs)
            world.pinOwner[static_cast<size_t>(pin)] = b;
        if (!model.graph)
            return;
        std::vector<int>& subs = model.subs; // behaviour indices after the read
        // Climbs the parent links from b, b included. The climb ends because a claim that would
        // close a loop is refused here before it is made.
        auto ancestorOrSelf = [&](int candidate) {
            for (int graph = b; graph >= 0; graph = world.models[static_cast<size_t>(graph)].parent)
                if (graph == candidate)
                    return true;
            return false;
        };
        // kept never passes index, so the compaction overwrites entries that have already been
        // read.
        size_t kept = 0;
        for (size_t index = 0; index < subs.size(); ++index) {
            const int sub = subs[index];
            const int parent = world.models[static_cast<size_t>(sub)].parent;
            // The search covers a half-compacted list, but each slot before index still holds an
            // entry seen earlier. With [A, A, B], the second A is found at 0 and dropped, then B
            // is found at its own slot 2 and moves to slot 1.
            const bool duplicate =
                static_cast<size_t>(std::find(subs.begin(), subs.end(), sub) - subs.begin()) < index;
            // A parent equal to b is accepted: a graph finished as a root and claimed later by
            // another graph is finished again, and must keep the children it already holds.
            if (duplicate || ancestorOrSelf(sub) || (parent >= 0 && parent != b)) {
                world.warnings.push_back("Load: behavior " + NameOfIndex(sub) + " left out of " + NameOfIndex(b) +
                                         ", which cannot hold it");
                continue;
            }
            subs[kept++] = sub;
            // The parent is set before the recursion so that ancestorOrSelf sees the whole chain.
            // Depth first also decides who wins: if A lists [B, C] and B lists [C], B takes C
            // during its own finish, and A then leaves C out with a warning.
            world.models[static_cast<size_t>(sub)].parent = b;
            world.models[static_cast<size_t>(sub)].topmost = false;
            OldFinish(world, sub);
        }
        subs.resize(kept);
        // qsort on the comparator, through the behaviours' own priorities.
        std::vector<OXObject*> sorted;
        for (int sub : subs)
            sorted.push_back(world.objects[static_cast<size_t>(world.models[static_cast<size_t>(sub)].object)]);
        // qsort promises no order for equal priorities, so the model sorts the same pointers from
        // the same claim order with the same comparator. The priorities come from the real
        // behaviours, which must therefore be loaded by now. An empty vector, whose data may be
        // null, is not passed on.
        if (sorted.size() >= 2)
            std::qsort(sorted.data(), sorted.size(), sizeof(OXObject*), OXBehavior::ComparePriority);
        for (size_t index = 0; index < sorted.size(); ++index)
            subs[index] = world.behaviorOf[static_cast<size_t>(IndexOf(world, sorted[index]))];
    }

    static std::string NameOfIndex(int behavior) { return "B" + std::to_string(behavior); }

    // Gives -1 for an unknown pointer. Null would match the first deleted slot, so callers should
    // pass live objects.
    static int IndexOf(const World& world, const OXObject* object)
    {
        const auto found = std::find(world.objects.begin(), world.objects.end(), object);
        return found == world.objects.end() ? -1 : static_cast<int>(found - world.objects.begin());
    }

    // Writes the chunk field by field in the order Load expects. It must run before the Gone
    // objects are destroyed, as it takes their pointers from the world. The caller deletes the
    // returned chunk.
    OXStateChunk* ChunkOf(const World& world, const Model& model, bool writeSubs)
    {
        OXStateChunk* chunk = CreateOXStateChunk(OXCID_BEHAVIOR);
        chunk->StartWrite();
        chunk->SetDataVersion(10);
        chunk->WriteIdentifier(LayoutIdentifier);
        uint32_t header = HeaderPriority | (model.topmost ? OXBEHAVIOR_TOPMOST : 0);
        if (!model.graph)
            header |= OXBEHAVIOR_PROTOTYPE;
        chunk->WriteDword(header);
        if (!model.graph) {
            chunk->WriteGuid(UnknownBlockGuid);
            chunk->WriteDword(0x10000);
        }
        chunk->WriteInt(model.priority);
        // The mask announces which sequences follow, in this order: 0x900 for sub-behaviours and
        // inputs, 0x800 for inputs alone. It has to agree with the writes below.
        chunk->WriteDword((writeSubs ? ContentSubBehaviors : 0) | ContentInputs);
        auto sequence = [&](const std::vector<int>& list) {
            chunk->StartObjectIDSequence(static_cast<int>(list.size()));
            for (int index : list)
                chunk->WriteObjectSequence(world.objects[static_cast<size_t>(index)]);
        };
        if (writeSubs)
            sequence(model.subs);
        sequence(model.inputs);
        chunk->CloseChunk();
        return chunk;
    }

    // Builds one random world, loads it and compares it with the model twice: after Load and after
    // PostLoad. All draws come from one generator, so adding or moving a draw changes what each
    // seed produces.
    void RunWorld(uint32_t seed)
    {
        std::mt19937 random(seed);
        World world;
        const bool large = random() % 8 == 0;
        const int behaviors = large ? 40 + Pick(random, 60) : 1 + Pick(random, 14);
        const int extras = Pick(random, 6);
        // With 1 to 4 distinct values, priorities run from -1 to at most 2, so long lists contain
        // many ties.
        const int priorities = 1 + Pick(random, 4);
        for (int index = 0; index < behaviors + extras; ++index) {
            Kind kind = Kind::Behavior;
            if (index >= behaviors) {
                const int draw = Pick(random, 3);
                kind = draw == 0 ? Kind::Pin : draw == 1 ? Kind::BeObject : Kind::Gone;
            }
            OXObject* object = nullptr;
            if (kind == Kind::Behavior)
                object = MakeBehavior(NameOfIndex(index).c_str());
            else if (kind == Kind::Pin || kind == Kind::Gone)
                object = context->CreateObject(OXCID_BEHAVIORIO, "Pin");
            else
                object = context->CreateObject(OXCID_BEOBJECT, "Owner");
            ASSERT_NE(object, nullptr);
            world.objects.push_back(object);
            world.kinds.push_back(kind);
            world.behaviorOf.push_back(kind == Kind::Behavior ? index : -1);
            if (kind == Kind::Behavior) {
                Model model;
                model.object = index;
                model.graph = random() % 4 != 0;
                model.topmost = random() % 3 != 0;
                model.priority = Pick(random, priorities) - 1;
                world.models.push_back(model);
            }
        }
        // Pins as inputs, so that their owners show which graphs finished.
        for (int index = 0; index < 3; ++index) {
            world.objects.push_back(context->CreateObject(OXCID_BEHAVIORIO, "Input"));
            world.kinds.push_back(Kind::Pin);
            world.behaviorOf.push_back(-1);
        }
        const int objects = static_cast<int>(world.objects.size());
        world.pinOwner.assign(static_cast<size_t>(objects), -1);
        // A large world's first behaviour is a graph listing most of the
        // others, finished first half the time, so that long lists are sorted.
        if (large) {
            world.models[0].graph = true;
            world.models[0].topmost = true;
        }
        for (Model& model : world.models) {
            const bool first = &model == &world.models[0];
            // Small worlds list 0 to 5 entries per behaviour. In large ones the first lists up to
            // 159, drawn with repeats, and three quarters of the others list none, which leaves
            // plenty for the first to claim.
            const int subs = !large ? Pick(random, 6) : first ? Pick(random, 160) : random() % 4 == 0 ? Pick(random, 3) : 0;
            // One draw in five ranges over all objects and can hit a pin, a BeObject or a Gone
            // one. Nothing prevents a behaviour from listing itself or the same entry twice.
            for (int index = 0; index < subs; ++index)
                model.subs.push_back(random() % 5 == 0 ? Pick(random, objects) : Pick(random, behaviors));
            const int inputs = Pick(random, 4);
            for (int index = 0; index < inputs; ++index)
                model.inputs.push_back(Pick(random, objects));
        }
        std::vector<OXStateChunk*> chunks;
        // Half of the non-graph behaviours also carry a sub-behaviour list, which the model
        // expects Load to ignore.
        for (const Model& model : world.models)
            chunks.push_back(ChunkOf(world, model, model.graph || random() % 2 == 0));
        for (int index = 0; index < objects; ++index)
            if (world.kinds[static_cast<size_t>(index)] == Kind::Gone) {
                context->DestroyObject(world.objects[static_cast<size_t>(index)]);
                // The slot is cleared so that no later comparison uses the dangling pointer.
                world.objects[static_cast<size_t>(index)] = nullptr;
            }

        // The model's read: what each list keeps.
        auto keep = [&](std::vector<int>& list, Kind kind) {
            // Order and repeats survive this filter; repeats are dropped later, when the graph is
            // finished.
            std::vector<int> kept;
            for (int index : list)
                if (world.kinds[static_cast<size_t>(index)] == kind)
                    kept.push_back(kind == Kind::Behavior ? world.behaviorOf[static_cast<size_t>(index)] : index);
            list = kept;
        };
        for (Model& model : world.models) {
            if (model.graph)
                keep(model.subs, Kind::Behavior);
            else
                model.subs.clear();
            keep(model.inputs, Kind::Pin);
        }

        std::vector<int> loadOrder(world.models.size());
        for (size_t index = 0; index < loadOrder.size(); ++index)
            loadOrder[index] = static_cast<int>(index);
        // Shuffled so that a list cannot depend on whether the behaviours it names were loaded
        // before it.
        std::shuffle(loadOrder.begin(), loadOrder.end(), random);
        OXFile file(context);
        for (int b : loadOrder) {
            OXBehavior* behavior = OXBehavior::Cast(world.objects[static_cast<size_t>(world.models[static_cast<size_t>(b)].object)]);
            ASSERT_EQ(behavior->Load(chunks[static_cast<size_t>(b)], &file), OX_OK);
        }
        // The chunks go before PostLoad runs, so finishing has to work from the loaded behaviours
        // alone.
        for (OXStateChunk* chunk : chunks)
            DeleteOXStateChunk(chunk);

        // Read back before the passes: the lists as the plain read keeps them.
        for (size_t b = 0; b < world.models.size(); ++b) {
            const Model& model = world.models[b];
            OXBehavior* behavior = OXBehavior::Cast(world.objects[static_cast<size_t>(model.object)]);
            ASSERT_EQ(behavior->GetInputCount(), static_cast<int>(model.inputs.size())) << "seed " << seed;
            for (size_t index = 0; index < model.inputs.size(); ++index)
                ASSERT_EQ(behavior->GetInput(static_cast<int>(index)), world.objects[static_cast<size_t>(model.inputs[index])]);
            ASSERT_EQ(behavior->GetSubBehaviorCount(), static_cast<int>(model.subs.size())) << "seed " << seed;
            for (size_t index = 0; index < model.subs.size(); ++index)
                ASSERT_EQ(behavior->GetSubBehavior(static_cast<int>(index)),
                          world.objects[static_cast<size_t>(world.models[static_cast<size_t>(model.subs[index])].object)]);
        }

        console.clear();
        std::vector<int> postOrder = loadOrder;
        std::shuffle(postOrder.begin(), postOrder.end(), random);
        if (large && random() % 2 == 0)
            std::iter_swap(postOrder.begin(), std::find(postOrder.begin(), postOrder.end(), 0));
        for (int b : postOrder) {
            OXBehavior* behavior = OXBehavior::Cast(world.objects[static_cast<size_t>(world.models[static_cast<size_t>(b)].object)]);
            behavior->PostLoad();
            // The flag is read at this moment, not up front: a graph claimed by an earlier root
            // has lost it and is not finished again here. One that is neither topmost nor claimed
            // is never finished and keeps its list as read.
            if (world.models[static_cast<size_t>(b)].topmost)
                OldFinish(world, b);
        }

        std::vector<std::string> warnings;
        // Cuts off whatever the console puts before the message. The comparison is by vector, so
        // the order and number of warnings must match too, which pins down the order of the
        // claims.
        for (const std::string& line : console)
            if (line.find("left out of") != std::string::npos)
                warnings.push_back(line.substr(line.find("Load: behavior")));
        EXPECT_EQ(warnings, world.warnings) << "seed " << seed;
        for (size_t b = 0; b < world.models.size(); ++b) {
            const Model& model = world.models[b];
            OXBehavior* behavior = OXBehavior::Cast(world.objects[static_cast<size_t>(model.object)]);
            std::vector<OXObject*> expected;
            std::vector<OXObject*> actual;
            for (int sub : model.subs)
                expected.push_back(world.objects[static_cast<size_t>(world.models[static_cast<size_t>(sub)].object)]);
            for (int index = 0; index < behavior->GetSubBehaviorCount(); ++index)
                actual.push_back(behavior->GetSubBehavior(index));
            ASSERT_EQ(actual, expected) << "seed " << seed << " behaviour " << b;
            const OXBehavior* parent = behavior->GetParent();
            const OXObject* expectedParent =
                model.parent < 0 ? nullptr : world.objects[static_cast<size_t>(world.models[static_cast<size_t>(model.parent)].object)];
            ASSERT_EQ(parent, expectedParent) << "seed " << seed << " behaviour " << b;
            ASSERT_EQ((behavior->GetRunFlags() & OXBEHAVIOR_TOPMOST) != 0, model.topmost) << "seed " << seed;
        }
        for (int index = 0; index < objects; ++index) {
            if (world.kinds[static_cast<size_t>(index)] != Kind::Pin)
                continue;
            const int owner = world.pinOwner[static_cast<size_t>(index)];
            // An owner ID of 0 is expected for a pin that no finished behaviour lists, even if an
            // unfinished one does.
            const OX_ID expected =
                owner < 0 ? 0 : world.objects[static_cast<size_t>(world.models[static_cast<size_t>(owner)].object)]->GetID();
            ASSERT_EQ(static_cast<OXBehaviorIO*>(world.objects[static_cast<size_t>(index)])->GetOwnerID(), expected)
                << "seed " << seed << " pin " << index;
        }
        context->ClearAll();
    }
};

TEST_F(BehaviorLoadFinishTest, FinishedGraphsMatchThePlainReadClaimAndQsortOnRandomWorlds)
{
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        RunWorld(seed);
        // An ASSERT inside RunWorld leaves just that function, before ClearAll, so the loop must
        // stop here or the next world would share the context with leftovers.
        if (HasFatalFailure() || HasFailure())
            return;
    }
}

} // namespace
} // namespace behaviortest

namespace {

// One table of every kind of entry: names null, in the block or on the heap;
// chunks null, in the record block owning nothing or words, or on the heap
// owning nothing or words; the name block given, given without bytes, or
// not; the record block given or not.
struct Table
{
    XArray<OXFileObject> objects;
    OXFileNameBlock block;
    OXChunkRecords* records = nullptr;
    bool passNames = false;

    explicit Table(uint32_t seed)
    {
        std::mt19937 random(seed);
        const int count = static_cast<int>(random() % 40);
        // Mode 0 passes no block, mode 1 passes one without bytes, and mode 2 passes one with
        // bytes.
        const int namesMode = static_cast<int>(random() % 3);
        passNames = namesMode != 0;
        if (namesMode == 2) {
            block.Size = 64 + random() % 512;
            block.Bytes = static_cast<char*>(mynewarray(block.Size));
            std::memset(block.Bytes, 'n', block.Size);
            // Filled and terminated so that a name starting at any byte is a valid string; one at
            // the last byte is empty.
            block.Bytes[block.Size - 1] = '\0';
        }
        if (random() % 4 != 0)
            records = OXNewChunkRecords(static_cast<int>(random() % (count + 1)));
        // Between 0 and 39 entries, so the empty table is covered.
        objects.Resize(count);
        for (int index = 0; index < count; ++index) {
            OXFileObject& entry = objects[index];
            // Without block bytes, kind 1 falls through to the heap like kind 2, so no entry
            // points into a block that does not exist.
            const int nameKind = static_cast<int>(random() % 3);
            if (nameKind == 1 && block.Bytes) {
                // The first and the last byte of the block among them.
                const int at = static_cast<int>(random() % 4);
                // The two ends are picked on purpose, since an off-by-one in the range test would
                // free the first or last byte as a heap name.
                entry.Name = block.Bytes + (at == 0 ? 0 : at == 1 ? block.Size - 1 : random() % block.Size);
            } else if (nameKind != 0) {
                const size_t length = 1 + random() % 24;
                entry.Name = static_cast<char*>(mynewarray(length + 1));
                std::memset(entry.Name, 'x', length);
                entry.Name[length] = '\0';
            }
            const int chunkKind = static_cast<int>(random() % 3);
            if (chunkKind == 0)
                continue;
            // The record block may have fewer places than there are entries asking for one, so the
            // code below checks for a null chunk before writing.
            entry.Data = chunkKind == 1 && records ? OXPlaceStateChunk(records, OXCID_OBJECT, nullptr)
                                                   : CreateOXStateChunk(OXCID_OBJECT);
            if (entry.Data && random() % 2 == 0) {
                entry.Data->StartWrite();
                // The word count grows with the index, from 3 for the first entry to 198 for entry
                // 39 - 1 + 1 at most, so the chunks own buffers of differing sizes.
                for (int word = 0; word < 3 + index * 5; ++word)
                    entry.Data->WriteInt(word);
                entry.Data->CloseChunk();
            }
        }
    }

    // The blocks are freed here because entries may point into them; ReleaseObjects has to run
    // first, while both are still alive.
    ~Table()
    {
        OXFreeChunkRecords(records);
        OXFileFormat::FreeNameBlock(block);
    }

    // Null is returned in mode 0 alone, where no name lies in a block and each non-null one is on
    // the heap.
    const OXFileNameBlock* Names() const { return passNames ? &block : nullptr; }
};

} // namespace

// The release frees every heap name and every chunk that owns memory, and
// nothing in the name block or the record block: a miss is a leak, a wrong
// free an invalid free, both reported by the sanitizer build.
TEST(OXLoadEndTest, ReleasingTheTableFreesWhatTheEntriesOwnAndNothingElse)
{
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        Table table(seed);
        OXFileFormat::ReleaseObjects(table.objects, table.Names(), table.records);
        ASSERT_EQ(table.objects.Size(), 0) << "seed " << seed;
    }
}
