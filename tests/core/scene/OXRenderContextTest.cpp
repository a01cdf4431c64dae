/*
 * Checks that a context takes its first render context as the player's, keeps it while others come
 * and go, and has none after its deletion.
 */
#include <gtest/gtest.h>

#include "OXContext.h"
#include "OXGlobals.h"
#include "StubRenderContext.h"

TEST(OXRenderContextTest, FirstRenderContextBecomesThePlayerOneUntilItIsDestroyed)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    EXPECT_EQ(context->GetPlayerRenderContext(), nullptr);

    auto* first = new StubRenderContext(context, "first");
    auto* second = new StubRenderContext(context, "second");
    EXPECT_EQ(context->GetPlayerRenderContext(), first);
    EXPECT_EQ(context->GetBehaviorContext().CurrentRenderContext, first);
    // The second one goes first, to show that destroying a non-player render context leaves the
    // player slot alone.
    delete second;
    EXPECT_EQ(context->GetPlayerRenderContext(), first);
    delete first;
    EXPECT_EQ(context->GetPlayerRenderContext(), nullptr);

    OXCloseContext(context);
    OXShutdown();
}
