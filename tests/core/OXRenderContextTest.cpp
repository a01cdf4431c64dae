/*
 * Checks that the first render context constructed becomes both the player one and the behavior
 * context's current one, that creating and deleting a second leaves the player one alone, and that
 * deleting the first sets it back to null.
 */
#include <gtest/gtest.h>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXRenderContext.h"

TEST(OXRenderContextTest, FirstRenderContextBecomesThePlayerOneUntilItIsDestroyed)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    EXPECT_EQ(context->GetPlayerRenderContext(), nullptr);

    auto* first = new OXRenderContext(context, "first");
    auto* second = new OXRenderContext(context, "second");
    EXPECT_EQ(context->GetPlayerRenderContext(), first);
    EXPECT_EQ(context->GetBehaviorContext().CurrentRenderContext, first);
    delete second;
    EXPECT_EQ(context->GetPlayerRenderContext(), first);
    delete first;
    EXPECT_EQ(context->GetPlayerRenderContext(), nullptr);

    OXCloseContext(context);
    OXShutdown();
}
