/*
 * Tests the address search. SearchedText joins an entry's 22 text fields in a fixed order with no
 * separator, and FindAddresses returns pointers to the matching records in list order. Ignoring
 * case must agree with ReferenceMatch: both sides upper-cased through the QLocale, then a
 * substring test. SearchUpper is compared with QLocale::toUpper on fixed tricky strings, on random
 * text in six locales, and where a letter's upper case depends on its neighbours. A final
 * randomised test compares FindAddresses with the reference, both normally and while a TPlainScans
 * object exists.
 */
#include "model/AddressFields.h"
#include "model/Search.h"
#include "util/WideScan.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

// Readable failures: printable ASCII as is, everything else as \uXXXX.
std::string Show(const QString& text) {
    std::string out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            out += char(c.unicode());
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04x", c.unicode());
            out += hex;
        }
    }
    return out;
}

} // namespace

// Found by gtest through argument-dependent lookup; QString lives in the global namespace.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << Show(text) << '"';
}

namespace {

// Built once on first use and returned by reference, so every test shares one German locale.
const QLocale& German() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// What the search has to agree with: both sides through the locale, then a substring test.
bool ReferenceMatch(const TAddressEntry& entry, const QString& term, bool ignoreCase,
                    const QLocale& locale) {
    // Upper-casing both whole strings lets expansions match: "Straße" and "strasse" both become
    // "STRASSE".
    const QString text = SearchedText(entry);
    if (!ignoreCase)
        return text.contains(term);
    return locale.toUpper(text).contains(locale.toUpper(term));
}

bool Finds(const TAddressEntry& entry, const QString& term, bool ignoreCase,
           const QLocale& locale = German()) {
    // The entry is copied into a one-record list; finding exactly that one record counts as a
    // match.
    TAddressList list;
    list.Add(entry);
    return FindAddresses(list, term, ignoreCase, locale).size() == 1;
}

TEST(SearchedText, JoinsTheTwentyTwoFieldsInSearchOrderWithoutSeparator) {
    // Each field gets its position in the searched order as a letter.
    const char* order[] = {
        "BEmail",       "Comment",  "FaxBusiness", "FaxPrivate",    "Location",    "MobilBusiness",
        "MobilPrivate", "LastName", "FirstName",   "PEmail",        "Street",      "TelBusiness",
        "TelPrivate",   "WebSite",  "NameDerBank", "BLZ",           "KontoNummer", "Kontoinhaber",
        "ICQ",          "MSN",      "YAHOO",       "OtherMessenger"};
    TAddressEntry entry;
    QString expected;
    // Field i gets the letter 'a' + i, so the joined text must read "a" through "v" if the order
    // is right; a name missing from AddressTextFields stops the test.
    for (int i = 0; i < 22; ++i) {
        const QString letter = QString(QChar('a' + i));
        bool known = false;
        for (const TAddressTextField& field : AddressTextFields()) {
            if (qstrcmp(field.Name, order[i]) == 0) {
                entry.*field.Member = letter;
                known = true;
            }
        }
        ASSERT_TRUE(known) << order[i];
        expected += letter;
    }
    // Dates and category are set to non-zero values, yet they must not appear in the joined text.
    entry.Birthday = 12345;
    entry.LastChanged = 45000.5;
    entry.CategoryId = 7;
    EXPECT_EQ(SearchedText(entry), expected);
    EXPECT_EQ(SearchedText(TAddressEntry{}), QString());
}

// One table row: the same expected result applies to FindAddresses and to the reference.
struct TCaseRule {
    const char* Text; // goes into LastName, with "Anna" as first name
    const char* Term;
    bool IgnoreCase;
    bool Found;
};

// Lets gtest name a failing row by its term, text and mode instead of printing raw pointers.
void PrintTo(const TCaseRule& rule, std::ostream* os) {
    *os << '"' << Show(QString::fromUtf8(rule.Term)) << "\" in \""
        << Show(QString::fromUtf8(rule.Text)) << (rule.IgnoreCase ? "\" ignoring case" : "\"");
}

class SearchCaseRules : public ::testing::TestWithParam<TCaseRule> {};

// Checking the reference against the same row also pins down what the reference itself does.
TEST_P(SearchCaseRules, FindsWhatTheLocaleUpperCaseFinds) {
    const TCaseRule& rule = GetParam();
    TAddressEntry entry;
    entry.LastName = QString::fromUtf8(rule.Text);
    entry.FirstName = QStringLiteral("Anna");
    const QString term = QString::fromUtf8(rule.Term);
    EXPECT_EQ(Finds(entry, term, rule.IgnoreCase), rule.Found);
    EXPECT_EQ(ReferenceMatch(entry, term, rule.IgnoreCase, German()), rule.Found);
}

// With FirstName "Anna" the joined text of "Maß" is "MaßAnna", which is "MASSANNA" upper-cased; so
// "sanna", "ßa" (SSA) and "massa" are found, while "ßB" (SSB) and "masss" are not.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchCaseRules,
    ::testing::Values(
        // Plain ASCII
        TCaseRule{"Schmidt", "schmidt", true, true}, TCaseRule{"Schmidt", "SCHMIDT", true, true},
        TCaseRule{"schmidt", "SchMIDt", true, true}, TCaseRule{"Schmidt", "schmidt", false, false},
        TCaseRule{"Schmidt", "SCHMIDT", false, false}, TCaseRule{"Schmidt", "Schmidt", false, true},
        TCaseRule{"Schmidt", "hmi", false, true}, TCaseRule{"Schmidt", "Schmitt", true, false},
        // Umlauts either way round
        TCaseRule{"MÜLLER", "müller", true, true}, TCaseRule{"Müller", "MÜLLER", true, true},
        TCaseRule{"müller", "MüLlEr", true, true}, TCaseRule{"Müller", "müller", false, false},
        TCaseRule{"MÜLLER", "müller", false, false}, TCaseRule{"Müller", "Müller", false, true},
        TCaseRule{"Müller", "MULLER", true, false}, TCaseRule{"Öztürk", "ÖZTÜRK", true, true},
        TCaseRule{"Ärger", "äRGER", true, true}, TCaseRule{"Bjørn", "BJØRN", true, true},
        TCaseRule{"Élodie", "élodie", true, true},
        // ß becomes SS on both sides
        TCaseRule{"Straße", "STRASSE", true, true}, TCaseRule{"STRASSE", "straße", true, true},
        TCaseRule{"Straße", "strasse", true, true}, TCaseRule{"Strasse", "straße", true, true},
        TCaseRule{"Straße", "strasse", false, false}, TCaseRule{"Straße", "Straße", false, true},
        TCaseRule{"Maß", "ss", true, true}, TCaseRule{"Maß", "ßB", true, false},
        TCaseRule{"Maß", "sanna", true, true}, TCaseRule{"Maß", "MAS", true, true},
        TCaseRule{"Maß", "massa", true, true}, TCaseRule{"Maß", "masss", true, false},
        TCaseRule{"Maß", "ßa", true, true}, TCaseRule{"Ma", "s", true, false},
        // Upper case outside Latin-1 for characters inside it, and the other way round
        TCaseRule{"Straÿ", "STRAŸ", true, true}, TCaseRule{"5 µm", "5 Μm", true, true},
        TCaseRule{"5 Μm", "5 µM", true, true}, TCaseRule{"5 µm", "5 Μm", false, false},
        // Other scripts go through the locale as a whole
        TCaseRule{"Иванов", "иванов", true, true}, TCaseRule{"Иванов", "иванов", false, false},
        TCaseRule{"Ωmega", "ωMEGA", true, true}, TCaseRule{"Dvořák", "DVOŘÁK", true, true},
        TCaseRule{"ǆemal", "ǄEMAL", true, true}, TCaseRule{"ﬀ", "ffa", true, true},
        TCaseRule{"\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80X", true, true}));

TEST(Search, MatchesAcrossTheBoundaryOfTwoFieldsInSearchOrder) {
    TAddressEntry entry;
    entry.BEmail = QStringLiteral("info@firma.de");
    entry.Comment = QStringLiteral("Hallo");
    entry.Location = QStringLiteral("50667 Köln");
    entry.MobilPrivate = QStringLiteral("0171 1234567");
    entry.LastName = QStringLiteral("Schmidt");
    entry.FirstName = QStringLiteral("Anna");
    entry.OtherMessenger = QStringLiteral("anna_s");
    entry.YAHOO = QStringLiteral("ya");

    struct TCase {
        const char* Term;
        bool IgnoreCase;
        bool Found;
    };
    const TCase cases[] = {
        {"dtAnna", false, true},       // end of LastName, start of FirstName
        {"DTANNA", true, true},        //
        {"AnnaSchmidt", false, false}, // the other way round is not joined
        {"deHallo", false, true},      // BEmail, Comment
        {"Köln0171", false, true},     // Location, (empty MobilBusiness), MobilPrivate
        {"KÖLN0171", true, true},      //
        {"yaanna_s", false, true},     // YAHOO, OtherMessenger
        {"anna_sinfo", false, false},  // no wrap from the last field to the first
        {"Schmidt Anna", false, false},
    };
    for (const TCase& c : cases) {
        const QString term = QString::fromUtf8(c.Term);
        EXPECT_EQ(Finds(entry, term, c.IgnoreCase), c.Found) << c.Term;
        EXPECT_EQ(ReferenceMatch(entry, term, c.IgnoreCase, German()), c.Found) << c.Term;
    }

    // The same across a boundary when another field leaves Latin-1.
    entry.Street = QStringLiteral("Улица 5");
    // The rows already found must still be found when a field outside Latin-1 joins the text, and
    // there must still be no wrap from last field to first.
    EXPECT_TRUE(Finds(entry, QStringLiteral("DTANNA"), true));
    EXPECT_TRUE(Finds(entry, QStringLiteral("köln0171"), true));
    EXPECT_FALSE(Finds(entry, QStringLiteral("anna_sinfo"), true));
}

// Only a blank inside some field can match, since the fields are joined without one.
TEST(Search, OneBlankFindsExactlyTheAddressesWithABlank) {
    TAddressList list;
    TAddressEntry& noBlank = list.Add();
    noBlank.LastName = QStringLiteral("Schmidt"); // joined to the first name without one
    noBlank.FirstName = QStringLiteral("Anna");
    TAddressEntry& inStreet = list.Add();
    inStreet.LastName = QStringLiteral("Weber");
    inStreet.Street = QStringLiteral("Am Anger 3");
    TAddressEntry& trailing = list.Add();
    trailing.Comment = QStringLiteral("Weiß ");
    list.Add();
    TAddressEntry& nonLatin = list.Add();
    nonLatin.LastName = QStringLiteral("Иван Петров");

    // The expected records are the ones with a blank in a field: "Am Anger 3", "Weiß " and "Иван
    // Петров"; "SchmidtAnna" and the empty record have none.
    const QVector<TAddressEntry*> expected = {&inStreet, &trailing, &nonLatin};
    for (bool ignoreCase : {true, false}) {
        EXPECT_EQ(FindAddresses(list, QStringLiteral(" "), ignoreCase, German()), expected);
        EXPECT_TRUE(
            FindAddresses(list, QStringLiteral("Schmidt "), ignoreCase, German()).isEmpty());
    }
    // Not trimmed: a blank before the word is part of the term.
    EXPECT_EQ(FindAddresses(list, QStringLiteral(" anger"), true, German()),
              QVector<TAddressEntry*>{&inStreet});
    // inStreet joins as "WeberAm Anger 3": nothing comes before "Weber", so " weber" does not
    // match.
    EXPECT_TRUE(FindAddresses(list, QStringLiteral(" weber"), true, German()).isEmpty());
}

// The numeric fields are never turned into text, so neither their raw values nor any formatted
// form can match.
TEST(Search, DatesAndCategoryAreNotSearched) {
    TAddressList list;
    TAddressEntry& entry = list.Add();
    entry.LastName = QStringLiteral("Schmidt");
    entry.FirstName = QStringLiteral("Anna");
    entry.CategoryId = 7;
    entry.Birthday = 29221;       // 1980-01-01
    entry.LastChanged = 45000.25; // 2023-03-15 06:00
    for (const char* term :
         {"7", "29221", "45000", "1980", "2023", "01.01.1980", "15.03.2023", "06:00", "0.25"}) {
        for (bool ignoreCase : {true, false})
            EXPECT_TRUE(
                FindAddresses(list, QString::fromLatin1(term), ignoreCase, German()).isEmpty())
                << term;
    }
    // A text term still finds the record, so the misses above are not caused by an empty list.
    EXPECT_EQ(FindAddresses(list, QStringLiteral("anna"), true, German()).size(), 1);
}

// All six names contain "er" in some case, so ignoring case returns every record in list order.
TEST(Search, ResultsKeepListOrderAndPointAtTheRecords) {
    TAddressList list;
    const char* names[] = {"Zimmermann", "Becker", "Müller", "Albers", "Krämer", "Möller"};
    for (const char* name : names)
        list.Add().LastName = QString::fromUtf8(name);
    // Unsorted on purpose: the list sorts what it is given, the search does not.
    const QVector<TAddressEntry*> found = FindAddresses(list, QStringLiteral("ER"), true, German());
    EXPECT_EQ(found, (QVector<TAddressEntry*>{&list[0], &list[1], &list[2], &list[3], &list[4],
                                              &list[5]}));
    // "LLER" fits only Müller and Möller; case-sensitive "ll" finds the same two, and "LL" finds
    // none.
    EXPECT_EQ(FindAddresses(list, QStringLiteral("LLER"), true, German()),
              (QVector<TAddressEntry*>{&list[2], &list[5]}));
    EXPECT_EQ(FindAddresses(list, QStringLiteral("ll"), false, German()),
              (QVector<TAddressEntry*>{&list[2], &list[5]}));
    EXPECT_TRUE(FindAddresses(list, QStringLiteral("LL"), false, German()).isEmpty());
    EXPECT_TRUE(FindAddresses(list, QStringLiteral("Meyer"), true, German()).isEmpty());

    TAddressList none;
    // An empty list gives an empty result.
    EXPECT_TRUE(FindAddresses(none, QStringLiteral("a"), true, German()).isEmpty());
}

TEST(Search, SeesNothingOfThePreviousAddress) {
    // A longer address before a shorter one with the same beginning: the term only fits
    // with the rest of the longer one.
    struct TCase {
        const char* Longer;
        const char* Shorter;
    };
    // The shorter text is the longer one cut just after "Sch", so "Schmidt" or "midt" could only
    // match it by seeing the rest of the first record's text.
    const TCase cases[] = {
        {"Hauptstraße 12, Schmidt", "Hauptstraße 12, Sch"},
        {"Hauptstraße 12, Schmidt Ж", "Hauptstraße 12, Sch"}, // Ж: the conversion of the whole
        {"Hauptstraße 12, Schmidt Ж", "Hauptstraße 12, Sch Ж"},
        {"Ulica 12, Schmidt", "Ulica 12, Sch"},
    };
    for (const TCase& c : cases) {
        TAddressList list;
        list.Add().Street = QString::fromUtf8(c.Longer);
        list.Add().Street = QString::fromUtf8(c.Shorter);
        for (bool ignoreCase : {true, false}) {
            EXPECT_EQ(FindAddresses(list, QStringLiteral("Schmidt"), ignoreCase, German()),
                      QVector<TAddressEntry*>{&list[0]})
                << c.Shorter << (ignoreCase ? " ignoring case" : "");
            EXPECT_EQ(FindAddresses(list, QStringLiteral("midt"), ignoreCase, German()),
                      QVector<TAddressEntry*>{&list[0]})
                << c.Shorter << (ignoreCase ? " ignoring case" : "");
        }
    }
}

// A match found only through upper-casing ß must leave the record's text unchanged.
TEST(Search, LeavesTheBookAsItWas) {
    TAddressList list;
    TAddressEntry& entry = list.Add();
    entry.LastName = QStringLiteral("Straße");
    entry.Comment = QStringLiteral("müller");
    const TAddressEntry before = entry;
    ASSERT_EQ(FindAddresses(list, QStringLiteral("STRASSE"), true, German()).size(), 1);
    EXPECT_EQ(entry.LastName, before.LastName);
    EXPECT_EQ(entry.Comment, before.Comment);
    EXPECT_EQ(SearchedText(entry), SearchedText(before));
}

// ---------------------------------------------------------------------------
// The Latin-1 table against the locale's own conversion.

TEST(SearchUpper, AgreesWithTheLocaleOnTrickyStrings) {
    const char* texts[] = {
        "",
        "a",
        "ß",
        "ßß",
        "Straße",
        "STRASSE",
        "ÿ",
        "µ",
        "ª º",
        "äöüÄÖÜ",
        "àáâãåæçèéêëìíîïðñòóôõøùúûýþ",
        "×÷",
        "¡¿«»°±²³¹¼½¾§¶·",
        "\xC2\xA0\xC2\xAD", // no-break space, soft hyphen
        "ŉ",                // to two units, outside Latin-1
        "ﬀ ﬁ ﬆ",            // ligatures grow
        "ǅ ǆ Ǆ",            // title case
        "ΐ ΰ",              // one to three units
        "և",                // Armenian ligature
        "ẞ",                // capital sharp s stays
        "İ ı i I",
        "i\xCC\x87",                        // i with combining dot above
        "\xF0\x90\x90\xA8\xF0\x90\x90\x80", // Deseret, outside the BMP
        "Grüße aus Köln, ŉ und ß",
        "Иван Петров",
        "Ωmega ς σ",
        "日本語テキスト",
        "mixed ß 日本 ÿ",
    };
    // Each fixed string is compared whole with German's toUpper, including ones that grow or leave
    // Latin-1.
    for (const char* utf8 : texts) {
        const QString text = QString::fromUtf8(utf8);
        EXPECT_EQ(SearchUpper(text, German()), German().toUpper(text)) << Show(text);
    }
    // Characters that are not text at all.
    QString controls;
    // All 32 control characters together in one string.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    EXPECT_EQ(SearchUpper(controls, German()), German().toUpper(controls));
    // A high surrogate followed by 'a', then a low surrogate with nothing before it, and ß
    // (U+00DF) last, so an expansion follows the broken pairs.
    const QString loneSurrogates =
        QString(QChar(0xD801)) + QChar(u'a') + QChar(0xDC28) + QChar(0xDF);
    EXPECT_EQ(SearchUpper(loneSurrogates, German()), German().toUpper(loneSurrogates));
}

// Random text mixing ASCII, Latin-1 and other scripts; most strings stay within Latin-1.
class TRandomText {
public:
    // Deterministic for a given seed, so every locale or run built with the same seed sees the
    // same strings.
    explicit TRandomText(std::uint32_t seed) : FRng(seed) {}

    // Seven draws in ten stay within Latin-1.
    QString Next(int maxLength) { return Next(maxLength, Below(10) < 7); }
    QString Next(int maxLength, bool latin1Only) {
        // Below(maxLength + 1) gives a length from 0 to maxLength inclusive, so empty strings
        // occur.
        const int length = int(Below(std::uint32_t(maxLength) + 1));
        QString text;
        for (int i = 0; i < length; ++i)
            AppendChar(text, latin1Only);
        return text;
    }
    std::uint32_t Below(std::uint32_t n) { return FRng() % n; }

private:
    void AppendChar(QString& text, bool latin1Only) {
        static const char16_t kOther[] = {
            0x0130, 0x0131, 0x0149, 0x0178, 0x01C4, 0x01C5, 0x01C6, 0x01F0, 0x0390, 0x03A3,
            0x03C2, 0x03C3, 0x039C, 0x0587, 0x1E9E, 0xFB00, 0xFB01, 0xFB06, 0x0307, 0x0410,
            0x0430, 0x044F, 0x3042, 0x65E5, 0x20AC, 0x2126, 0x212A, 0x0101, 0x0159, 0x0161};
        // Latin-1-only text draws from kinds 0 to 2; other text also from kind 3, a listed BMP
        // character, and kind 4, a character beyond the BMP.
        const std::uint32_t kind = Below(latin1Only ? 3 : 5);
        if (kind == 0) {
            // 0x20 + Below(0x5F) covers 0x20 to 0x7E.
            text += QChar(char16_t(0x20 + Below(0x5F))); // printable ASCII
        } else if (kind == 1) {
            text += QChar(char16_t('a' + Below(26)));
        } else if (kind == 2) {
            // 0x80 to 0xFF, which includes the C1 controls from 0x80 to 0x9F.
            text += QChar(char16_t(0x80 + Below(0x80))); // upper half of Latin-1
        } else if (kind == 3) {
            text += QChar(kOther[Below(std::size(kOther))]);
        } else {
            // Code points 0x10400 to 0x1044F; fromUcs4 turns the code point into a surrogate pair
            // of two UTF-16 units.
            const char32_t deseret = 0x10400 + Below(0x50);
            text += QString::fromUcs4(&deseret, 1);
        }
    }

    std::mt19937 FRng;
};

// Every locale gets the same 3000 strings; only the first five differences are printed, but all of
// them are counted.
TEST(SearchUpper, AgreesWithTheLocaleOnRandomText) {
    const QLocale locales[] = {German(),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale::c(),
                               QLocale(QLocale::Turkish, QLocale::Turkey),
                               QLocale(QLocale::Greek, QLocale::Greece),
                               QLocale(QLocale::Lithuanian, QLocale::Lithuania)};
    for (const QLocale& locale : locales) {
        TRandomText random(20240611);
        int differing = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString text = random.Next(40);
            const QString expected = locale.toUpper(text);
            const QString upper = SearchUpper(text, locale);
            // ++differing happens on every difference, and only the printing stops after five.
            if (upper != expected && ++differing <= 5)
                ADD_FAILURE() << locale.name().toStdString() << ": " << Show(text) << " gives "
                              << Show(upper) << ", the locale " << Show(expected);
        }
        EXPECT_EQ(differing, 0) << locale.name().toStdString();
    }
}

// Where the upper case of a letter depends on its neighbours, the whole text goes to the locale.
TEST(SearchUpper, AgreesWithTheLocaleWhereNeighboursMatter) {
    const QLocale greek(QLocale::Greek, QLocale::Greece);
    const QLocale lithuanian(QLocale::Lithuanian, QLocale::Lithuania);
    struct TCase {
        const QLocale& Locale;
        const char* Text;
    };
    const TCase cases[] = {
        {greek, "άι"},             // the accent goes, the iota gets a dialytika
        {greek, "Μαΐου άυλος"},    //
        {greek, "ή"},              //
        {lithuanian, "i\xCC\x87"}, // the dot above goes after a soft-dotted letter
        {lithuanian, "ji\xCC\x87x"},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(SearchUpper(text, c.Locale), c.Locale.toUpper(text))
            << c.Locale.name().toStdString() << ": " << Show(text);
    }
    // FindAddresses must use the same whole-text conversion, so the Greek upper case of "άι"
    // contains "ΑΪ".
    TAddressList list;
    list.Add().Comment = QStringLiteral("άι");
    EXPECT_EQ(FindAddresses(list, QStringLiteral("ΑΪ"), true, greek).size(), 1);
}

// The Turkish upper case of i is the dotted İ, so the term "istanbul" becomes "İSTANBUL" and
// misses "Istanbul", whose upper case is "ISTANBUL"; in German both records upper-case to
// "ISTANBUL" and are found.
TEST(SearchUpper, TurkishDottedIStaysApartFromTheDotless) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(SearchUpper(QStringLiteral("istanbul"), turkish), QStringLiteral("İSTANBUL"));
    EXPECT_EQ(SearchUpper(QStringLiteral("istanbul"), German()), QStringLiteral("ISTANBUL"));
    TAddressList list;
    list.Add().Location = QStringLiteral("Istanbul");
    list.Add().Location = QStringLiteral("istanbul");
    EXPECT_EQ(FindAddresses(list, QStringLiteral("istanbul"), true, turkish),
              QVector<TAddressEntry*>{&list[1]});
    EXPECT_EQ(FindAddresses(list, QStringLiteral("istanbul"), true, German()).size(), 2);
}

// Whole addresses and terms, both found and not found, against the reference; with the
// processor's wide instructions and down the plain loops.
TEST(Search, AgreesWithTheReferenceOnRandomAddresses) {
    // Runs 0 and 1 are wide and 2 and 3 plain, while the locale alternates, so each locale is
    // tested both ways.
    const QLocale locales[] = {German(), QLocale(QLocale::Turkish, QLocale::Turkey)};
    for (int run = 0; run < 4; ++run) {
        const QLocale& locale = locales[run % 2];
        // The TPlainScans object is created only for the plain runs and lasts until the end of
        // that run's iteration.
        const bool wide = run < 2;
        SCOPED_TRACE(wide ? "wide" : "plain");
        std::optional<TPlainScans> plainScans;
        if (!wide)
            plainScans.emplace();
        // Reseeding each run gives all four runs the same addresses and terms.
        TRandomText random(77);
        // Every term is checked in both modes, so each run makes 4000 comparisons, and both counts
        // must pass 1000.
        int found = 0, missed = 0;
        for (int i = 0; i < 2000; ++i) {
            // Most addresses stay within Latin-1, as most real ones do.
            const bool latin1Only = random.Below(10) < 7;
            TAddressEntry entry;
            // Each text field is filled with a chance of one in three, with up to 8 characters.
            for (const TAddressTextField& field : AddressTextFields())
                if (random.Below(3) == 0)
                    entry.*field.Member = random.Next(8, latin1Only);
            const QString text = SearchedText(entry);
            QString term;
            // One term in four, and every term for an empty text, is random and short, so it
            // mostly misses.
            if (random.Below(4) == 0 || text.isEmpty()) {
                term = random.Next(3);
            } else {
                // A piece of the text, likely over a field boundary, in another case.
                const int from = int(random.Below(std::uint32_t(text.size())));
                // A slice of 1 to 10 units from a random start; mid clips it at the end of the
                // text, so the slice often crosses a field boundary.
                term = text.mid(from, 1 + int(random.Below(10)));
                term = random.Below(2) ? term.toLower() : term.toUpper();
            }
            // A random term of length 0 is replaced by "ß", so the search never gets an empty
            // term.
            if (term.isEmpty())
                term = QStringLiteral("ß");
            for (bool ignoreCase : {true, false}) {
                const bool expected = ReferenceMatch(entry, term, ignoreCase, locale);
                EXPECT_EQ(Finds(entry, term, ignoreCase, locale), expected)
                    << locale.name().toStdString() << " term " << Show(term) << " in " << Show(text)
                    << (ignoreCase ? " ignoring case" : "");
                (expected ? found : missed) += 1;
            }
        }
        // Both outcomes must be well represented for the comparison to mean anything.
        EXPECT_GT(found, 1000);
        EXPECT_GT(missed, 1000);
    }
}

} // namespace
