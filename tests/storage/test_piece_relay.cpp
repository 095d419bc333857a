#include "storage/PieceRelay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>

using namespace vindera;

namespace {

// Pieces of every size up to the slot size, made on one thread, arrive on another in order and
// whole, also when the user is slower than the maker and the slots run full.
TEST(PieceRelay, PiecesArriveInOrderAndWhole) {
    for (const int slots : {1, 2, 4}) {
        SCOPED_TRACE(slots);
        TPieceRelay relay(64, slots);
        std::string sent;
        std::jthread maker([&] {
            std::mt19937 random(7);
            for (int i = 0; i < 2000; ++i) {
                char* piece = relay.Fill();
                ASSERT_NE(piece, nullptr);
                const int size = static_cast<int>(random() % 65); // 0 is not handed on
                for (int k = 0; k < size; ++k)
                    piece[k] = static_cast<char>('a' + (i + k) % 26);
                sent.append(piece, static_cast<std::size_t>(size));
                relay.Filled(size);
            }
            relay.Close();
        });
        std::string received;
        int pieces = 0;
        for (std::span<char> piece = relay.Take(); !piece.empty(); piece = relay.Take()) {
            received.append(piece.data(), piece.size());
            if (++pieces % 7 == 0)
                std::this_thread::yield();
            relay.Taken();
        }
        maker.join();
        EXPECT_EQ(received, sent);
        EXPECT_FALSE(relay.Stopped());
    }
}

// Either side giving up releases the other from its wait.
TEST(PieceRelay, StopReleasesTheOtherSide) {
    {
        TPieceRelay relay(16, 2);
        ASSERT_NE(relay.Fill(), nullptr);
        relay.Filled(16);
        ASSERT_NE(relay.Fill(), nullptr);
        relay.Filled(16);
        char* blocked = reinterpret_cast<char*>(1);
        std::jthread maker([&] { blocked = relay.Fill(); }); // both slots are full
        relay.Stop();
        maker.join();
        EXPECT_EQ(blocked, nullptr);
    }
    {
        TPieceRelay relay(16, 2);
        ASSERT_NE(relay.Fill(), nullptr);
        relay.Filled(8);
        relay.Stop(); // what was filled is not used any more
        EXPECT_TRUE(relay.Take().empty());
        std::span<char> waited{reinterpret_cast<char*>(1), 1};
        TPieceRelay empty(16, 2);
        std::jthread user([&] { waited = empty.Take(); }); // nothing was filled
        empty.Stop();
        user.join();
        EXPECT_TRUE(waited.empty());
    }
}

} // namespace
