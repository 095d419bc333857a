/*
 * Builds a book of made-up German addresses that is the same on every run, for the benchmarks.
 * MakeBook seeds one TBookMaker, has it set up the categories, then fill each new address, and
 * marks every hundredth one. All randomness comes from the maker's single Mersenne Twister, so the
 * same seed and counts always give the same book. Order matters: Categories fills the id list that
 * Address draws from, and each draw changes all later ones. Adding, removing or reordering a draw
 * therefore changes the whole book.
 */
#include "GeneratedBook.h"

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vindera {

namespace {

// Names for categories added beyond the new-book defaults; any category past the twentieth gets a
// number instead.
const char* const kCategories[] = {
    "Familie",      "Freunde", "Nachbarn", "Kollegen",   "Kunden",         "Lieferanten", "Verein",
    "Sport",        "Ärzte",   "Behörden", "Handwerker", "Versicherungen", "Banken",      "Schule",
    "Kindergarten", "Musik",   "Urlaub",   "Presse",     "Vermieter",      "Sonstiges"};

const char* const kFirst[] = {
    "Anna",    "Jürgen", "Sabine", "Thomas", "Jörg",  "Ursula", "Björn",      "Katrin",
    "Michael", "Käthe",  "Stefan", "Monika", "Sören", "Petra",  "Günter",     "Claudia",
    "Andreas", "Renate", "Frank",  "Birgit", "Klaus", "Heike",  "Uwe",        "Lena",
    "Jonas",   "Mia",    "Lukas",  "Hannah", "Felix", "Zoë",    "Maximilian", "Elif"};

const char* const kLast[] = {
    "Müller", "Schmidt",  "Schneider", "Fischer", "Weber",   "Meyer",      "Wagner",
    "Becker", "Schulz",   "Hoffmann",  "Schäfer", "Koch",    "Bauer",      "Richter",
    "Klein",  "Wolf",     "Schröder",  "Neumann", "Schwarz", "Zimmermann", "Braun",
    "Krüger", "Hartmann", "Lange",     "Werner",  "Krause",  "Lehmann",    "Köhler",
    "König",  "Walter",   "Huber",     "Kaiser",  "Fuchs",   "Möller",     "Weiß",
    "Jäger",  "Groß",     "Böhm",      "Krämer",  "Vogel",   "Seidel",     "Brandt"};

// Names from outside Latin-1, as a German book has a few of them.
const char* const kLastForeign[] = {"Yılmaz", "Doğan",    "Dvořák",      "Łukasik",
                                    "Šimić",  "Petrović", "Nowaczyński", "Şahin"};

const char* const kStreet[] = {"Hauptstraße",  "Schulstraße",  "Gartenstraße",  "Bahnhofstraße",
                               "Dorfstraße",   "Bergstraße",   "Birkenweg",     "Lindenstraße",
                               "Kirchstraße",  "Waldstraße",   "Ringstraße",    "Schillerstraße",
                               "Goethestraße", "Mühlenweg",    "Am Sportplatz", "Rosenweg",
                               "Jahnstraße",   "Blumenstraße", "Mozartstraße",  "Am Anger"};

const char* const kCity[] = {"München",   "Köln",      "Düsseldorf", "Nürnberg",
                             "Würzburg",  "Hamburg",   "Berlin",     "Frankfurt am Main",
                             "Stuttgart", "Leipzig",   "Dresden",    "Bremen",
                             "Hannover",  "Göttingen", "Lübeck",     "Saarbrücken",
                             "Osnabrück", "Münster"};

const char* const kMail[] = {"web.de", "gmx.de", "t-online.de", "posteo.de", "mailbox.org"};

const char* const kBank[] = {
    "Sparkasse KölnBonn", "Volksbank Mittelhessen", "Commerzbank", "Deutsche Bank",
    "Postbank",           "Stadtsparkasse München", "GLS Bank"};

// The last comment holds a line break, so some entries get text over two lines.
const char* const kComment[] = {"Geburtstag nicht vergessen!",
                                "Kennt sich mit Steuern aus.",
                                "Schlüssel für den Keller",
                                "Nur abends erreichbar",
                                "Über Frau Meyer kennengelernt",
                                "Hat noch meine Bohrmaschine",
                                "Weihnachtskarte schicken",
                                "Schuldet mir 20 €",
                                "Mag keine Anrufe vor 10 Uhr.\nLieber per Mail."};

// How the marker turns up in the marked addresses.
const char* const kMarkerCases[] = {"Zentrale", "ZENTRALE", "zentrale", "ZenTrale"};

// Draws every random value of the book in call order, and keeps the category ids so addresses are
// placed only in categories that exist.
class TBookMaker {
public:
    explicit TBookMaker(std::uint32_t seed) : FRng(seed) {}

    // Starts from the new-book defaults and removes categories from the end down to count, keeping
    // at least one. It then adds named ones with fresh ids and a random image index below 80. With
    // the two default categories and count 7, it adds five, Familie to Kunden.
    void Categories(TProjectOptions& project, int count) {
        SetNewBookDefaults(project);
        while (project.CatList->Count() > count && project.CatList->Count() > 1)
            project.CatList->Remove(&(*project.CatList)[project.CatList->Count() - 1]);
        for (int i = 0; project.CatList->Count() < count; ++i) {
            TCatEntry& cat = project.CatList->Add();
            cat.CatId = NextFreeCatId(*project.CatList);
            cat.CatName = i < int(std::size(kCategories))
                              ? QString::fromUtf8(kCategories[i])
                              : QStringLiteral("Kategorie %1").arg(i + 1);
            cat.ImageIndex = int(Below(80));
        }
        // Collects the ids of all remaining categories, the default ones included, as the pool
        // Address draws from.
        for (const TCatEntry& cat : *project.CatList)
            FCatIds.push_back(cat.CatId);
    }

    void Address(TAddressEntry& a) {
        const std::string first = Pick(kFirst);
        // About 4 % of last names come from outside Latin-1.
        const std::string last = Chance(4) ? Pick(kLastForeign) : Pick(kLast);
        a.CategoryId = FCatIds[Below(std::uint32_t(FCatIds.size()))];
        // An address in category id 1 is always a business one; any other gets business fields
        // with a 15 % chance.
        const bool business = a.CategoryId == 1 || Chance(15);
        a.FirstName = Q(first);
        a.LastName = Q(last);
        if (Chance(92))
            a.Street = Q(std::string(Pick(kStreet)) + ' ' + std::to_string(1 + Below(180)));
        if (Chance(95))
            a.Location = Q(Digits(5) + ' ' + Pick(kCity));
        if (Chance(85))
            a.TelPrivate = Q(AreaCode(2 + Below(3)) + "/" + Digits(5 + Below(4)));
        if (Chance(70))
            a.MobilPrivate = Q(Mobile(7 + Below(2)));
        if (Chance(8))
            a.FaxPrivate = Q(AreaCode(3) + "/" + Digits(6));
        // The mail name is the names reduced to ASCII: Jürgen Müller becomes juergen.mueller.
        const std::string mailName = Ascii(first) + "." + Ascii(last);
        if (Chance(75))
            a.PEmail = Q(mailName + "@" + Pick(kMail));
        if (business) {
            // The same firm name goes into the business mail and, when drawn, the web site.
            const std::string firm = "firma-" + std::to_string(Below(500));
            a.TelBusiness = Q(AreaCode(3) + "/" + Digits(4) + "-" + Digits(2));
            a.BEmail = Q(mailName + "@" + firm + ".de");
            if (Chance(40))
                a.MobilBusiness = Q(Mobile(8));
            if (Chance(30))
                a.FaxBusiness = Q(AreaCode(3) + "/" + Digits(4) + "-99");
            if (Chance(50))
                a.WebSite = Q("https://www." + firm + ".de");
        }
        if (Chance(20))
            a.Comment = Q(Pick(kComment));
        if (Chance(15)) {
            a.KontoNummer = Q(Digits(10));
            a.BLZ = Q(Digits(8));
            a.NameDerBank = Q(Pick(kBank));
            a.Kontoinhaber = Q(first + ' ' + last);
        }
        if (Chance(5))
            a.ICQ = Q(Digits(9));
        if (Chance(3))
            a.MSN = Q(mailName + "@hotmail.de");
        if (Chance(2))
            a.YAHOO = Q(Ascii(first) + Digits(2) + "@yahoo.de");
        if (Chance(1))
            a.OtherMessenger = Q("Jabber: " + mailName + "@jabber.de");
        // A whole day from 40000 to 45999, plus a fraction made from a random second of the day.
        a.LastChanged = 40000.0 + Below(6000) + Below(86400) / 86400.0;
        if (Chance(60))
            a.Birthday = 11000.0 + Below(29000);
    }

    // Puts the marker into one of the searched fields, in one of its letter cases.
    void Mark(TAddressEntry& a) {
        // Both the letter case and the field are drawn, so the marker turns up in mixed cases
        // across Comment, NameDerBank, BEmail and WebSite.
        const QString marker = QString::fromLatin1(kMarkerCases[Below(std::size(kMarkerCases))]);
        // Each case overwrites whatever Address put into that field.
        switch (Below(4)) {
        case 0:
            a.Comment = QStringLiteral("Anruf über die %1 weiterleiten").arg(marker);
            break;
        case 1:
            a.NameDerBank = QStringLiteral("Volksbank %1").arg(marker);
            break;
        case 2:
            a.BEmail = QStringLiteral("%1@firma-%2.de").arg(marker).arg(Below(500));
            break;
        default:
            a.WebSite = QStringLiteral("https://%1.firma-%2.de").arg(marker).arg(Below(500));
            break;
        }
    }

private:
    // Takes one 32-bit draw modulo n, so n must not be 0.
    std::uint32_t Below(std::uint32_t n) { return FRng() % n; }
    // Chance(15) is true when the draw lands in 0..14 out of 0..99.
    bool Chance(int percent) { return Below(100) < std::uint32_t(percent); }
    template <std::size_t N> const char* Pick(const char* const (&items)[N]) {
        return items[Below(N)];
    }
    std::string Digits(std::uint32_t count) {
        std::string s;
        for (std::uint32_t i = 0; i < count; ++i)
            s += char('0' + Below(10));
        return s;
    }
    // A 0, one digit from 2 to 9, then the given number of digits: AreaCode(3) gives five
    // characters such as 05123.
    std::string AreaCode(std::uint32_t digits) {
        std::string code(1, '0');
        code += std::to_string(2 + Below(8));
        code += Digits(digits);
        return code;
    }
    // A 0, a prefix from 151 to 179, a space and the given number of digits: Mobile(7) gives
    // something like 0162 1234567.
    std::string Mobile(std::uint32_t digits) {
        std::string number(1, '0');
        number += std::to_string(151 + Below(29));
        number += ' ';
        number += Digits(digits);
        return number;
    }
    static QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

    // Mail addresses spell umlauts out and keep only ASCII letters.
    static std::string Ascii(const std::string& utf8) {
        // Each UTF-8 sequence in the map is tried before the byte is copied. Upper-case umlauts
        // map to lower-case spellings as well.
        static const std::pair<const char*, const char*> kMap[] = {
            {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"Ä", "ae"}, {"Ö", "oe"}, {"Ü", "ue"},
            {"ß", "ss"}, {"ë", "e"},  {"ı", "i"},  {"ğ", "g"},  {"ř", "r"},  {"á", "a"},
            {"Ł", "l"},  {"Š", "s"},  {"ć", "c"},  {"ń", "n"},  {"Ş", "s"}};
        std::string out;
        for (std::size_t i = 0; i < utf8.size();) {
            bool replaced = false;
            for (const auto& [from, to] : kMap) {
                const std::size_t n = std::strlen(from);
                if (utf8.compare(i, n, from) == 0) {
                    out += to;
                    i += n;
                    replaced = true;
                    break;
                }
            }
            // Any other byte is copied, with ASCII capitals made lower case; a multi-byte letter
            // missing from kMap is copied unchanged.
            if (!replaced) {
                const char c = utf8[i++];
                out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            }
        }
        return out;
    }

    // One generator for the whole book; every draw advances it.
    std::mt19937 FRng;
    // Filled by Categories, which must run before Address draws from it.
    std::vector<std::int32_t> FCatIds;
};

} // namespace

TGeneratedBook MakeBook(int addresses, int categories, std::uint32_t seed) {
    TGeneratedBook book;
    // MarkerTerm stays lower case; Mark writes the marker in mixed cases.
    book.MarkerTerm = QStringLiteral("zentrale");
    TBookMaker maker(seed);
    maker.Categories(book.Project, categories);
    for (int i = 0; i < addresses; ++i) {
        TAddressEntry& a = book.Project.AddressList->Add();
        maker.Address(a);
        // Marks addresses 50, 150, 250 and so on, one in every hundred: 100000 addresses give a
        // MarkedCount of 1000, and 50 or fewer give none.
        if (i % 100 == 50) {
            maker.Mark(a);
            ++book.MarkedCount;
        }
    }
    return book;
}

} // namespace vindera
