#include "util/BatchRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vindera;

namespace {

struct TItem {
    int Serial = -1;
    std::string Text; // room that a reused item keeps
};

struct TShape {
    std::size_t BatchSize, Batches;
    int Items;
};

class BatchRelayShapes : public ::testing::TestWithParam<TShape> {};

// Every item comes through once and in order, each batch whole but the last; the maker runs
// on a thread of its own, never more than the batches ahead of the user, and gets back the
// items the user is done with, still holding what they held.
TEST_P(BatchRelayShapes, ItemsArriveInOrderThroughReusedBatches) {
    const TShape shape = GetParam();
    const int room = int(shape.BatchSize * shape.Batches);
    TBatchRelay<TItem> relay(shape.BatchSize, shape.Batches);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id makerThread, userThread;
    std::atomic<int> released{0}; // items in batches handed back, counted before they go
    int ahead = 0, notReused = 0, refused = 0;
    std::vector<int> seen;
    std::vector<std::size_t> batchSizes;
    relay.Run(
        [&] {
            makerThread = std::this_thread::get_id();
            for (int i = 0; i < shape.Items; ++i) {
                const bool put = relay.Put([&](TItem& item) {
                    ahead += i - released.load() >= room;
                    // The item of the same place one round before.
                    const int before = i >= room ? i - room : -1;
                    notReused += item.Serial != before ||
                                 item.Text != (before < 0 ? "" : std::to_string(before));
                    item.Serial = i;
                    item.Text = std::to_string(i);
                });
                refused += !put;
            }
        },
        [&] {
            userThread = std::this_thread::get_id();
            for (std::span<TItem> batch = relay.Take(); !batch.empty(); batch = relay.Take()) {
                batchSizes.push_back(batch.size());
                for (const TItem& item : batch)
                    seen.push_back(item.Serial);
                released += int(batch.size());
                relay.Taken();
            }
        });

    EXPECT_EQ(userThread, caller);
    EXPECT_NE(makerThread, caller);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(ahead, 0);
    EXPECT_EQ(notReused, 0);
    ASSERT_EQ(seen.size(), std::size_t(shape.Items));
    for (int i = 0; i < shape.Items; ++i)
        ASSERT_EQ(seen[std::size_t(i)], i);
    for (std::size_t b = 0; b + 1 < batchSizes.size(); ++b)
        EXPECT_EQ(batchSizes[b], shape.BatchSize) << b;
    if (shape.Items > 0) {
        const std::size_t last = std::size_t(shape.Items) % shape.BatchSize;
        EXPECT_EQ(batchSizes.back(), last == 0 ? shape.BatchSize : last);
    }
    EXPECT_TRUE(relay.Stopped()); // once use has returned
}

INSTANTIATE_TEST_SUITE_P(Table, BatchRelayShapes,
                         ::testing::Values(TShape{4, 2, 0}, TShape{1, 1, 50}, TShape{3, 1, 7},
                                           TShape{4, 2, 9}, TShape{4, 2, 8}, TShape{64, 8, 5000}));

// A user that gives up early: the maker's Put says false from then on, nothing waits for a
// batch that never comes back, and the batches not taken are dropped.
TEST(BatchRelay, AUserThatStopsReleasesTheMaker) {
    for (const bool stopItself : {true, false}) {
        SCOPED_TRACE(stopItself ? "Stop" : "return");
        TBatchRelay<TItem> relay(4, 2);
        int put = 0, refused = 0, taken = 0;
        relay.Run(
            [&] {
                for (int i = 0; i < 10000; ++i)
                    (relay.Put([&](TItem& item) { item.Serial = i; }) ? put : refused)++;
            },
            [&] {
                for (int batches = 0; batches < 3; ++batches) {
                    taken += int(relay.Take().size());
                    relay.Taken();
                }
                if (stopItself) {
                    relay.Stop();
                    EXPECT_TRUE(relay.Take().empty());
                }
            });
        EXPECT_EQ(taken, 12);
        EXPECT_GT(refused, 0);
        // Three batches taken, and no more than the two batches there are filled meanwhile.
        EXPECT_LE(put, 12 + 8);
        EXPECT_EQ(put + refused, 10000);
    }
}

// A maker that stops: the user's Take returns empty although batches were filled.
TEST(BatchRelay, AMakerThatStopsEndsTheUsersLoop) {
    TBatchRelay<TItem> relay(2, 4);
    std::atomic<bool> stopped{false};
    int taken = 0;
    relay.Run(
        [&] {
            for (int i = 0; i < 6; ++i)
                relay.Put([&](TItem& item) { item.Serial = i; });
            relay.Stop();
            stopped = true;
        },
        [&] {
            while (!stopped) // the batches lie ready, none taken yet
                std::this_thread::yield();
            for (std::span<TItem> batch = relay.Take(); !batch.empty(); batch = relay.Take())
                taken += int(batch.size());
        });
    EXPECT_EQ(taken, 0);
}

// A failure on either side comes out of Run after both sides ended; with both failing, the
// user's.
TEST(BatchRelay, FailuresComeOutOfRunAfterBothSidesEnded) {
    {
        TBatchRelay<TItem> relay(4, 2);
        bool userEnded = false;
        int taken = 0;
        const auto run = [&] {
            relay.Run(
                [&] {
                    for (int i = 0; i < 100; ++i) {
                        if (i == 50)
                            throw std::runtime_error("maker");
                        relay.Put([&](TItem& item) { item.Serial = i; });
                    }
                },
                [&] {
                    for (std::span<TItem> batch = relay.Take(); !batch.empty();
                         batch = relay.Take()) {
                        taken += int(batch.size());
                        relay.Taken();
                    }
                    userEnded = true;
                });
        };
        EXPECT_THROW(run(), std::runtime_error);
        EXPECT_TRUE(userEnded);
        EXPECT_LE(taken, 48);
    }
    {
        TBatchRelay<TItem> relay(4, 2);
        std::atomic<bool> makerEnded{false};
        int refused = 0;
        const auto run = [&] {
            relay.Run(
                [&] {
                    for (int i = 0; i < 1000; ++i)
                        refused += !relay.Put([&](TItem& item) { item.Serial = i; });
                    makerEnded = true;
                },
                [&] {
                    relay.Take();
                    throw std::logic_error("user");
                });
        };
        EXPECT_THROW(run(), std::logic_error);
        EXPECT_TRUE(makerEnded.load()); // joined before the exception went on
        EXPECT_GT(refused, 0);
    }
    {
        TBatchRelay<TItem> relay(4, 2);
        const auto run = [&] {
            relay.Run([] { throw std::runtime_error("maker"); },
                      [&] {
                          while (!relay.Stopped())
                              std::this_thread::yield();
                          throw std::logic_error("user");
                      });
        };
        EXPECT_THROW(run(), std::logic_error);
    }
}

} // namespace
