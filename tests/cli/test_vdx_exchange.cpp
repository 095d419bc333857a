// vdx import-csv, import-phonebook and export, run as the user would.

#include "storage/BookLock.h"
#include "support/TestFiles.h"
#include "support/VdxRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vindera;

namespace {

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
        ASSERT_EQ(Vdx({"create", book, "--cipher", "RC6", "--password-file", pw},
                      R"({"categories": [{"CatId": 1, "CatName": "Privat"}]})")
                      .exitCode,
                  0);
        original = ReadAll(book);
    }

    VdxRun Vdx(const QStringList& args, const QByteArray& input = QByteArray()) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        return RunVdx(args, input, env);
    }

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
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("Fehler beim Importieren der Datei (Anzahl Felder in Zeile "
                                    "bestimmt zu gering), Fehlerzeile war 3, Inhalt der Zeile "
                                    "\"kurz\"\n2 Einträge in 2 Kategorien\n"));
    const QJsonObject json = Dump();
    EXPECT_EQ(json.value("cipher").toInt(), 5); // RC6, as created
    const QJsonArray categories = json.value("categories").toArray();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[1].toObject().value("CatName").toString(), "Importierte Daten");
    EXPECT_EQ(categories[1].toObject().value("CatId").toInt(), 2);
    EXPECT_EQ(categories[1].toObject().value("ImageIndex").toInt(), 89);
    const QJsonArray addresses = json.value("addresses").toArray();
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0].toObject().value("LastName").toString(), QStringLiteral("Müller"));
    EXPECT_EQ(addresses[0].toObject().value("CategoryId").toInt(), 2);
    EXPECT_EQ(addresses[0].toObject().value("Birthday").toDouble(), 25933); // 31.12.1970
    EXPECT_EQ(addresses[1].toObject().value("Birthday").toDouble(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("erika.bak")));

    // Every line whole: exit 0; --backup keeps the previous file.
    const QByteArray before = ReadAll(book);
    const VdxRun again =
        Vdx({"import-csv", book, csv, "--map", "Comment=0", "--backup", "--password-file", pw});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.err, QStringLiteral("6 Einträge in 2 Kategorien\n"));
    EXPECT_EQ(ReadAll(dir.filePath("erika.bak")), before);
}

TEST_F(VdxExchangeTest, RefusalsWriteNothing) {
    WriteAll(dir.filePath("wrong"), "falsch\n");
    const QString empty = dir.filePath("leer.csv");
    WriteAll(empty, "");
    struct Case {
        QStringList Args;
        int ExitCode;
        QString Message;
    };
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
        EXPECT_EQ(ReadAll(book), original);
    }
}

TEST_F(VdxExchangeTest, RunningProgramsLockKeepsWritersOut) {
    TBookLock program(book);
    ASSERT_TRUE(program.Acquire());
    const QString phoneBook = dir.filePath("TV-TBook.dat");
    WriteAll(phoneBook, QByteArray(2564, '\0'));
    for (const QStringList& args :
         {QStringList{"import-csv", book, csv, "--map", "LastName=0", "--password-file", pw},
          QStringList{"import-phonebook", book, phoneBook, "--password-file", pw},
          QStringList{"create", book, "--cipher", "RC2", "--password-file", pw}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const VdxRun r = Vdx(args, "{}");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("ist in Vindera geöffnet")) << r.err.toStdString();
        EXPECT_EQ(ReadAll(book), original);
    }
    // Reading goes on while the program has the book open.
    EXPECT_EQ(Vdx({"export", book, "--format", "text", "-", "--password-file", pw}).exitCode, 0);
}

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
    EXPECT_EQ(json.value("categories").toArray()[1].toObject().value("CatName").toString(),
              "Import aus Tarvik 2.x");
    EXPECT_EQ(json.value("addresses").toArray()[1].toObject().value("LastName").toString(), name);
}

TEST_F(VdxExchangeTest, ExportToStandardOutputAndToAFile) {
    ASSERT_EQ(Vdx({"import-csv", book, csv, "--map", "LastName=0", "--password-file", pw}).exitCode,
              0);
    VdxRun r =
        Vdx({"export", book, "--format", "text", "-", "--no-headings", "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("Export erfolgreich abgeschlossen!\n"));
    const QString text = QString::fromUtf8(r.out);
    EXPECT_TRUE(r.out.startsWith("\xEF\xBB\xBF"
                                 "erikas Adressen\r\n\r\nKategorie\tName"));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nImportierte Daten\tMüller\t")));
    EXPECT_FALSE(text.contains(QStringLiteral("Kategorie: ")));

    const QString page = dir.filePath("adressen.htm");
    r = Vdx({"export", book, "--format", "html", page, "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray html = ReadAll(page);
    EXPECT_TRUE(html.startsWith("<html><head>"));
    EXPECT_TRUE(html.contains("<title>erikas Adressen</title>"));
    EXPECT_TRUE(html.contains("Kategorie: <b>Importierte Daten</b>"));
    EXPECT_TRUE(html.contains("M&uuml;ller"));
}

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
    EXPECT_TRUE(r.err.contains(QStringLiteral("Neue Kategorien: Verein, Kontakte\n")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("In den Kommentar übernommen: Position (1)\n")));
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("2 Einträge in 3 Kategorien\n")));
    const QJsonObject json = Dump();
    const QJsonArray addresses = json.value("addresses").toArray();
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0].toObject().value("MobilPrivate").toString(), "0171 1");
    EXPECT_EQ(addresses[1].toObject().value("Comment").toString(), "Position: Chefin");

    r = Vdx({"export-vcard", book, "-", "--category", "Verein", "--version", "3.0",
             "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("BEGIN:VCARD"), 1);
    EXPECT_TRUE(r.out.contains("VERSION:3.0\r\n"));
    EXPECT_TRUE(r.out.contains("N:M\xC3\xBCller;Erika;;;\r\n"));

    const QString out = dir.filePath("alle.vcf");
    r = Vdx({"export-vcard", book, out, "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(out).count("VERSION:4.0\r\n"), 2);
    // Owner only; the "user" bits repeat the owner's for the user running the test.
    EXPECT_EQ(QFile::permissions(out) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// A Japanese phone's card: a group on every line, BEGIN included, and Shift_JIS.
TEST_F(VdxExchangeTest, VCardImportOfAGroupedShiftJisCard) {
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
    EXPECT_EQ(address.value("Comment").toString(), "Zeile 1\r\nZeile 2");

    r = Vdx({"export-vcard", book, "-", "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("N:\xE5\xAE\x89\xE8\x97\xA4;\xE8\x8A\xB1\xE5\xAD\x90;;;\r\n"));
    EXPECT_TRUE(r.out.contains("NOTE:Zeile 1\\nZeile 2\r\n"));
}

TEST_F(VdxExchangeTest, VCardCommandsRefuseBadInputAndLeaveTheBook) {
    const QString notVcf = dir.filePath("kein.vcf");
    WriteAll(notVcf, "Name;Vorname\r\n");
    struct Case {
        QStringList Args;
        const char* Message;
    };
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

} // namespace
