#include "model/Search.h"

#include "util/WideScan.h"

#include <QStringView>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vindera {

namespace {

using TField = TText TAddressEntry::*;

constexpr std::array<TField, 22> kSearchedFields = {
    &TAddressEntry::BEmail,       &TAddressEntry::Comment,
    &TAddressEntry::FaxBusiness,  &TAddressEntry::FaxPrivate,
    &TAddressEntry::Location,     &TAddressEntry::MobilBusiness,
    &TAddressEntry::MobilPrivate, &TAddressEntry::LastName,
    &TAddressEntry::FirstName,    &TAddressEntry::PEmail,
    &TAddressEntry::Street,       &TAddressEntry::TelBusiness,
    &TAddressEntry::TelPrivate,   &TAddressEntry::WebSite,
    &TAddressEntry::NameDerBank,  &TAddressEntry::BLZ,
    &TAddressEntry::KontoNummer,  &TAddressEntry::Kontoinhaber,
    &TAddressEntry::ICQ,          &TAddressEntry::MSN,
    &TAddressEntry::YAHOO,        &TAddressEntry::OtherMessenger,
};

// Texts in a TTextBuffer may be read this many units past their end.
constexpr qsizetype kBlock = ScanSlack;

qsizetype JoinedLength(const TAddressEntry& entry) {
    qsizetype length = 0;
    for (TField field : kSearchedFields)
        length += (entry.*field).size();
    return length;
}

// Copies the fields one after the other; out holds JoinedLength() units.
qsizetype JoinInto(const TAddressEntry& entry, char16_t* out) {
    qsizetype length = 0;
    for (TField field : kSearchedFields) {
        const QStringView text = entry.*field;
        if (!text.isEmpty())
            std::memcpy(out + length, text.constData(),
                        std::size_t(text.size()) * sizeof(char16_t));
        length += text.size();
    }
    return length;
}

// One buffer reused for every address, so the search allocates nothing per address. Leaves
// room for a block past the requested size, so that block-wise code may read it.
class TTextBuffer {
public:
    char16_t* Room(qsizetype units) {
        const std::size_t needed = std::size_t(units + kBlock);
        if (FData.size() < needed)
            FData.resize(needed + needed / 2 + 64);
        return FData.data();
    }

private:
    std::vector<char16_t> FData;
};

// The locale's upper case of each character of the Basic Multilingual Plane, one or two
// UTF-16 units (ß gives "SS"). Outside Greek and Lithuanian, upper case is the same character
// by character, so looking each one up gives what the locale gives for the whole text without
// going through ICU per address. Latin-1 is filled at once, the rest when first met.
class TUpperTable {
public:
    // Never a real entry: the noncharacter U+FFFF is its own upper case, alone.
    static constexpr std::uint32_t kWholeText = 0xFFFEFFFF;

    explicit TUpperTable(const QLocale& locale)
        : FLocale(locale), FTable(std::size_t(0x10000), kUnknown) {
        // Greek and Lithuanian upper case looks at neighbouring characters.
        FUsable = locale.language() != QLocale::Greek && locale.language() != QLocale::Lithuanian;
        for (char16_t c = 0; c < 0x100 && FUsable; ++c)
            FUsable = Fill(c) != kWholeText;
    }

    const QLocale& Locale() const { return FLocale; }
    bool Usable() const { return FUsable; }

    // Writes the upper case of in[0, n) to out, which has room for 2 * n units, and returns
    // its length. -1 when a character needs the locale's conversion of the whole text (a
    // surrogate, or an upper case longer than two units), or the table is not usable at all.
    qsizetype Upper(const char16_t* in, qsizetype n, char16_t* out) {
        if (!FUsable)
            return -1;
        qsizetype k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const std::uint32_t upper = Of(in[i]);
            if (upper == kWholeText)
                return -1;
            out[k] = char16_t(upper);
            out[k + 1] = char16_t(upper >> 16);
            k += upper > 0xFFFF ? 2 : 1;
        }
        return k;
    }

    // Latin-1 only, where every entry is known: first unit | second unit << 16 (0: none).
    std::uint32_t OfLatin1(char16_t c) const { return FTable[c]; }

private:
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF; // as little a real entry

    std::uint32_t Of(char16_t c) {
        const std::uint32_t upper = FTable[c];
        return upper == kUnknown ? Fill(c) : upper;
    }

    std::uint32_t Fill(char16_t c) {
        std::uint32_t entry = kWholeText;
        if (!QChar::isSurrogate(c)) {
            const QString upper = FLocale.toUpper(QString(QChar(c)));
            if (upper.size() == 1)
                entry = upper.at(0).unicode();
            else if (upper.size() == 2 && upper.at(1).unicode() != 0)
                entry = upper.at(0).unicode() | std::uint32_t(upper.at(1).unicode()) << 16;
        }
        FTable[c] = entry;
        return entry;
    }

    QLocale FLocale;
    bool FUsable = false;
    std::vector<std::uint32_t> FTable; // first unit | second unit << 16 (0: none)
};

TUpperTable& UpperTableFor(const QLocale& locale) {
    thread_local std::unique_ptr<TUpperTable> cached;
    if (!cached || !(cached->Locale() == locale))
        cached = std::make_unique<TUpperTable>(locale);
    return *cached;
}

// Whether needle occurs in text; text may be read up to a block past its end.
bool Contains(const char16_t* text, qsizetype n, QStringView needle) {
    return ContainsUnits(text, n, needle.utf16(), needle.size());
}

enum class TScan { Found, NotFound, NotLatin1 };

// Looks for the upper-cased term in Latin-1 text as if that were upper-cased too, without
// converting it: only where a character's upper case holds the term's first unit does it
// compare further. Says so when it meets a character outside Latin-1.
class TLatin1Matcher {
public:
    TLatin1Matcher(const TUpperTable& table, QStringView upperTerm)
        : FTable(table), FTerm(upperTerm) {
        FStarts.fill(0xFFFF); // never Latin-1, so never a start
        FUsable = table.Usable() && !upperTerm.isEmpty();
        std::size_t count = 0;
        for (char16_t c = 0; c < 0x100 && FUsable; ++c) {
            const std::uint32_t upper = table.OfLatin1(c);
            if (char16_t(upper) != FTerm[0] &&
                !(upper > 0xFFFF && char16_t(upper >> 16) == FTerm[0]))
                continue;
            if (count == FStarts.size())
                FUsable = false;
            else
                FStarts[count++] = c;
        }
    }

    bool Usable() const { return FUsable; }

    // text may be read up to a block past n.
    TScan Scan(const char16_t* text, qsizetype n) const {
        for (qsizetype p = FindStartOrBeyondLatin1(text, n, FStarts); p < n;
             p += 1 + FindStartOrBeyondLatin1(text + p + 1, n - p - 1, FStarts)) {
            if (text[p] > 0xFF)
                return TScan::NotLatin1;
            const TScan scan = MatchAt(text, n, p);
            if (scan != TScan::NotFound)
                return scan;
        }
        return TScan::NotFound;
    }

private:
    TScan MatchAt(const char16_t* text, qsizetype n, qsizetype p) const {
        // The term may begin with either unit of a two-unit upper case ("SS" of ß).
        const int units = FTable.OfLatin1(text[p]) > 0xFFFF ? 2 : 1;
        for (int skip = 0; skip < units; ++skip) {
            const TScan scan = MatchFrom(text, n, p, skip);
            if (scan != TScan::NotFound)
                return scan;
        }
        return TScan::NotFound;
    }

    // Compares the term with the upper case of text from p on, less its first skip units.
    TScan MatchFrom(const char16_t* text, qsizetype n, qsizetype p, int skip) const {
        const char16_t* term = FTerm.utf16();
        const qsizetype m = FTerm.size();
        qsizetype t = 0;
        for (qsizetype q = p; q < n; ++q, skip = 0) {
            if (text[q] >= 0x100)
                return TScan::NotLatin1;
            const std::uint32_t upper = FTable.OfLatin1(text[q]);
            const char16_t units[2] = {char16_t(upper), char16_t(upper >> 16)};
            for (int u = skip; u < (upper > 0xFFFF ? 2 : 1); ++u) {
                if (units[u] != term[t])
                    return TScan::NotFound;
                if (++t == m)
                    return TScan::Found;
            }
        }
        return TScan::NotFound;
    }

    const TUpperTable& FTable;
    QStringView FTerm;
    bool FUsable = false;
    std::array<char16_t, 4> FStarts; // the characters whose upper case holds the first unit
};

} // namespace

QString SearchedText(const TAddressEntry& entry) {
    QString text(JoinedLength(entry), Qt::Uninitialized);
    JoinInto(entry, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString SearchUpper(const QString& text, const QLocale& locale) {
    QString upper(2 * text.size(), Qt::Uninitialized);
    const qsizetype length =
        UpperTableFor(locale).Upper(reinterpret_cast<const char16_t*>(text.constData()),
                                    text.size(), reinterpret_cast<char16_t*>(upper.data()));
    if (length < 0)
        return locale.toUpper(text);
    upper.truncate(length);
    return upper;
}

QVector<TAddressEntry*> FindAddresses(TAddressList& list, const QString& term, bool ignoreCase,
                                      const QLocale& locale) {
    QVector<TAddressEntry*> found;
    TTextBuffer joined;
    if (!ignoreCase) {
        for (TAddressEntry& entry : list) {
            char16_t* text = joined.Room(JoinedLength(entry));
            if (Contains(text, JoinInto(entry, text), term))
                found.append(&entry);
        }
        return found;
    }

    const QString upperTerm = SearchUpper(term, locale);
    TUpperTable& table = UpperTableFor(locale);
    const TLatin1Matcher matcher(table, upperTerm);
    TTextBuffer upper;
    for (TAddressEntry& entry : list) {
        const qsizetype length = JoinedLength(entry);
        char16_t* text = joined.Room(length);
        JoinInto(entry, text);
        const TScan scan = matcher.Usable() ? matcher.Scan(text, length) : TScan::NotLatin1;
        bool match = scan == TScan::Found;
        if (scan == TScan::NotLatin1) {
            char16_t* upperText = upper.Room(2 * length);
            const qsizetype upperLength = table.Upper(text, length, upperText);
            if (upperLength >= 0) {
                match = Contains(upperText, upperLength, upperTerm);
            } else {
                // The locale's own conversion of the whole joined text.
                const QString whole =
                    QString::fromRawData(reinterpret_cast<const QChar*>(text), length);
                match = locale.toUpper(whole).contains(upperTerm);
            }
        }
        if (match)
            found.append(&entry);
    }
    return found;
}

} // namespace vindera
