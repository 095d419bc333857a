#pragma once

// vCard files (2.1, 3.0 and 4.0) as phones, mail programs and other address books write
// them: bytes to cards of properties, nothing mapped onto addresses yet.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

#include <cstdint>
#include <functional>

namespace vindera {

// A piece of a card's Text: names, parameters and values are kept there, not each in a
// string of its own.
struct TVCardSpan {
    qsizetype Offset = 0;
    qsizetype Size = 0;
};

// The TYPE values the mapping looks at, upper case or not, bare 2.1 types included.
enum TVCardType : unsigned {
    VCardHome = 1u << 0,
    VCardWork = 1u << 1,
    VCardCell = 1u << 2,
    VCardFax = 1u << 3,
    VCardVoice = 1u << 4,
    VCardPager = 1u << 5,
    VCardPref = 1u << 6,
    VCardInternet = 1u << 7,
};

// A parameter other than TYPE with its first value (ENCODING upper case, others as written).
struct TVCardParameter {
    TVCardSpan Name; // upper case; a bare encoding word ("BASE64") is stored under ENCODING
    TVCardSpan Value;
};

// A value that could not be read; Value is empty then. Whether that costs the card depends
// on whether the property is one the mapping keeps.
enum class TVCardDamage : std::uint8_t {
    None,
    QuotedPrintable, // a broken "=XX"
    TooLong,         // longer than MaxVCardTextValue
};

struct TVCardProperty {
    TVCardSpan Group; // "item1" of "item1.TEL", as written
    TVCardSpan Name;  // upper case
    // Quoted-printable and charset already decoded; backslash escapes still in.
    TVCardSpan Value;
    qsizetype FirstParameter = 0; // into TVCard::Parameters
    qsizetype ParameterCount = 0;
    unsigned Types = 0; // TVCardType bits
    // Inline binary data (base64); Value is empty then.
    bool Binary = false;
    TVCardDamage Damage = TVCardDamage::None;
    // CHARSET names one neither Qt nor ICU knows: the value was read as if none were named.
    bool UnknownCharset = false;
    // 1 (most preferred) to 100 from PREF=n or TYPE=PREF; 101 without preference.
    int Preference = 101;
};

struct TVCard {
    int Line = 0; // 1-based line of BEGIN:VCARD
    // Lines inside the card that name no property and continue none: left out, and told.
    int LooseLines = 0;
    int FirstLooseLine = 0;
    QString Version; // as written; empty when the card names none
    QString Text;    // what the spans point into
    QVector<TVCardProperty> Properties;
    QVector<TVCardParameter> Parameters;

    QStringView Of(TVCardSpan span) const {
        return QStringView(Text).sliced(span.Offset, span.Size);
    }
    QStringView Name(const TVCardProperty& property) const { return Of(property.Name); }
    QStringView Value(const TVCardProperty& property) const { return Of(property.Value); }
    // The first value of the parameter (name upper case), empty when it is absent.
    QStringView Parameter(const TVCardProperty& property, QLatin1StringView name) const;
    static bool HasType(const TVCardProperty& property, TVCardType type) {
        return (property.Types & type) != 0;
    }
};

// A card that was left out, and why (German, for the user).
struct TVCardSkip {
    int Line = 0;
    QString Reason;
};

struct TVCardFile {
    QVector<TVCard> Cards;
    QVector<TVCardSkip> Skipped;
};

// Longest text value taken; a longer one is broken or hostile and skips its card.
inline constexpr qsizetype MaxVCardTextValue = 1 << 20;

// Reads every card of the bytes; a card with a fault is skipped whole. False, with a
// German message, when the bytes hold no card at all. Folded lines are joined as bytes, and
// each value is decoded on its own: in its CHARSET where it names one, else as UTF-8 where
// its bytes are that, else as Windows-1252 (UTF-16 files with a byte-order mark as a whole).
bool ReadVCards(QByteArrayView bytes, TVCardFile& file, QString& error);
// The same card by card: take sees each good card as soon as it is read (and only then:
// the card is reused for the next one).
bool ReadVCards(QByteArrayView bytes, const std::function<void(const TVCard&)>& take,
                QVector<TVCardSkip>& skipped, QString& error);

// A text value with its backslash escapes resolved ("\n", "\,", "\;", "\\").
QString UnescapeVCardText(QStringView value);
// The parts of a value between unescaped separators, each unescaped ("N", "ADR",
// "CATEGORIES").
QStringList SplitVCardValue(QStringView value, QChar separator);

// The same without a string of their own for text that has no escape, the usual case: views
// of the value itself, else of storage, which then holds the unescaped text. The views stay
// valid while value and storage do and storage is not changed.
QStringView UnescapeVCardText(QStringView value, QString& storage);
void SplitVCardValue(QStringView value, QChar separator, QString& storage,
                     QVarLengthArray<QStringView, 8>& parts);

} // namespace vindera
