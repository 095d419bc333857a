/*
 * Checks DecodeText, which reports the encoding it found from a byte-order mark or, without one,
 * tells UTF-8 from Windows-1252, and SplitLines, which takes CR LF, LF or CR each as one line end.
 * A table pairs raw bytes with the expected encoding and lines, and a last test checks the error
 * texts of ReadTextLines and its result for a readable file.
 */
#include "exchange/TextLines.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

struct LineCase {
    const char* Name;
    QByteArray Bytes;
    TTextEncoding Encoding;
    QStringList Lines;
};

// Writes each UTF-16 code unit in the chosen byte order and adds no mark; the cases prepend their
// own.
QByteArray Utf16(const QString& text, bool littleEndian) {
    QByteArray bytes;
    for (QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        const char hi = static_cast<char>(c.unicode() >> 8);
        bytes.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return bytes;
}

const QString kUmlautEuro = QStringLiteral("Müller;5 €");

std::vector<LineCase> Cases() {
    // A last line end does not start an empty line, so "a\r\n" gives one line but "a\n\n" gives
    // two. "\r\n\n" is one CR LF and then one LF, hence one empty line between.
    return {
        {"utf8_bom",
         QByteArray("\xEF\xBB\xBF") + kUmlautEuro.toUtf8() + "\r\nb",
         TTextEncoding::Utf8Bom,
         {kUmlautEuro, "b"}},
        {"utf16le_bom",
         QByteArray("\xFF\xFE") + Utf16(kUmlautEuro + "\nx", true),
         TTextEncoding::Utf16LE,
         {kUmlautEuro, "x"}},
        {"utf16be_bom",
         QByteArray("\xFE\xFF") + Utf16(kUmlautEuro + "\rx", false),
         TTextEncoding::Utf16BE,
         {kUmlautEuro, "x"}},
        {"utf8_plain", kUmlautEuro.toUtf8() + "\n", TTextEncoding::Utf8, {kUmlautEuro}},
        // ü = FC, € = 80 in Windows-1252; neither is valid UTF-8 on its own.
        {"windows1252",
         QByteArray("M\xFCller;5 \x80\r\n"),
         TTextEncoding::Windows1252,
         {kUmlautEuro}},
        {"cr_only", "a\rb\rc", TTextEncoding::Utf8, {"a", "b", "c"}},
        {"mixed_ends", "a\r\nb\nc\rd", TTextEncoding::Utf8, {"a", "b", "c", "d"}},
        {"inner_empty_lines", "a\n\n\r\n\rb\n", TTextEncoding::Utf8, {"a", "", "", "", "b"}},
        {"final_line_end_only_once", "a\r\n", TTextEncoding::Utf8, {"a"}},
        {"two_final_ends", "a\n\n", TTextEncoding::Utf8, {"a", ""}},
        {"cr_lf_split_is_one_end", "a\r\n\nb", TTextEncoding::Utf8, {"a", "", "b"}},
        {"bom_only", "\xEF\xBB\xBF", TTextEncoding::Utf8Bom, {}},
        {"empty", "", TTextEncoding::Utf8, {}},
        // The mark is never the start of the first field.
        {"bom_then_separator", "\xEF\xBB\xBF;x", TTextEncoding::Utf8Bom, {";x"}},
    };
}

class LineReaderTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReaderTable, DecodesAndSplits) {
    const LineCase& c = GetParam();
    TTextEncoding found{};
    const QString text = DecodeText(c.Bytes, &found);
    EXPECT_EQ(found, c.Encoding);
    // The expected lines also show that the mark is gone from the decoded text.
    EXPECT_EQ(SplitLines(text), c.Lines);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LineReaderTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadTextLines, EmptyMissingAndFolderAreErrorsNamingTheFile) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("leer.csv");
    // A file holding only a UTF-8 mark decodes to no line and counts as empty.
    WriteAll(empty, "\xEF\xBB\xBF");
    QStringList lines{"stale"};
    QString error;
    EXPECT_FALSE(ReadTextLines(empty, lines, error));
    // The output list is cleared even when reading fails, not left with what it held before.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(error, "Die Datei " + empty + " enthält keine Zeile.");

    const QString missing = dir.filePath("fehlt.csv");
    EXPECT_FALSE(ReadTextLines(missing, lines, error));
    EXPECT_EQ(error, "Die Datei " + missing + " kann nicht gelesen werden.");

    EXPECT_FALSE(ReadTextLines(dir.path(), lines, error));
    // For a folder only the path in the message is checked, not its wording.
    EXPECT_TRUE(error.contains(dir.path()));

    const QString ok = dir.filePath("ok.csv");
    WriteAll(ok, "a;b\r\nc;d\r\n");
    EXPECT_TRUE(ReadTextLines(ok, lines, error));
    EXPECT_EQ(lines, (QStringList{"a;b", "c;d"}));
}

} // namespace
