#include "util/BoundedQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vindera;

namespace {

// Everything pushed arrives once and in order, also while the giving side keeps running into
// a full queue.
TEST(BoundedQueue, ItemsArriveInOrderThroughAFullQueue) {
    TBoundedQueue<int> queue(2);
    std::jthread giver([&] {
        for (int i = 0; i < 5000; ++i)
            EXPECT_TRUE(queue.Push(i));
        queue.Close();
    });
    std::vector<int> got;
    for (int item; queue.Pop(item);)
        got.push_back(item);
    giver.join();
    ASSERT_EQ(got.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
}

// A taking side that gives up closes the queue: a giver waiting for room is let go, and
// what it pushes afterwards is dropped.
TEST(BoundedQueue, ClosingReleasesAGiverWaitingForRoom) {
    TBoundedQueue<int> queue(1);
    ASSERT_TRUE(queue.Push(1));
    bool pushed = true;
    std::jthread giver([&] { pushed = queue.Push(2); }); // waits: the queue is full
    queue.Close();
    giver.join();
    EXPECT_FALSE(pushed);
    EXPECT_FALSE(queue.Push(3));
    int item = 0;
    EXPECT_TRUE(queue.Pop(item)); // what came before the close is still there
    EXPECT_EQ(item, 1);
    EXPECT_FALSE(queue.Pop(item));
}

} // namespace
