#pragma once

// vCards onto addresses: what each card gives, a preview of the whole file, and the one
// step that adds it all to the open book.

#include "exchange/VCardReader.h"
#include "model/TypeDef.h"

#include <QLocale>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vindera {

// One card as an address. Category is the card's first category, empty when it names none.
struct TVCardAddress {
    TAddressEntry Entry;
    QString Category;
};

// What a card had that no field of ours holds: one readable line each in Comment,
// counted by their label ("Position", "Tel. privat").
struct TVCardCardReport {
    QStringList CommentLabels;
    int BinarySkipped = 0;       // photos, logos, keys, sounds and other inline data
    QStringList UnknownCharsets; // one per value read without knowing its CHARSET
    QString Fault;               // why a damaged value costs the card (German), empty for none
};

// Maps one card. ownCountry is the user's own: an address there gets no country appended.
// False when the card holds nothing an address would show (and has no FN, which marks an
// address that is empty on purpose), or when a value it needs is damaged.
bool VCardToAddress(const TVCard& card, const QLocale& ownCountry, TVCardAddress& address,
                    TVCardCardReport& report);

struct TVCardPlannedAddress {
    TAddressEntry* Entry = nullptr; // one of the plan's Entries
    QString Category;
};

struct TVCardImportPlan {
    int Cards = 0; // every card of the file, the skipped ones included
    // The addresses themselves, in blocks the book takes over as they are.
    TAddressList Entries;
    QVector<TVCardPlannedAddress> Addresses;
    QVector<TVCardSkip> Skipped; // broken cards and cards without content
    QStringList NewCategories;   // named by cards, missing in the book, in order of first use
    int WithoutCategory = 0;     // addresses that go to the chosen category
    QVector<QPair<QString, int>> CommentLabels; // label and count, in order of first use
    int BinarySkipped = 0;
    QVector<QPair<QString, int>> UnknownCharsets; // as written, and how many values named it
    int LooseLines = 0;     // lines inside cards with no property to belong to, left out
    int FirstLooseLine = 0; // 1-based, of the file
};

// Reads and maps the bytes without touching the book. False, with a German message, when
// they hold no card at all.
bool PlanVCardImport(QByteArrayView bytes, const TCatList& categories, const QLocale& ownCountry,
                     TVCardImportPlan& plan, QString& error);
// The same for a file; the message names the file.
bool PlanVCardImportFile(const QString& fileName, const TCatList& categories,
                         const QLocale& ownCountry, TVCardImportPlan& plan, QString& error);

// The category of the cards without one when the user picks none.
QString VCardImportCategoryName();

struct TVCardImportResult {
    std::int32_t DefaultCatId = -1;
    int Imported = 0;
    int CategoriesCreated = 0; // the chosen one included when it was made
};

// Adds the plan's categories and addresses to the open book in one go; cards without a
// category go to defaultCategory, made when missing. Every address is changed "now".
void ApplyVCardImport(TProjectOptions& project, const TVCardImportPlan& plan,
                      const QString& defaultCategory, TVCardImportResult& result);
// The same, moving the addresses into the book instead of copying them.
void ApplyVCardImport(TProjectOptions& project, TVCardImportPlan&& plan,
                      const QString& defaultCategory, TVCardImportResult& result);

// The preview in German, one line per fact, for the wizard and vdx.
QStringList VCardPlanSummary(const TVCardImportPlan& plan, const QString& defaultCategory,
                             const TCatList& categories);

} // namespace vindera

// A pointer and a string: a growing list of them may move them as bytes.
Q_DECLARE_TYPEINFO(vindera::TVCardPlannedAddress, Q_RELOCATABLE_TYPE);
