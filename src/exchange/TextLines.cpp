/*
 * Reads a text file whole and turns it into lines. DecodeText picks the encoding from a byte-order
 * mark, otherwise tries strict UTF-8 and falls back to Windows-1252 when that fails; SplitLines
 * then cuts at CR, LF and CRLF. ReadTextLines chains both after ReadWholeFile and treats a file
 * without lines as an error.
 */
#include "exchange/TextLines.h"

#include "storage/Ansi.h"
#include "util/LargeMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vindera {

namespace {

// False when the data is shorter than the mark.
bool StartsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < static_cast<qsizetype>(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : mark)
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    return true;
}

QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* failed = nullptr) {
    // Stateless: one call decodes everything, and hasError then tells whether any byte sequence
    // was invalid.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

} // namespace

QString DecodeText(QByteArrayView bytes, TTextEncoding* encoding) {
    const auto found = [encoding](TTextEncoding value) {
        if (encoding)
            *encoding = value;
    };
    // Marks are checked before any guess and are removed from the text; the UTF-8 mark is tested
    // first.
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        found(TTextEncoding::Utf8Bom);
        return Decode(QStringConverter::Utf8, bytes.sliced(3));
    }
    if (StartsWith(bytes, {0xFF, 0xFE})) {
        found(TTextEncoding::Utf16LE);
        return Decode(QStringConverter::Utf16LE, bytes.sliced(2));
    }
    if (StartsWith(bytes, {0xFE, 0xFF})) {
        found(TTextEncoding::Utf16BE);
        return Decode(QStringConverter::Utf16BE, bytes.sliced(2));
    }
    // Without a mark, input that is valid UTF-8 throughout is taken as UTF-8; one invalid sequence
    // anywhere makes the whole input Windows-1252.
    bool invalid = false;
    QString text = Decode(QStringConverter::Utf8, bytes, &invalid);
    if (!invalid) {
        found(TTextEncoding::Utf8);
        return text;
    }
    found(TTextEncoding::Windows1252);
    return FromAnsi(bytes);
}

QStringList SplitLines(QStringView text) {
    QStringList lines;
    const qsizetype size = text.size();
    const QChar* data = text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        // CR followed by LF is one break, a lone CR or LF is one too: "a\r\nb\n\nc" gives "a",
        // "b", "", "c".
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A trailing break adds no empty last line, and empty text gives no lines at all.
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

bool ReadWholeFile(const QString& fileName, QByteArray& bytes, QString& error) {
    QFile file(fileName);
    // A missing path, a directory, a failed open and a failed read all give the same message.
    if (QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly)) {
        if (ReadRestOfFile(file, bytes))
            return true;
    }
    error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(fileName);
    return false;
}

bool ReadTextLines(const QString& fileName, QStringList& lines, QString& error) {
    // Cleared first, so a failed read leaves no lines behind.
    lines.clear();
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes, error))
        return false;
    lines = SplitLines(DecodeText(bytes));
    // An empty file decodes to empty text and yields no lines; a file holding just a line break
    // yields one empty line and passes.
    if (lines.isEmpty()) {
        error = QStringLiteral("Die Datei %1 enthält keine Zeile.").arg(fileName);
        return false;
    }
    return true;
}

} // namespace vindera
