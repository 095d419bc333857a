#include "exchange/VCardReader.h"

#include "exchange/TextLines.h"
#include "storage/Ansi.h"

#include <QStringDecoder>

namespace vindera {

namespace {

// Property names are ASCII; one allocation instead of two.
QString UpperAscii(QStringView text) {
    QString upper(text.size(), Qt::Uninitialized);
    QChar* out = upper.data();
    for (QChar c : text)
        *out++ = c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
    return upper;
}

bool IsFoldContinuation(QStringView line) {
    return !line.isEmpty() && (line[0] == u' ' || line[0] == u'\t');
}

// The parameter part (before the first ':' outside quotes) names quoted-printable.
bool IsQuotedPrintableLine(QStringView line) {
    const qsizetype colon = line.indexOf(u':');
    const QStringView head = colon < 0 ? line : line.first(colon);
    return head.contains(QLatin1StringView("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool DecodeQuotedPrintable(QStringView value, QByteArray& bytes) {
    bytes.clear();
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'=') {
            if (i + 2 >= value.size())
                return false;
            const int high = HexDigit(value[i + 1].unicode());
            const int low = HexDigit(value[i + 2].unicode());
            if (high < 0 || low < 0)
                return false;
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if (c < 0x80) {
            bytes.append(char(c));
        } else {
            bytes.append(QString(value[i]).toUtf8());
        }
    }
    return true;
}

QString DecodeCharset(const QByteArray& bytes, const QString& charset) {
    const QString name = charset.toUpper();
    if (name == QLatin1StringView("ISO-8859-1") || name == QLatin1StringView("LATIN1") ||
        name == QLatin1StringView("ISO8859-1"))
        return QString::fromLatin1(bytes);
    if (name == QLatin1StringView("WINDOWS-1252") || name == QLatin1StringView("CP1252"))
        return FromAnsi(bytes);
    // UTF-8, US-ASCII, none or one we do not know: the bytes tell, as for a whole file.
    return DecodeText(bytes);
}

QStringList SplitParameterValues(QStringView text) {
    QStringList values;
    bool quoted = false;
    QString current;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted) {
            values.append(current);
            current.clear();
        } else
            current.append(c);
    }
    values.append(current);
    return values;
}

bool IsEncodingWord(const QString& upper) {
    return upper == QLatin1StringView("QUOTED-PRINTABLE") || upper == QLatin1StringView("BASE64") ||
           upper == QLatin1StringView("B") || upper == QLatin1StringView("8BIT") ||
           upper == QLatin1StringView("7BIT");
}

// Parses "group.NAME;param=a,b;BARE:value"; false when the line has no ':'.
bool ParseProperty(QStringView line, TVCardProperty& property, QStringView& value) {
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (i < size && line[i] != u';' && line[i] != u':')
        ++i;
    if (i == size)
        return false;
    QStringView name = line.first(i);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        property.Group = name.first(dot).toString();
        name = name.sliced(dot + 1);
    }
    property.Name = UpperAscii(name.trimmed());
    while (i < size && line[i] == u';') {
        const qsizetype start = ++i;
        bool quoted = false;
        while (i < size && (quoted || (line[i] != u';' && line[i] != u':'))) {
            if (line[i] == u'"')
                quoted = !quoted;
            ++i;
        }
        if (i == size)
            return false;
        const QStringView param = line.sliced(start, i - start).trimmed();
        if (param.isEmpty())
            continue;
        TVCardParameter parameter;
        const qsizetype equals = param.indexOf(u'=');
        if (equals < 0) {
            const QString bare = param.toString().toUpper();
            parameter.Name =
                IsEncodingWord(bare) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE");
            parameter.Values.append(bare);
        } else {
            parameter.Name = param.first(equals).trimmed().toString().toUpper();
            parameter.Values = SplitParameterValues(param.sliced(equals + 1));
            const bool upper = parameter.Name == QLatin1StringView("TYPE") ||
                               parameter.Name == QLatin1StringView("ENCODING");
            if (parameter.Name == QLatin1StringView("TYPE")) {
                // TYPE="work,voice" is a list too.
                QStringList types;
                for (const QString& v : parameter.Values)
                    types.append(v.split(u','));
                parameter.Values = types;
            }
            for (QString& v : parameter.Values) {
                v = v.trimmed();
                if (upper)
                    v = v.toUpper();
            }
        }
        property.Parameters.append(std::move(parameter));
    }
    for (const TVCardParameter& parameter : property.Parameters) {
        if (parameter.Name == QLatin1StringView("PREF")) {
            bool ok = false;
            const int pref = parameter.Values.value(0).toInt(&ok);
            property.Preference = std::min(property.Preference, ok ? std::clamp(pref, 1, 100) : 1);
        } else if (parameter.Name == QLatin1StringView("TYPE") &&
                   parameter.Values.contains(QLatin1StringView("PREF"))) {
            property.Preference = 1;
        }
    }
    value = line.sliced(i + 1);
    return true;
}

bool IsBase64(QStringView value) {
    QByteArray bytes;
    bytes.reserve(value.size());
    for (QChar c : value) {
        if (c == u' ' || c == u'\t')
            continue;
        if (c.unicode() >= 0x80)
            return false;
        bytes.append(char(c.unicode()));
    }
    return static_cast<bool>(
        QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors));
}

class TCardBuilder {
public:
    TCardBuilder(const std::function<void(const TVCard&)>& take, QVector<TVCardSkip>& skipped)
        : FTake(take), FSkipped(skipped) {}

    void Begin(int line) {
        if (FOpen)
            Skip(QStringLiteral("Die Adresskarte endet nicht mit END:VCARD."));
        FOpen = true;
        FFault.clear();
        FCard.Version.clear();
        FCard.Properties.clear(); // keeps its room for the next card
        FCard.Line = line;
    }
    void End() {
        if (!FOpen)
            return;
        FOpen = false;
        const QString& version = FCard.Version;
        if (!FFault.isEmpty())
            Skip(FFault);
        else if (!version.isEmpty() && version != QLatin1StringView("2.1") &&
                 version != QLatin1StringView("3.0") && version != QLatin1StringView("4.0"))
            Skip(QStringLiteral("Unbekannte vCard-Version %1.").arg(version.left(20)));
        else
            FTake(FCard);
    }
    void Finish() {
        if (FOpen)
            Skip(QStringLiteral("Die Adresskarte endet nicht mit END:VCARD."));
        FOpen = false;
    }
    bool IsOpen() const { return FOpen; }

    void Add(QStringView line) {
        TVCardProperty property;
        QStringView raw;
        if (!FFault.isEmpty() || !ParseProperty(line, property, raw))
            return; // a line without ':' carries no value
        if (property.Name == QLatin1StringView("VERSION")) {
            FCard.Version = raw.trimmed().toString();
            return;
        }
        const QString encoding = property.Parameter(QLatin1StringView("ENCODING")).toUpper();
        if (encoding == QLatin1StringView("B") || encoding == QLatin1StringView("BASE64")) {
            if (!IsBase64(raw))
                FFault = QStringLiteral("Ein Base64-Wert (%1) ist beschädigt.").arg(property.Name);
            property.Binary = true;
        } else if (encoding == QLatin1StringView("QUOTED-PRINTABLE")) {
            if (!DecodeQuotedPrintable(raw, FBytes)) {
                FFault = QStringLiteral("Ein Quoted-Printable-Wert (%1) ist beschädigt.")
                             .arg(property.Name);
                return;
            }
            property.Value =
                DecodeCharset(FBytes, property.Parameter(QLatin1StringView("CHARSET")));
        } else {
            property.Value = raw.toString();
        }
        if (!property.Binary && property.Value.size() > MaxVCardTextValue) {
            FFault = QStringLiteral("Eine Zeile (%1) ist zu lang.").arg(property.Name);
            return;
        }
        FCard.Properties.append(std::move(property));
    }

private:
    void Skip(const QString& reason) { FSkipped.append({FCard.Line, reason}); }

    const std::function<void(const TVCard&)>& FTake;
    QVector<TVCardSkip>& FSkipped;
    TVCard FCard;
    bool FOpen = false;
    QString FFault;
    QByteArray FBytes;
};

bool IsMarker(QStringView line, QLatin1StringView word) {
    // "BEGIN:VCARD" in any case, blanks around the value allowed.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return false;
    return line.first(colon).trimmed().compare(word, Qt::CaseInsensitive) == 0 &&
           line.sliced(colon + 1).trimmed().compare(QLatin1StringView("VCARD"),
                                                    Qt::CaseInsensitive) == 0;
}

} // namespace

QString TVCardProperty::Parameter(QLatin1StringView name) const {
    for (const TVCardParameter& parameter : Parameters)
        if (parameter.Name == name && !parameter.Values.isEmpty())
            return parameter.Values.first();
    return QString();
}

bool TVCardProperty::HasType(QLatin1StringView type) const {
    for (const TVCardParameter& parameter : Parameters)
        if (parameter.Name == QLatin1StringView("TYPE") && parameter.Values.contains(type))
            return true;
    return false;
}

bool ReadVCards(QByteArrayView bytes, TVCardFile& file, QString& error) {
    file = TVCardFile();
    return ReadVCards(
        bytes, [&file](const TVCard& card) { file.Cards.append(card); }, file.Skipped, error);
}

bool ReadVCards(QByteArrayView bytes, const std::function<void(const TVCard&)>& take,
                QVector<TVCardSkip>& skipped, QString& error) {
    const QString text = DecodeText(bytes);
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    TCardBuilder builder(take, skipped);
    bool anyCard = false;

    // Physical lines one by one; a logical line is complete when the next one does not
    // continue it.
    qsizetype pos = 0;
    int lineNumber = 0;
    const auto nextLine = [&](QStringView& line) {
        if (pos >= size)
            return false;
        qsizetype end = pos;
        while (end < size && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        line = QStringView(data + pos, end - pos);
        if (end < size && data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
            ++end;
        pos = end + 1;
        ++lineNumber;
        return true;
    };

    QString logical;
    QStringView line;
    bool have = nextLine(line);
    while (have) {
        const int startLine = lineNumber;
        QStringView current = line;
        bool folded = false;
        have = nextLine(line);
        int qp = -1; // asked once, and only of a line that ends in '='
        // Soft line breaks of quoted-printable, then ordinary folding.
        while (have) {
            const QStringView tail = folded ? QStringView(logical) : current;
            if (tail.endsWith(u'=') && (qp < 0 ? (qp = IsQuotedPrintableLine(current)) : qp)) {
                if (!folded) {
                    logical = current.toString();
                    folded = true;
                }
                logical.chop(1);
                logical.append(line);
            } else if (IsFoldContinuation(line)) {
                if (!folded) {
                    logical = current.toString();
                    folded = true;
                }
                logical.append(line.sliced(1));
            } else {
                break;
            }
            have = nextLine(line);
        }
        const QStringView whole = folded ? QStringView(logical) : current;
        if (whole.trimmed().isEmpty())
            continue;
        if (IsMarker(whole, QLatin1StringView("BEGIN"))) {
            anyCard = true;
            builder.Begin(startLine);
        } else if (IsMarker(whole, QLatin1StringView("END"))) {
            builder.End();
        } else if (builder.IsOpen()) {
            builder.Add(whole);
        }
    }
    builder.Finish();
    if (!anyCard) {
        error = QStringLiteral("Die Datei enthält keine vCard (BEGIN:VCARD fehlt).");
        return false;
    }
    return true;
}

QString UnescapeVCardText(QStringView value) {
    if (!value.contains(u'\\'))
        return value.toString();
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            text.append(c);
            continue;
        }
        const QChar next = value[++i];
        if (next == u'n' || next == u'N')
            text.append(u'\n');
        else if (next == u'\\' || next == u',' || next == u';' || next == u':')
            text.append(next);
        else {
            text.append(c);
            text.append(next);
        }
    }
    return text;
}

QStringList SplitVCardValue(QStringView value, QChar separator) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == separator) {
            parts.append(UnescapeVCardText(value.sliced(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(UnescapeVCardText(value.sliced(start)));
    return parts;
}

} // namespace vindera
