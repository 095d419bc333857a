#include "exchange/ContentLine.h"

namespace vindera {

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

void AppendContentLine(QByteArray& out, QStringView line) {
    constexpr qsizetype limit = 75;
    const QByteArray bytes = line.toUtf8();
    qsizetype start = 0;
    qsizetype room = limit;
    while (bytes.size() - start > room) {
        qsizetype end = start + room;
        // Step back over continuation bytes so a character stays on one line.
        while (end > start && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        out.append(bytes.constData() + start, end - start);
        out.append("\r\n ");
        start = end;
        room = limit - 1; // the leading space counts
    }
    out.append(bytes.constData() + start, bytes.size() - start);
    out.append("\r\n");
}

} // namespace vindera
