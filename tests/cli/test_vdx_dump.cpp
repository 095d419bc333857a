// The JSON vdx dump writes, byte for byte, for a generated book full of texts and numbers
// that JSON has to escape or spell in a particular way.

#include "model/AddressFields.h"
#include "storage/AddressFile.h"
#include "storage/CipherSet.h"
#include "support/VdxRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <unistd.h>

using namespace vindera;

namespace {

// The path is built by pasting the VINDERA_TEST_DATA string literal in front. The first test
// compares against this file byte for byte, so any change to the generator below or to the dump
// output needs a new fixture.
const char kFixture[] = VINDERA_TEST_DATA "/cli/dump-generated.json";

// Pieces the texts are made of: escapes, umlauts, a character outside the BMP, a byte order
// mark, separators JSON leaves alone and the last ASCII control character.
const char* const kPieces[] = {
    "Müller", "Straße 5", "\"zitiert\"", "C:\\Pfad\\",   "a/b",  "Tab\there", "\r\n", "\x01\x1f",
    "\b\f",   "\x7f",     "😀",           "\xEF\xBB\xBF", "€ 20", "\u2028",    "中文", "Łódź",
    "",       " ",        "x@y.de",      "0171 1234567"};

// The list holds signed zero, NaN, both infinities, the smallest subnormal double, very large and
// very small magnitudes and a fraction with many digits. The dump has to write each of these in
// one fixed spelling.
const double kDates[] = {0.0,
                         -0.0,
                         45000.5,
                         46003.123456789012,
                         0.1,
                         1e21,
                         -1e300,
                         5e-324,
                         123456789.0,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         29221,
                         -693594.0};

// Every value comes from one fixed-seed generator, so the order of calls in SmallGeneratedBook
// fixes the whole book. Adding, removing or reordering a draw changes the expected fixture.
class TSmallBookMaker {
public:
    // Joins zero to three pieces as bytes and decodes the result once. A text is empty when no
    // piece is drawn, apart from the empty piece.
    QString Text() {
        QByteArray utf8;
        const std::uint32_t pieces = Below(4);
        for (std::uint32_t i = 0; i < pieces; ++i)
            utf8 += kPieces[Below(std::size(kPieces))];
        return QString::fromUtf8(utf8);
    }
    double Date() { return kDates[Below(std::size(kDates))]; }
    // About one byte in three gets the low byte of a fresh draw; the rest stay zero.
    void Fill(TReserved& reserved) {
        for (auto& byte : reserved)
            byte = Below(3) == 0 ? std::uint8_t(FRng()) : 0;
    }
    // Takes the raw 32-bit draw modulo n, giving 0 to n-1, so n must not be zero.
    std::uint32_t Below(std::size_t n) { return std::uint32_t(FRng() % n); }

private:
    // Seed 16 makes every run build the same book, which the byte-exact comparison needs.
    std::mt19937 FRng{16};
};

// Starts from the new-book defaults and sets the edge values 7 for the list view style and 65535
// for one column width. It then adds four categories with ids 10, 11, 12 and -7, and forty
// addresses. The sixth address gets the smallest int32 as its category id, and the others draw ids
// 0 to 13, so many match none of the four added categories.
TProjectOptions SmallGeneratedBook() {
    TSmallBookMaker make;
    TProjectOptions book;
    SetNewBookDefaults(book);
    book.FileOptions.ListViewStyle = static_cast<TLViewStyle>(7);
    book.FileOptions.ListDetailsWidths[2] = 65535;
    for (int c = 0; c < 4; ++c) {
        TCatEntry& cat = book.CatList->Add();
        cat.CatId = c == 3 ? -7 : 10 + c;
        cat.CatName = make.Text();
        cat.ImageIndex = int(make.Below(300));
        make.Fill(cat.Reserved);
    }
    for (int i = 0; i < 40; ++i) {
        TAddressEntry& a = book.AddressList->Add();
        a.CategoryId = i == 5 ? std::numeric_limits<std::int32_t>::min() : int(make.Below(14));
        for (const TAddressTextField& field : AddressTextFields())
            a.*field.Member = make.Below(3) == 0 ? make.Text() : QString();
        a.LastChanged = make.Date();
        a.Birthday = make.Date();
        make.Fill(a.Reserved.Bytes());
    }
    return book;
}

// A file that cannot be opened yields an empty array, which the first test reports as an assertion
// naming the fixture.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stdout stays raw bytes so the dump can be compared exactly; stderr is kept as text for its
// messages.
struct TDumpRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

TDumpRun Dump(const QString& book, const QString& passwordFile) {
    const VdxRun run = RunVdx({"dump", book, "--password-file", passwordFile});
    return {run.exitCode, run.out, run.err};
}

class VdxDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("generated.Vdx"));
        passwordFile = dir.filePath(QStringLiteral("pw"));
        QFile pw(passwordFile);
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        // This is the password WriteBook encrypts with, followed by a newline that the dump has to
        // handle when it reads the file.
        pw.write("Geheimnis\n");
    }

    // ASSERT_TRUE inside this helper only returns from the helper. A test therefore goes on after
    // a failed write and fails later, at the dump.
    void WriteBook(const TProjectOptions& project, int cipher) {
        TCipherSet ciphers;
        TSaveOptions options;
        options.Cipher = cipher;
        options.CreateBAKFiles = false;
        QString error;
        ASSERT_TRUE(
            WriteAddressFile(book, project, QStringLiteral("Geheimnis"), options, ciphers, error))
            << error.toStdString();
    }

    QTemporaryDir dir;
    QString book;
    QString passwordFile;
};

TEST_F(VdxDumpTest, GeneratedBookDumpsExactlyAsTheFixture) {
    const QByteArray expected = ReadAll(QString::fromUtf8(kFixture));
    ASSERT_FALSE(expected.isEmpty()) << kFixture;
    // The dump includes the cipher number, so the choice of RC6 is part of the expected bytes.
    WriteBook(SmallGeneratedBook(), ctRC6);
    const TDumpRun dump = Dump(book, passwordFile);
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    EXPECT_TRUE(dump.Err.isEmpty()) << dump.Err.toStdString();
    // The comparison is on raw bytes, so key order, indentation, escapes and number spelling must
    // all match.
    EXPECT_EQ(dump.Out, expected);
}

TEST_F(VdxDumpTest, EmptyListsDumpAsEmptyArrays) {
    TProjectOptions empty;
    // emplace() makes both lists present and empty; nothing else is set, not even the new-book
    // defaults.
    empty.CatList.emplace();
    empty.AddressList.emplace();
    WriteBook(empty, ctBlowFish);
    const TDumpRun dump = Dump(book, passwordFile);
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    // An empty column list reads back as the default columns.
    EXPECT_TRUE(dump.Out.startsWith("{\n    \"ListDetailsOptions\": [\n        1,\n"))
        << dump.Out.left(80).toStdString();
    // The expected tail fixes the key order, the two-line form of an empty array, cipher 0 for
    // this Blowfish book and version 258.
    EXPECT_TRUE(dump.Out.endsWith("    \"addresses\": [\n    ],\n    \"categories\": [\n    ],\n"
                                  "    \"cipher\": 0,\n    \"version\": 258\n}\n"))
        << dump.Out.right(120).toStdString();
}

} // namespace

namespace {

TEST_F(VdxDumpTest, ACutFileDumpsWhatWasReadAndWarnsOnStandardError) {
    TProjectOptions project = SmallGeneratedBook();
    WriteBook(project, ctTwoFish);
    const TDumpRun whole = Dump(book, passwordFile);
    QFile file(book);
    ASSERT_TRUE(file.resize(file.size() - 10)); // inside the last address's reserved bytes
    const TDumpRun cut = Dump(book, passwordFile);
    // A cut file still dumps with exit 0; the warning is the only sign of the damage.
    EXPECT_EQ(cut.ExitCode, 0);
    // The whole of stderr is compared, so nothing else may be printed there. The count of 40
    // addresses includes the last one, which the cut reaches.
    EXPECT_EQ(cut.Err, QStringLiteral("Die Adressdatei ist unvollständig: Sie endet mitten in "
                                      "einem Eintrag. Gelesen wurden 40 Adressen und 6 "
                                      "Kategorien; der zuletzt gelesene Eintrag kann "
                                      "unvollständig sein.\n\nBitte prüfen Sie das Adressbuch, "
                                      "bevor Sie es speichern: Beim Speichern wird die "
                                      "Adressdatei ersetzt.\n"));
    // The same book but for the last address, which the cut reaches.
    const QJsonObject a = QJsonDocument::fromJson(whole.Out).object();
    const QJsonObject b = QJsonDocument::fromJson(cut.Out).object();
    // The cut dump must still be complete JSON, not output that breaks off at the cut.
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(a.value("categories"), b.value("categories"));
    const QJsonArray before = a.value("addresses").toArray();
    const QJsonArray after = b.value("addresses").toArray();
    ASSERT_EQ(after.size(), 40);
    // Every address but the last must match the dump of the whole file.
    for (qsizetype i = 0; i + 1 < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    // The last address differs because the cut falls inside its reserved bytes.
    EXPECT_NE(before.last(), after.last());
}

} // namespace
