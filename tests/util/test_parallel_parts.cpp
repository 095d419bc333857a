#include "util/ParallelParts.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vindera;

namespace {

// Every part runs exactly once, whatever the number of parts.
TEST(RunParts, RunsEveryPartOnce) {
    for (int parts : {0, 1, 2, 7, 200}) {
        SCOPED_TRACE(parts);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
        RunParts(parts, [&](int part) { runs[static_cast<std::size_t>(part)].fetch_add(1); });
        for (int part = 0; part < parts; ++part)
            EXPECT_EQ(runs[static_cast<std::size_t>(part)].load(), 1) << part;
    }
}

// A free pool thread joins in: the first two parts wait for each other, which only two
// threads at once can get past.
TEST(RunParts, ASecondThreadTakesParts) {
    // Helpers of earlier calls that found nothing left may still be starting up.
    QThreadPool::globalInstance()->waitForDone();
    std::atomic<int> started{0};
    std::atomic<bool> metUp{true};
    std::vector<std::thread::id> ranOn(6);
    RunParts(6, [&](int part) {
        ranOn[static_cast<std::size_t>(part)] = std::this_thread::get_id();
        if (part > 1)
            return;
        started.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < 2)
            if (std::chrono::steady_clock::now() > until) {
                metUp = false;
                return;
            } else {
                std::this_thread::yield();
            }
    });
    EXPECT_TRUE(metUp.load());
    EXPECT_NE(ranOn[0], ranOn[1]);
}

// A part that fails is reported to the caller, after the parts running elsewhere have ended:
// none of them is still touching the caller's data.
TEST(RunParts, AFailureReachesTheCallerAfterEveryPartEnded) {
    QThreadPool::globalInstance()->waitForDone(); // a helper free to join in
    std::atomic<int> ended{0};
    const std::thread::id caller = std::this_thread::get_id();
    const auto run = [&] {
        RunParts(40, [&](int part) {
            // The helper is slower: the caller runs out of parts first.
            const bool helper = std::this_thread::get_id() != caller;
            std::this_thread::sleep_for(std::chrono::microseconds(helper ? 3000 : 200));
            ended.fetch_add(1);
            if (part == 3)
                throw std::runtime_error("part 3");
        });
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(ended.load(), 40);
}

// While the guard lives, every part runs on the calling thread in order, a failing one
// included and still reported after the last; afterwards a second thread joins in again.
TEST(RunParts, OnThisThreadWhileTheGuardLives) {
    const std::thread::id caller = std::this_thread::get_id();
    {
        const TPartsOnThisThread alone;
        QThreadPool::globalInstance()->waitForDone(); // a helper would be free
        std::vector<int> order;
        const auto run = [&] {
            RunParts(50, [&](int part) {
                EXPECT_EQ(std::this_thread::get_id(), caller) << part;
                order.push_back(part);
                if (part == 10)
                    throw std::runtime_error("part 10");
            });
        };
        EXPECT_THROW(run(), std::runtime_error);
        ASSERT_EQ(order.size(), 50u);
        for (int part = 0; part < 50; ++part)
            EXPECT_EQ(order[std::size_t(part)], part);
    }
    QThreadPool::globalInstance()->waitForDone();
    std::atomic<int> started{0};
    std::atomic<bool> metUp{true};
    RunParts(2, [&](int) {
        started.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < 2 && metUp.load())
            if (std::chrono::steady_clock::now() > until)
                metUp = false;
            else
                std::this_thread::yield();
    });
    EXPECT_TRUE(metUp.load());
}

} // namespace
