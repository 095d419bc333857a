#include "exchange/VCardReader.h"

#include "exchange/TextLines.h"
#include "storage/Ansi.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vindera {

namespace {

// Lines are read as bytes, or as text for files that are UTF-16; the helpers serve both.
char16_t UnitAt(QStringView text, qsizetype i) {
    return text[i].unicode();
}
char16_t UnitAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

void AppendUnit(QString& text, char c) {
    text.append(QLatin1Char(c));
}
void AppendUnit(QByteArray& bytes, char c) {
    bytes.append(c);
}

// The first place of c in text, or -1; inline, for the short pieces of a line.
template <class View> qsizetype IndexOf(View text, char16_t c) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (UnitAt(text, i) == c)
            return i;
    return -1;
}

// Whether text is the upper-case ASCII word in any case; text beyond ASCII is left to Qt's
// case folding (bytes beyond ASCII never match).
template <class View> bool SameWord(View text, QLatin1StringView upper) {
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = UnitAt(text, i);
        if (c >= 0x80) {
            if constexpr (std::is_same_v<View, QStringView>)
                return text.compare(upper, Qt::CaseInsensitive) == 0;
            else
                return false;
        }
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
QByteArrayView Trimmed(QByteArrayView bytes) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    if (bytes.isEmpty() || (!blank(bytes.front()) && !blank(bytes.back())))
        return bytes;
    return bytes.trimmed();
}

template <class View> bool IsFoldContinuation(View line) {
    return !line.isEmpty() && (UnitAt(line, 0) == u' ' || UnitAt(line, 0) == u'\t');
}

// The parameter part (before the first ':') names quoted-printable.
template <class View> bool IsQuotedPrintableLine(View line) {
    const qsizetype colon = IndexOf(line, u':');
    const View head = colon < 0 ? line : line.first(colon);
    constexpr QLatin1StringView word("QUOTED-PRINTABLE");
    for (qsizetype i = 0; i + word.size() <= head.size(); ++i)
        if (SameWord(head.sliced(i, word.size()), word))
            return true;
    return false;
}

// A 2.1 writer's line break inside a value: an unescaped backslash ends the line.
template <class View> bool EndsInEscape(View line) {
    qsizetype backslashes = 0;
    for (qsizetype i = line.size(); i > 0 && UnitAt(line, i - 1) == u'\\'; --i)
        ++backslashes;
    return backslashes % 2 == 1;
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

// Bytes beyond ASCII are taken as they are; in text read as a whole, as UTF-8.
template <class View> bool DecodeQuotedPrintable(View value, QByteArray& bytes) {
    bytes.clear();
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = UnitAt(value, i);
        if (c == u'=') {
            if (i + 2 >= value.size())
                return false;
            const int high = HexDigit(UnitAt(value, i + 1));
            const int low = HexDigit(UnitAt(value, i + 2));
            if (high < 0 || low < 0)
                return false;
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if (c < 0x80) {
            bytes.append(char(c));
        } else if constexpr (std::is_same_v<View, QByteArrayView>) {
            bytes.append(char(c));
        } else {
            bytes.append(QString(value[i]).toUtf8());
        }
    }
    return true;
}

// Appends valid UTF-8 (a value never splits a sequence once its folds are joined).
void AppendUtf8(QByteArrayView in, QString& out) {
    const qsizetype at = out.size();
    out.resize(at + in.size()); // never more UTF-16 units than UTF-8 bytes
    char16_t* begin = reinterpret_cast<char16_t*>(out.data()) + at;
    char16_t* dst = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    // Most values are ASCII: widened in blocks until the first byte that is not.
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
            const char32_t ucs4 =
                ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *dst++ = QChar::highSurrogate(ucs4);
            *dst++ = QChar::lowSurrogate(ucs4);
            p += 4;
        }
    }
    if (dst - begin != in.size()) // fewer units than bytes: not all ASCII
        out.resize(at + (dst - begin));
}

// UTF-8 with bad bytes as U+FFFD; unlike QString::fromUtf8, a leading U+FEFF is kept, as
// AppendUtf8 keeps it.
QString FromUtf8KeepingMark(QByteArrayView bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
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

// Where the ':' that ends the name and parameters is, or -1: a ':' inside a quoted
// parameter value does not count.
template <class View> qsizetype ValueColon(View line) {
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && UnitAt(line, i) != u';' && UnitAt(line, i) != u':')
        ++i;
    while (i < size && UnitAt(line, i) == u';') {
        bool quoted = false;
        for (++i; i < size && (quoted || (UnitAt(line, i) != u';' && UnitAt(line, i) != u':')); ++i)
            if (UnitAt(line, i) == u'"')
                quoted = !quoted;
    }
    return i < size ? i : -1;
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

// Charset names as cards write them, in any case.
bool IsCharset(QStringView name, std::initializer_list<QLatin1StringView> names) {
    for (QLatin1StringView known : names)
        if (SameWord(name, known))
            return true;
    return false;
}

class TCardBuilder {
public:
    TCardBuilder(const std::function<void(const TVCard&)>& take, QVector<TVCardSkip>& skipped)
        : FTake(take), FSkipped(skipped) {}

    // What the bytes of a file tell about values that name no charset: whether the whole
    // file is valid UTF-8, and whether a byte-order mark says it is meant to be.
    void SetFile(bool validUtf8, bool utf8Mark) {
        FValidUtf8 = validUtf8;
        FUtf8Mark = utf8Mark;
    }

    void Begin(int line) {
        if (FOpen)
            Skip(QStringLiteral("Die Adresskarte endet nicht mit END:VCARD."));
        FOpen = true;
        // Each keeps its room for the next card: no allocation, and no count of references
        // to change that another thread has just read.
        FCard.Version.resize(0);
        FCard.Text.resize(0);
        FCard.Properties.clear();
        FCard.Parameters.clear();
        FCard.Line = line;
        FCard.LooseLines = 0;
        FCard.FirstLooseLine = 0;
    }
    void End() {
        if (!FOpen)
            return;
        FOpen = false;
        const QString& version = FCard.Version;
        if (!version.isEmpty() && version != QLatin1StringView("2.1") &&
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

    // A logical line of a file decoded as a whole.
    void Add(QStringView line, int lineNumber) { AddLine(line, lineNumber, nullptr); }

    // A logical line as bytes. In a file of valid UTF-8 the line is decoded in one go and
    // only a value that names another charset, or is quoted-printable, is read again from
    // its bytes; else name and parameters are read first and the value decoded as they say.
    void Add(QByteArrayView line, int lineNumber) {
        if (FValidUtf8) {
            FLine.resize(0);
            AppendUtf8(line, FLine);
            return AddLine(FLine, lineNumber, &line);
        }
        const qsizetype colon = ValueColon(line);
        if (colon < 0)
            return Loose(lineNumber);
        FLine.resize(0);
        const QByteArrayView head = line.first(colon + 1);
        if (head.isValidUtf8())
            AppendUtf8(head, FLine);
        else
            FLine.append(FromAnsi(head));
        const TMark mark = Mark();
        TVCardProperty property;
        QStringView none;
        if (!ParseProperty(FLine, FCard, property, none)) {
            Loose(lineNumber);
            return Restore(mark);
        }
        AddValue(property, {QStringView(), line.sliced(colon + 1), false}, mark);
    }

private:
    struct TMark {
        qsizetype Text = 0, Parameters = 0;
    };
    TMark Mark() const { return {FCard.Text.size(), FCard.Parameters.size()}; }
    // Whatever a dropped line put into the card's text goes again.
    void Restore(TMark mark) {
        FCard.Text.truncate(mark.Text);
        FCard.Parameters.resize(mark.Parameters);
    }

    void Loose(int lineNumber) {
        if (FCard.LooseLines++ == 0)
            FCard.FirstLooseLine = lineNumber;
    }

    // A value as text, as bytes, or as both.
    struct TRawValue {
        QStringView Text;
        QByteArrayView Bytes;
        bool HasText = true;
        const QByteArrayView* Line = nullptr; // the line's bytes, to find Bytes in when asked
    };

    // line is the whole line as text; bytes, where there are any, the same line as bytes.
    void AddLine(QStringView line, int lineNumber, const QByteArrayView* bytes) {
        const TMark mark = Mark();
        TVCardProperty property;
        QStringView raw;
        if (!ParseProperty(line, FCard, property, raw)) {
            Loose(lineNumber);
            return Restore(mark);
        }
        AddValue(property, {raw, QByteArrayView(), true, bytes}, mark);
    }

    // The value's bytes: given, or after the colon of the line's bytes.
    static QByteArrayView BytesOf(const TRawValue& raw) {
        if (!raw.Line)
            return raw.Bytes;
        const qsizetype colon = ValueColon(*raw.Line);
        return colon < 0 ? QByteArrayView() : raw.Line->sliced(colon + 1);
    }

    void AddValue(TVCardProperty& property, const TRawValue& raw, TMark mark) {
        const QStringView name = FCard.Name(property);
        if (name == QLatin1StringView("VERSION")) {
            FCard.Version.resize(0);
            if (raw.HasText)
                FCard.Version.append(raw.Text.trimmed());
            else
                FCard.Version.append(QLatin1StringView(raw.Bytes.trimmed()));
            return Restore(mark);
        }
        const QStringView encoding = property.ParameterCount == 0
                                         ? QStringView()
                                         : FCard.Parameter(property, QLatin1StringView("ENCODING"));
        const QStringView charset = property.ParameterCount == 0
                                        ? QStringView()
                                        : FCard.Parameter(property, QLatin1StringView("CHARSET"));
        const bool hasBytes = !raw.HasText || raw.Line;
        const qsizetype valueAt = FCard.Text.size();
        if (encoding == QLatin1StringView("B") || encoding == QLatin1StringView("BASE64")) {
            // Pictures, sounds and keys: the import keeps none, so they are not even checked.
            property.Binary = true;
        } else if (encoding == QLatin1StringView("QUOTED-PRINTABLE")) {
            if (hasBytes ? DecodeQuotedPrintable(BytesOf(raw), FBytes)
                         : DecodeQuotedPrintable(raw.Text, FBytes))
                property.Value = AppendDecoded(FBytes, charset, false, property);
            else
                property.Damage = TVCardDamage::QuotedPrintable;
        } else if (raw.HasText && (!hasBytes || IsUtf8Charset(charset))) {
            // Decoded already: a file read as a whole, or UTF-8 as the value says.
            property.Value = AppendSpan(FCard.Text, raw.Text);
        } else {
            property.Value = AppendDecoded(BytesOf(raw), charset, FValidUtf8, property);
        }
        if (!property.Binary && property.Value.Size > MaxVCardTextValue) {
            FCard.Text.truncate(valueAt);
            property.Value = TVCardSpan{valueAt, 0};
            property.Damage = TVCardDamage::TooLong;
        }
        FCard.Properties.append(property);
    }

    // None, UTF-8, or ASCII, which is read as if none were named.
    static bool IsUtf8Charset(QStringView charset) {
        return charset.isEmpty() ||
               IsCharset(charset, {QLatin1StringView("UTF-8"), QLatin1StringView("UTF8"),
                                   QLatin1StringView("US-ASCII"), QLatin1StringView("ASCII")});
    }

    // The bytes of a value decoded into the card's text: in the charset it names, else by
    // what the bytes are. validUtf8 tells that they are known to be valid UTF-8.
    TVCardSpan AppendDecoded(QByteArrayView bytes, QStringView charset, bool validUtf8,
                             TVCardProperty& property) {
        QString& text = FCard.Text;
        const qsizetype at = text.size();
        bool utf8 = false; // named as UTF-8: trusted, bad bytes become U+FFFD
        if (charset.isEmpty() ||
            IsCharset(charset, {QLatin1StringView("US-ASCII"), QLatin1StringView("ASCII")})) {
            // Writers that name ASCII often mean their own code page: read as if unnamed.
        } else if (IsCharset(charset, {QLatin1StringView("UTF-8"), QLatin1StringView("UTF8")})) {
            utf8 = true;
        } else if (IsCharset(charset,
                             {QLatin1StringView("ISO-8859-1"), QLatin1StringView("ISO8859-1"),
                              QLatin1StringView("LATIN1")})) {
            text.append(QLatin1StringView(bytes));
            return {at, text.size() - at};
        } else if (IsCharset(charset,
                             {QLatin1StringView("WINDOWS-1252"), QLatin1StringView("CP1252")})) {
            text.append(FromAnsi(bytes));
            return {at, text.size() - at};
        } else if (QStringDecoder* decoder = Decoder(charset)) {
            decoder->resetState();
            text.append(decoder->decode(bytes));
            return {at, text.size() - at};
        } else {
            property.UnknownCharset = true;
        }
        if (validUtf8 || bytes.isValidUtf8())
            AppendUtf8(bytes, text);
        else if (utf8 || FUtf8Mark)
            text.append(FromUtf8KeepingMark(bytes));
        else
            text.append(FromAnsi(bytes));
        return {at, text.size() - at};
    }

    // Qt's decoder for the charset (Shift_JIS, EUC-JP, GB18030, Big5, KOI8-R, ISO-8859-x
    // and the others ICU knows), or null when there is none. The last one is kept: a file
    // that names one names it on many values.
    QStringDecoder* Decoder(QStringView charset) {
        if (FDecoderName != charset) {
            FDecoderName = charset.toString();
            const QByteArray name = FDecoderName.toLatin1();
            FDecoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
        }
        return FDecoder.isValid() ? &FDecoder : nullptr;
    }

    void Skip(const QString& reason) { FSkipped.append({FCard.Line, reason}); }

    const std::function<void(const TVCard&)>& FTake;
    QVector<TVCardSkip>& FSkipped;
    TVCard FCard;
    bool FOpen = false;
    bool FValidUtf8 = false;
    bool FUtf8Mark = false;
    QByteArray FBytes;
    QString FLine; // the line decoded, or its name and parameters
    QString FDecoderName;
    QStringDecoder FDecoder;
};

enum class TMarker { None, Begin, End };

// "BEGIN:VCARD" or "END:VCARD" in any case, with a group before the name or without, blanks
// around the name and value allowed.
template <class View> TMarker MarkerOf(View line) {
    // Both end in VCARD: most lines end in another letter, no need to look for the colon.
    qsizetype last = line.size() - 1;
    while (last >= 0 && (UnitAt(line, last) == u' ' || UnitAt(line, last) == u'\t'))
        --last;
    if (last < 0 || (UnitAt(line, last) != u'D' && UnitAt(line, last) != u'd'))
        return TMarker::None;
    const qsizetype colon = IndexOf(line, u':');
    if (colon < 0)
        return TMarker::None;
    View head = Trimmed(line.first(colon));
    for (qsizetype dot = head.size() - 1; dot >= 0; --dot) {
        if (UnitAt(head, dot) == u'.') {
            head = head.sliced(dot + 1);
            break;
        }
    }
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
    // CR CR LF, from a file whose line ends were converted twice, ends one line too: else
    // every folded line would be cut off from its continuation by an empty line.
    if (end + 2 < size && data[end] == '\r' && data[end + 1] == '\r' && data[end + 2] == '\n')
        return end + 3;
    if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
        ++end;
    return end + 1;
}

// Physical lines of text decoded as a whole (UTF-16 files).
class TTextLines {
public:
    using View = QStringView;
    using Buffer = QString;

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

// Physical lines of bytes, as views of the file's own: nothing is decoded before the folds
// are joined, so that a fold inside a UTF-8 sequence or a Shift_JIS character does no harm.
class TByteLines {
public:
    using View = QByteArrayView;
    using Buffer = QByteArray;

    explicit TByteLines(QByteArrayView bytes) : FBytes(bytes) {}

    bool Next(QByteArrayView& line) {
        const qsizetype size = FBytes.size();
        if (FPos >= size)
            return false;
        const char* data = FBytes.data();
        const qsizetype end = LineEnd(data, size);
        line = FBytes.sliced(FPos, end - FPos);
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

    QByteArrayView FBytes;
    qsizetype FPos = 0;
    qsizetype FFeed = -1; // the next line feed at or after FPos, or the size; -1: not looked
};

// Logical lines (folding, quoted-printable soft breaks and 2.1 backslash breaks undone) to
// the builder; true when the lines held a BEGIN:VCARD.
template <class Lines> bool ReadLines(Lines& lines, TCardBuilder& builder) {
    using View = typename Lines::View;
    bool anyCard = false;
    int lineNumber = 0;
    const auto nextLine = [&](View& line) {
        if (!lines.Next(line))
            return false;
        ++lineNumber;
        return true;
    };

    typename Lines::Buffer logical;
    View line;
    bool have = nextLine(line);
    while (have) {
        const int startLine = lineNumber;
        const View current = line;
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
        // Soft line breaks of quoted-printable, ordinary folding, and a line without a
        // property after a backslash.
        while (have) {
            const View tail = folded ? View(logical) : current;
            const bool endsInEquals = !tail.isEmpty() && UnitAt(tail, tail.size() - 1) == u'=';
            // Asked before the first soft break: logical still begins with current then.
            const auto isQuotedPrintable = [&] {
                return IsQuotedPrintableLine(folded ? View(logical).first(current.size())
                                                    : current);
            };
            if (endsInEquals && (qp < 0 ? (qp = isQuotedPrintable()) : qp)) {
                startFold();
                logical.chop(1);
                logical.append(line);
            } else if (IsFoldContinuation(line)) {
                startFold();
                logical.append(line.sliced(1));
            } else if (EndsInEscape(tail) && builder.IsOpen() && !line.isEmpty() &&
                       IndexOf(line, u':') < 0) {
                // The backslash and the line break become the "\n" the value meant.
                startFold();
                AppendUnit(logical, 'n');
                logical.append(line);
            } else {
                break;
            }
            have = nextLine(line);
        }
        const View whole = folded ? View(logical) : current;
        if (Trimmed(whole).isEmpty())
            continue;
        const TMarker marker = MarkerOf(whole);
        if (marker == TMarker::Begin) {
            anyCard = true;
            builder.Begin(startLine);
        } else if (marker == TMarker::End) {
            builder.End();
        } else if (builder.IsOpen()) {
            builder.Add(whole, startLine);
        }
    }
    builder.Finish();
    return anyCard;
}

} // namespace

bool ReadVCards(QByteArrayView bytes, const std::function<void(const TVCard&)>& take,
                QVector<TVCardSkip>& skipped, QString& error) {
    TCardBuilder builder(take, skipped);
    bool anyCard = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        TTextLines lines(DecodeText(bytes));
        anyCard = ReadLines(lines, builder);
    } else {
        const bool mark = bytes.startsWith("\xEF\xBB\xBF");
        const QByteArrayView text = mark ? bytes.sliced(3) : bytes;
        // Valid as a whole: no value needs to be looked at before it is decoded.
        builder.SetFile(text.isValidUtf8(), mark);
        TByteLines lines(text);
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
