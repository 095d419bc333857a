#pragma once

// vCard files (2.1, 3.0 and 4.0) as phones, mail programs and other address books write
// them: bytes to cards of properties, nothing mapped onto addresses yet.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace vindera {

struct TVCardParameter {
    QString Name;       // upper case; a bare 2.1 type ("CELL") is stored under TYPE
    QStringList Values; // TYPE values upper case, others as written
};

struct TVCardProperty {
    QString Group; // "item1" of "item1.TEL", as written
    QString Name;  // upper case
    QVector<TVCardParameter> Parameters;
    // Quoted-printable and charset already decoded; backslash escapes still in.
    QString Value;
    // Inline binary data (base64); Value is empty then.
    bool Binary = false;
    // 1 (most preferred) to 100 from PREF=n or TYPE=PREF; 101 without preference.
    int Preference = 101;

    // The first value of the parameter, empty when it is absent.
    QString Parameter(QLatin1StringView name) const;
    bool HasType(QLatin1StringView type) const;
};

struct TVCard {
    int Line = 0;    // 1-based line of BEGIN:VCARD
    QString Version; // as written; empty when the card names none
    QVector<TVCardProperty> Properties;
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
// German message, when the bytes hold no card at all.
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

} // namespace vindera
