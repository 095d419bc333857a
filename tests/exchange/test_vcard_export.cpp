/*
 * Checks the vCard export in versions 4.0 and 3.0. TrickyBook makes seeded random books whose
 * names, addresses, phones and messenger handles need escaping, folding or percent-encoding. These
 * are written with WriteVCards or ExportVCardFile and read back, either by PlanVCardImport and
 * ApplyVCardImport into a new book or by an external Python script that prints JSON. The round
 * trip expects every text field, birthday and category name back except bank details. Other tests
 * pin the exact bytes of one card and check that output repeats exactly, that UIDs are distinct,
 * line folding, file mode 0600 and that a leading U+FEFF survives.
 */
#include "exchange/VCardImport.h"
#include "exchange/VCardWriter.h"
#include "model/AddressFields.h"
#include "model/Birthday.h"
#include "model/DateTime.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

using namespace vindera;

// Lets gtest print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The locale handed to every PlanVCardImport call.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// A book full of what breaks careless writers: umlauts, emoji, commas, semicolons,
// backslashes, line breaks, long values, empty fields, equal addresses.
TProjectOptions TrickyBook(int count, std::uint32_t seed) {
    TProjectOptions book;
    SetNewBookDefaults(book);
    const QStringList categories = {QStringLiteral("Familie, Freunde"),
                                    QStringLiteral("Verein; Sport"), QStringLiteral("Ärzte 😷")};
    // The three categories go after those of a new book, each with the next free id. Their names
    // hold a comma, a semicolon and an emoji, so a writer that does not escape the separators
    // would split or cut them.
    for (const QString& name : categories) {
        TCatEntry& category = book.CatList->Add();
        category.CatId = NextFreeCatId(*book.CatList);
        category.CatName = name;
    }
    const QStringList texts = {
        QString(),
        QStringLiteral("Müller"),
        QStringLiteral("Ünal, Jr."),
        QStringLiteral("O'Brien; Sohn"),
        QStringLiteral("Zoë 😀"),
        QStringLiteral("Zeile eins\nZeile zwei"),
        QStringLiteral("Back\\slash \\n kein Umbruch"),
        QStringLiteral("  Leerzeichen  "),
        QStringLiteral("Δημήτρης 中文 ß"),
        QStringLiteral("a:b=c \"zitiert\""),
        QStringLiteral("Lang ") + QStringLiteral("äöü€😀,;").repeated(20),
    };
    const QStringList locations = {QString(),
                                   QStringLiteral("50667 Köln"),
                                   QStringLiteral("Köln"),
                                   QStringLiteral("D-10115 Berlin, Deutschland"),
                                   QStringLiteral("1010 Wien; Österreich"),
                                   QStringLiteral("12345"),
                                   QStringLiteral("  12345 x"),
                                   QStringLiteral("12345  Doppelt"),
                                   QStringLiteral("Zeile\n12345 Ort")};
    const QStringList phones = {QString(), QStringLiteral("+49 (0)30 1234-5"),
                                QStringLiteral("030/123,45"), QStringLiteral("0171;1")};
    const QStringList messengers = {QString(),
                                    QStringLiteral("Jabber: a@jabber.de"),
                                    QStringLiteral("Skype: live:foo,bar"),
                                    QStringLiteral("Threema: ABCD1234"),
                                    QStringLiteral("irgendwas"),
                                    QStringLiteral("xmpp: x@y"),
                                    QStringLiteral("Skype: "),
                                    QStringLiteral("QQ: 123"),
                                    QStringLiteral("Google Talk: g@gmail.com"),
                                    QStringLiteral("ICQ: 99"),
                                    QStringLiteral("Matrix: @a:b.org")};
    // A fixed seed gives the same book on every run, so a failure repeats with the same seed.
    std::mt19937 rng(seed);
    const auto pick = [&rng](const QStringList& list) {
        return list[int(rng() % std::uint32_t(list.size()))];
    };
    for (int i = 0; i < count; ++i) {
        TAddressEntry& a = book.AddressList->Add();
        // The category is drawn from the whole list, default categories included.
        a.CategoryId = (*book.CatList)[int(rng() % std::uint32_t(book.CatList->Count()))].CatId;
        a.FirstName = pick(texts);
        // Every seventh record, starting with the first, has no last name.
        a.LastName = i % 7 == 0 ? QString() : pick(texts);
        a.Street = pick(texts);
        a.Location = pick(locations);
        for (TText* phone : {&a.TelPrivate, &a.MobilPrivate, &a.FaxPrivate, &a.TelBusiness,
                             &a.MobilBusiness, &a.FaxBusiness})
            *phone = pick(phones);
        a.WebSite = rng() % 2 ? QStringLiteral("https://example.de/?a=1,2;b") : QString();
        a.PEmail = rng() % 2 ? QStringLiteral("ä@example.de") : QString();
        a.BEmail = rng() % 2 ? QStringLiteral("büro@example.de") : QString();
        // A record's comment separates its lines with CR LF.
        a.Comment = QString(pick(texts)).replace(u'\n', QStringLiteral("\r\n"));
        a.ICQ = rng() % 3 ? QString() : pick(texts);
        a.MSN = rng() % 3 ? QString() : QStringLiteral("x,y@hotmail.de");
        a.YAHOO = rng() % 3 ? QString() : pick(texts);
        a.OtherMessenger = pick(messengers);
        a.KontoNummer = QStringLiteral("1234567890");
        a.NameDerBank = QStringLiteral("Sparkasse");
        // LastChanged is a day count with a fraction of a day: 45000, plus 0 to 999 whole days,
        // plus 0 to 86399 seconds over 86400.
        a.LastChanged = 45000.0 + (rng() % 1000) + (rng() % 86400) / 86400.0;
        switch (rng() % 4) {
        case 0:
            break;
        case 1:
            // Day 28 exists in every month, so any drawn year and month give a valid date.
            a.Birthday = QDateToDateTime(QDate(1900 + int(rng() % 120), 1 + int(rng() % 12), 28));
            break;
        case 2:
            // Two yearless birthdays, one on 29 February, cover the export of a date without a
            // year.
            a.Birthday = YearlessBirthday(2, 29);
            break;
        default:
            a.Birthday = YearlessBirthday(12, 24);
        }
        // Something in every random record; the address with nothing at all comes below.
        if (a.LastName.isEmpty() && a.FirstName.isEmpty())
            a.TelPrivate = QStringLiteral("0800 1");
    }
    // Two equal addresses.
    book.AddressList->Add((*book.AddressList)[0]);
    // An address with every field empty, as a new one left unfilled.
    book.AddressList->Add().CategoryId = (*book.CatList)[0].CatId;
    return book;
}

// Finds a category's name by id with a linear search; an unknown id gives an empty string.
QString CategoryName(const TProjectOptions& book, std::int32_t id) {
    for (const TCatEntry& category : *book.CatList)
        if (category.CatId == id)
            return category.CatName;
    return QString();
}

class VCardRoundTrip : public ::testing::TestWithParam<TVCardVersion> {};

// Everything that has a vCard home comes back byte for byte; bank details have none.
TEST_P(VCardRoundTrip, EveryFieldComesBack) {
    // 400 random records plus the copy and the empty one make 402 cards.
    const TProjectOptions book = TrickyBook(400, 7);
    TVCardExportOptions options;
    options.Version = GetParam();
    const QByteArray bytes = WriteVCards(book, VCardExportAll(book), options);

    TProjectOptions empty;
    SetNewBookDefaults(empty);
    TVCardImportPlan plan;
    QString error;
    ASSERT_TRUE(PlanVCardImport(bytes, *empty.CatList, kGerman, plan, error));
    // value(0) yields a default item on an empty list, so the failure message can always be built.
    // Nothing may be skipped, and no label may be moved into a comment.
    EXPECT_TRUE(plan.Skipped.isEmpty()) << plan.Skipped.value(0).Reason.toStdString();
    EXPECT_TRUE(plan.CommentLabels.isEmpty()) << plan.CommentLabels.value(0).first.toStdString();
    TVCardImportResult result;
    ApplyVCardImport(empty, plan, VCardImportCategoryName(), result);
    ASSERT_EQ(empty.AddressList->Count(), book.AddressList->Count());
    EXPECT_EQ(result.DefaultCatId, -1); // every card named its category
    for (int i = 0; i < book.AddressList->Count(); ++i) {
        const TAddressEntry& in = (*book.AddressList)[i];
        const TAddressEntry& out = (*empty.AddressList)[i];
        for (const TAddressTextField& field : AddressTextFields()) {
            // Bank fields come back empty, since the default options leave them out of the cards.
            const bool bank = field.Member == &TAddressEntry::KontoNummer ||
                              field.Member == &TAddressEntry::NameDerBank ||
                              field.Member == &TAddressEntry::BLZ ||
                              field.Member == &TAddressEntry::Kontoinhaber;
            EXPECT_EQ(out.*field.Member, bank ? QString() : (in.*field.Member).ToString())
                << "address " << i << " field " << field.Name;
        }
        EXPECT_EQ(out.Birthday, in.Birthday) << i;
        // Categories are compared by name, since the ids in the importing book need not equal
        // those in the source.
        EXPECT_EQ(CategoryName(empty, out.CategoryId), CategoryName(book, in.CategoryId)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VCardRoundTrip,
                         ::testing::Values(TVCardVersion::V40, TVCardVersion::V30),
                         [](const auto& info) {
                             return info.param == TVCardVersion::V40 ? "v40" : "v30";
                         });

TEST(VCardExport, CardAsWritten) {
    TProjectOptions book;
    SetNewBookDefaults(book);
    TAddressEntry& a = book.AddressList->Add();
    a.CategoryId = 1;
    a.FirstName = QStringLiteral("Jürgen");
    a.LastName = QStringLiteral("Müller; Sohn");
    a.Street = QStringLiteral("Hauptstraße 1, Hinterhaus");
    a.Location = QStringLiteral("50667 Köln");
    a.TelPrivate = QStringLiteral("0221 1");
    a.MobilBusiness = QStringLiteral("0171 2");
    a.PEmail = QStringLiteral("j@example.de");
    a.ICQ = QStringLiteral("12 34");
    a.OtherMessenger = QStringLiteral("Jabber: j@jabber.de");
    a.Comment = QStringLiteral("Zeile 1\nZeile 2");
    a.KontoNummer = QStringLiteral("1234567890");
    a.Birthday = YearlessBirthday(12, 24);
    // Built from a UTC time converted to local time, so REV below must read 03:04:05 UTC in any
    // time zone.
    a.LastChanged = QDateTimeToDateTime(
        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()).toLocalTime());

    const QByteArray v4 = WriteVCards(book, VCardExportAll(book), {});
    const QList<QByteArray> lines = v4.split('\n');
    // The UID is taken from the fourth line of the output and only its prefix is checked; trimmed
    // drops the CR left by splitting on LF.
    const QByteArray uid = lines.value(3).trimmed();
    EXPECT_TRUE(uid.startsWith("UID:urn:uuid:")) << uid.toStdString();
    // Semicolons and commas inside values are backslash-escaped and the comment's line break
    // becomes \n. The location splits into postal code and town in ADR, the ICQ space is
    // percent-encoded in the IMPP URI, and category 1 appears by name.
    EXPECT_EQ(v4, "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Vindera//Vindera//DE\r\n" + uid +
                      "\r\n"
                      "FN:Jürgen Müller\\; Sohn\r\n"
                      "N:Müller\\; Sohn;Jürgen;;;\r\n"
                      "ADR;TYPE=home:;;Hauptstraße 1\\, Hinterhaus;Köln;;50667;\r\n"
                      "TEL;TYPE=home,voice:0221 1\r\n"
                      "TEL;TYPE=work,cell:0171 2\r\n"
                      "EMAIL;TYPE=home:j@example.de\r\n"
                      "BDAY:--1224\r\n"
                      "IMPP:icq:12%2034\r\n"
                      "IMPP:xmpp:j@jabber.de\r\n"
                      "CATEGORIES:Geschäftlich\r\n"
                      "NOTE:Zeile 1\\nZeile 2\r\n"
                      "REV:20240102T030405Z\r\n"
                      "END:VCARD\r\n");

    TVCardExportOptions v3;
    v3.Version = TVCardVersion::V30;
    v3.IncludeBank = true;
    // Version 3.0 uses upper-case types, INTERNET on email, dashed BDAY and REV, and X- properties
    // for messengers; with IncludeBank it puts bank details into NOTE.
    const QByteArray old = WriteVCards(book, VCardExportAll(book), v3);
    for (const char* line :
         {"VERSION:3.0\r\n", "TEL;TYPE=HOME,VOICE:0221 1\r\n", "EMAIL;TYPE=INTERNET,HOME:j@",
          "BDAY:--12-24\r\n", "X-ICQ:12 34\r\n", "X-JABBER:j@jabber.de\r\n",
          "NOTE:Kontonummer: 1234567890\r\n", "REV:2024-01-02T03:04:05Z\r\n"})
        EXPECT_TRUE(old.contains(line)) << line;
    // Bank details only when asked for.
    EXPECT_FALSE(v4.contains("1234567890"));
}

// A text that begins with U+FEFF keeps it, in a name and in the messenger handles that the
// 4.0 export writes percent-encoded.
TEST(VCardExport, LeadingByteOrderMarkComesBack) {
    TProjectOptions book;
    SetNewBookDefaults(book);
    TAddressEntry& a = book.AddressList->Add();
    a.CategoryId = (*book.CatList)[0].CatId;
    const QString marked = QStringLiteral("\uFEFF12345");
    a.LastName = marked;
    a.ICQ = marked;
    a.YAHOO = marked;
    for (const TVCardVersion version : {TVCardVersion::V40, TVCardVersion::V30}) {
        TVCardExportOptions options;
        options.Version = version;
        TVCardImportPlan plan;
        QString error;
        ASSERT_TRUE(PlanVCardImport(WriteVCards(book, VCardExportAll(book), options), *book.CatList,
                                    kGerman, plan, error));
        ASSERT_EQ(plan.Addresses.size(), 1);
        // Entry is read from the plan before any apply step, which is enough to see what the
        // parser makes of each value.
        const TAddressEntry& back = *plan.Addresses[0].Entry;
        EXPECT_EQ(back.LastName.ToString(), marked);
        EXPECT_EQ(back.ICQ.ToString(), marked);
        EXPECT_EQ(back.YAHOO.ToString(), marked);
    }
}

TEST(VCardExport, SameBookSameBytesAndUidsUnique) {
    const TProjectOptions book = TrickyBook(300, 11);
    // Two writes of the same book give equal bytes, UIDs included.
    const QByteArray first = WriteVCards(book, VCardExportAll(book), {});
    EXPECT_EQ(first, WriteVCards(book, VCardExportAll(book), {}));
    QSet<QByteArray> uids;
    int cards = 0;
    for (const QByteArray& line : first.split('\n')) {
        if (line.startsWith("UID:"))
            uids.insert(line);
        cards += line.startsWith("BEGIN:VCARD");
    }
    EXPECT_EQ(cards, book.AddressList->Count());
    EXPECT_EQ(uids.size(), cards); // the two equal addresses too
    // Folded at 75 octets, CRLF only.
    for (const QByteArray& line : first.split('\n')) {
        // The limit of 76 allows for the CR that splitting on LF leaves on each line. An empty
        // piece, such as the one after the final LF, has no CR.
        EXPECT_LE(line.size(), 76);
        EXPECT_TRUE(line.isEmpty() || line.endsWith('\r'));
    }
}

TEST(VCardExport, FileIsTheOwnersAloneAndOldFileStaysOnFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TProjectOptions book = TrickyBook(5, 3);
    const QString path = dir.filePath(QStringLiteral("adressen.vcf"));
    // umask(0) only around the write, so the 0600 comes from the exporter and not from the process
    // mask.
    const mode_t old = umask(0);
    QString error;
    const bool written = ExportVCardFile(path, book, VCardExportAll(book), {}, error);
    umask(old);
    ASSERT_TRUE(written) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    // The file holds exactly what WriteVCards returns for the same book and options.
    EXPECT_EQ(ReadAll(path), WriteVCards(book, VCardExportAll(book), {}));

    // A path in a folder that does not exist fails, and the error names the path.
    const QString missing = dir.filePath(QStringLiteral("fehlt/adressen.vcf"));
    EXPECT_FALSE(ExportVCardFile(missing, book, VCardExportAll(book), {}, error));
    EXPECT_TRUE(error.contains(missing));
}

// A reader that is not ours must see the same names, numbers, addresses and categories.
class VCardForeignReader : public ::testing::TestWithParam<TVCardVersion> {};

// Orders an array of arrays by the JSON text of each element, so two lists can be compared without
// regard to order; each element must itself be an array.
QJsonArray Sorted(QJsonArray array) {
    QVariantList list = array.toVariantList();
    std::sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
        return QJsonDocument(QJsonArray::fromVariantList(a.toList())).toJson() <
               QJsonDocument(QJsonArray::fromVariantList(b.toList())).toJson();
    });
    return QJsonArray::fromVariantList(list);
}

TEST_P(VCardForeignReader, VobjectSeesTheBook) {
    const TVCardVersion version = GetParam();
    const bool v4 = version == TVCardVersion::V40;
    const TProjectOptions book = TrickyBook(150, 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.vcf"));
    TVCardExportOptions options;
    options.Version = version;
    QString error;
    ASSERT_TRUE(ExportVCardFile(path, book, VCardExportAll(book), options, error));

    QProcess python;
    // The script gets the exported file and must print one JSON object per card, in file order,
    // which the loop below matches to the entries by index.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VINDERA_TEST_DATA "/exchange/vcard_view.py"), path});
    // Waits up to 60 seconds; a non-zero exit shows the script's error output.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray cards = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(cards.size(), book.AddressList->Count());

    for (int i = 0; i < cards.size(); ++i) {
        const TAddressEntry& a = (*book.AddressList)[i];
        const QJsonObject card = cards[i].toObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(card["version"].toString(), v4 ? "4.0" : "3.0");
        EXPECT_EQ(card["family"].toString(), a.LastName);
        EXPECT_EQ(card["given"].toString(), a.FirstName);
        QJsonArray tels;
        // Collects number, kind and place for each non-empty phone field.
        const auto tel = [&](const QString& number, const char* where, const char* kind) {
            if (!number.isEmpty())
                tels.append(
                    QJsonArray({number, QString::fromLatin1(kind), QString::fromLatin1(where)}));
        };
        tel(a.TelPrivate, "home", "voice");
        tel(a.MobilPrivate, "home", "cell");
        tel(a.FaxPrivate, "home", "fax");
        tel(a.TelBusiness, "work", "voice");
        tel(a.MobilBusiness, "work", "cell");
        tel(a.FaxBusiness, "work", "fax");
        // vobject gives types sorted: cell/fax/voice sort against home/work.
        QJsonArray expectedTels;
        for (const QJsonValue& t : tels) {
            QStringList types = {t[1].toString(), t[2].toString()};
            types.sort();
            expectedTels.append(QJsonArray({t[0].toString(), types[0], types[1]}));
        }
        EXPECT_EQ(Sorted(card["tel"].toArray()), Sorted(expectedTels));
        QJsonArray mails;
        // Version 3.0 adds the INTERNET type, so its sorted type lists read home, internet and
        // internet, work.
        if (!a.PEmail.isEmpty())
            mails.append(v4 ? QJsonArray({a.PEmail.ToString(), "home"})
                            : QJsonArray({a.PEmail.ToString(), "home", "internet"}));
        if (!a.BEmail.isEmpty())
            mails.append(v4 ? QJsonArray({a.BEmail.ToString(), "work"})
                            : QJsonArray({a.BEmail.ToString(), "internet", "work"}));
        EXPECT_EQ(Sorted(card["email"].toArray()), Sorted(mails));
        // Index 0 is the street, 1 the town and 2 the postal code. Location is rebuilt as code,
        // space and town, or as the town alone when there is no code.
        const QJsonArray adr = card["adr"].toArray();
        if (a.Street.isEmpty() && a.Location.isEmpty()) {
            EXPECT_TRUE(adr.isEmpty());
        } else {
            ASSERT_EQ(adr.size(), 1);
            EXPECT_EQ(adr[0][0].toString(), a.Street);
            const QString code = adr[0][2].toString(), town = adr[0][1].toString();
            EXPECT_EQ(code.isEmpty() ? town : code + u' ' + town, a.Location);
        }
        // Each card carries exactly one category, the entry's own.
        EXPECT_EQ(card["categories"].toArray(), QJsonArray({CategoryName(book, a.CategoryId)}));
        // Every line break of the comment is one "\n" in the card.
        EXPECT_EQ(card["note"].toArray(),
                  a.Comment.isEmpty()
                      ? QJsonArray()
                      : QJsonArray({a.Comment.ToString().replace(QStringLiteral("\r\n"), "\n")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VCardForeignReader,
                         ::testing::Values(TVCardVersion::V40, TVCardVersion::V30),
                         [](const auto& info) {
                             return info.param == TVCardVersion::V40 ? "v40" : "v30";
                         });

} // namespace
