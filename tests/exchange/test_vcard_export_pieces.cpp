// A vCard export of a book large enough that its cards are made in several windows of pieces,
// side by side on two threads: the same bytes as on one thread, and equal addresses in
// different pieces and windows numbered in the book's order.

#include "exchange/VCardWriter.h"
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "util/ParallelParts.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

using namespace vindera;

namespace {

// Before anything asks for the system zone: clock changes fall on some of the days.
const bool kBerlin = [] {
    setenv("TZ", "Europe/Berlin", 1);
    return true;
}();

// Three windows of 16 pieces of 512 cards, the last one partly filled.
constexpr int kCards = 20000;

// Where a card repeats an earlier address: in the same piece, in a later piece, in later
// windows, across the border of two windows and in the very last piece.
const std::map<int, int> kCopies = {
    {4, 3}, {700, 3}, {9000, 3}, {19990, 3}, {8192, 8191}, {16384, 8191}, {513, 511}, {19999, 511},
};

TProjectOptions LargeBook() {
    TProjectOptions book;
    SetNewBookDefaults(book);
    std::mt19937 rng(2718);
    const QStringList firstNames = {QStringLiteral("Anna"), QStringLiteral("Jürgen"),
                                    QStringLiteral("Zoë 😀"), QStringLiteral("O'Brien; Jr.")};
    for (int i = 0; i < kCards; ++i) {
        if (const auto copy = kCopies.find(i); copy != kCopies.end()) {
            book.AddressList->Add((*book.AddressList)[copy->second]);
            continue;
        }
        TAddressEntry& a = book.AddressList->Add();
        a.CategoryId = 1 + int(rng() % 2);
        a.FirstName = firstNames[int(rng() % firstNames.size())];
        a.LastName = QStringLiteral("Name %1").arg(i);
        if (rng() % 2)
            a.Street = QStringLiteral("Hauptstraße %1, Hinterhaus").arg(rng() % 200);
        a.Location = QStringLiteral("%1 Köln").arg(50000 + rng() % 1000);
        if (rng() % 3 == 0)
            a.Comment = QStringLiteral("Zeile eins\nZeile zwei, ") + QString(int(rng() % 90), u'x');
        a.Birthday = rng() % 4 == 0
                         ? QDateToDateTime(QDate(1930 + int(rng() % 80), 1 + int(rng() % 12),
                                                 1 + int(rng() % 28)))
                         : 0;
        a.LastChanged = 38000.0 + (rng() % 8000) + (rng() % 86400) / 86400.0;
    }
    return book;
}

QList<QByteArray> Cards(const QByteArray& bytes) {
    QList<QByteArray> cards = bytes.split('\n');
    QList<QByteArray> joined;
    QByteArray card;
    for (const QByteArray& line : cards) {
        card += line + '\n';
        if (line == "END:VCARD\r") {
            joined.append(card);
            card.clear();
        }
    }
    return joined;
}

QByteArray Uid(const QByteArray& card) {
    const qsizetype at = card.indexOf("\nUID:");
    return at < 0 ? QByteArray() : card.mid(at + 1, card.indexOf('\r', at) - at - 1);
}

QByteArray Rev(const QByteArray& card) {
    const qsizetype at = card.indexOf("\nREV:");
    return at < 0 ? QByteArray() : card.mid(at + 1, card.indexOf('\r', at) - at - 1);
}

TEST(VCardExportPieces, SplitOverThreadsGivesTheCardsOfOneThread) {
    ASSERT_TRUE(kBerlin);
    ASSERT_EQ(QTimeZone::systemTimeZone().id(), "Europe/Berlin");
    const TProjectOptions book = LargeBook();
    const QVector<const TAddressEntry*> all = VCardExportAll(book);
    ASSERT_EQ(all.size(), kCards);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    for (const TVCardVersion version : {TVCardVersion::V40, TVCardVersion::V30}) {
        SCOPED_TRACE(version == TVCardVersion::V40 ? "4.0" : "3.0");
        TVCardExportOptions options;
        options.Version = version;
        QByteArray oneThread;
        {
            const TPartsOnThisThread alone;
            oneThread = WriteVCards(book, all, options);
        }
        // A pool thread free to take pieces.
        QThreadPool::globalInstance()->waitForDone();
        const QByteArray split = WriteVCards(book, all, options);
        QThreadPool::globalInstance()->waitForDone();
        // The file is written while the next window is made.
        const QString path = dir.filePath(QStringLiteral("karten.vcf"));
        QString error;
        ASSERT_TRUE(ExportVCardFile(path, book, all, options, error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();

        const QList<QByteArray> expected = Cards(oneThread);
        ASSERT_EQ(expected.size(), kCards);
        for (const QByteArray* bytes : {&split, &written}) {
            const QList<QByteArray> cards = Cards(*bytes);
            ASSERT_EQ(cards.size(), kCards);
            for (int i = 0; i < kCards; ++i)
                ASSERT_EQ(cards[i], expected[i]) << "card " << i;
            EXPECT_EQ(*bytes, oneThread);
        }

        // Every card in the book's order, each with a REV as the zone gives it: the pieces
        // share the offsets they found.
        const QString format = version == TVCardVersion::V40
                                   ? QStringLiteral("yyyyMMdd'T'HHmmss'Z'")
                                   : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
        int wrong = 0;
        for (int i = 0; i < kCards && wrong < 5; ++i) {
            const TAddressEntry& a = *all[i];
            // A local time in the gap of a clock change has none.
            const QDateTime local = DateTimeToQDateTime(a.LastChanged, QTimeZone::systemTimeZone());
            const QByteArray rev =
                local.isValid() ? "REV:" + local.toUTC().toString(format).toLatin1() : QByteArray();
            if (!expected[i].contains("\nN:" + a.LastName.ToString().toUtf8() + ";") ||
                Rev(expected[i]) != rev) {
                ADD_FAILURE() << "card " << i << " is not " << a.LastName.ToString().toStdString()
                              << " with " << rev.toStdString() << ":\n"
                              << expected[i].toStdString();
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Equal addresses get different UIDs, numbered in the book's order whatever piece or window
// they are in: the same UIDs as the copies alone, one after the other, get in a small book.
TEST(VCardExportPieces, EqualAddressesAreNumberedInTheBooksOrderAcrossPieces) {
    const TProjectOptions book = LargeBook();
    QThreadPool::globalInstance()->waitForDone();
    const QList<QByteArray> cards = Cards(WriteVCards(book, VCardExportAll(book), {}));
    ASSERT_EQ(cards.size(), kCards);

    QSet<QByteArray> uids;
    for (const QByteArray& card : cards)
        uids.insert(Uid(card));
    EXPECT_EQ(uids.size(), kCards);

    for (const int original : {3, 8191, 511}) {
        SCOPED_TRACE(original);
        std::vector<int> group = {original};
        for (const auto& [at, source] : kCopies)
            if (source == original)
                group.push_back(at);
        TProjectOptions small;
        SetNewBookDefaults(small);
        for (int at : group)
            small.AddressList->Add((*book.AddressList)[at]);
        const QList<QByteArray> alone = Cards(WriteVCards(small, VCardExportAll(small), {}));
        ASSERT_EQ(alone.size(), qsizetype(group.size()));
        for (std::size_t k = 0; k < group.size(); ++k) {
            EXPECT_EQ(Uid(cards[group[k]]), Uid(alone[qsizetype(k)])) << "copy " << k;
            // Apart from the UID, the copies are the same card.
            QByteArray card = cards[group[k]], first = cards[original];
            card.replace(Uid(card), "UID");
            first.replace(Uid(first), "UID");
            EXPECT_EQ(card, first) << "copy " << k;
        }
    }
}

} // namespace
