/*
 * Synchronizes the address book with one CardDAV address book in both directions, starting from
 * the state saved after the last run. TSyncEngine::Run builds a TRun, which reads the book's
 * records and the saved cards and pairs them. It then lists and fetches what the server changed
 * and decides for each card whether to update, create, delete or upload, stopping when too much
 * would be deleted. A dry run only turns those decisions into plan lines. Otherwise the book
 * changes and new card texts are saved before anything is sent, then uploads and deletes go out,
 * and the state is saved again with the new token. Records and cards refer to each other by index
 * into TRun's two vectors, which only grow during a run.
 */
#include "sync/SyncEngine.h"

#include "model/DateTime.h"
#include "model/ImageIndex.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>

#include <vector>

namespace vindera {

namespace {

// Handed to FetchCards as its last argument when fetching the listed cards; a single refresh
// passes 1 instead.
constexpr int kFetchBatch = 500;
// More planned server deletes than this make TooMuchDeleted stop the run unless the options allow
// mass deletion: 21 stop it, 20 do not.
constexpr int kMaxServerDeletes = 20;

// A name as two records of one person share it.
QString NameKey(const TSyncValues& values) {
    // simplified() trims and collapses inner whitespace, so " Anna " and "Meier" give "anna
    // meier"; with both names empty the key is empty, which matches nobody.
    return (values[TSyncField::FirstName] + u' ' + values[TSyncField::LastName])
        .simplified()
        .toCaseFolded();
}

// Keeps the digits, plus a plus sign only when no digit came before it: "+49 (30) 123-45" gives
// "+493012345". "0049…" and "+49…" stay different keys.
QString PhoneKey(const QString& number) {
    QString digits;
    for (QChar c : number)
        if (c.isDigit() || (c == u'+' && digits.isEmpty()))
            digits += c;
    return digits;
}

// One person on both sides: the same name plus the same birthday, a phone number or a mail
// address.
bool SamePerson(const TSyncValues& a, const TSyncValues& b) {
    // An empty name never matches, so two nameless entries are never the same person.
    if (NameKey(a).isEmpty() || NameKey(a) != NameKey(b))
        return false;
    // Birthdays are compared as their stored text, so only identical spellings match.
    if (!a[TSyncField::Birthday].isEmpty() && a[TSyncField::Birthday] == b[TSyncField::Birthday])
        return true;
    static constexpr TSyncField phones[] = {TSyncField::TelPrivate,    TSyncField::MobilPrivate,
                                            TSyncField::FaxPrivate,    TSyncField::TelBusiness,
                                            TSyncField::MobilBusiness, TSyncField::FaxBusiness};
    // Every phone field of one side is tried against every phone field of the other, so a private
    // mobile can match a business number.
    for (TSyncField x : phones)
        for (TSyncField y : phones)
            if (!PhoneKey(a[x]).isEmpty() && PhoneKey(a[x]) == PhoneKey(b[y]))
                return true;
    // Mail addresses are crossed between private and business in the same way, trimmed and
    // compared without regard to case.
    for (TSyncField x : {TSyncField::PEmail, TSyncField::BEmail})
        for (TSyncField y : {TSyncField::PEmail, TSyncField::BEmail})
            if (!a[x].trimmed().isEmpty() &&
                a[x].trimmed().compare(b[y].trimmed(), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// Field by field against the base: a change on one side wins, the same field changed on
// both sides to different values takes the server's.
TSyncValues MergeWithBase(const TSyncValues& base, const TSyncValues& local,
                          const TSyncValues& server, QStringList& conflicts) {
    TSyncValues merged;
    for (int i = 0; i < kSyncFieldCount; ++i) {
        const QString &b = base.Fields[i], &l = local.Fields[i], &s = server.Fields[i];
        // A conflict needs both sides changed, and to different values; the same new value on both
        // sides is agreement.
        if (l != b && s != b && l != s)
            conflicts << SyncFieldLabel(TSyncField(i));
        // Local wins only when it changed and the server did not. Base "A", local "B", server "A"
        // gives "B". With server "C" instead it gives "C" and names the field as a conflict.
        merged.Fields[i] = (l != b && s == b) ? l : s;
    }
    return merged;
}

// Without a base (a first sync): each side fills the other's empty fields; where both hold
// different values the server's wins. A card without category takes the record's.
TSyncValues MergeWithoutBase(const TSyncValues& local, const TServerCard& server,
                             QStringList& conflicts) {
    TSyncValues merged;
    for (int i = 0; i < kSyncFieldCount; ++i) {
        const QString &l = local.Fields[i], &s = server.Values.Fields[i];
        // The category follows the card only when the card itself names one; otherwise the record
        // keeps its own.
        if (TSyncField(i) == TSyncField::Category) {
            merged.Fields[i] = server.NamesCategory ? s : l;
            continue;
        }
        // Only two non-empty, differing values count as a conflict. Local "x" against an empty
        // server value keeps "x" quietly; against "y" it takes "y" and reports the field.
        if (!l.isEmpty() && !s.isEmpty() && l != s)
            conflicts << SyncFieldLabel(TSyncField(i));
        merged.Fields[i] = s.isEmpty() ? l : s;
    }
    return merged;
}

// The singular is used only for exactly one: 1 gives "1 Adresse", while 0 and 3 take the plural.
QString Count(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

// Always gives two count lines, the book's and the server's; the conflict line follows only when
// copies were made.
QStringList SyncReportLines(const TSyncReport& report) {
    const auto counts = [](const char* side, const TSyncCounts& c) {
        return QStringLiteral("%1: %2 neu, %3 geändert, %4 gelöscht")
            .arg(QString::fromUtf8(side))
            .arg(c.New)
            .arg(c.Changed)
            .arg(c.Deleted);
    };
    QStringList lines{counts("Adressbuch", report.Local), counts("Server", report.Server)};
    if (report.ConflictCopies > 0)
        lines << QStringLiteral("Konfliktkopien in „%1“: %2")
                     .arg(SyncConflictCategory())
                     .arg(report.ConflictCopies);
    return lines;
}

// Records without a category and server cards without one are filed under this name.
QString SyncDefaultCategory(const TSyncSettings& settings) {
    return settings.AddressBookName.trimmed().isEmpty() ? QStringLiteral("Synchronisiert")
                                                        : settings.AddressBookName.trimmed();
}

// Records in this category are left out of every run; conflict copies go there, and server cards
// in it are moved to the default category.
QString SyncConflictCategory() {
    return QStringLiteral("Sync-Konflikte");
}

// Returns the SHA-256 of the file's contents, or an empty array when the file cannot be opened or
// read.
QByteArray TSyncEngine::FileDigest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// Keeps references to the book, the sync state and the client, which must outlive the engine; the
// two save callbacks are moved in and called only from TRun::Save.
TSyncEngine::TSyncEngine(TProjectOptions& book, TSyncState& state, TCardDavClient& client,
                         TSaveBook saveBook, TSaveState saveState)
    : FBook(book), FState(state), FClient(client), FSaveBook(std::move(saveBook)),
      FSaveState(std::move(saveState)) {}

// Holds all working data of one run. The book is written only through ApplyLocally, KeepCopy,
// SetValues, Refresh and Save; until then, decisions live in the run's own vectors.
struct TSyncEngine::TRun {
    TSyncEngine& E;
    const TSyncOptions& Options;
    TSyncReport& Report;
    QString& Message;

    // Fixed at construction from the saved settings; a record without a category and an unusable
    // base are both filed under it.
    QString DefaultCategory = SyncDefaultCategory(E.FState.Settings);
    QString ConflictCategory = SyncConflictCategory();
    QUrl Book = E.FState.Settings.AddressBook;
    // One timestamp for every record changed in this run.
    TDateTime Now = TClock::NowAsDateTime();
    // When set, the run deletes neither records nor server cards; missing partners are restored
    // instead.
    bool Outside = false; // the book was changed by a program that does not keep the sync file

    // Card indexes Cards or is -1. Digest is compared with a card's saved Values digest to see
    // whether the record changed since the last sync. Deleted marks the record for removal in
    // ApplyLocally.
    struct TRecord {
        TAddressEntry* Entry = nullptr;
        TSyncValues Values;
        QByteArray Digest;
        int Card = -1;
        bool Deleted = false;
    };
    // Kept in address-list order, followed by the records ApplyLocally creates.
    std::vector<TRecord> Records;

    // Key is the href as normalized by HrefKey; listings, fetches and CardByKey all match on it.
    struct TCard {
        TSyncCard State;
        QString Key;
        int Record = -1;
        bool Gone = false;     // deleted on either side: not kept
        bool OnServer = true;  // false for a card written down but never uploaded
        bool Listed = false;   // the listing named it (new or changed)
        bool BaseRead = false; // BaseValues holds its base
        TServerCard BaseCard;
    };
    std::vector<TCard> Cards;
    // Maps a card key to its index in Cards; every place that appends a card inserts it here too.
    QHash<QString, int> CardByKey;

    // The listing.
    QString Token;
    // Starts from the saved flag; List sets it when the report stays unavailable, and State saves
    // it for later runs.
    bool NoSyncReport = E.FState.NoSyncReport;
    QHash<QString, QByteArray> ListedETag; // key: etag
    QHash<QString, QString> ListedHref;    // key: href as the server wrote it
    // Keys the server reported deleted, or that a full listing left out; a card listed as changed
    // is taken out again.
    QSet<QString> DeletedKeys;

    // One downloaded card: the href as the server wrote it, its ETag, the raw text, and that text
    // parsed.
    struct TFetched {
        QString Href;
        QByteArray ETag;
        QString Text;
        TServerCard Card;
    };

    // What the run will do.
    struct TUpload {
        int Card;
        bool New;
    };
    std::vector<TUpload> Uploads;
    // Cards that are on the server and unchanged there but have no record here.
    std::vector<int> ServerDeletes; // cards
    // Counts the records marked for local deletion; TooMuchDeleted weighs this against the records
    // taking part.
    int LocalDeletes = 0;
    // Set by every change to the book; Save writes the book only when it is set.
    bool BookChanged = false;

    // Category names by id, filled by ReadCategories and extended by CategoryId when it creates a
    // category.
    QHash<std::int32_t, QString> CategoryNames;

    TRun(TSyncEngine& engine, const TSyncOptions& options, TSyncReport& report, QString& message)
        : E(engine), Options(options), Report(report), Message(message) {}

    TCardDavClient& Client() { return E.FClient; }

    // Takes the client's problem text as the run's message and returns false, so server steps can
    // end with return ServerFailed().
    bool ServerFailed() {
        Message = Client().Problem().Message;
        return false;
    }

    // --- the book ---------------------------------------------------------------------

    void ReadCategories() {
        // Rebuilt from the category list; an id listed twice keeps its first name.
        CategoryNames.clear();
        for (const TCatEntry& category : *E.FBook.CatList)
            if (!CategoryNames.contains(category.CatId))
                CategoryNames.insert(category.CatId, category.CatName);
    }
    QString CategoryOf(const TAddressEntry& entry) const {
        // An unknown id yields an empty name, which ReadRecords files under the default category.
        return CategoryNames.value(entry.CategoryId);
    }
    std::int32_t CategoryId(const QString& name, int image) {
        bool created = false;
        // Finds the category by name or creates it with the given image; only a creation changes
        // the book.
        const std::int32_t id = FindOrCreateCategory(*E.FBook.CatList, name, image, created);
        if (created) {
            CategoryNames.insert(id, name);
            BookChanged = true;
        }
        return id;
    }
    bool TakesPart(const TRecord& record) const {
        // An empty selection lets every record take part; otherwise the record's category value
        // must be one of the chosen names exactly.
        const QStringList& chosen = E.FState.Settings.Categories;
        return chosen.isEmpty() || chosen.contains(record.Values[TSyncField::Category]);
    }

    void ReadRecords() {
        ReadCategories();
        for (TAddressEntry& entry : *E.FBook.AddressList) {
            QString category = CategoryOf(entry);
            // Conflict copies never take part, neither as records nor as new cards.
            if (category == ConflictCategory)
                continue;
            // A record whose category is missing is where a card without one would go.
            if (category.isEmpty())
                category = DefaultCategory;
            TRecord record;
            record.Entry = &entry;
            record.Values = RecordValues(entry, category);
            record.Digest = record.Values.Digest();
            Records.push_back(std::move(record));
        }
    }

    void ReadCards() {
        for (const TSyncCard& state : E.FState.Cards) {
            TCard card;
            card.State = state;
            // Saved hrefs are only ever compared through this key, built against the book URL.
            card.Key = TCardDavClient::HrefKey(Book, state.Href);
            // A card written down before its upload counts as absent until a listing names it.
            card.OnServer = !state.Uploading;
            CardByKey.insert(card.Key, int(Cards.size()));
            Cards.push_back(std::move(card));
        }
    }

    const TServerCard& BaseOf(TCard& card) {
        // Each base is parsed once, on first use. An empty or unreadable base becomes a blank card
        // under the default category with an empty Uid, which Decide treats as no base.
        if (!card.BaseRead) {
            QString problem;
            if (card.State.Base.isEmpty() ||
                !ReadServerCard(card.State.Base, DefaultCategory, card.BaseCard, problem)) {
                card.BaseCard = TServerCard();
                card.BaseCard.Values[TSyncField::Category] = DefaultCategory;
            }
            card.BaseRead = true;
        }
        return card.BaseCard;
    }

    void Pair(int record, int card) {
        // Links record and card in both directions; callers pass two that are both still unpaired.
        Records[std::size_t(record)].Card = card;
        Cards[std::size_t(card)].Record = record;
    }

    // Records to cards: by the key a program that keeps the sync file noted, by the digest
    // they were last synced with, then as one person, then (for the few left after edits
    // from outside) by most fields alike.
    void PairRecords() {
        // Two passes over pointers to members: first the record key another program noted, then
        // the digest of the values last synced. A record paired in the first pass is skipped in
        // the second.
        for (const auto key : {&TSyncCard::RecordKey, &TSyncCard::Values}) {
            QMultiHash<QByteArray, int> byDigest;
            // Filled from the back because QMultiHash returns the latest insertion first, so among
            // cards with equal digests the earliest in Cards is found first. Empty digests and
            // paired cards are left out.
            for (int c = int(Cards.size()) - 1; c >= 0; --c) {
                const QByteArray& digest = Cards[std::size_t(c)].State.*key;
                if (!digest.isEmpty() && Cards[std::size_t(c)].Record < 0)
                    byDigest.insert(digest, c);
            }
            for (int r = 0; r < int(Records.size()); ++r) {
                if (Records[std::size_t(r)].Card >= 0)
                    continue;
                const QByteArray& digest = Records[std::size_t(r)].Digest;
                // Walks only the entries with this digest and takes the first card still free.
                for (auto it = byDigest.find(digest); it != byDigest.end() && it.key() == digest;
                     ++it)
                    if (Cards[std::size_t(it.value())].Record < 0) {
                        Pair(r, it.value());
                        break;
                    }
            }
        }
        // Cards still unpaired, indexed by the name in their base; BaseOf parses those bases here
        // for the first time. A card whose base has no name is still kept for PairAlike.
        std::vector<int> cards;
        QMultiHash<QString, int> byName;
        for (int c = int(Cards.size()) - 1; c >= 0; --c)
            if (Cards[std::size_t(c)].Record < 0) {
                cards.push_back(c);
                if (const QString key = NameKey(BaseOf(Cards[std::size_t(c)]).Values);
                    !key.isEmpty())
                    byName.insert(key, c);
            }
        std::vector<int> records;
        for (int r = 0; r < int(Records.size()); ++r) {
            TRecord& record = Records[std::size_t(r)];
            if (record.Card >= 0)
                continue;
            const QString name = NameKey(record.Values);
            // The same name alone is not enough, since SamePerson also wants a birthday, phone or
            // mail in common. A record still unpaired goes on to PairAlike.
            for (auto it = byName.find(name); it != byName.end() && it.key() == name; ++it)
                if (Cards[std::size_t(it.value())].Record < 0 &&
                    SamePerson(record.Values, BaseOf(Cards[std::size_t(it.value())]).Values)) {
                    Pair(r, it.value());
                    break;
                }
            if (record.Card < 0)
                records.push_back(r);
        }
        PairAlike(records, cards);
    }

    // Each record left with the card that has most of its fields, when at least two and half
    // of those either holds are alike; best pairs first. Only for the few an edit from outside
    // leaves: every record is compared with every card.
    void PairAlike(const std::vector<int>& records, const std::vector<int>& cards) {
        // Every record is scored against every card, so more than 250000 pairs, such as 600
        // records by 500 cards, skip this step and leave them all unpaired.
        if (records.empty() || cards.empty() || records.size() * cards.size() > 250000)
            return;
        struct TCandidate {
            double Score;
            int Record, Card;
        };
        std::vector<TCandidate> candidates;
        for (int r : records)
            for (int c : cards) {
                if (Cards[std::size_t(c)].Record >= 0)
                    continue;
                const TSyncValues& a = Records[std::size_t(r)].Values;
                const TSyncValues& b = BaseOf(Cards[std::size_t(c)]).Values;
                // Category is left out, and a field empty on both sides counts neither way. With 6
                // fields held and 3 alike, the pair qualifies at score 0.5; 1 alike out of 1 held
                // fails the minimum of two.
                int alike = 0, held = 0;
                for (int i = 0; i < kSyncFieldCount; ++i) {
                    if (TSyncField(i) == TSyncField::Category)
                        continue;
                    if (a.Fields[i].isEmpty() && b.Fields[i].isEmpty())
                        continue;
                    ++held;
                    alike += a.Fields[i] == b.Fields[i];
                }
                if (alike >= 2 && 2 * alike >= held)
                    candidates.push_back({double(alike) / held, r, c});
            }
        // Best scores come first; the stable sort keeps record order, then card order, among equal
        // scores, so earlier records win ties.
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const TCandidate& x, const TCandidate& y) { return x.Score > y.Score; });
        // Candidates are taken greedily, each only while both its record and its card are still
        // free.
        for (const TCandidate& candidate : candidates)
            if (Records[std::size_t(candidate.Record)].Card < 0 &&
                Cards[std::size_t(candidate.Card)].Record < 0)
                Pair(candidate.Record, candidate.Card);
    }

    // --- the server ---------------------------------------------------------------------

    bool List() {
        const QString token = E.FState.Token;
        TSyncListing listing;
        bool unavailable = false;
        // full means the listing names every card, so anything it leaves out is gone; a first run
        // without a token is always full.
        bool full = token.isEmpty();
        if (!NoSyncReport) {
            if (!Client().SyncCollection(Book, token, listing, unavailable)) {
                // Any failure other than the report being unavailable ends the run.
                if (!unavailable)
                    return ServerFailed();
                // With a token, unavailability may only mean the token is no longer known, so the
                // report is tried once more from scratch; without a token there is nothing to
                // retry.
                full = true;
                // A token the server forgot: all of it again, under a new one.
                if (!token.isEmpty() &&
                    !Client().SyncCollection(Book, QString(), listing, unavailable)) {
                    if (!unavailable)
                        return ServerFailed();
                }
                // Whatever the last attempt left in unavailable decides whether this and later
                // runs use plain listings.
                NoSyncReport = unavailable;
            }
        }
        // A plain listing names every card as changed, with no deletions and no token; Fetch then
        // downloads only the cards whose ETag differs.
        if (NoSyncReport) {
            full = true;
            QVector<TCardRef> cards;
            if (!Client().ListCards(Book, cards))
                return ServerFailed();
            listing = TSyncListing();
            listing.Changed = cards;
        }
        // Empty after a plain listing, so State then saves no token.
        Token = listing.Token;
        for (const TCardRef& ref : listing.Changed) {
            const QString key = TCardDavClient::HrefKey(Book, ref.Href);
            ListedETag.insert(key, ref.ETag);
            ListedHref.insert(key, ref.Href);
        }
        for (const QString& href : listing.Deleted)
            DeletedKeys.insert(TCardDavClient::HrefKey(Book, href));
        for (TCard& card : Cards) {
            // A card the listing names exists on the server, even if the same listing also deleted
            // it. A never-uploaded card missing from a full listing is not marked gone and stays
            // for its upload.
            const bool listed = ListedETag.contains(card.Key);
            if (listed) {
                card.OnServer = true;
                DeletedKeys.remove(card.Key);
            } else if (full && card.OnServer) {
                DeletedKeys.insert(card.Key); // missing from a full listing: gone
            }
            // A deleted card is off the server, whatever its earlier flag said.
            if (DeletedKeys.contains(card.Key))
                card.OnServer = false;
        }
        return true;
    }

    bool Fetch(std::vector<TFetched>& fetched) {
        QStringList hrefs;
        // Downloads listed cards that are new to us, marked for refetch, or whose ETag differs
        // from the saved one; an unchanged ETag costs no request.
        for (auto it = ListedETag.cbegin(); it != ListedETag.cend(); ++it) {
            const int c = CardByKey.value(it.key(), -1);
            const TCard* card = c < 0 ? nullptr : &Cards[std::size_t(c)];
            if (!card || card->State.Refetch || card->State.ETag != it.value())
                hrefs << ListedHref.value(it.key());
        }
        // Cards marked for refetch that an incremental listing did not name are fetched too, as
        // long as they are still on the server.
        for (const TCard& card : Cards)
            if (card.State.Refetch && card.OnServer && !ListedETag.contains(card.Key))
                hrefs << card.State.Href;
        // Sorted so requests go out in a fixed order, whatever the hash order.
        std::sort(hrefs.begin(), hrefs.end());
        QVector<TFetchedCard> cards;
        if (!Client().FetchCards(Book, hrefs, cards, kFetchBatch))
            return ServerFailed();
        for (const TFetchedCard& card : cards) {
            const QString key = TCardDavClient::HrefKey(Book, card.Href);
            // A card that vanished between listing and fetch is handled as deleted.
            if (card.Missing) {
                DeletedKeys.insert(key);
                if (const int c = CardByKey.value(key, -1); c >= 0)
                    Cards[std::size_t(c)].OnServer = false;
                continue;
            }
            // One oversized card stops the whole run before anything is decided or changed, and so
            // does a card that cannot be parsed.
            if (card.TooLarge) {
                Message = QStringLiteral("Die Karte %1 auf dem Server ist größer als 1 MiB und "
                                         "wird nicht übernommen. Verkleinern Sie sie (etwa ihr "
                                         "Foto) auf dem anderen Gerät.")
                              .arg(card.Href);
                return false;
            }
            TFetched one{card.Href, card.ETag, card.Text, {}};
            QString problem;
            if (!ReadServerCard(card.Text, DefaultCategory, one.Card, problem)) {
                Message = QStringLiteral("Die Karte %1 auf dem Server ist unbrauchbar: %2.")
                              .arg(card.Href, problem);
                return false;
            }
            // Cards there never land where the sync does not look.
            if (one.Card.Values[TSyncField::Category] == ConflictCategory)
                one.Card.Values[TSyncField::Category] = DefaultCategory;
            fetched.push_back(std::move(one));
        }
        return true;
    }

    // --- deciding -----------------------------------------------------------------------

    QStringList PlanLocal, PlanServer;

    struct TRecordUpdate {
        int Record;
        TSyncValues Values;
        bool Copy; // keep the record as it was in the conflict category
    };
    std::vector<TRecordUpdate> Updates;
    struct TNewRecord {
        TSyncValues Values;
        int Card;
    };
    std::vector<TNewRecord> NewRecords;

    // Counts one conflict copy and adds a plan line naming the conflicting fields.
    void NoteConflict(const QStringList& fields) {
        ++Report.ConflictCopies;
        PlanLocal << QStringLiteral("Konfliktkopie in „%1“ (%2)")
                         .arg(ConflictCategory, fields.join(QStringLiteral(", ")));
    }

    void UpdateRecord(int r, const TSyncValues& values, const QStringList& conflicts) {
        TRecord& record = Records[std::size_t(r)];
        if (!conflicts.isEmpty())
            NoteConflict(conflicts);
        // An unchanged record queues nothing. Otherwise the plan line lists the fields that
        // change, and Copy asks ApplyLocally to keep the old record first.
        if (values == record.Values)
            return;
        QStringList fields;
        for (int i = 0; i < kSyncFieldCount; ++i)
            if (values.Fields[i] != record.Values.Fields[i])
                fields << SyncFieldLabel(TSyncField(i));
        PlanLocal << QStringLiteral("Geändert: %1").arg(fields.join(QStringLiteral(", ")));
        ++Report.Local.Changed;
        Updates.push_back({r, values, !conflicts.isEmpty()});
    }

    // Appends a card known only from the server, unpaired, and registers its key.
    int AddCard(const TFetched& fetched) {
        TCard card;
        card.State.Uid = fetched.Card.Uid;
        card.State.Href = fetched.Href;
        card.Key = TCardDavClient::HrefKey(Book, fetched.Href);
        CardByKey.insert(card.Key, int(Cards.size()));
        Cards.push_back(std::move(card));
        return int(Cards.size()) - 1;
    }

    // The card now holds the server's text, and the record (when there is one) agrees with
    // it where values says.
    void TakeServerText(TCard& card, const TFetched& fetched) {
        // The text becomes the new base and its values' digest the synced state. The record key
        // another program noted no longer applies.
        card.State.Base = fetched.Text;
        card.State.ETag = fetched.ETag;
        card.State.Uploading = false;
        card.State.Refetch = false;
        card.State.Values = fetched.Card.Values.Digest();
        card.State.RecordKey.clear();
        card.OnServer = true;
        card.BaseCard = fetched.Card;
        card.BaseRead = true;
    }

    // Queues a record that ApplyLocally creates and pairs with card c.
    void NewRecordFrom(int c, const TSyncValues& values) {
        ++Report.Local.New;
        PlanLocal << QStringLiteral("Neu");
        NewRecords.push_back({values, c});
    }

    void Upload(int c, bool isNew) { Uploads.push_back({c, isNew}); }

    // Works in three passes: fetched cards, then saved cards that were not fetched, then records
    // without a card. It only plans; the book is untouched until ApplyLocally.
    void Decide(const std::vector<TFetched>& fetched) {
        // Cards the server changed or has new; records not paired yet by name, for those
        // that are new to both sides.
        QMultiHash<QString, int> unpaired;
        QMultiHash<QByteArray, int> unpairedAlike; // the very values: a record pulled before
        // Filled from the back so lookups meet the earliest record first; records paired during
        // the loop below are skipped by checking Card.
        for (int r = int(Records.size()) - 1; r >= 0; --r)
            if (Records[std::size_t(r)].Card < 0) {
                unpaired.insert(NameKey(Records[std::size_t(r)].Values), r);
                unpairedAlike.insert(Records[std::size_t(r)].Digest, r);
            }
        QSet<int> seen;
        for (const TFetched& f : fetched) {
            const QString key = TCardDavClient::HrefKey(Book, f.Href);
            int c = CardByKey.value(key, -1);
            if (c >= 0) {
                seen.insert(c);
                TCard& card = Cards[std::size_t(c)];
                // Copied before TakeServerText replaces the card's base with the server's new
                // text.
                const TServerCard base = BaseOf(card);
                // The record digest at the last sync; a different current digest means the record
                // changed here.
                const QByteArray synced = card.State.Values;
                const int r = card.Record;
                TakeServerText(card, f);
                if (r < 0) {
                    // Deleted here, changed there: the change wins and the record comes back.
                    NewRecordFrom(c, f.Card.Values);
                    continue;
                }
                TRecord& record = Records[std::size_t(r)];
                const bool changedHere = record.Digest != synced;
                QStringList conflicts;
                // Changed here with a readable base: three-way merge. Changed here without one:
                // fill-in merge. Unchanged here: the server's values as they are.
                const TSyncValues merged =
                    changedHere && !base.Uid.isEmpty()
                        ? MergeWithBase(base.Values, record.Values, f.Card.Values, conflicts)
                    : changedHere ? MergeWithoutBase(record.Values, f.Card, conflicts)
                                  : f.Card.Values;
                UpdateRecord(r, merged, conflicts);
                // Merged values the server lacks, such as a local change that won, go back up.
                if (merged != f.Card.Values)
                    Upload(c, false);
                continue;
            }
            // A card new to us: perhaps a record here is the same person.
            c = AddCard(f);
            seen.insert(c);
            TCard& card = Cards[std::size_t(c)];
            TakeServerText(card, f);
            int match = -1;
            // First looks for a record with identical values, then for one that is the same person
            // by name; only records still free count.
            const QByteArray digest = f.Card.Values.Digest();
            for (auto it = unpairedAlike.find(digest);
                 it != unpairedAlike.end() && it.key() == digest; ++it)
                if (Records[std::size_t(it.value())].Card < 0) {
                    match = it.value();
                    break;
                }
            const QString name = NameKey(f.Card.Values);
            for (auto it = unpaired.find(name);
                 match < 0 && it != unpaired.end() && it.key() == name; ++it)
                if (Records[std::size_t(it.value())].Card < 0 &&
                    SamePerson(Records[std::size_t(it.value())].Values, f.Card.Values)) {
                    match = it.value();
                    break;
                }
            if (match < 0) {
                // No match: the card becomes a new record.
                NewRecordFrom(c, f.Card.Values);
                continue;
            }
            Pair(match, c);
            QStringList conflicts;
            const TSyncValues merged =
                MergeWithoutBase(Records[std::size_t(match)].Values, f.Card, conflicts);
            UpdateRecord(match, merged, conflicts);
            if (merged != f.Card.Values)
                Upload(c, false);
        }

        // Cards the server no longer has, and cards it did not change.
        for (int c = 0; c < int(Cards.size()); ++c) {
            // Cards fetched above are done; this pass covers saved cards the server deleted or did
            // not change.
            if (seen.contains(c))
                continue;
            TCard& card = Cards[std::size_t(c)];
            const int r = card.Record;
            // Compared with the digest at the last sync; a card without a record never counts as
            // changed here.
            const bool changedHere = r >= 0 && Records[std::size_t(r)].Digest != card.State.Values;
            if (DeletedKeys.contains(card.Key) || !card.OnServer) {
                if (r < 0) {
                    // Gone on both sides, so the card is forgotten.
                    card.Gone = true;
                } else if (changedHere || card.State.Uploading || Outside) {
                    // Changed here and deleted there, not uploaded yet, or a run that deletes
                    // nothing: up it goes (again).
                    card.OnServer = false;
                    // Without an ETag the card is sent as new.
                    card.State.ETag.clear();
                    Upload(c, true);
                } else {
                    // Otherwise the server's deletion is followed here.
                    Records[std::size_t(r)].Deleted = true;
                    ++LocalDeletes;
                    ++Report.Local.Deleted;
                    PlanLocal << QStringLiteral("Gelöscht");
                    card.Gone = true;
                }
                continue;
            }
            if (r >= 0) {
                // Unchanged on the server but changed here, so it is sent with its ETag.
                if (changedHere)
                    Upload(c, false);
                continue;
            }
            // On the server, unchanged, without record here.
            if (Outside) {
                // After a change from outside nothing is deleted: the card comes back.
                NewRecordFrom(c, BaseOf(card).Values);
            } else {
                // The record was deleted here, so the card is deleted there; TooMuchDeleted counts
                // it.
                ServerDeletes.push_back(c);
                ++Report.Server.Deleted;
                PlanServer << QStringLiteral("Gelöscht");
            }
        }

        // Records new here.
        for (int r = 0; r < int(Records.size()); ++r) {
            TRecord& record = Records[std::size_t(r)];
            // Records that are deleted or outside the chosen categories get no card.
            if (record.Card >= 0 || record.Deleted || !TakesPart(record))
                continue;
            TCard card;
            // A fresh UID names the card; the href is resolved against the book URL and kept as a
            // path, as listings name cards.
            card.State.Uid = NewCardUid();
            // Under its UID, as the server would name it: the path from its root.
            card.State.Href = Book.resolved(QUrl(card.State.Uid + QStringLiteral(".vcf")))
                                  .path(QUrl::FullyEncoded);
            // Stays set until a PUT succeeds. State saves it, so a later run recognizes the card
            // by its key once a listing names it.
            card.State.Uploading = true;
            card.Key = TCardDavClient::HrefKey(Book, card.State.Href);
            card.OnServer = false;
            CardByKey.insert(card.Key, int(Cards.size()));
            Cards.push_back(std::move(card));
            Pair(r, int(Cards.size()) - 1);
            Upload(int(Cards.size()) - 1, true);
        }
        // Counted from the queue at the end, because uploads are queued from several places above.
        for (const TUpload& upload : Uploads) {
            if (upload.New) {
                ++Report.Server.New;
                PlanServer << QStringLiteral("Neu");
            } else {
                ++Report.Server.Changed;
                PlanServer << QStringLiteral("Geändert");
            }
        }
    }

    bool TooMuchDeleted() {
        // Paired records plus unpaired ones taking part give the total that local deletions are
        // weighed against.
        int takingPart = 0;
        for (const TRecord& record : Records)
            if (record.Card >= 0 || TakesPart(record))
                ++takingPart;
        // More than a fifth stops the run: with 100 taking part, 21 deletions stop it and 20 do
        // not. On the server, more than 20 cards stop it whatever the total.
        const bool local = LocalDeletes > 0 && LocalDeletes * 5 > takingPart;
        const bool server = int(ServerDeletes.size()) > kMaxServerDeletes;
        if (!local && !server)
            return false;
        // Nothing has been changed at this point; Run returns MassDelete.
        Message = QStringLiteral("Die Synchronisation würde %1 hier und %2 auf dem Server "
                                 "löschen; sie hält an, ohne etwas zu ändern.")
                      .arg(Count(LocalDeletes, "Adresse", "Adressen"),
                           Count(int(ServerDeletes.size()), "Karte", "Karten"));
        return true;
    }

    // --- doing --------------------------------------------------------------------------

    void ApplyLocally() {
        // Updates come first, and each conflicting record is copied before its values are
        // overwritten.
        for (const TRecordUpdate& update : Updates) {
            TRecord& record = Records[std::size_t(update.Record)];
            if (update.Copy)
                KeepCopy(*record.Entry);
            SetValues(*record.Entry, update.Values);
            record.Values = update.Values;
            record.Digest = update.Values.Digest();
        }
        // New records are appended to both the book and Records and paired with their cards, so
        // the saved state ties them together.
        for (const TNewRecord& created : NewRecords) {
            TAddressEntry& entry = E.FBook.AddressList->Add();
            SetValues(entry, created.Values);
            TRecord record;
            record.Entry = &entry;
            record.Values = created.Values;
            record.Digest = created.Values.Digest();
            Records.push_back(std::move(record));
            Pair(int(Records.size()) - 1, created.Card);
        }
        // Removals come last, after every other use of the entries; clearing Entry makes sure each
        // record is removed only once.
        for (TRecord& record : Records)
            if (record.Deleted && record.Entry) {
                E.FBook.AddressList->Remove(record.Entry);
                record.Entry = nullptr;
                BookChanged = true;
            }
    }

    // The local side of a conflict, whole, where the sync never looks.
    void KeepCopy(const TAddressEntry& entry) {
        // Copies the whole entry into the conflict category, creating that category with the
        // new-category image if it is missing; ReadRecords skips it in every later run.
        TAddressEntry& copy = E.FBook.AddressList->Add(entry);
        copy.CategoryId = CategoryId(ConflictCategory, ImageIndex::NewCategory);
        BookChanged = true;
    }

    void SetValues(TAddressEntry& entry, const TSyncValues& values) {
        SetRecordValues(entry, values);
        const QString& category = values[TSyncField::Category];
        // Reassigned when the name differs or the id is unknown. A missing default category is
        // created with the import image, any other with the new-category image.
        if (CategoryOf(entry) != category || !CategoryNames.contains(entry.CategoryId))
            entry.CategoryId =
                CategoryId(category, category == DefaultCategory ? ImageIndex::Import
                                                                 : ImageIndex::NewCategory);
        // Every entry written in this run gets the same change time.
        entry.LastChanged = Now;
        BookChanged = true;
    }

    // The state as it stands; cards that are gone are left out.
    TSyncState State(const QByteArray& bookDigest) const {
        // The rest of the saved state, including the LastRun and LastOutcome that Run sets before
        // its second save, is carried over.
        TSyncState state = E.FState;
        state.Cards.clear();
        for (const TCard& card : Cards)
            if (!card.Gone)
                state.Cards.append(card.State);
        state.Token = Token;
        state.NoSyncReport = NoSyncReport;
        state.BookDigest = bookDigest;
        return state;
    }

    // The book is written first, and only when changed. The digest it yields goes into the state,
    // so the next run does not count the book as changed from outside.
    bool Save(QByteArray& bookDigest) {
        if (BookChanged) {
            if (!E.FSaveBook(bookDigest, Message))
                return false;
            BookChanged = false;
        }
        const TSyncState state = State(bookDigest);
        // Only a saved state replaces the engine's; on failure FState keeps the previous one.
        if (!E.FSaveState(state, Message))
            return false;
        E.FState = state;
        return true;
    }

    // The text to send for a card: its base with the record's values over it.
    bool CardText(TCard& card, QString& text) {
        // Every queued upload's card has a record, so the index is valid.
        const TRecord& record = Records[std::size_t(card.Record)];
        QString problem;
        // PatchCard lays the record's values over the base, given the UID, the default category
        // and the current time.
        if (PatchCard(card.State.Base, card.State.Uid, record.Values, DefaultCategory,
                      TClock::Now(), text, problem))
            return true;
        // A card that cannot be patched is skipped with a warning rather than failing the run.
        Report.Warnings << QStringLiteral("Die Karte %1 kann nicht geändert werden: %2")
                               .arg(card.State.Href, problem);
        return false;
    }

    // Written down before anything is sent: what a new card will be.
    void WriteDownNewCards() {
        for (const TUpload& upload : Uploads) {
            TCard& card = Cards[std::size_t(upload.Card)];
            // Only cards not yet on the server: those of new records, and earlier uploads that
            // never completed.
            if (!card.State.Uploading)
                continue;
            QString text;
            if (CardText(card, text)) {
                // Saved before any request, this text and the record digest let the card go up
                // again under the same href and UID if the run breaks off.
                card.State.Base = text;
                // BaseOf parses the new base again when it is next asked.
                card.BaseRead = false;
                card.State.Values = Records[std::size_t(card.Record)].Digest;
            }
        }
    }

    // A 412: the server's card changed meanwhile. Fetched, merged against the base, and
    // written once more.
    bool Refresh(TCard& card, bool& again) {
        again = false;
        QVector<TFetchedCard> fresh;
        if (!Client().FetchCards(Book, {card.State.Href}, fresh, 1))
            return ServerFailed();
        // Missing, too large, unreadable or carrying another UID: the card is marked for refetch
        // and left for the next run without another PUT.
        if (fresh.isEmpty() || fresh.first().Missing || fresh.first().TooLarge) {
            card.State.Refetch = true;
            return true;
        }
        TFetched f{card.State.Href, fresh.first().ETag, fresh.first().Text, {}};
        QString problem;
        if (!ReadServerCard(f.Text, DefaultCategory, f.Card, problem) ||
            f.Card.Uid != card.State.Uid) {
            card.State.Refetch = true;
            return true;
        }
        // The merge weighs the last synced base against the record and the fresh server card.
        const TServerCard base = BaseOf(card);
        TRecord& record = Records[std::size_t(card.Record)];
        QStringList conflicts;
        const TSyncValues merged =
            MergeWithBase(base.Values, record.Values, f.Card.Values, conflicts);
        // A conflict keeps a copy right away; this runs after the first save, so the second save
        // in Run writes it.
        if (!conflicts.isEmpty()) {
            ++Report.ConflictCopies;
            KeepCopy(*record.Entry);
        }
        if (merged != record.Values) {
            SetValues(*record.Entry, merged);
            record.Values = merged;
            record.Digest = merged.Digest();
            ++Report.Local.Changed;
        }
        TakeServerText(card, f);
        // again asks for another PUT, now with the fresh ETag, only when the merge holds values
        // the server lacks.
        again = merged != f.Card.Values;
        return true;
    }

    bool SendUploads() {
        for (const TUpload& upload : Uploads) {
            TCard& card = Cards[std::size_t(upload.Card)];
            // At most two PUTs per card: the first, and one more after a 412 and a refresh.
            for (int attempt = 0; attempt < 2; ++attempt) {
                QString text;
                if (!CardText(card, text))
                    break;
                // On the retry the card counts as new only if the refresh left it without an ETag.
                const bool isNew = attempt == 0 ? upload.New : card.State.ETag.isEmpty();
                TPutOutcome outcome;
                // A failed request ends all sending; cards already sent keep their new state,
                // which Run still saves.
                if (!Client().Put(Book, card.State.Href, text.toUtf8(),
                                  isNew ? QByteArray() : card.State.ETag, outcome))
                    return ServerFailed();
                if (!outcome.PreconditionFailed()) {
                    QString problem;
                    TServerCard sent;
                    // The text just sent is parsed back and becomes the card's base and synced
                    // values.
                    ReadServerCard(text, DefaultCategory, sent, problem);
                    card.State.Base = text;
                    card.State.ETag = outcome.ETag;
                    card.State.Uploading = false;
                    card.State.Refetch = outcome.ETag.isEmpty(); // the server's own text
                    card.State.Values = sent.Values.Digest();
                    card.State.RecordKey.clear();
                    card.BaseCard = sent;
                    card.BaseRead = true;
                    card.OnServer = true;
                    // Remembers the ETag per key so TokenAfterUploads can tell our own changes
                    // from anyone else's.
                    Sent.insert(card.Key, outcome.ETag);
                    break;
                }
                bool again = false;
                if (!Refresh(card, again))
                    return false;
                if (!again)
                    break;
                // A second 412 that still leaves local values to send: the card waits for the next
                // run.
                if (attempt == 1) {
                    card.State.Refetch = true;
                    Report.Warnings << QStringLiteral("Die Karte %1 änderte sich während der "
                                                      "Synchronisation; sie folgt beim nächsten "
                                                      "Mal.")
                                           .arg(card.State.Href);
                }
            }
        }
        for (int c : ServerDeletes) {
            TCard& card = Cards[std::size_t(c)];
            bool changed = false;
            // The delete carries the last known ETag; changed reports that the server's card
            // changed since then.
            if (!Client().Delete(Book, card.State.Href, card.State.ETag, changed))
                return ServerFailed();
            if (!changed) {
                card.Gone = true;
                // Recorded with an empty ETag, which TokenAfterUploads accepts only among
                // deletions.
                Sent.insert(card.Key, QByteArray());
                continue;
            }
            // Changed there while deleted here: the change wins and the record comes back.
            card.State.Refetch = true;
            // No longer counted as a delete. The card is unpaired and its synced digest is
            // cleared, so no record pairs with it by digest; the next run refetches it and
            // restores a record.
            --Report.Server.Deleted;
            Report.Warnings << QStringLiteral("Die Karte %1 wurde auf dem Server geändert und "
                                              "kommt beim nächsten Mal zurück.")
                                   .arg(card.State.Href);
            card.Record = -1;
            card.State.Values.clear();
        }
        return true;
    }

    QHash<QString, QByteArray> Sent; // key: the ETag the server gave (empty for a delete)

    // The token after our own changes; kept only when the changes since are ours alone, else
    // the next run lists them again.
    void TokenAfterUploads() {
        // There is nothing to confirm when nothing was sent, and no token exists without the sync
        // report.
        if (Sent.isEmpty() || NoSyncReport)
            return;
        TSyncListing listing;
        bool unavailable = false;
        // On a failed request the listing's token is kept; the next run lists our own uploads
        // again, and their ETags then match the saved ones.
        if (!Client().SyncCollection(Book, Token, listing, unavailable))
            return;
        bool othersToo = false;
        for (const TCardRef& ref : listing.Changed) {
            const QString key = TCardDavClient::HrefKey(Book, ref.Href);
            const auto sent = Sent.constFind(key);
            // A change is ours only if it comes from a PUT we made and carries the ETag the server
            // returned. Anything else, including a card we deleted that now shows as changed,
            // belongs to someone else and is fetched next time.
            if (sent == Sent.cend() || sent->isEmpty() || *sent != ref.ETag) {
                othersToo = true;
                if (const int c = CardByKey.value(key, -1); c >= 0)
                    Cards[std::size_t(c)].State.Refetch = true;
            }
        }
        // A deletion counts as ours for any key we sent.
        for (const QString& href : listing.Deleted)
            if (!Sent.contains(TCardDavClient::HrefKey(Book, href)))
                othersToo = true;
        // The token moves past the changes only when every one of them is ours.
        if (!othersToo)
            Token = listing.Token;
    }
};

TSyncResult TSyncEngine::Run(const TSyncOptions& options, const QByteArray& bookDigest,
                             TSyncReport& report, QString& message) {
    report = TSyncReport();
    message.clear();
    TRun run(*this, options, report, message);
    // Report.Requests is the difference of the transport's request counter across the run, on
    // every way out.
    const int requestsBefore = FClient.Transport().RequestCount();
    const auto finish = [&](TSyncResult result) {
        report.Requests = FClient.Transport().RequestCount() - requestsBefore;
        return result;
    };
    // No saved digest, or one that differs from the book's, means the book changed outside the
    // sync, so this run deletes nothing.
    run.Outside = FState.BookDigest.isEmpty() || FState.BookDigest != bookDigest;
    run.ReadRecords();
    run.ReadCards();
    // Pairing uses local data only and happens before any request.
    run.PairRecords();
    if (!run.List())
        return finish(TSyncResult::ServerProblem);
    std::vector<TRun::TFetched> fetched;
    if (!run.Fetch(fetched))
        return finish(TSyncResult::ServerProblem);
    run.Decide(fetched);
    // The guard also runs before a dry run, so a dry run reports a mass delete too.
    if (!options.AllowMassDelete && run.TooMuchDeleted())
        return finish(TSyncResult::MassDelete);
    if (options.DryRun) {
        // Alike lines once, with how often.
        const auto tell = [&](const QStringList& lines, const QString& side) {
            QStringList order;
            QHash<QString, int> counts;
            for (const QString& line : lines)
                if (counts[line]++ == 0)
                    order << line;
            for (const QString& line : order)
                report.Plan << QStringLiteral("%1: %2 × %3").arg(side).arg(counts[line]).arg(line);
        };
        tell(run.PlanLocal, QStringLiteral("Hier"));
        tell(run.PlanServer, QStringLiteral("Server"));
        // A dry run returns before anything is written or sent.
        return finish(TSyncResult::Done);
    }

    run.ApplyLocally();
    // Book changes and new card texts are saved before the first request that changes the server;
    // if that save fails, nothing is sent.
    run.WriteDownNewCards();
    QByteArray digest = bookDigest;
    if (!run.Save(digest))
        return finish(TSyncResult::LocalProblem);
    // On failure SendUploads leaves the server's message in message; it is kept aside here and set
    // back after saving.
    const bool sent = run.SendUploads();
    if (sent)
        run.TokenAfterUploads();
    const QString serverProblem = message;
    // LastRun and LastOutcome go into FState now so that State copies them into the second save.
    FState.LastRun = TClock::Now();
    FState.LastOutcome = sent ? SyncReportLines(report).join(u'\n') : serverProblem;
    // Saved even after a server failure, so the cards already sent are recorded.
    if (!run.Save(digest))
        return finish(TSyncResult::LocalProblem);
    if (!sent) {
        message = serverProblem;
        return finish(TSyncResult::ServerProblem);
    }
    return finish(TSyncResult::Done);
}

} // namespace vindera
