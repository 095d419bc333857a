#include "util/NameUuid.h"

#include <QHash>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vindera;

namespace {

QByteArray RandomBytes(std::mt19937& rng, int maxLength) {
    QByteArray bytes(int(rng() % std::uint32_t(maxLength + 1)), Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(rng());
    return bytes;
}

QUuid RandomUuid(std::mt19937& rng) {
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(rng());
    return QUuid::fromRfc4122(bytes);
}

// The copied namespace state must not carry anything of one name into the next: each UUID
// is checked against Qt's own, with names of every length around SHA-1's 64-byte blocks.
TEST(NameUuid, MakesWhatQtMakesNameAfterName) {
    std::mt19937 rng(4711);
    for (const QUuid space : {QUuid(QStringLiteral("{6f1c2a8e-4b7d-5e30-9a61-2d84c0f3b915}")),
                              QUuid(), RandomUuid(rng)}) {
        TNameUuidMaker maker(space);
        for (int i = 0; i < 2000; ++i) {
            const QByteArray name =
                i < 200 ? QByteArray(i, char('a' + i % 26)) : RandomBytes(rng, 300);
            ASSERT_EQ(maker.Make(name), QUuid::createUuidV5(space, name))
                << "name " << i << " of " << name.size() << " bytes";
        }
    }
}

TEST(NameUuid, TextAsQtWritesIt) {
    std::mt19937 rng(17);
    std::vector<QUuid> uids = {QUuid(),
                               QUuid(QStringLiteral("{ffffffff-ffff-ffff-ffff-ffffffffffff}"))};
    for (int i = 0; i < 500; ++i)
        uids.push_back(RandomUuid(rng));
    for (const QUuid& uid : uids) {
        char text[UuidTextSize + 1];
        text[UuidTextSize] = '#'; // nothing written past the end
        WriteUuidText(text, uid);
        EXPECT_EQ(QByteArray(text, sizeof text), uid.toByteArray(QUuid::WithoutBraces) + '#');
    }
}

// Against a plain hash of counts: UUIDs drawn from a small pool, so that many come again,
// into a table made for far fewer, so that it has to grow on the way.
TEST(UuidCounts, CountsAsAHashWouldAndGrowsAsItFills) {
    for (const std::size_t expected : {std::size_t(0), std::size_t(100), std::size_t(5000)}) {
        SCOPED_TRACE(expected);
        std::mt19937 rng(99);
        std::vector<QUuid> pool;
        for (int i = 0; i < 3000; ++i)
            pool.push_back(RandomUuid(rng));
        // Keys that differ only in their second half, or only in their first.
        QUuid twin = pool[0];
        twin.data4[7] ^= 1;
        pool.push_back(twin);
        twin = pool[0];
        twin.data1 ^= 1;
        pool.push_back(twin);

        TUuidCounts counts(expected);
        QHash<QUuid, int> reference;
        for (int i = 0; i < 20000; ++i) {
            const QUuid& uid = pool[rng() % pool.size()];
            ASSERT_EQ(counts.Add(uid), reference[uid]++) << i;
        }
        for (const QUuid& uid : pool)
            EXPECT_EQ(counts.Add(uid), reference.value(uid));
    }
}

} // namespace
