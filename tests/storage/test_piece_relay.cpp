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

// On a round trip every piece comes back to the maker in order, changed by the user, and a
// buffer is only filled again once the maker is done with it.
TEST(PieceRelay, RoundTripBringsEveryPieceBackInOrder) {
    TPieceRelay relay(32, 3, TPieceRelay::TRoute::RoundTrip);
    std::jthread user([&] {
        for (std::span<char> piece = relay.Take(); !piece.empty(); piece = relay.Take()) {
            for (char& c : piece)
                c = static_cast<char>(c - 'a' + 'A');
            relay.Taken();
        }
    });
    std::string sent, back;
    const auto collect = [&](bool wait) {
        for (std::span<char> piece = relay.Returned(wait); !piece.empty();
             piece = relay.Returned(wait)) {
            back.append(piece.data(), piece.size());
            std::memset(piece.data(), '#', piece.size()); // must never be seen again
            relay.Finished();
        }
    };
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        char* buffer = relay.Fill(false);
        while (!buffer) {
            collect(false);
            if (!(buffer = relay.Fill(false))) {
                std::span<char> piece = relay.Returned(true);
                ASSERT_FALSE(piece.empty());
                back.append(piece.data(), piece.size());
                relay.Finished();
                buffer = relay.Fill(false);
            }
        }
        const int size = 1 + static_cast<int>(random() % 32);
        for (int k = 0; k < size; ++k)
            buffer[k] = static_cast<char>('a' + (i + k) % 26);
        sent.append(buffer, static_cast<std::size_t>(size));
        relay.Filled(size);
    }
    relay.Close();
    collect(true);
    user.join();
    for (char& c : sent)
        c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(back, sent);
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
