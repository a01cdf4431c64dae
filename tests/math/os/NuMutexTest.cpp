/*
 * Checks that the mutex can be entered repeatedly by the thread holding it and keeps other threads
 * out until each entry has been matched by a leave.
 */
#include "NuMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(NuMutex, HolderReentersAndOthersWaitUntilFullyLeft)
{
    NuMutex mutex;
    EXPECT_EQ(mutex.EnterMutex(), 1);
    EXPECT_EQ(mutex++, 1);

    std::atomic<bool> entered{ false };
    std::thread other([&] {
        mutex.EnterMutex();
        entered = true;
        mutex.LeaveMutex();
    });
    EXPECT_EQ(mutex.LeaveMutex(), 1);
    // Still held once: the other thread cannot be inside.
    EXPECT_FALSE(entered.load());
    // This has to come before the join, which would otherwise wait forever for a thread that is
    // itself waiting for the mutex.
    EXPECT_EQ(mutex--, 1);
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(NuMutex, SerialisesUpdatesFromSeveralThreads)
{
    NuMutex mutex;
    // A plain long, so the mutex alone keeps increments from being lost: 3 threads times 20000
    // steps give 60000.
    long counter = 0;
    auto work = [&] {
        for (int step = 0; step < 20000; ++step) {
            mutex++;
            mutex++;
            ++counter;
            mutex--;
            mutex--;
        }
    };
    std::thread first(work), second(work), third(work);
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(counter, 60000);
}
