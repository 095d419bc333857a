/*
 * Checks that TText keeps exactly the characters it is made from, whether it is built from a
 * QString, copied, moved or committed from a TTextArena. It also checks that a TText stays
 * readable after its arena, its source or the thread that made it is gone. Each test compares a
 * TText with the QString it came from through ToString, View, utf16 and the comparison operators.
 * Several tests also read the code unit just past the end to see that the buffer is terminated.
 */
#include "model/Text.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

using namespace vindera;

namespace {

// Lengths that fit a shared block, fill one to its end, and need blocks of their own.
QString Sample(int seed, qsizetype length) {
    // Every fifth character, starting with the first, is lifted by 0xA0 out of the ASCII capitals;
    // for seed 1 and i 0 that gives 0x41 + 7 + 0xA0 = 0xE8.
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(char16_t(0x41 + (seed * 7 + i) % 26 + (i % 5 == 0 ? 0xA0 : 0)));
    return text;
}

TEST(Text, KeepsWhatWasPutIn) {
    // A null and an empty QString are both listed, so isEmpty, size and the terminator check must
    // also hold when there is nothing to store.
    const QString cases[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("x"),
        QStringLiteral("Jürgen Müller"),
        QString::fromUtf8("\xF0\x9F\x8E\x82 Geburtstag"), // outside the BMP
        Sample(1, 2043),
        Sample(2, 2044),
        Sample(3, 2045),
        Sample(4, 8200),
        Sample(5, 70000),
    };
    for (const QString& in : cases) {
        const TText text = in;
        EXPECT_EQ(text.isEmpty(), in.isEmpty()) << in.size();
        EXPECT_EQ(text.size(), in.size());
        EXPECT_EQ(text.ToString(), in);
        EXPECT_EQ(text.View(), QStringView(in));
        // Reads one code unit past size, so even an empty text has to hand back a pointer to a
        // terminated buffer.
        EXPECT_EQ(*(text.utf16() + text.size()), 0) << "not terminated: " << in.size();
    }
}

TEST(Text, CopiesAndQStringsShareYetStayIndependent) {
    QString kept;
    TText copy;
    {
        TText text = QStringLiteral("Hauptstraße 5");
        kept = text;
        copy = text;
        // Writing to a QString made from the text must detach it, so the text and its copy keep
        // the old characters.
        QString changed = text;
        changed[0] = u'X';
        changed.append(QStringLiteral(" und mehr"));
        EXPECT_EQ(text, QStringLiteral("Hauptstraße 5")) << "a changed QString wrote back";
        EXPECT_EQ(copy, QStringLiteral("Hauptstraße 5"));
        text = QStringLiteral("neu");
        EXPECT_EQ(copy, QStringLiteral("Hauptstraße 5"));
        text.clear();
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(text.ToString(), QString());
    }
    // The text that made them is gone, they are not.
    EXPECT_EQ(kept, QStringLiteral("Hauptstraße 5"));
    EXPECT_EQ(copy, QStringLiteral("Hauptstraße 5"));
    TText moved = std::move(copy);
    EXPECT_TRUE(copy.isEmpty()); // a text moved from is empty
    EXPECT_EQ(moved, kept);
    TText& same = moved;
    moved = same; // assigning a text to itself keeps it
    EXPECT_EQ(moved, kept);
}

TEST(Text, ArenaTextsOutliveTheArenaAcrossManyBlocks) {
    std::mt19937 random(7);
    std::vector<QString> expected;
    std::vector<TText> texts;
    std::vector<QString> borrowed;
    {
        TTextArena arena;
        for (int i = 0; i < 20000; ++i) {
            // Mostly short texts, now and then a long one, and sometimes nothing at all.
            const std::uint32_t pick = random() % 100;
            const qsizetype length = pick < 2   ? 2000 + random() % 9000
                                     : pick < 5 ? 0
                                                : random() % 60;
            const QString in = Sample(i, length);
            // room is length plus 0 to 3, so Commit is often given fewer characters than were
            // reserved, and the unused tail must not show up in the text.
            const qsizetype room = length + random() % 4; // callers reserve for the worst case
            std::copy_n(in.utf16(), length, arena.Reserve(room));
            texts.push_back(arena.Commit(length));
            expected.push_back(in);
            if (i % 97 == 0)
                borrowed.push_back(texts.back());
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(texts[i].ToString(), expected[i]) << i;
        ASSERT_EQ(*(texts[i].utf16() + texts[i].size()), 0) << "not terminated: " << i;
    }
    // The TTexts are dropped before the borrowed QStrings are checked, so those QStrings must hold
    // their characters on their own; borrowed[k] was taken at i = 97 * k, hence expected[k * 97].
    texts.clear();
    for (std::size_t i = 0; i < borrowed.size(); ++i)
        ASSERT_EQ(borrowed[i], expected[i * 97]) << i;
}

TEST(Text, TextsMadeOnAnotherThreadOutliveIt) {
    std::vector<TText> texts(1000);
    // Each text is assigned from a QString on the worker thread and compared only after join, on
    // the main thread.
    std::thread maker([&] {
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = Sample(int(i), qsizetype(i % 50 + 1));
    });
    maker.join();
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(texts[i], Sample(int(i), qsizetype(i % 50 + 1))) << i;
}

TEST(Text, ComparesAsItsCharacters) {
    const QString words[] = {QString(),           QStringLiteral("Ä"),
                             QStringLiteral("a"), QStringLiteral("ab"),
                             QStringLiteral("b"), QStringLiteral("B")};
    // QString's < compares UTF-16 code units, so x < y must put B before a, a before Ä, and the
    // null string before all of them.
    for (const QString& a : words)
        for (const QString& b : words) {
            const TText x = a, y = b;
            EXPECT_EQ(x == y, a == b) << a.toStdString() << " " << b.toStdString();
            EXPECT_EQ(x == b, a == b);
            EXPECT_EQ(x < y, a < b) << a.toStdString() << " " << b.toStdString();
        }
}

} // namespace
