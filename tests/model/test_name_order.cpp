/*
 * Tests TNameOrder, which sorts vectors of record pointers by LastName for a locale. A QCollator
 * set up the same way, case-sensitive and non-numeric, gives the expected order for German and
 * Swedish, while the C locale must give code point order. A randomised test renames records,
 * shrinks the sorted set and rebuilds it from the whole book over 60 rounds. Whatever TNameOrder
 * keeps between calls must follow the changed names and must not hinder sorting after Clear.
 */
#include "model/NameOrder.h"

#include <QCollator>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

using namespace vindera;

namespace {

// Records at fixed addresses, as a book keeps them.
struct TBook {
    // A deque never moves its elements on emplace_back, so the pointers handed out stay valid as
    // more names are added.
    std::deque<TAddressEntry> Records;
    QVector<TAddressEntry*> Add(const QStringList& names) {
        QVector<TAddressEntry*> added;
        for (const QString& name : names) {
            Records.emplace_back();
            Records.back().LastName = name;
            added.append(&Records.back());
        }
        return added;
    }
};

// Names in the vector's own order, which is what the sort changed.
QStringList NamesOf(const QVector<TAddressEntry*>& entries) {
    QStringList names;
    for (const TAddressEntry* entry : entries)
        names.append(entry->LastName);
    return names;
}

// Qt's own collator with the same settings tells the expected order.
QStringList CollatorOrder(QStringList names, const QLocale& locale) {
    // Case-sensitive and non-numeric, so "Haus 10" sorts before "Haus 9" because the digits
    // compare as text.
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    // stable_sort keeps names that compare equal in their input order.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

// Names chosen to differ subtly under collation: umlaut and "ue" spellings, case pairs, ß and ss,
// apostrophes and hyphens, digits, an empty name and accented first letters.
const QStringList kNames = {
    QStringLiteral("Müller"),
    QStringLiteral("Mueller"),
    QStringLiteral("Muller"),
    QStringLiteral("müller"),
    QStringLiteral("Zander"),
    QStringLiteral("Ärger"),
    QStringLiteral("Arger"),
    QStringLiteral("Öztürk"),
    QStringLiteral("Ostertag"),
    QStringLiteral("Straße"),
    QStringLiteral("Strasse"),
    QStringLiteral("Strauss"),
    QStringLiteral("van Dyke"),
    QStringLiteral("Van Dyke"),
    QStringLiteral("O'Brien"),
    QStringLiteral("Obrien"),
    QStringLiteral("Meier-Lüdenscheidt"),
    QStringLiteral("Meier"),
    QStringLiteral("Haus 10"),
    QStringLiteral("Haus 9"),
    QStringLiteral(""),
    QStringLiteral("Élodie"),
    QStringLiteral("Eloise"),
    QStringLiteral("Ňemcová"),
    QString::fromUtf8("\xF0\x9F\x8E\x82"),
    QStringLiteral("Zz"),
};

} // namespace

TEST(NameOrder, FollowsTheLocaleCollation) {
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden)}) {
        TBook book;
        QVector<TAddressEntry*> entries = book.Add(kNames);
        // Reversed so the input is not already in insertion order and the sort cannot lean on
        // that.
        std::reverse(entries.begin(), entries.end());
        TNameOrder order(locale);
        order.Sort(entries);
        EXPECT_EQ(NamesOf(entries), CollatorOrder(kNames, locale)) << locale.name().toStdString();
    }
}

TEST(NameOrder, CLocaleSortsByCodePoint) {
    TBook book;
    QVector<TAddressEntry*> entries = book.Add(kNames);
    TNameOrder order(QLocale::c());
    order.Sort(entries);
    // The same names in the order the C locale must give.
    QStringList expected = kNames;
    // Code point order, which UTF-16 units alone get wrong past the surrogates.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    EXPECT_EQ(NamesOf(entries), expected);
}

// Kept keys must follow renamed records, records dropped and new ones at the same place,
// through many rounds that leave old keys behind.
TEST(NameOrder, KeptKeysFollowChangedNames) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // A fixed seed makes every round repeatable, so a failing round can be reproduced.
    std::mt19937 random(7);
    QStringList pool;
    for (int i = 0; i < 400; ++i)
        pool.append(kNames[i % kNames.size()] + QString::number(random() % 1000));
    TBook book;
    // The first 300 pool names go into the book, and renames draw from all 400.
    QVector<TAddressEntry*> entries = book.Add(pool.mid(0, 300));
    TNameOrder order(german);
    for (int round = 0; round < 60; ++round) {
        // Forty random renames per round give records new names while they keep their addresses.
        for (int i = 0; i < 40; ++i) {
            TAddressEntry* entry = entries[static_cast<qsizetype>(random() % entries.size())];
            entry->LastName = pool[static_cast<qsizetype>(random() % pool.size())] +
                              QStringLiteral(" Langer Nachname, damit alte Schlüssel sich häufen");
        }
        // Round 9, 19, ... halves the set; round 0, 10, ... empties it, and an empty set is
        // refilled with every record in the book in book order.
        if (round % 10 == 9)
            entries.resize(entries.size() / 2); // a category shown, or records removed
        if (round % 10 == 0)
            entries = QVector<TAddressEntry*>();
        if (entries.isEmpty())
            for (TAddressEntry& record : book.Records)
                entries.append(&record);
        // A sorted copy leaves entries in its old order for the reference sort.
        QVector<TAddressEntry*> sorted = entries;
        order.Sort(sorted);
        // Stops at the first round whose order differs, naming it.
        ASSERT_EQ(NamesOf(sorted), CollatorOrder(NamesOf(entries), german)) << "round " << round;
    }
    // After Clear, sorting must still give the collator's order.
    order.Clear();
    QVector<TAddressEntry*> again = entries;
    order.Sort(again);
    EXPECT_EQ(NamesOf(again), CollatorOrder(NamesOf(entries), german));
}
