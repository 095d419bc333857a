#include "exchange/VCardReader.h"

#include "exchange/TextLines.h"
#include "storage/Ansi.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vindera {

namespace {

// The first place of c in text, or -1; inline, for the short pieces of a line.
qsizetype IndexOf(QStringView text, char16_t c) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() == c)
            return i;
    return -1;
}

// Whether text is the upper-case ASCII word in any case; text beyond ASCII is left to Qt's
// case folding.
bool SameWord(QStringView text, QLatin1StringView upper) {
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.compare(upper, Qt::CaseInsensitive) == 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != char16_t(upper[i].unicode()))
            return false;
    }
    return true;
}

// trimmed() without its call for the usual text that has nothing to trim.
QStringView Trimmed(QStringView text) {
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
        return text;
    return text.trimmed();
}

bool IsFoldContinuation(QStringView line) {
    return !line.isEmpty() && (line[0] == u' ' || line[0] == u'\t');
}

// The parameter part (before the first ':' outside quotes) names quoted-printable.
bool IsQuotedPrintableLine(QStringView line) {
    const qsizetype colon = IndexOf(line, u':');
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

bool IsAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Appends a piece to the card's text and says where it went.
TVCardSpan AppendSpan(QString& text, QStringView part) {
    const TVCardSpan span{text.size(), part.size()};
    text.append(part);
    return span;
}

// Property names: ASCII letters only, so "ß" stays what it is.
TVCardSpan AppendUpperAscii(QString& text, QStringView part) {
    const TVCardSpan span{text.size(), part.size()};
    text.append(part);
    QChar* out = text.data() + span.Offset;
    for (qsizetype i = 0; i < span.Size; ++i)
        if (out[i] >= u'a' && out[i] <= u'z')
            out[i] = QChar(out[i].unicode() - 32);
    return span;
}

// Parameter names and values in full Unicode upper case; ASCII, the usual case, directly.
TVCardSpan AppendUpper(QString& text, QStringView part) {
    if (IsAscii(part))
        return AppendUpperAscii(text, part);
    return AppendSpan(text, part.toString().toUpper());
}

unsigned TypeBit(QStringView token) {
    static constexpr std::pair<QLatin1StringView, TVCardType> types[] = {
        {QLatin1StringView("HOME"), VCardHome},   {QLatin1StringView("WORK"), VCardWork},
        {QLatin1StringView("CELL"), VCardCell},   {QLatin1StringView("FAX"), VCardFax},
        {QLatin1StringView("VOICE"), VCardVoice}, {QLatin1StringView("PAGER"), VCardPager},
        {QLatin1StringView("PREF"), VCardPref},   {QLatin1StringView("INTERNET"), VCardInternet},
    };
    if (IsAscii(token)) {
        for (const auto& [word, bit] : types)
            if (SameWord(token, word))
                return bit;
        return 0;
    }
    const QString upper = token.toString().toUpper();
    for (const auto& [word, bit] : types)
        if (upper == word)
            return bit;
    return 0;
}

// TYPE=a,b and TYPE="a,b": every comma separates, the quotes are dropped.
unsigned TypeBits(QStringView values) {
    unsigned bits = 0;
    QVarLengthArray<QChar, 32> token;
    const auto flush = [&] {
        bits |= TypeBit(Trimmed(QStringView(token.data(), token.size())));
        token.clear();
    };
    for (QChar c : values) {
        if (c == u',')
            flush();
        else if (c != u'"')
            token.append(c);
    }
    flush();
    return bits;
}

// The first value of a parameter: up to the first comma outside quotes, quotes dropped.
QStringView FirstParameterValue(QStringView text, QVarLengthArray<QChar, 64>& buffer) {
    buffer.clear();
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            break;
        else
            buffer.append(c);
    }
    return Trimmed(QStringView(buffer.data(), buffer.size()));
}

bool IsEncodingWord(QStringView upper) {
    return upper == QLatin1StringView("QUOTED-PRINTABLE") || upper == QLatin1StringView("BASE64") ||
           upper == QLatin1StringView("B") || upper == QLatin1StringView("8BIT") ||
           upper == QLatin1StringView("7BIT");
}

// One "name=values" or bare word of a property, into the card.
void AddParameter(TVCard& card, TVCardProperty& property, QStringView param) {
    QString& text = card.Text;
    const qsizetype equals = IndexOf(param, u'=');
    if (equals < 0) {
        const TVCardSpan bare = AppendUpper(text, param);
        if (IsEncodingWord(card.Of(bare))) {
            card.Parameters.append({AppendSpan(text, u"ENCODING"), bare});
            ++property.ParameterCount;
        } else {
            property.Types |= TypeBit(card.Of(bare));
            text.truncate(bare.Offset);
        }
        return;
    }
    const qsizetype nameAt = text.size();
    const TVCardSpan name = AppendUpper(text, Trimmed(param.first(equals)));
    const QStringView values = param.sliced(equals + 1);
    if (card.Of(name) == QLatin1StringView("TYPE")) {
        property.Types |= TypeBits(values);
        text.truncate(nameAt);
        return;
    }
    QVarLengthArray<QChar, 64> buffer;
    const QStringView first = FirstParameterValue(values, buffer);
    const TVCardSpan value = card.Of(name) == QLatin1StringView("ENCODING")
                                 ? AppendUpper(text, first)
                                 : AppendSpan(text, first);
    if (card.Of(name) == QLatin1StringView("PREF")) {
        bool ok = false;
        const int pref = card.Of(value).toInt(&ok);
        property.Preference = std::min(property.Preference, ok ? std::clamp(pref, 1, 100) : 1);
    }
    card.Parameters.append({name, value});
    ++property.ParameterCount;
}

// Parses "group.NAME;param=a,b;BARE:value" into the card's text; false when the line has
// no ':'. The value is left to the caller.
bool ParseProperty(QStringView line, TVCard& card, TVCardProperty& property, QStringView& value) {
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (i < size && line[i] != u';' && line[i] != u':')
        ++i;
    if (i == size)
        return false;
    QStringView name = line.first(i);
    qsizetype dot = name.size() - 1;
    while (dot >= 0 && name[dot] != u'.')
        --dot;
    if (dot >= 0) {
        property.Group = AppendSpan(card.Text, name.first(dot));
        name = name.sliced(dot + 1);
    }
    property.Name = AppendUpperAscii(card.Text, Trimmed(name));
    property.FirstParameter = card.Parameters.size();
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
        const QStringView param = Trimmed(line.sliced(start, i - start));
        if (!param.isEmpty())
            AddParameter(card, property, param);
    }
    if (property.Types & VCardPref)
        property.Preference = 1;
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
        // Each keeps its room for the next card: no allocation, and no count of references
        // to change that another thread has just read.
        FCard.Version.resize(0);
        FCard.Text.resize(0);
        FCard.Properties.clear();
        FCard.Parameters.clear();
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
        if (!FFault.isEmpty())
            return;
        // Whatever a dropped line put into the card's text goes again.
        const qsizetype textSize = FCard.Text.size();
        const qsizetype parameterCount = FCard.Parameters.size();
        const auto drop = [&] {
            FCard.Text.truncate(textSize);
            FCard.Parameters.resize(parameterCount);
        };
        TVCardProperty property;
        QStringView raw;
        if (!ParseProperty(line, FCard, property, raw))
            return drop(); // a line without ':' carries no value
        const QStringView name = FCard.Name(property);
        if (name == QLatin1StringView("VERSION")) {
            FCard.Version.resize(0);
            FCard.Version.append(raw.trimmed());
            return drop();
        }
        const QStringView encoding = property.ParameterCount == 0
                                         ? QStringView()
                                         : FCard.Parameter(property, QLatin1StringView("ENCODING"));
        if (encoding == QLatin1StringView("B") || encoding == QLatin1StringView("BASE64")) {
            if (!IsBase64(raw))
                FFault = QStringLiteral("Ein Base64-Wert (%1) ist beschädigt.").arg(name);
            property.Binary = true;
        } else if (encoding == QLatin1StringView("QUOTED-PRINTABLE")) {
            if (!DecodeQuotedPrintable(raw, FBytes)) {
                FFault = QStringLiteral("Ein Quoted-Printable-Wert (%1) ist beschädigt.").arg(name);
                return drop();
            }
            const QString charset =
                FCard.Parameter(property, QLatin1StringView("CHARSET")).toString();
            property.Value = AppendSpan(FCard.Text, DecodeCharset(FBytes, charset));
        } else {
            property.Value = AppendSpan(FCard.Text, raw);
        }
        if (!property.Binary && property.Value.Size > MaxVCardTextValue) {
            FFault = QStringLiteral("Eine Zeile (%1) ist zu lang.").arg(name);
            return drop();
        }
        FCard.Properties.append(property);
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

enum class TMarker { None, Begin, End };

// "BEGIN:VCARD" or "END:VCARD" in any case, blanks around the name and value allowed.
TMarker MarkerOf(QStringView line) {
    // Most lines begin with another name: no need to look for the colon.
    if (const QChar first = line.isEmpty() ? QChar() : line.front();
        first != u'B' && first != u'b' && first != u'E' && first != u'e' && !first.isSpace())
        return TMarker::None;
    const qsizetype colon = IndexOf(line, u':');
    if (colon < 0)
        return TMarker::None;
    const QStringView head = Trimmed(line.first(colon));
    const auto is = [head](QLatin1StringView word) { return SameWord(head, word); };
    const TMarker marker = is(QLatin1StringView("BEGIN")) ? TMarker::Begin
                           : is(QLatin1StringView("END")) ? TMarker::End
                                                          : TMarker::None;
    if (marker == TMarker::None ||
        !SameWord(Trimmed(line.sliced(colon + 1)), QLatin1StringView("VCARD")))
        return TMarker::None;
    return marker;
}

} // namespace

QStringView TVCard::Parameter(const TVCardProperty& property, QLatin1StringView name) const {
    for (qsizetype i = 0; i < property.ParameterCount; ++i) {
        const TVCardParameter& parameter = Parameters[property.FirstParameter + i];
        if (Of(parameter.Name) == name)
            return Of(parameter.Value);
    }
    return QStringView();
}

bool ReadVCards(QByteArrayView bytes, TVCardFile& file, QString& error) {
    file = TVCardFile();
    return ReadVCards(
        bytes, [&file](const TVCard& card) { file.Cards.append(card); }, file.Skipped, error);
}

namespace {

// Where a physical line ends in the units; CR LF, CR and LF each end one.
template <class Unit> qsizetype LineEnd(const Unit* data, qsizetype pos, qsizetype size) {
    while (pos < size && data[pos] != '\r' && data[pos] != '\n')
        ++pos;
    return pos;
}

template <class Unit> qsizetype NextLineStart(const Unit* data, qsizetype end, qsizetype size) {
    if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
        ++end;
    return end + 1;
}

// Physical lines of text decoded as a whole (UTF-16 files, Windows-1252).
class TTextLines {
public:
    explicit TTextLines(QString text) : FText(std::move(text)) {}

    bool Next(QStringView& line) {
        const qsizetype size = FText.size();
        if (FPos >= size)
            return false;
        const QChar* data = FText.constData();
        const qsizetype end = LineEnd(data, FPos, size);
        line = QStringView(data + FPos, end - FPos);
        FPos = NextLineStart(data, end, size);
        return true;
    }

private:
    QString FText;
    qsizetype FPos = 0;
};

// Physical lines of valid UTF-8, each decoded only when it is reached: a large file never
// exists twice in memory. A line stays valid until the next but one call.
class TUtf8Lines {
public:
    explicit TUtf8Lines(QByteArrayView bytes) : FBytes(bytes) {}

    bool Next(QStringView& line) {
        const qsizetype size = FBytes.size();
        if (FPos >= size)
            return false;
        const char* data = FBytes.data();
        const qsizetype end = LineEnd(data, size);
        QString& buffer = FBuffers[FNext];
        FNext ^= 1;
        Decode(FBytes.sliced(FPos, end - FPos), buffer);
        line = buffer;
        FPos = NextLineStart(data, end, size);
        return true;
    }

private:
    // As the general LineEnd, through memchr: the next line feed, then a carriage return
    // before it. The line feed found is kept, so that a file of carriage returns alone is
    // not searched to its end for each line.
    qsizetype LineEnd(const char* data, qsizetype size) {
        if (FFeed < FPos) {
            const auto* feed =
                static_cast<const char*>(std::memchr(data + FPos, '\n', size_t(size - FPos)));
            FFeed = feed ? feed - data : size;
        }
        const auto* ret =
            static_cast<const char*>(std::memchr(data + FPos, '\r', size_t(FFeed - FPos)));
        return ret ? ret - data : FFeed;
    }

    // The bytes are known to be valid UTF-8 and a line never splits a sequence.
    static void Decode(QByteArrayView in, QString& out) {
        out.resize(in.size()); // never more UTF-16 units than UTF-8 bytes
        char16_t* begin = reinterpret_cast<char16_t*>(out.data());
        char16_t* dst = begin;
        const auto* p = reinterpret_cast<const unsigned char*>(in.data());
        const auto* end = p + in.size();
        // Most lines are ASCII: widened in blocks until the first byte that is not.
        while (end - p >= 16) {
            std::uint64_t words[2];
            std::memcpy(words, p, sizeof words);
            if (((words[0] | words[1]) & 0x8080808080808080u) != 0)
                break;
            for (int i = 0; i < 16; ++i)
                dst[i] = p[i];
            p += 16;
            dst += 16;
        }
        while (p < end) {
            const unsigned c = *p;
            if (c < 0x80) {
                *dst++ = char16_t(c);
                p += 1;
            } else if (c < 0xE0) {
                *dst++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else if (c < 0xF0) {
                *dst++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                p += 3;
            } else {
                const char32_t ucs4 = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                      ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
                *dst++ = QChar::highSurrogate(ucs4);
                *dst++ = QChar::lowSurrogate(ucs4);
                p += 4;
            }
        }
        out.resize(dst - begin);
    }

    QByteArrayView FBytes;
    qsizetype FPos = 0;
    qsizetype FFeed = -1; // the next line feed at or after FPos, or the size; -1: not looked
    QString FBuffers[2];
    int FNext = 0;
};

// Logical lines (folding and quoted-printable soft breaks undone) to the builder; true
// when the lines held a BEGIN:VCARD.
template <class Lines> bool ReadLines(Lines& lines, TCardBuilder& builder) {
    bool anyCard = false;
    int lineNumber = 0;
    const auto nextLine = [&](QStringView& line) {
        if (!lines.Next(line))
            return false;
        ++lineNumber;
        return true;
    };

    QString logical;
    QStringView line;
    bool have = nextLine(line);
    while (have) {
        const int startLine = lineNumber;
        // Once folded, current is only read through logical: the line source may reuse it.
        const QStringView current = line;
        bool folded = false;
        const auto startFold = [&] {
            if (!folded) {
                logical.resize(0);
                logical.append(current);
                folded = true;
            }
        };
        have = nextLine(line);
        int qp = -1; // asked once, and only of a line that ends in '='
        // Soft line breaks of quoted-printable, then ordinary folding.
        while (have) {
            const QStringView tail = folded ? QStringView(logical) : current;
            // Asked before the first soft break: logical still begins with current then.
            const auto isQuotedPrintable = [&] {
                return IsQuotedPrintableLine(folded ? QStringView(logical).first(current.size())
                                                    : current);
            };
            if (tail.endsWith(u'=') && (qp < 0 ? (qp = isQuotedPrintable()) : qp)) {
                startFold();
                logical.chop(1);
                logical.append(line);
            } else if (IsFoldContinuation(line)) {
                startFold();
                logical.append(line.sliced(1));
            } else {
                break;
            }
            have = nextLine(line);
        }
        const QStringView whole = folded ? QStringView(logical) : current;
        if (Trimmed(whole).isEmpty())
            continue;
        const TMarker marker = MarkerOf(whole);
        if (marker == TMarker::Begin) {
            anyCard = true;
            builder.Begin(startLine);
        } else if (marker == TMarker::End) {
            builder.End();
        } else if (builder.IsOpen()) {
            builder.Add(whole);
        }
    }
    builder.Finish();
    return anyCard;
}

// UTF-8 without a BOM, or with one, when every byte after it is valid: decoded line by line.
bool IsCleanUtf8(QByteArrayView bytes, QByteArrayView& text) {
    text = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = bytes.sliced(3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    return text.isValidUtf8();
}

} // namespace

bool ReadVCards(QByteArrayView bytes, const std::function<void(const TVCard&)>& take,
                QVector<TVCardSkip>& skipped, QString& error) {
    TCardBuilder builder(take, skipped);
    bool anyCard = false;
    if (QByteArrayView text; IsCleanUtf8(bytes, text)) {
        TUtf8Lines lines(text);
        anyCard = ReadLines(lines, builder);
    } else {
        // Whatever DecodeText makes of it, as for every other text file.
        TTextLines lines(DecodeText(bytes));
        anyCard = ReadLines(lines, builder);
    }
    if (!anyCard) {
        error = QStringLiteral("Die Datei enthält keine vCard (BEGIN:VCARD fehlt).");
        return false;
    }
    return true;
}

namespace {

// Where the first backslash is, or -1; four units at a time, for the short values of a card.
qsizetype FindBackslash(QStringView value) {
    const char16_t* data = value.utf16();
    const qsizetype size = value.size();
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        const std::uint64_t x = word ^ 0x005C005C005C005Cu; // a unit of zero where a backslash was
        if (((x - 0x0001000100010001u) & ~x & 0x8000800080008000u) != 0)
            break;
    }
    for (; i < size; ++i)
        if (data[i] == u'\\')
            return i;
    return -1;
}

// Appends the value with its escapes resolved.
void AppendUnescaped(QStringView value, QString& text) {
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
}

// Each part of the value between unescaped separators, escapes still in.
template <class Take> void ForEachPart(QStringView value, QChar separator, Take take) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == separator) {
            take(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    take(value.sliced(start));
}

} // namespace

QString UnescapeVCardText(QStringView value) {
    if (FindBackslash(value) < 0)
        return value.toString();
    QString text;
    text.reserve(value.size());
    AppendUnescaped(value, text);
    return text;
}

QStringView UnescapeVCardText(QStringView value, QString& storage) {
    if (FindBackslash(value) < 0)
        return value;
    storage.resize(0);
    AppendUnescaped(value, storage);
    return storage;
}

void SplitVCardValue(QStringView value, QChar separator, QString& storage,
                     QVarLengthArray<QStringView, 8>& parts) {
    parts.clear();
    const bool escaped = FindBackslash(value) >= 0;
    if (escaped) {
        storage.resize(0);
        storage.reserve(value.size()); // never longer than the value: the views stay put
    }
    ForEachPart(value, separator, [&](QStringView part) {
        if (!escaped || FindBackslash(part) < 0) {
            parts.append(part);
            return;
        }
        const qsizetype at = storage.size();
        AppendUnescaped(part, storage);
        parts.append(QStringView(storage).sliced(at));
    });
}

QStringList SplitVCardValue(QStringView value, QChar separator) {
    QStringList parts;
    parts.reserve(value.count(separator) + 1); // escaped ones included: a little too much
    ForEachPart(value, separator,
                [&parts](QStringView part) { parts.append(UnescapeVCardText(part)); });
    return parts;
}

} // namespace vindera
