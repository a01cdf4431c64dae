/*
 * Checks an object that keeps an ordered list of state chunks and a GUID, and writes both into one
 * chunk and reads them back. Loading works only in interface mode, so a test that expects a load
 * to succeed switches the mode on before calling Load. Small chunks tagged with a number stand for
 * the contents, which lets the tests check order and identity after a round trip or a removal. The
 * fixture starts the library and opens a fresh context for each test.
 */
#include <gtest/gtest.h>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXInterfaceObjectManager.h"
#include "OXStateChunk.h"

namespace {

class OXInterfaceObjectManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library must be started before a context can be created; TearDown undoes the two
        // steps in reverse order.
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    OXInterfaceObjectManager* Create(const char* name)
    {
        OXObject* object = m_Context->CreateObject(OXInterfaceObjectManager::m_ClassID, name);
        return OXInterfaceObjectManager::Cast(object);
    }

    // A host chunk holding one dword, to tell chunks apart.
    static OXStateChunk* Tagged(uint32_t tag)
    {
        OXStateChunk* chunk = CreateOXStateChunk(1000);
        chunk->StartWrite();
        chunk->WriteDword(tag);
        chunk->CloseChunk();
        return chunk;
    }

    // Gives 0 for a null chunk. The tests use nonzero tags, so a missing chunk cannot pass for an
    // expected one.
    static uint32_t TagOf(OXStateChunk* chunk)
    {
        if (!chunk)
            return 0;
        chunk->StartRead();
        return chunk->ReadDword();
    }

    OXContext* m_Context = nullptr;
};

TEST_F(OXInterfaceObjectManagerTest, ChunksAndGuidLoadBackInOrderInInterfaceMode)
{
    OXInterfaceObjectManager* saved = Create("saved");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetClassID(), 48);
    EXPECT_EQ(saved->GetChunkCount(), 0);
    EXPECT_FALSE(saved->GetGuid().IsValid());
    for (uint32_t tag : {11u, 22u, 33u})
        saved->AddStateChunk(Tagged(tag));
    saved->SetGuid(OXGUID(0xABCD, 0x1234));
    // Saving happens before interface mode is switched on, so only loading depends on the mode.
    OXStateChunk* chunk = saved->Save(nullptr, 0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 48);

    // Must come before Load, which otherwise refuses the chunk.
    m_Context->SetInterfaceMode(1);
    OXInterfaceObjectManager* loaded = Create("loaded");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    ASSERT_EQ(loaded->GetChunkCount(), 3);
    EXPECT_EQ(TagOf(loaded->GetChunk(0)), 11u);
    EXPECT_EQ(TagOf(loaded->GetChunk(1)), 22u);
    EXPECT_EQ(TagOf(loaded->GetChunk(2)), 33u);
    EXPECT_EQ(loaded->GetGuid(), OXGUID(0xABCD, 0x1234));
    // The chunk returned by Save belongs to the caller, who deletes it after loading.
    DeleteOXStateChunk(chunk);
}

TEST_F(OXInterfaceObjectManagerTest, PlayerLoadsNothing)
{
    OXInterfaceObjectManager* saved = Create("saved");
    saved->AddStateChunk(Tagged(1));
    saved->SetGuid(OXGUID(1, 2));
    OXStateChunk* chunk = saved->Save(nullptr, 0);

    OXInterfaceObjectManager* loaded = Create("loaded");
    // The chunk is valid, so the refusal comes from the mode alone, and the object keeps its empty
    // list and invalid GUID.
    EXPECT_EQ(loaded->Load(chunk, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(loaded->GetChunkCount(), 0);
    EXPECT_FALSE(loaded->GetGuid().IsValid());
    m_Context->SetInterfaceMode(1);
    // Now the mode is right and the null chunk is the reason for the same error code.
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    DeleteOXStateChunk(chunk);
}

TEST_F(OXInterfaceObjectManagerTest, RemoveKeepsTheOthersInOrder)
{
    OXInterfaceObjectManager* object = Create("object");
    OXStateChunk* second = Tagged(2);
    object->AddStateChunk(Tagged(1));
    object->AddStateChunk(second);
    object->AddStateChunk(Tagged(3));
    OXStateChunk* foreign = Tagged(9);
    // Neither a chunk that was never added nor null may disturb the list, so the count stays 3.
    object->RemoveStateChunk(foreign);
    object->RemoveStateChunk(nullptr);
    EXPECT_EQ(object->GetChunkCount(), 3);
    // Removing the middle entry closes the gap: tag 3 moves from index 2 to index 1, which makes
    // index 2 out of range.
    object->RemoveStateChunk(second);
    ASSERT_EQ(object->GetChunkCount(), 2);
    EXPECT_EQ(TagOf(object->GetChunk(0)), 1u);
    EXPECT_EQ(TagOf(object->GetChunk(1)), 3u);
    EXPECT_EQ(object->GetChunk(2), nullptr);
    EXPECT_EQ(object->GetChunk(-1), nullptr);
    // This chunk never joined the list, so the test still has to delete it.
    DeleteOXStateChunk(foreign);
}

TEST_F(OXInterfaceObjectManagerTest, HandWrittenChunksLoadWithinTheirBounds)
{
    m_Context->SetInterfaceMode(1);
    // No GUID section: the null GUID, whatever was set before.
    OXStateChunk* noGuid = CreateOXStateChunk(48);
    noGuid->StartWrite();
    // The layout is this identifier, a count, then that many sub-chunks.
    noGuid->WriteIdentifier(0x01234567);
    noGuid->WriteDword(1);
    OXStateChunk* only = Tagged(5);
    noGuid->WriteSubChunk(only);
    noGuid->CloseChunk();
    OXInterfaceObjectManager* object = Create("object");
    // A valid GUID is set first, so that an invalid one afterwards proves Load cleared it.
    object->SetGuid(OXGUID(7, 7));
    ASSERT_EQ(object->Load(noGuid, nullptr), OX_OK);
    EXPECT_FALSE(object->GetGuid().IsValid());
    ASSERT_EQ(object->GetChunkCount(), 1);
    EXPECT_EQ(TagOf(object->GetChunk(0)), 5u);

    // A count far beyond the sub-chunks stored.
    OXStateChunk* hostile = CreateOXStateChunk(48);
    hostile->StartWrite();
    hostile->WriteIdentifier(0x01234567);
    // The count claims 0x7FFFFFFF entries while one is stored; loading must stop at the stored one
    // and still succeed.
    hostile->WriteDword(0x7FFFFFFF);
    hostile->WriteSubChunk(only);
    hostile->CloseChunk();
    ASSERT_EQ(object->Load(hostile, nullptr), OX_OK);
    // The object already held one chunk from the first load, so a count of 1, not 2, shows that
    // Load replaces the list.
    ASSERT_EQ(object->GetChunkCount(), 1);
    EXPECT_EQ(TagOf(object->GetChunk(0)), 5u);
    DeleteOXStateChunk(noGuid);
    DeleteOXStateChunk(hostile);
    // The same chunk was written into both containers and is still the test's own to delete.
    DeleteOXStateChunk(only);
}

} // namespace
