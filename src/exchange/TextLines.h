#pragma once

// Text files as the import reads them: the encoding told by a byte-order mark or by the
// bytes themselves, and lines ending at CR LF, LF or CR.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace vindera {

enum class TTextEncoding {
    Utf8Bom,     // EF BB BF
    Utf16LE,     // FF FE
    Utf16BE,     // FE FF
    Utf8,        // no mark, every byte sequence valid UTF-8
    Windows1252, // no mark, not UTF-8
};

// The text of a file's bytes; the mark never becomes part of the text.
QString DecodeText(QByteArrayView bytes, TTextEncoding* encoding = nullptr);

// The lines of a text. A line end after the last line starts no further line; empty
// lines inside count. An empty text has no line.
QStringList SplitLines(QStringView text);

// Reads and decodes a whole file into lines. False, with a German message naming the
// file, when it cannot be read or holds no line at all.
bool ReadTextLines(const QString& fileName, QStringList& lines, QString& error);

// The whole file; false with the German message when it cannot be read.
bool ReadWholeFile(const QString& fileName, QByteArray& bytes, QString& error);

} // namespace vindera
