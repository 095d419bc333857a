#include "exchange/ContentLine.h"

#include "util/WideScan.h"

namespace vindera {

namespace {

constexpr qsizetype FoldLimit = ContentLineOctets;

// Encodes the character at p (a surrogate pair together) into dst and moves p past it;
// returns the end. An unpaired surrogate becomes '?', as QString::toUtf8 makes it.
char* EncodeCharacter(char* dst, const char16_t*& p, const char16_t* end) {
    const char16_t c = *p++;
    if (c < 0x80) {
        *dst++ = char(c);
    } else if (c < 0x800) {
        *dst++ = char(0xC0 | (c >> 6));
        *dst++ = char(0x80 | (c & 0x3F));
    } else if (!QChar::isSurrogate(c)) {
        *dst++ = char(0xE0 | (c >> 12));
        *dst++ = char(0x80 | ((c >> 6) & 0x3F));
        *dst++ = char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
        const char32_t ucs4 = QChar::surrogateToUcs4(c, *p++);
        *dst++ = char(0xF0 | (ucs4 >> 18));
        *dst++ = char(0x80 | ((ucs4 >> 12) & 0x3F));
        *dst++ = char(0x80 | ((ucs4 >> 6) & 0x3F));
        *dst++ = char(0x80 | (ucs4 & 0x3F));
    } else {
        *dst++ = '?';
    }
    return dst;
}

// Encodes text without escapes into dst, which has room for three bytes per unit; returns
// the end. Mirrors QString::toUtf8, unpaired surrogates included.
char* EncodeUtf8(char* dst, const char16_t* p, const char16_t* end) {
    while (p < end) {
        // Most text is plain ASCII: such units are copied eight at a time, which took a tenth
        // of an export's time unit by unit.
        const qsizetype copied = CopyAsciiGroups(dst, p, end - p);
        dst += copied;
        p += copied;
        if (p < end)
            dst = EncodeCharacter(dst, p, end);
    }
    return dst;
}

const char16_t* Units(QStringView text) {
    return text.utf16();
}

} // namespace

QString EscapeContentText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case ',':
            out += QLatin1String("\\,");
            break;
        case ';':
            out += QLatin1String("\\;");
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void AppendUtf8(QByteArray& out, QStringView text) {
    const qsizetype at = out.size();
    out.resize(at + 3 * text.size());
    char* end = EncodeUtf8(out.data() + at, Units(text), Units(text) + text.size());
    out.resize(end - out.constData());
}

char* WriteEscapedUtf8(char* dst, QStringView text) {
    const char16_t* p = Units(text);
    const char16_t* const end = p + text.size();
    while (p < end) {
        const qsizetype copied = CopyUnescapedAsciiGroups(dst, p, end - p);
        dst += copied;
        p += copied;
        if (p == end)
            break;
        const char16_t c = *p;
        if (c == u'\\' || c == u',' || c == u';') {
            *dst++ = '\\';
            *dst++ = char(c);
            ++p;
        } else if (c == u'\r' || c == u'\n') {
            *dst++ = '\\';
            *dst++ = 'n';
            p += c == u'\r' && p + 1 < end && p[1] == u'\n' ? 2 : 1;
        } else {
            dst = EncodeCharacter(dst, p, end);
        }
    }
    return dst;
}

void AppendEscapedUtf8(QByteArray& out, QStringView text) {
    const qsizetype at = out.size();
    out.resize(at + EscapedUtf8Room(text));
    char* dst = WriteEscapedUtf8(out.data() + at, text);
    out.resize(dst - out.constData());
}

void EndContentLine(QByteArray& out, qsizetype lineStart) {
    if (out.size() - lineStart <= FoldLimit) {
        AppendBytes(out, "\r\n");
        return;
    }
    // Long lines are rare: fold a copy of the line back into place.
    const QByteArray bytes = out.sliced(lineStart);
    out.truncate(lineStart);
    qsizetype start = 0;
    qsizetype room = FoldLimit;
    while (bytes.size() - start > room) {
        qsizetype end = start + room;
        // Step back over continuation bytes so a character stays on one line.
        while (end > start && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        out.append(bytes.constData() + start, end - start);
        out.append("\r\n ");
        start = end;
        room = FoldLimit - 1; // the leading space counts
    }
    out.append(bytes.constData() + start, bytes.size() - start);
    out.append("\r\n");
}

void AppendContentLine(QByteArray& out, QStringView line) {
    const qsizetype start = out.size();
    AppendUtf8(out, line);
    EndContentLine(out, start);
}

} // namespace vindera
