#pragma once

// Content lines as vCard and iCalendar write them: text values escaped, each logical line
// folded at 75 octets and ended with CRLF.

#include <QByteArray>
#include <QString>

namespace vindera {

// Backslash, comma, semicolon and line breaks escaped ("\\", "\,", "\;", "\n"); CR LF, CR
// and LF all count as one line break.
QString EscapeContentText(QStringView text);

// Appends one logical line as UTF-8: folded so that no physical line has more than 75
// octets before its CRLF, each continuation starting with a space, and never inside a UTF-8
// sequence.
void AppendContentLine(QByteArray& out, QStringView line);

} // namespace vindera
