/*
 * Exercises render objects through the engine context that the fixture supplies: their pre, post
 * and single render callbacks, the temporary callbacks that PreProcess drops, and their attachment
 * to render contexts. An object's callbacks live in a record reached through GetCallbacks, and the
 * tests read it directly to see what each call changed. Attachment is followed from the entity's
 * own answer to the mask of its scene graph node and on to the subtree mask of the root. The last
 * test pins the answers of a plain render object.
 */
#include "ROXRenderManagerFixture.h"

#include "ROX3dEntity.h"
#include "ROXRenderContext.h"
#include "ROXRenderObject.h"
#include "ROXSceneGraph.h"

#include <vector>

namespace {

// Empty bodies are enough, because these tests look at what is registered and do not depend on a
// callback running.
void First(OXRenderContext*, OXRenderObject*, void*) {}
void Second(OXRenderContext*, OXRenderObject*, void*) {}

class ROXRenderObjectTest : public ROXRenderManagerFixture
{
protected:
    void TearDown() override
    {
        // The contexts were built on m_Context, so they are deleted before the fixture's own
        // teardown runs.
        for (ROXRenderContext* renderContext : m_RenderContexts)
            delete renderContext;
        ROXRenderManagerFixture::TearDown();
    }

    ROXRenderObject* NewObject()
    {
        // dynamic_cast turns a failed creation, or an object of another class, into null, which a
        // test can assert on.
        return dynamic_cast<ROXRenderObject*>(m_Context->CreateObject(ROXRenderObject::m_ClassID, "Object"));
    }

    ROX3dEntity* NewEntity()
    {
        return dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "Entity"));
    }

    // The vector owns the returned context and TearDown deletes it, so a test must not delete it
    // itself.
    ROXRenderContext* NewRenderContext()
    {
        m_RenderContexts.push_back(new ROXRenderContext(m_Context));
        return m_RenderContexts.back();
    }

    std::vector<ROXRenderContext*> m_RenderContexts;
};

TEST_F(ROXRenderObjectTest, CallbackListsRefuseDuplicatesAndNullFunctions)
{
    ROXRenderObject* object = NewObject();
    ASSERT_NE(object, nullptr);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(object->AddPreRenderCallback(nullptr, &a), 0);
    ASSERT_NE(object->GetCallbacks(), nullptr) << "the record exists even after a refused null function";
    EXPECT_EQ(object->AddPreRenderCallback(First, &a), 1);
    // A duplicate means the same function with the same argument. First with &a is refused the
    // second time, but First with &b is a new entry, so the pre list ends with two.
    EXPECT_EQ(object->AddPreRenderCallback(First, &a), 0);
    EXPECT_EQ(object->AddPreRenderCallback(First, &b), 1);
    EXPECT_EQ(object->AddPostRenderCallback(First, &a), 1) << "the other list is independent";
    EXPECT_EQ(object->GetCallbacks()->m_PreCallbacks.Size(), 2);

    EXPECT_EQ(object->RemovePreRenderCallback(First, &b), 1);
    // First is still registered here, but with &a; the argument has to match too, so nothing is
    // removed.
    EXPECT_EQ(object->RemovePreRenderCallback(First, &c), 0);
    EXPECT_EQ(object->RemovePreRenderCallback(nullptr, &a), 0);
    ASSERT_EQ(object->GetCallbacks()->m_PreCallbacks.Size(), 1);
    // The surviving argument shows that the right one of two entries with the same function was
    // removed.
    EXPECT_EQ(object->GetCallbacks()->m_PreCallbacks[0].Argument, &a);
    EXPECT_EQ(object->RemovePostRenderCallback(First, &a), 1);
    EXPECT_EQ(object->RemovePostRenderCallback(First, &a), 0);
}

TEST_F(ROXRenderObjectTest, RenderCallbackKeepsThePreviousOneOnANullFunction)
{
    ROXRenderObject* object = NewObject();
    int argument = 0;
    EXPECT_EQ(object->RemoveRenderCallback(), 0) << "no record yet";
    EXPECT_EQ(object->SetRenderCallback(First, &argument), 1);
    EXPECT_EQ(object->SetRenderCallback(nullptr, nullptr), 0);
    ASSERT_NE(object->GetCallbacks()->m_Callback, nullptr);
    // The record holds the function as a void pointer, so the expected value needs the same cast.
    EXPECT_EQ(object->GetCallbacks()->m_Callback->Function, reinterpret_cast<void*>(First));
    EXPECT_EQ(object->RemoveRenderCallback(), 1);
    EXPECT_EQ(object->GetCallbacks()->m_Callback, nullptr);
    EXPECT_NE(object->GetCallbacks(), nullptr) << "the record stays";
}

TEST_F(ROXRenderObjectTest, TemporaryCallbacksLastUntilTheNextPreProcess)
{
    ROXRenderObject* object = NewObject();
    int argument = 0;
    // The last argument marks a callback as temporary when 1 and as lasting when 0.
    ASSERT_EQ(object->AddPostRenderCallback(First, &argument, 1), 1);
    ASSERT_EQ(object->AddPreRenderCallback(Second, &argument, 0), 1);
    EXPECT_EQ(object->RemovePostRenderCallback(First, &argument), 1) << "removing one by hand is harmless";
    // Registered again after the removal by hand, so PreProcess meets a callback that was made
    // temporary twice but is in the list once.
    ASSERT_EQ(object->AddPostRenderCallback(First, &argument, 1), 1);
    m_Manager->PreProcess();
    EXPECT_EQ(object->GetCallbacks()->m_PostCallbacks.Size(), 0);
    EXPECT_EQ(object->GetCallbacks()->m_PreCallbacks.Size(), 1) << "a lasting callback stays";

    // Freeing the record forgets its registrations: the next PreProcess
    // must not reach the freed record.
    ASSERT_EQ(object->AddPreRenderCallback(First, &argument, 1), 1);
    object->RemoveAllCallbacks();
    EXPECT_EQ(object->GetCallbacks(), nullptr);
    m_Manager->PreProcess();
}

TEST_F(ROXRenderObjectTest, AttachingSetsOnlyTheContextsBitAndCarriesItIntoTheNode)
{
    ROX3dEntity* entity = NewEntity();
    ROXRenderContext* first = NewRenderContext();
    ROXRenderContext* second = NewRenderContext();
    // The checks below tell the contexts apart by their bits alone, so equal masks would make them
    // meaningless.
    ASSERT_NE(first->GetRenderContextMask(), second->GetRenderContextMask());

    entity->AddToRenderContext(first);
    entity->AddToRenderContext(second);
    EXPECT_EQ(entity->IsInRenderContext(first), 1);
    ASSERT_NE(entity->GetSceneGraphNode(), nullptr);
    // The node's own mask is the OR of both contexts: masks of 1 and 2, for example, would give 3,
    // and removing the first would leave 2.
    EXPECT_EQ(entity->GetSceneGraphNode()->GetOwnMask(), first->GetRenderContextMask() | second->GetRenderContextMask());

    entity->RemoveFromRenderContext(first);
    EXPECT_EQ(entity->IsInRenderContext(first), 0);
    EXPECT_EQ(entity->IsInRenderContext(second), 1);
    EXPECT_EQ(entity->GetSceneGraphNode()->GetOwnMask(), second->GetRenderContextMask());
    // Removal has to travel up the graph too, or the root would still announce content for a
    // context that has none.
    EXPECT_EQ(m_Manager->GetSceneGraphRoot()->GetSubtreeMask() & first->GetRenderContextMask(), 0u);

    // A clear-all leaves the node alone; the mask bit is still kept.
    m_Context->SetInClearAll(1);
    entity->AddToRenderContext(first);
    m_Context->SetInClearAll(0);
    EXPECT_EQ(entity->IsInRenderContext(first), 1);
    EXPECT_EQ(entity->GetSceneGraphNode()->GetOwnMask(), second->GetRenderContextMask());
}

TEST_F(ROXRenderObjectTest, DeferredUpdatesStoreTheMaskWithoutPropagation)
{
    ROX3dEntity* entity = NewEntity();
    ROXRenderContext* renderContext = NewRenderContext();
    // The flag is raised just around the attachment: the node gets its own bit, while the root's
    // subtree mask is not brought up to date.
    renderContext->m_DeferSceneGraphUpdate = 1;
    entity->AddToRenderContext(renderContext);
    renderContext->m_DeferSceneGraphUpdate = 0;
    EXPECT_EQ(entity->GetSceneGraphNode()->GetOwnMask(), renderContext->GetRenderContextMask());
    EXPECT_EQ(m_Manager->GetSceneGraphRoot()->GetSubtreeMask() & renderContext->GetRenderContextMask(), 0u);
}

TEST_F(ROXRenderObjectTest, PlainRenderObjectsAnswerNeutrally)
{
    ROXRenderObject* object = NewObject();
    EXPECT_EQ(object->GetClassID(), 47);
    EXPECT_EQ(object->CanBeHide(), 2);
    EXPECT_EQ(object->IsRootObject(), 1);
    EXPECT_EQ(object->IsToBeRendered(), 1);
    EXPECT_EQ(object->IsToBeRenderedLast(), 0);
    // A plain render object accepts a Z order without keeping it: 5 goes in and 0 comes out.
    object->SetZOrder(5);
    EXPECT_EQ(object->GetZOrder(), 0);
    ROXRenderContext* renderContext = NewRenderContext();
    object->AddToRenderContext(renderContext);
    EXPECT_EQ(object->IsInRenderContext(renderContext), 1);
    EXPECT_EQ(object->IsInRenderContext(nullptr), 0);
}

} // namespace
