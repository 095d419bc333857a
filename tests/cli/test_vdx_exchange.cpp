// vdx import-csv, import-phonebook and export, run as the user would.

#include "storage/BookLock.h"
#include "support/TestFiles.h"
#include "support/VdxRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vindera;

namespace {

// Each test gets a fresh temporary folder with an RC6 book holding one category, a password file
// and a CSV file. original keeps the book's bytes, so a test can prove that a command left the
// book untouched.
class VdxExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("erika.Vdx"));
        pw = dir.filePath(QStringLiteral("pw"));
        WriteAll(pw, "Geheimnis\n");
        csv = dir.filePath(QStringLiteral("kontakte.csv"));
        // Windows-1252, as a German spreadsheet writes it.
        WriteAll(csv, "Name;Vorname;Geburtstag\r\nM\xFCller;Erika;31.12.1970\r\nkurz\r\n"
                      "Schmidt;Hans;kein Datum\r\n");
        // create takes the new book's contents as JSON on standard input.
        ASSERT_EQ(Vdx({"create", book, "--cipher", "RC6", "--password-file", pw},
                      R"({"categories": [{"CatId": 1, "CatName": "Privat"}]})")
                      .exitCode,
                  0);
        original = ReadAll(book);
    }

    // A default QProcessEnvironment is empty, so LC_ALL is the only variable set here. The German
    // messages and day-first dates the tests expect depend on it.
    VdxRun Vdx(const QStringList& args, const QByteArray& input = QByteArray(),
               const std::function<void()>& childSetup = {}) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        return RunVdx(args, input, env, childSetup);
    }

    // EXPECT_EQ only reports a failed dump; the caller then goes on with an empty object.
    QJsonObject Dump() {
        const VdxRun r = Vdx({"dump", book, "--password-file", pw});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }

    QTemporaryDir dir;
    QString book, pw, csv;
    QByteArray original;
};

TEST_F(VdxExchangeTest, ImportCsvSavesWithTheBooksCipherAndReportsSkippedLines) {
    const VdxRun r = Vdx({"import-csv", book, csv, "--map", "LastName=0", "--map", "FirstName=1",
                          "--map", "Birthday=2", "--header", "--password-file", pw});
    // Exit 3 means the import was saved but at least one line was skipped; the dump below shows
    // the two saved entries.
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("Fehler beim Importieren der Datei (Anzahl Felder in Zeile "
                                    "bestimmt zu gering), Fehlerzeile war 3, Inhalt der Zeile "
                                    "\"kurz\"\n2 Einträge in 2 Kategorien\n"));
    const QJsonObject json = Dump();
    // The import keeps the cipher the book was created with; it does not fall back to a default.
    EXPECT_EQ(json.value("cipher").toInt(), 5); // RC6, as created
    const QJsonArray categories = json.value("categories").toArray();
    ASSERT_EQ(categories.size(), 2);
    // Imported rows go into a new category with the next free id, 2, and ImageIndex 89.
    EXPECT_EQ(categories[1].toObject().value("CatName").toString(), "Importierte Daten");
    EXPECT_EQ(categories[1].toObject().value("CatId").toInt(), 2);
    EXPECT_EQ(categories[1].toObject().value("ImageIndex").toInt(), 89);
    const QJsonArray addresses = json.value("addresses").toArray();
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0].toObject().value("LastName").toString(), QStringLiteral("Müller"));
    EXPECT_EQ(addresses[0].toObject().value("CategoryId").toInt(), 2);
    EXPECT_EQ(addresses[0].toObject().value("Birthday").toDouble(), 25933); // 31.12.1970
    // An unreadable date does not reject the line; the birthday is stored as 0.
    EXPECT_EQ(addresses[1].toObject().value("Birthday").toDouble(), 0);
    // Without --backup, no .bak is written. The .bak name replaces the .Vdx extension.
    EXPECT_FALSE(QFile::exists(dir.filePath("erika.bak")));

    // Every line whole: exit 0; --backup keeps the previous file.
    const QByteArray before = ReadAll(book);
    // With only Comment=0 mapped and no --header, all four lines are long enough. That gives 2 + 4
    // = 6 entries, and the import reuses the existing import category, so the count stays at 2
    // categories.
    const VdxRun again =
        Vdx({"import-csv", book, csv, "--map", "Comment=0", "--backup", "--password-file", pw});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.err, QStringLiteral("6 Einträge in 2 Kategorien\n"));
    // The .bak holds the book exactly as it was before this second import.
    EXPECT_EQ(ReadAll(dir.filePath("erika.bak")), before);
}

// Each refusal must give exit 2, or 1 for the wrong password, print nothing on stdout and leave
// the book byte-identical.
TEST_F(VdxExchangeTest, RefusalsWriteNothing) {
    WriteAll(dir.filePath("wrong"), "falsch\n");
    const QString empty = dir.filePath("leer.csv");
    WriteAll(empty, "");
    struct Case {
        QStringList Args;
        int ExitCode;
        QString Message;
    };
    // Messages are matched as substrings, so each case names only the part that identifies its
    // refusal. Street=3 fails because columns count from 0 and the file has three columns.
    const Case cases[] = {
        {{"import-csv", book, csv, "--password-file", pw}, 2, "--map"},
        {{"import-csv", book, csv, "--map", "LastName=0", "--map", "LastName=1", "--password-file",
          pw},
         2,
         "mehrfach"},
        {{"import-csv", book, csv, "--map", "Street=3", "--password-file", pw}, 2, "nur 3 Spalten"},
        {{"import-csv", book, csv, "--map", "Nachname=0", "--password-file", pw}, 2, "Nachname"},
        {{"import-csv", book, csv, "--map", "LastName=x", "--password-file", pw}, 2, "Spalte"},
        {{"import-csv", book, csv, "--map", "LastName=0", "--separator", "", "--password-file", pw},
         2,
         "Trennzeichen"},
        {{"import-csv", book, "--map", "LastName=0", "--password-file", pw}, 2, "Importdatei"},
        {{"import-csv", book, csv, "--map", "LastName=0", "--password-file", dir.filePath("wrong")},
         1,
         "Das Passwort ist nicht korrekt!"},
        {{"import-csv", book, empty, "--map", "LastName=0", "--password-file", pw},
         2,
         "Die Datei " + empty + " enthält keine Zeile."},
        {{"import-csv", book, dir.filePath("fehlt.csv"), "--map", "LastName=0", "--password-file",
          pw},
         2,
         "kann nicht gelesen werden"},
        {{"import-phonebook", book, dir.filePath("fehlt.dat"), "--password-file", pw},
         2,
         "Die Datei " + dir.filePath("fehlt.dat") + " kann nicht gelesen werden."},
        {{"export", book, "--format", "pdf", "-", "--password-file", pw}, 2, "--format"},
        {{"export", book, "--format", "html", dir.filePath("kein/Ordner.htm"), "--password-file",
          pw},
         2,
         "Fehler beim Speichern der Datei " + dir.filePath("kein/Ordner.htm") + "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const VdxRun r = Vdx(c.Args);
        EXPECT_EQ(r.exitCode, c.ExitCode);
        EXPECT_TRUE(r.err.contains(c.Message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // The book is checked after every case, so a refusal that wrote anything fails at the case
        // that did it.
        EXPECT_EQ(ReadAll(book), original);
    }
}

// While this process holds the book's lock, every writing command must refuse with exit 2 and
// leave the book untouched.
TEST_F(VdxExchangeTest, RunningProgramsLockKeepsWritersOut) {
    TBookLock program(book);
    ASSERT_TRUE(program.Acquire());
    const QString phoneBook = dir.filePath("TV-TBook.dat");
    // A zeroed 2564-byte record, the size the phone book import test uses per entry, so this
    // import can fail only on the lock.
    WriteAll(phoneBook, QByteArray(2564, '\0'));
    for (const QStringList& args :
         {QStringList{"import-csv", book, csv, "--map", "LastName=0", "--password-file", pw},
          QStringList{"import-phonebook", book, phoneBook, "--password-file", pw},
          QStringList{"create", book, "--cipher", "RC2", "--password-file", pw}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // "{}" is the JSON that create reads from standard input.
        const VdxRun r = Vdx(args, "{}");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("ist in Vindera geöffnet")) << r.err.toStdString();
        EXPECT_EQ(ReadAll(book), original);
    }
    // Reading goes on while the program has the book open.
    EXPECT_EQ(Vdx({"export", book, "--format", "text", "-", "--password-file", pw}).exitCode, 0);
}

// The name is written as UTF-16 with the low byte first, and the rest of the 2564 bytes stay zero.
// Two copies of the record give two entries.
TEST_F(VdxExchangeTest, ImportPhoneBook) {
    QByteArray record(2564, '\0');
    const QString name = QStringLiteral("Jörg Groß");
    for (int i = 0; i < name.size(); ++i) {
        record[2 * i] = static_cast<char>(name[i].unicode() & 0xFF);
        record[2 * i + 1] = static_cast<char>(name[i].unicode() >> 8);
    }
    const QString phoneBook = dir.filePath("TV-TBook.dat");
    WriteAll(phoneBook, record + record);
    const VdxRun r = Vdx({"import-phonebook", book, phoneBook, "--password-file", pw});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("2 Einträge in 2 Kategorien\n"));
    const QJsonObject json = Dump();
    // Index 1 is the new import category after Privat; address index 1 is the second copy of the
    // record.
    EXPECT_EQ(json.value("categories").toArray()[1].toObject().value("CatName").toString(),
              "Import aus Tarvik 2.x");
    EXPECT_EQ(json.value("addresses").toArray()[1].toObject().value("LastName").toString(), name);
}

TEST_F(VdxExchangeTest, ExportToStandardOutputAndToAFile) {
    // Without --header, every line, the header included, becomes an address, so the import exits
    // 0.
    ASSERT_EQ(Vdx({"import-csv", book, csv, "--map", "LastName=0", "--password-file", pw}).exitCode,
              0);
    VdxRun r =
        Vdx({"export", book, "--format", "text", "-", "--no-headings", "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("Export erfolgreich abgeschlossen!\n"));
    const QString text = QString::fromUtf8(r.out);
    // The text export starts with a UTF-8 byte order mark, ends lines with CRLF and separates
    // columns with tabs.
    EXPECT_TRUE(r.out.startsWith("\xEF\xBB\xBF"
                                 "erikas Adressen\r\n\r\nKategorie\tName"));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nImportierte Daten\tMüller\t")));
    // --no-headings drops the per-category "Kategorie: " lines but keeps the column header line.
    EXPECT_FALSE(text.contains(QStringLiteral("Kategorie: ")));

    const QString page = dir.filePath("adressen.htm");
    r = Vdx({"export", book, "--format", "html", page, "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray html = ReadAll(page);
    EXPECT_TRUE(html.startsWith("<html><head>"));
    EXPECT_TRUE(html.contains("<title>erikas Adressen</title>"));
    EXPECT_TRUE(html.contains("Kategorie: <b>Importierte Daten</b>"));
    // The HTML export writes non-ASCII letters as named entities.
    EXPECT_TRUE(html.contains("M&uuml;ller"));
}

// With no region named (C, POSIX or empty), or with LC_ALL=C overriding a German LANG, dates are
// day-first German. Only an explicit en_US locale gives month-first dates.
TEST_F(VdxExchangeTest, DatesAreGermanWhereTheSystemNamesNoRegion) {
    const struct {
        const char* Lang;
        const char* LcAll;
        const char* Birthday; // Müller's, as the text export writes it
    } cases[] = {
        {"C.UTF-8", "", "31.12.1970"},
        {"POSIX", "", "31.12.1970"},
        {"", "", "31.12.1970"},
        {"de_DE.UTF-8", "C", "31.12.1970"},
        {"C.UTF-8", "en_US.UTF-8", "12/31/1970"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LANG=") + c.Lang + " LC_ALL=" + c.LcAll);
        QProcessEnvironment env;
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.Lang));
        // Empty values count as unset for locale lookup, so LANG and LC_ALL alone decide the
        // locale.
        for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES"})
            env.insert(QString::fromLatin1(name), QString());
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.LcAll));
        // The import reads the day first in the same locale it writes.
        QFile::remove(book);
        ASSERT_EQ(RunVdx({"create", book, "--cipher", "RC6", "--password-file", pw},
                         R"({"categories": [{"CatId": 1, "CatName": "Privat"}]})", env)
                      .exitCode,
                  0);
        const QString birthdays = dir.filePath(QStringLiteral("geburtstage.csv"));
        // The ü is a single Windows-1252 byte, and the birthday is written in the case's own
        // format. The import must read it in the locale the export then writes.
        WriteAll(birthdays, QByteArray("M\xFC") + "ller;" + c.Birthday + "\r\n");
        ASSERT_EQ(RunVdx({"import-csv", book, birthdays, "--map", "LastName=0", "--map",
                          "Birthday=1", "--password-file", pw},
                         {}, env)
                      .exitCode,
                  0);
        const VdxRun r = RunVdx(
            {"export", book, "--format", "text", "-", "--no-headings", "--password-file", pw}, {},
            env);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("\tMüller\t")));
        // The birthday must come back after a tab exactly as it was given, which shows that
        // reading and writing agree.
        EXPECT_TRUE(r.out.contains(QByteArray("\t") + c.Birthday)) << r.out.toStdString();
    }
}

TEST_F(VdxExchangeTest, EveryExportToAFileIsTheOwnersAlone) {
    // Müller has a birthday, so the calendar has an event to write.
    ASSERT_EQ(Vdx({"import-csv", book, csv, "--map", "LastName=0", "--map", "Birthday=2",
                   "--header", "--password-file", pw})
                  .exitCode,
              3);
    // New files and replaced 0644 or 0664 files all end up 0600. A file that is already stricter,
    // 0200, keeps its mode.
    const struct {
        const char* Name;
        QStringList Args; // the output file goes in second place
        int Before;       // mode of the file it replaces, -1 for none
        mode_t After;
    } cases[] = {
        {"text", {"export", "--format", "text"}, -1, 0600},
        {"html", {"export", "--format", "html"}, 0644, 0600},
        {"vcard", {"export-vcard"}, 0664, 0600},
        {"calendar", {"export-birthdays"}, 0644, 0600},
        {"text over a stricter file", {"export", "--format", "text"}, 0200, 0200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString out = dir.filePath(QStringLiteral("ausgabe-%1").arg(c.Name));
        if (c.Before >= 0) {
            WriteAll(out, "alt");
            // chmod sets the mode exactly, without the test's umask.
            ASSERT_EQ(chmod(QFile::encodeName(out).constData(), c.Before), 0);
        }
        // The command comes first, then the book and output paths, then the rest of the command's
        // options, so "--format text" follows the output path.
        QStringList args = {c.Args.first(), book, out};
        args << c.Args.mid(1) << "--password-file" << pw;
        // With umask 0 in the child, only vdx's own handling can produce 0600 instead of the mode
        // requested at creation.
        const VdxRun r = Vdx(args, {}, [] { umask(0); });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(out).constData(), &st), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.After);
        // More than 3 bytes shows that the three-byte "alt" content was replaced.
        EXPECT_GT(st.st_size, 3);
    }
}

// The first card has a category and a mobile number, and the second has neither but carries a
// TITLE. The third claims VERSION 9.9 and is skipped, which gives exit 3.
TEST_F(VdxExchangeTest, VCardImportThenExportByCategory) {
    const QString vcf = dir.filePath("kontakte.vcf");
    WriteAll(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\xBCller;Erika\r\nCATEGORIES:Verein\r\n"
                  "TEL;TYPE=CELL:0171 1\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ohne;Kategorie\r\nTITLE:Chefin\r\n"
                  "END:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:9.9\r\nN:Zu;Neu\r\nEND:VCARD\r\n");
    VdxRun r = Vdx({"import-vcard", book, vcf, "--category", "Kontakte", "--password-file", pw});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString(); // one card skipped
    EXPECT_TRUE(r.err.contains(QStringLiteral("Adresskarten in der Datei: 3\n")));
    // Verein comes from the first card, and Kontakte is given by --category for the card without
    // one. With Privat, that makes 3 categories.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Neue Kategorien: Verein, Kontakte\n")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("In den Kommentar übernommen: Position (1)\n")));
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("2 Einträge in 3 Kategorien\n")));
    const QJsonObject json = Dump();
    const QJsonArray addresses = json.value("addresses").toArray();
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0].toObject().value("MobilPrivate").toString(), "0171 1");
    // TITLE has no field of its own, so it goes into the comment under the label "Position".
    EXPECT_EQ(addresses[1].toObject().value("Comment").toString(), "Position: Chefin");

    // Filtering by Verein leaves one card. N is written with all five components, so the empty
    // ones end in three semicolons.
    r = Vdx({"export-vcard", book, "-", "--category", "Verein", "--version", "3.0",
             "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("BEGIN:VCARD"), 1);
    EXPECT_TRUE(r.out.contains("VERSION:3.0\r\n"));
    EXPECT_TRUE(r.out.contains("N:M\xC3\xBCller;Erika;;;\r\n"));

    const QString out = dir.filePath("alle.vcf");
    r = Vdx({"export-vcard", book, out, "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Without --version, the export writes 4.0, and without --category it writes both addresses.
    EXPECT_EQ(ReadAll(out).count("VERSION:4.0\r\n"), 2);
    // Owner only; the "user" bits repeat the owner's for the user running the test.
    EXPECT_EQ(QFile::permissions(out) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// A Japanese phone's card: a group on every line, BEGIN included, and Shift_JIS.
TEST_F(VdxExchangeTest, VCardImportOfAGroupedShiftJisCard) {
    // Every line, BEGIN and END included, carries the group prefix "home.". The CHARSET parameter
    // on N decides how the name bytes are decoded.
    const QString vcf = dir.filePath("telefon.vcf");
    WriteAll(vcf, "home.BEGIN:VCARD\r\nhome.VERSION:2.1\r\n"
                  "home.N;CHARSET=SHIFT_JIS:\x88\xc0\x93\xa1;\x89\xd4\x8e"
                  "q\r\nhome.NOTE:Zeile 1\\nZeile 2\r\nhome.END:VCARD\r\n");
    VdxRun r = Vdx({"import-vcard", book, vcf, "--password-file", pw});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Adresskarten in der Datei: 1\n")));
    const QJsonArray addresses = Dump().value("addresses").toArray();
    ASSERT_EQ(addresses.size(), 1);
    const QJsonObject address = addresses[0].toObject();
    EXPECT_EQ(address.value("LastName").toString(), QStringLiteral("安藤"));
    EXPECT_EQ(address.value("FirstName").toString(), QStringLiteral("花子"));
    // The vCard escape \n becomes CRLF in the comment.
    EXPECT_EQ(address.value("Comment").toString(), "Zeile 1\r\nZeile 2");

    r = Vdx({"export-vcard", book, "-", "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The export writes the names as UTF-8 with no CHARSET parameter on N, and turns the comment's
    // CRLF back into the escape \n.
    EXPECT_TRUE(r.out.contains("N:\xE5\xAE\x89\xE8\x97\xA4;\xE8\x8A\xB1\xE5\xAD\x90;;;\r\n"));
    EXPECT_TRUE(r.out.contains("NOTE:Zeile 1\\nZeile 2\r\n"));
}

// Every case must exit 2 with stdout empty. The book is compared once, after all the cases.
TEST_F(VdxExchangeTest, VCardCommandsRefuseBadInputAndLeaveTheBook) {
    const QString notVcf = dir.filePath("kein.vcf");
    WriteAll(notVcf, "Name;Vorname\r\n");
    struct Case {
        QStringList Args;
        const char* Message;
    };
    // Import reads 2.1 cards, but export accepts only 3.0 and 4.0. A category of a single space
    // counts as empty.
    const Case cases[] = {
        {{"import-vcard", book, notVcf}, "ist keine vCard-Datei"},
        {{"import-vcard", book, dir.filePath("fehlt.vcf")}, "kann nicht gelesen werden"},
        {{"import-vcard", book, notVcf, "--category", " "}, "darf nicht leer sein"},
        {{"export-vcard", book, "-", "--version", "2.1"}, "--version muss 3.0 oder 4.0 sein"},
        {{"export-vcard", book, "-", "--category", "Gibtsnicht"}, "Gibtsnicht gibt es nicht"},
        {{"export-vcard", book}, "Keine Ausgabedatei angegeben"},
    };
    for (const Case& c : cases) {
        const VdxRun r = Vdx(c.Args + QStringList{"--password-file", pw});
        EXPECT_EQ(r.exitCode, 2) << c.Message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.Message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(ReadAll(book), original);
}

// An option a command does not take gives exit 2 before any file is read or written. The message
// names the option, and the usage of that one command follows.
TEST_F(VdxExchangeTest, AnOptionTheCommandDoesNotTakeIsAUsageErrorAndWritesNothing) {
    const QString out = dir.filePath("ausgabe");
    const QString fresh = dir.filePath("neu.Vdx");
    const QString note = dir.filePath("notiz.txt");
    WriteAll(note, "vertraulich");
    struct Case {
        QStringList Args;
        QString Option;
    };
    // --separator with no value is still reported as an option export does not take.
    const Case cases[] = {
        {{"export", book, "--format", "text", out, "--backup"}, "--backup"},
        {{"export", book, "--cipher", "RC5", "--format", "html", out}, "--cipher"},
        {{"export", book, "--format", "text", out, "--separator"}, "--separator"}, // no value
        {{"dump", book, "--accept-damaged"}, "--accept-damaged"},
        {{"export-birthdays", book, out, "--no-headings"}, "--no-headings"},
        {{"export-vcard", book, out, "--backup"}, "--backup"},
        {{"import-csv", book, csv, "--map", "LastName=0", "--format", "text"}, "--format"},
        {{"import-phonebook", book, csv, "--map", "LastName=0"}, "--map"},
        {{"import-vcard", book, csv, "--version", "3.0"}, "--version"},
        {{"create", fresh, "--cipher", "RC5", "--backup"}, "--backup"},
        {{"encrypt-file", note, "--cipher", "RC5", "--header"}, "--header"},
        {{"decrypt-file", note, "--category", "Privat"}, "--category"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const QString command = c.Args.first();
        // "{}" is create's standard input; the other commands get it too.
        const VdxRun r = Vdx(c.Args + QStringList{"--password-file", pw}, "{}");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(
            QStringLiteral("Die Option %1 gilt nicht für vdx %2.\n").arg(c.Option, command)))
            << r.err.toStdString();
        // The usage of that command alone follows.
        EXPECT_TRUE(r.err.contains("Aufruf:\n  vdx " + command + " ")) << r.err.toStdString();
        // Exactly one "  vdx " line shows that the usage of only the failing command is printed.
        EXPECT_EQ(r.err.count("  vdx "), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(ReadAll(book), original);
        EXPECT_EQ(ReadAll(note), "vertraulich");
        // No output, new book, backup of the book or backup of the note may exist, which shows
        // that parsing fails before any file is touched.
        for (const QString& written : {out, fresh, dir.filePath("erika.bak"), note + ".bak"})
            EXPECT_FALSE(QFile::exists(written)) << written.toStdString();
    }
}

// A cut book opens as far as it goes. Saving it would make the cut final, so the commands
// that change a book refuse it unless told otherwise; the readers warn and go on.
TEST_F(VdxExchangeTest, ACutBookIsChangedOnlyWithAcceptDamaged) {
    const QString cut = dir.filePath("cut.Vdx");
    ASSERT_EQ(Vdx({"create", cut, "--cipher", "TwoFish", "--password-file", pw},
                  R"({"categories": [{"CatId": 1, "CatName": "Privat"}], "addresses": [
                      {"CategoryId": 1, "LastName": "Erste", "Comment": "eins"},
                      {"CategoryId": 1, "LastName": "Zweite", "Comment": "zwei"},
                      {"CategoryId": 1, "LastName": "Dritte", "Comment": "drei"}]})")
                  .exitCode,
              0);
    {
        QFile file(cut);
        // Cutting 10 bytes off reaches the last of the three addresses.
        ASSERT_TRUE(file.resize(file.size() - 10)); // inside the last address
    }
    const QByteArray damaged = ReadAll(cut);
    const QString warning = QStringLiteral("Die Adressdatei ist unvollständig");
    const VdxRun dump = Vdx({"dump", cut, "--password-file", pw});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    ASSERT_TRUE(dump.err.startsWith(warning)) << dump.err.toStdString();
    // The test does not fix how many addresses survive the cut, only that some do.
    const qsizetype read =
        QJsonDocument::fromJson(dump.out).object().value("addresses").toArray().size();
    ASSERT_GT(read, 0);

    // Read-only commands warn first on stderr, then exit 0 and still write their output.
    for (const QStringList& args : {QStringList{"export", cut, "--format", "text", "-"},
                                    QStringList{"export-vcard", cut, "-"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const VdxRun r = Vdx(args + QStringList{"--password-file", pw});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.startsWith(warning)) << r.err.toStdString();
        EXPECT_FALSE(r.out.isEmpty());
    }

    const QString vcf = dir.filePath("karte.vcf");
    WriteAll(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Neu;Karte\r\nEND:VCARD\r\n");
    const QString phoneBook = dir.filePath("TV-TBook.dat");
    WriteAll(phoneBook, QByteArray(2564, '\0'));
    // Even with --backup, the writing commands exit 2 and name --accept-damaged. They leave the
    // cut book, create no .bak and leave no lock file behind.
    for (const QStringList& args :
         {QStringList{"import-csv", cut, csv, "--map", "LastName=0"},
          QStringList{"import-phonebook", cut, phoneBook}, QStringList{"import-vcard", cut, vcf}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const VdxRun r = Vdx(args + QStringList{"--backup", "--password-file", pw});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(warning)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--accept-damaged")) << r.err.toStdString();
        EXPECT_EQ(ReadAll(cut), damaged);
        EXPECT_FALSE(QFile::exists(dir.filePath("cut.bak")));
        EXPECT_FALSE(QFile::exists(cut + ".lock"));
    }

    // Told so, the import saves what was read and the book is whole again.
    const VdxRun accepted = Vdx({"import-csv", cut, csv, "--map", "Comment=0", "--backup",
                                 "--accept-damaged", "--password-file", pw});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err.toStdString();
    EXPECT_TRUE(accepted.err.startsWith(warning)) << accepted.err.toStdString();
    EXPECT_TRUE(
        accepted.err.endsWith(QStringLiteral("%1 Einträge in 2 Kategorien\n").arg(read + 4)))
        << accepted.err.toStdString();
    // The backup keeps the damaged bytes as they were before the save.
    EXPECT_EQ(ReadAll(dir.filePath("cut.bak")), damaged);
    const VdxRun after = Vdx({"dump", cut, "--password-file", pw});
    EXPECT_EQ(after.exitCode, 0);
    // After the save, the dump gives no warning, so the file is whole again.
    EXPECT_TRUE(after.err.isEmpty()) << after.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(after.out).object().value("addresses").toArray().size(),
              read + 4);
}

// A lock file that cannot be made says so and where, instead of blaming a running program.
TEST_F(VdxExchangeTest, ALockFileBelowAFileIsReportedWithItsFolder) {
    // A regular file sits where the book's folder should be, so no lock file can be made below it.
    const QString file = dir.filePath("datei");
    WriteAll(file, "kein Ordner");
    const QString inside = file + "/erika.Vdx";
    for (const QStringList& args : {QStringList{"import-csv", inside, csv, "--map", "LastName=0"},
                                    QStringList{"import-vcard", inside, csv}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const VdxRun r = Vdx(args + QStringList{"--password-file", pw});
        EXPECT_EQ(r.exitCode, 2);
        // The message names the folder part of the path and the reason; it does not blame a
        // running program.
        EXPECT_EQ(r.err, "Die Sperrdatei im Ordner " + file +
                             " kann nicht angelegt werden: ein Teil des Pfads ist kein Ordner.\n");
        EXPECT_EQ(ReadAll(file), "kein Ordner");
    }
}

TEST_F(VdxExchangeTest, ALockFileInAReadOnlyFolderIsReportedWithItsFolder) {
    const QString folder = dir.filePath("nurlesen");
    ASSERT_TRUE(QDir(dir.path()).mkdir("nurlesen"));
    const QString inside = folder + "/erika.Vdx";
    ASSERT_TRUE(QFile::copy(book, inside));
    // QFile's User flags refer to the user running the test; every write bit is left out.
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser |
                                              QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
    struct Writable {
        QString Folder;
        // Restores write permission even when an assertion ends the test early, so QTemporaryDir
        // can delete the folder.
        ~Writable() {
            QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } restore{folder};
    // Root writes into a read-only folder; vdx runs without that privilege.
    const auto withoutOverride = [] { prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); };
    QProcess probe;
    probe.setChildProcessModifier(withoutOverride);
    probe.start("touch", {folder + "/probe"});
    ASSERT_TRUE(probe.waitForFinished());
    // If touch can still write, the folder is writable for the child, and the lock checks could
    // not fail, so the test is skipped.
    if (probe.exitCode() == 0)
        GTEST_SKIP() << "this process cannot give up writing into a read-only folder "
                        "(CAP_DAC_OVERRIDE stays), so no lock file would fail there";

    const QString phoneBook = dir.filePath("TV-TBook.dat");
    WriteAll(phoneBook, QByteArray(2564, '\0'));
    const QByteArray before = ReadAll(inside);
    for (const QStringList& args : {QStringList{"import-csv", inside, csv, "--map", "LastName=0"},
                                    QStringList{"import-phonebook", inside, phoneBook},
                                    QStringList{"import-vcard", inside, csv},
                                    QStringList{"create", inside, "--cipher", "RC2"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // "{}" is create's standard input, and each command runs without the override.
        const VdxRun r = Vdx(args + QStringList{"--password-file", pw}, "{}", withoutOverride);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Die Sperrdatei im Ordner " + folder +
                             " kann nicht angelegt werden: keine Schreibberechtigung.\n");
        EXPECT_EQ(ReadAll(inside), before);
    }
    // Reading needs no lock.
    EXPECT_EQ(Vdx({"dump", inside, "--password-file", pw}, {}, withoutOverride).exitCode, 0);
    // QDir::Hidden includes dot files, so this shows that no lock, backup or temporary file was
    // left by any command, the dump included.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"erika.Vdx"});
}

} // namespace
