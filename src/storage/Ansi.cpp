/*
 * Converts between QString and the single-byte code page of passwords and older files. Bytes
 * 0x80..0x9F go through a table and every other byte maps to the character of the same value.
 */
#include "storage/Ansi.h"

#include <array>

namespace vindera {

namespace {

// Bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Characters below 0x80 and in 0xA0..0xFF map to themselves; any other is searched for in kHigh,
// and one the table lacks becomes '?'.
char EncodeOne(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString FromAnsi(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // One character per byte, so the text has exactly as many units as there are bytes.
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray ToAnsi(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is one character and yields one '?'; a lone surrogate reaches EncodeOne and
        // also yields '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.append('?');
            ++i;
            continue;
        }
        bytes.append(EncodeOne(c.unicode()));
    }
    return bytes;
}

bool IsAnsiRepresentable(const QString& text) {
    // A round trip: a '?' already in the text survives it, so only replaced characters make the
    // result false.
    return FromAnsi(ToAnsi(text)) == text;
}

QString NonAnsiPasswordMessage() {
    return QStringLiteral("Das Passwort enthält Zeichen, die nicht verwendet werden können. "
                          "Bitte verwenden Sie nur Buchstaben, Ziffern und die üblichen "
                          "Satz- und Sonderzeichen.");
}

} // namespace vindera
