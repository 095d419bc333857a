/*
 * Runs the vdx command-line tool as a child process through RunVdx and checks what a user would
 * see: exit codes, standard error text, standard output and the bytes of the files it writes. The
 * fixture gives each test a fresh temporary directory, a book path that does not yet exist and a
 * password file. SampleJson builds a book in the model and turns it into JSON, which create reads
 * on standard input. Most tests chain commands (create, then dump, then create again) and compare
 * the JSON or the raw file bytes. The rest feed bad options or input and check that no file is
 * left behind.
 */
#include "model/BookJson.h"
#include "storage/AddressFile.h"
#include "storage/CipherSet.h"
#include "support/VdxRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>

using namespace vindera;

namespace {

class VdxTest : public ::testing::Test {
protected:
    // The book path is only a name here, so tests that expect a refused create can check that the
    // file never appears.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("erika.Vdx"));
        passwordFile = dir.filePath(QStringLiteral("pw"));
        // The file ends in a newline, while other tests send the same password on standard input
        // ending in CRLF or in nothing at all, and expect it to open the same books, so the tool
        // must drop a trailing line end.
        WriteFile(passwordFile, "Geheimnis\n");
    }

    // ASSERT_TRUE inside a helper returns only from the helper, so a failed open here does not
    // stop the calling test; the later reads then fail instead.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unreadable file gives an empty array, so byte comparisons fail cleanly rather
    // than stopping the test.
    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The bytes in input are what the tool reads on standard input, both the book JSON for create
    // and the password after "--password-file -".
    VdxRun Vdx(const QStringList& args, const QByteArray& input = QByteArray()) {
        return RunVdx(args, input);
    }

    // Starts from the new-book defaults and adds values that a careless JSON round trip would
    // alter: a large column width, non-Latin letters, CRLF and quotes in a comment, a date with
    // many fractional digits, reserved bytes on an address and on the first category, negative
    // zero and NaN. The result carries cipher 0 and version 258, which the tests restore on a dump
    // before comparing.
    QJsonObject SampleJson() {
        TProjectOptions p;
        SetNewBookDefaults(p);
        p.FileOptions.ListDetailsWidths[3] = 65535;
        TAddressEntry& a = p.AddressList->Add();
        a.CategoryId = 1;
        a.FirstName = QStringLiteral("Erika");
        a.LastName = QStringLiteral("Müller-Łęcka 中");
        a.Comment = QStringLiteral("zwei\r\nZeilen \"zitiert\"");
        a.LastChanged = 46003.123456789012;
        a.Birthday = 29221;
        a.Reserved[7] = 0xAB;
        TAddressEntry& b = p.AddressList->Add();
        b.LastName = QStringLiteral("Sonderwerte");
        // Neither -0.0 nor NaN has a plain JSON number that keeps its bits, so the dump writes
        // both as hex strings, as checked at the end of the first test.
        b.LastChanged = -0.0;
        b.Birthday = std::numeric_limits<double>::quiet_NaN();
        (*p.CatList)[0].Reserved[0] = 1;
        return BookToJson(p, 0, 258);
    }

    // QTemporaryDir removes the directory and every file the tests wrote in it when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString book;
    QString passwordFile;
};

TEST_F(VdxTest, CreateThenDumpGivesTheSameBook) {
    const QJsonObject json = SampleJson();
    const VdxRun create =
        Vdx({"create", book, "--cipher", "Cast128", "--password-file", passwordFile},
            QJsonDocument(json).toJson());
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();

    const VdxRun dump = Vdx({"dump", book, "--password-file", passwordFile});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // The dump reports the cipher the book was really saved with, while SampleJson carries 0.
    // Resetting only that field lets the whole object be compared, defaults and special values
    // included.
    QJsonObject dumped = QJsonDocument::fromJson(dump.out).object();
    EXPECT_EQ(dumped.value("cipher").toInt(), ctCast128);
    EXPECT_EQ(dumped.value("version").toInt(), 258);
    dumped.insert("cipher", 0);
    EXPECT_EQ(dumped, json);

    // Special date values keep their exact bits.
    const QJsonObject second = dumped.value("addresses").toArray()[1].toObject();
    EXPECT_EQ(second.value("LastChanged").toString(), QStringLiteral("8000000000000000"));
    EXPECT_EQ(second.value("Birthday").toString(), QStringLiteral("7ff8000000000000"));
}

// For each cipher, a book rebuilt from its own dump must be identical byte for byte. So the 258
// format must hold nothing that changes from one save to the next, unlike the sealed format tested
// below.
TEST_F(VdxTest, DumpAndCreateReproduceAFileByteForByte) {
    for (const char* cipher : {"BlowFish", "TwoFish", "Cast128", "RC2", "RC5", "RC6"}) {
        SCOPED_TRACE(cipher);
        // From the second cipher on, the book already exists from the last pass, so create must
        // replace an existing file.
        ASSERT_EQ(Vdx({"create", book, "--cipher", cipher, "--password-file", passwordFile},
                      QJsonDocument(SampleJson()).toJson())
                      .exitCode,
                  0);
        const QByteArray original = ReadFile(book);
        // The password comes from standard input with a CRLF ending, while the book was made from
        // the file with only LF.
        const VdxRun dump = Vdx({"dump", book, "--password-file", "-"}, "Geheimnis\r\n");
        ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
        const QString copy = dir.filePath(QStringLiteral("copy.Vdx"));
        ASSERT_EQ(
            Vdx({"create", copy, "--cipher", cipher, "--password-file", passwordFile}, dump.out)
                .exitCode,
            0);
        EXPECT_EQ(ReadFile(copy), original);
    }
}

// A book made from empty JSON serves as the good file, and two copies each change one four-byte
// group of it. The cases then check that a wrong password exits with 1 and that missing files,
// damaged files and usage errors exit with 2, always with nothing on standard output.
TEST_F(VdxTest, ExitCodesAndMessages) {
    ASSERT_EQ(
        Vdx({"create", book, "--cipher", "RC5", "--password-file", passwordFile}, "{}").exitCode,
        0);
    const QByteArray good = ReadFile(book);
    const QString wrongPw = dir.filePath(QStringLiteral("wrong"));
    WriteFile(wrongPw, "falsch");
    const QString invalid = dir.filePath(QStringLiteral("invalid.Vdx"));
    // Only the first four bytes differ from the good book, and that alone must make the tool call
    // it not a valid file.
    WriteFile(invalid, QByteArray::fromHex("06000000") + good.mid(4));
    const QString newer = dir.filePath(QStringLiteral("newer.Vdx"));
    // Only bytes 4 to 7 differ here, and the expected message is the one that adds the file was
    // probably made for another version.
    WriteFile(newer, good.left(4) + QByteArray::fromHex("04010000") + good.mid(8));

    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    };
    // Each message is matched as a substring, so a case can name just the key word, such as
    // "--cipher" for a create without one or "AES" for a cipher the tool does not know. The last
    // case gives no standard input at all, so the password read from "-" is empty and is refused.
    const Case cases[] = {
        {{"dump", book, "--password-file", wrongPw}, 1, "Das Passwort ist nicht korrekt!"},
        {{"dump", invalid, "--password-file", passwordFile},
         2,
         "Dies ist keine gültige Vindera-Datei."},
        {{"dump", newer, "--password-file", passwordFile},
         2,
         "Dies ist keine gültige Vindera-Datei, diese Datei wurde wahrscheinlich für eine "
         "andere Version entwickelt."},
        {{"dump", dir.filePath("missing.Vdx"), "--password-file", passwordFile},
         2,
         "existiert nicht"},
        {{"dump", book}, 2, "--password-file"}, // no terminal to ask on
        {{"dump"}, 2, "Aufruf:"},
        {{"frobnicate", book}, 2, "Unbekannter Befehl"},
        {{"create", book, "--password-file", passwordFile}, 2, "--cipher"},
        {{"create", book, "--cipher", "AES", "--password-file", passwordFile}, 2, "AES"},
        {{"create", book, "--cipher", "RC5", "--password-file", "-"}, 2, "Standardeingabe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const VdxRun r = Vdx(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(ReadFile(book), good); // the refused create did not touch the file
}

// Version 259: the dump names the derivation; the content round-trips, the bytes cannot (a new
// salt at every save). Commands that rewrite the book keep its format and parameters.
TEST_F(VdxTest, SealedBooksDumpCreateAndKeepTheirFormat) {
    // The dump echoes these Argon2id parameters back under "kdf", as memory 8200, iterations 2 and
    // parallelism 3.
    const QStringList sealed = {
        "--kdf", "argon2id", "--kdf-memory", "8200", "--kdf-iterations", "2", "--kdf-parallelism",
        "3"};
    ASSERT_EQ(Vdx(QStringList{"create", book, "--cipher", "RC6", "--password-file", passwordFile} +
                      sealed,
                  QJsonDocument(SampleJson()).toJson())
                  .exitCode,
              0);
    const QByteArray original = ReadFile(book);
    // Bytes 4 to 7 differ from those of the sha1 book checked at the end of KdfOptionsAreChecked,
    // and are followed by the tag "VKDF".
    EXPECT_EQ(original.mid(4, 8), QByteArray::fromHex("03010000") + "VKDF");

    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions that return
    // void and this lambda returns the parsed object.
    const auto dumpOf = [&](const QString& file) {
        const VdxRun dump = Vdx({"dump", file, "--password-file", passwordFile});
        EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
        return QJsonDocument::fromJson(dump.out).object();
    };
    const QJsonObject dumped = dumpOf(book);
    EXPECT_EQ(dumped.value("version").toInt(), 259);
    EXPECT_EQ(dumped.value("kdf").toObject(),
              QJsonObject({{"memory", 8200}, {"iterations", 2}, {"parallelism", 3}}));
    // Taking out kdf and setting cipher and version back to the values in SampleJson leaves the
    // book content, which must match the sample exactly.
    QJsonObject content = dumped;
    content.remove("kdf");
    content.insert("cipher", 0);
    content.insert("version", 258);
    EXPECT_EQ(content, SampleJson());

    const QString copy = dir.filePath(QStringLiteral("copy.Vdx"));
    ASSERT_EQ(Vdx(QStringList{"create", copy, "--cipher", "RC6", "--password-file", passwordFile} +
                      sealed,
                  QJsonDocument(dumped).toJson())
                  .exitCode,
              0);
    EXPECT_NE(ReadFile(copy), original);
    // The bytes differ, but the dump of the copy, kdf parameters included, equals the dump of the
    // first book.
    EXPECT_EQ(dumpOf(copy), dumped);

    const QString csv = dir.filePath(QStringLiteral("neu.csv"));
    WriteFile(csv, "Neumann\n");
    const VdxRun import =
        Vdx({"import-csv", book, csv, "--map", "LastName=0", "--password-file", passwordFile});
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    const QJsonObject imported = dumpOf(book);
    EXPECT_EQ(imported.value("version").toInt(), 259);
    EXPECT_EQ(imported.value("kdf"), dumped.value("kdf"));
    EXPECT_EQ(imported.value("addresses").toArray().size(), 3);
}

// Each list is added to a create that is otherwise valid. It names an unknown derivation, gives
// parameters to sha1 or without --kdf, or gives Argon2id a memory of 8191 or 4194305, 0 or 1001
// iterations, or a parallelism of 0, 17 or a word. The sealed test's 8200, 2 and 3 pass.
TEST_F(VdxTest, KdfOptionsAreChecked) {
    const QStringList base = {"create", book, "--cipher", "RC5", "--password-file", passwordFile};
    const QStringList refused[] = {
        {"--kdf", "md5"},
        {"--kdf", "sha1", "--kdf-iterations", "2"},
        {"--kdf-memory", "8192"},
        {"--kdf", "argon2id", "--kdf-memory", "8191"},
        {"--kdf", "argon2id", "--kdf-memory", "4194305"},
        {"--kdf", "argon2id", "--kdf-iterations", "0"},
        {"--kdf", "argon2id", "--kdf-iterations", "1001"},
        {"--kdf", "argon2id", "--kdf-parallelism", "0"},
        {"--kdf", "argon2id", "--kdf-parallelism", "17"},
        {"--kdf", "argon2id", "--kdf-parallelism", "zwei"},
    };
    for (const QStringList& options : refused) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const VdxRun r = Vdx(base + options, "{}");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--kdf")) << r.err.toStdString();
        // SetUp never creates the book, so this shows that a refused create leaves no file, not
        // even a partial one.
        EXPECT_FALSE(QFile::exists(book));
    }
    // sha1, named or not, is today's format.
    ASSERT_EQ(Vdx(base + QStringList{"--kdf", "sha1"}, "{}").exitCode, 0);
    // Naming sha1 gives the same four header bytes as leaving --kdf out, unlike the Argon2id
    // header checked in the sealed test.
    EXPECT_EQ(ReadFile(book).mid(4, 4), QByteArray::fromHex("02010000"));
}

TEST_F(VdxTest, CreateRejectsMalformedInputAndWritesNothing) {
    // Each input breaks the expected shape in one way: text that is not JSON, a number where a
    // string belongs, a fractional or oversized id, a style of 256, two list arrays of different
    // lengths (2 and 1), a reserved field the tool will not take, or a date string that is not
    // hex.
    const QByteArray inputs[] = {
        "not json",
        R"({"addresses": [{"LastName": 5}]})",
        R"({"categories": [{"CatId": 1.5}]})",
        R"({"categories": [{"CatId": 3000000000}]})",
        R"({"ListViewStyle": 256})",
        R"({"ListDetailsOptions": [1, 2], "ListDetailsWidths": [50]})",
        R"({"addresses": [{"Reserved": "00"}]})",
        R"({"addresses": [{"Birthday": "xyz"}]})",
    };
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const VdxRun r =
            Vdx({"create", book, "--cipher", "RC2", "--password-file", passwordFile}, input);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(book));
    }
}

// The TwoFish file is replaced in place by 77 bytes, the 11 bytes of "vertraulich" plus a fixed
// 66. With --backup the plaintext is kept beside it under the name plus ".bak".
TEST_F(VdxTest, FileEncryptionRoundTrip) {
    const QString file = dir.filePath(QStringLiteral("notiz.txt"));
    WriteFile(file, "vertraulich");
    VdxRun r = Vdx(
        {"encrypt-file", file, "--cipher", "TwoFish", "--backup", "--password-file", passwordFile});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("erfolgreich verschlüsselt")));
    EXPECT_EQ(ReadFile(file + ".bak"), QByteArray("vertraulich"));
    EXPECT_EQ(ReadFile(file).size(), 66 + 11);

    const QString wrongPw = dir.filePath(QStringLiteral("wrong"));
    WriteFile(wrongPw, "falsch\n");
    r = Vdx({"decrypt-file", file, "--password-file", wrongPw});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Entschlüsselung fehlgeschlagen")));

    r = Vdx({"decrypt-file", file, "--password-file", "-"}, "Geheimnis");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadFile(file), QByteArray("vertraulich"));

    // After the previous decrypt the file holds plaintext again, so a second decrypt exits with 2,
    // not the wrong-password code 1, and says the file was not encrypted.
    r = Vdx({"decrypt-file", file, "--password-file", passwordFile});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nicht mit Vindera verschlüsselt")));
}

} // namespace
