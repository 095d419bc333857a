#pragma once

// Content lines as vCard and iCalendar write them: text values escaped, each logical line
// folded at 75 octets and ended with CRLF.

#include <QByteArray>
#include <QString>

#include <cstring>

namespace vindera {

// Appends bytes with one resize and a copy. QByteArray's own append takes its general insert
// path, which a writer of many short pieces pays for every piece.
inline void AppendBytes(QByteArray& out, QByteArrayView bytes) {
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

inline void AppendBytes(QByteArray& out, char byte) {
    const qsizetype at = out.size();
    out.resize(at + 1);
    out.data()[at] = byte;
}

// Backslash, comma, semicolon and line breaks escaped ("\\", "\,", "\;", "\n"); CR LF, CR
// and LF all count as one line break.
QString EscapeContentText(QStringView text);

// Appends one logical line as UTF-8: folded so that no physical line has more than 75
// octets before its CRLF, each continuation starting with a space, and never inside a UTF-8
// sequence.
void AppendContentLine(QByteArray& out, QStringView line);

// The same in pieces, for writers that build a line straight in the output: the text as
// UTF-8 (an unpaired surrogate becomes '?', as QString::toUtf8 makes it), ...
void AppendUtf8(QByteArray& out, QStringView text);
// ... the text escaped as EscapeContentText does it, as UTF-8, ...
void AppendEscapedUtf8(QByteArray& out, QStringView text);
// ... and the end of the logical line that began at lineStart: folded in place, then CRLF.
void EndContentLine(QByteArray& out, qsizetype lineStart);

// For writers that make room for a whole line first: the octets a physical line may hold,
// the room an escaped text may take, and the escaped text written into that room (returns
// its end).
constexpr qsizetype ContentLineOctets = 75;
constexpr qsizetype EscapedUtf8Room(QStringView text) {
    return 3 * text.size(); // an escape takes two bytes for one unit, any other unit at most three
}
char* WriteEscapedUtf8(char* dst, QStringView text);

} // namespace vindera
