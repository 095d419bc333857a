#pragma once

// What a record and a server's card have in common, and how a card is changed without losing
// what only the card holds. A record has room for one name, one address, six phone numbers,
// two mail addresses, a web site, a birthday, a comment, four messengers and a category; a
// card may hold much more (a photo, a firm, a third number, X- properties). Those stay on the
// card: an upload starts from the server's last text of the card and replaces only the
// properties whose field the record changed. Bank details never reach a card.

#include "exchange/VCardReader.h"
#include "model/TypeDef.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

namespace vindera {

enum class TSyncField {
    LastName,
    FirstName,
    Street,
    Location,
    TelPrivate,
    MobilPrivate,
    FaxPrivate,
    TelBusiness,
    MobilBusiness,
    FaxBusiness,
    PEmail,
    BEmail,
    WebSite,
    Birthday,
    Comment,
    ICQ,
    MSN,
    YAHOO,
    OtherMessenger,
    Category,
};
inline constexpr int kSyncFieldCount = int(TSyncField::Category) + 1;

// The German name of a field, for what a dry run says.
QString SyncFieldLabel(TSyncField field);

// The fields as text: the birthday as "1980-12-24" or "--12-24" (no year), the category by
// name, line breaks as LF.
struct TSyncValues {
    std::array<QString, kSyncFieldCount> Fields;

    QString& operator[](TSyncField field) { return Fields[std::size_t(field)]; }
    const QString& operator[](TSyncField field) const { return Fields[std::size_t(field)]; }
    bool operator==(const TSyncValues&) const = default;
    // SHA-256 over every field: two equal digests are two equal records for the sync.
    QByteArray Digest() const;
};

// The record's values; category is the name of its category.
TSyncValues RecordValues(const TAddressEntry& entry, const QString& category);
// Writes the fields of values into the record where they differ (the category is the
// caller's); true when anything changed.
bool SetRecordValues(TAddressEntry& entry, const TSyncValues& values);

// The birthday of a record as text and back (0 and "" for none).
QString BirthdayText(TDateTime value);
TDateTime BirthdayFromText(const QString& text);

// A card as the server keeps it.
struct TServerCard {
    QString Uid;
    TSyncValues Values; // a card without category has defaultCategory
    bool NamesCategory = false;
};

// Reads one card of a server. False, with a German problem, when text is not exactly one
// readable vCard with a UID.
bool ReadServerCard(const QString& text, const QString& defaultCategory, TServerCard& card,
                    QString& problem);

// The card base with the fields of wanted that differ from base's own written over it, and
// REV set to now; everything else of base stays as it was. An empty base makes a new vCard
// 3.0 with uid. False, with a German problem, when base is not a card or a changed field's
// property cannot be found in its text again.
bool PatchCard(const QString& base, const QString& uid, const TSyncValues& wanted,
               const QString& defaultCategory, const QDateTime& now, QString& card,
               QString& problem);

// A new random UID (UUID version 4) for a record's first upload.
QString NewCardUid();

} // namespace vindera
