#pragma once

// CardDAV (RFC 6352) over a TDavTransport: finding the address books, listing what changed
// (RFC 6578 sync-collection, or all ETags by PROPFIND), fetching cards in batches, and
// writing and deleting cards under their ETags. Every answer is checked before it is used: a
// card outside the address book, an answer that is not the expected XML or a status that
// means failure stops the call with a German message.

#include "sync/DavTransport.h"
#include "sync/DavXml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace vindera {

struct TAddressBookInfo {
    QUrl Url;
    QString DisplayName;
};

struct TCollectionInfo {
    QString DisplayName;
    QString SyncToken;
    bool SupportsSyncCollection = false;
};

// A card as a listing names it.
struct TCardRef {
    QString Href; // the path as the server wrote it
    QByteArray ETag;
};

struct TSyncListing {
    QVector<TCardRef> Changed; // new or changed since the token
    QStringList Deleted;       // hrefs gone since the token
    QString Token;             // the server's token after these changes
};

struct TFetchedCard {
    QString Href;
    QByteArray ETag;
    QString Text;
    bool Missing = false;  // the server no longer has it
    bool TooLarge = false; // larger than kMaxCardBytes: not read
};

struct TPutOutcome {
    int Status = 0;
    QByteArray ETag; // the new ETag when the server sent one
    bool PreconditionFailed() const { return Status == 412; }
};

// What went wrong in the last call.
struct TDavProblem {
    enum class TKind {
        None,
        Unreachable, // no answer (network, timeout, certificate, redirect, size)
        Login,       // 401: user name or password wrong
        Answer,      // an answer that cannot be used
    };
    TKind Kind = TKind::None;
    TDavFailure Failure = TDavFailure::None; // for Unreachable: why
    QString Message;
    QByteArray CertificateSha256; // a refused certificate's fingerprint
};

class TCardDavClient {
public:
    explicit TCardDavClient(TDavTransport& transport) : FTransport(transport) {}

    // The address books start leads to: start itself when it is one, else those of the
    // principal's home set (the server's root also through /.well-known/carddav).
    bool Discover(const QUrl& start, QVector<TAddressBookInfo>& books);

    bool CollectionInfo(const QUrl& book, TCollectionInfo& info);

    // What changed since token (everything for an empty token). False with unavailable set
    // and no problem when the server no longer knows the token or offers no sync report: then
    // only a full listing tells.
    bool SyncCollection(const QUrl& book, const QString& token, TSyncListing& listing,
                        bool& unavailable);

    // Every card with its ETag (PROPFIND, depth 1).
    bool ListCards(const QUrl& book, QVector<TCardRef>& cards);

    // The cards of hrefs, in requests of at most batch hrefs each. A card the server lacks
    // comes back Missing; one above the size limit TooLarge.
    bool FetchCards(const QUrl& book, const QStringList& hrefs, QVector<TFetchedCard>& cards,
                    int batch = 500);

    // PUT of a card: with ifMatch empty only when no card is there yet (If-None-Match: *),
    // otherwise only over that ETag. A 412 is an outcome, not a problem.
    bool Put(const QUrl& book, const QString& href, const QByteArray& vcard,
             const QByteArray& ifMatch, TPutOutcome& outcome);
    // DELETE under If-Match; a 404 (already gone) counts as done, a 412 is told by *changed.
    bool Delete(const QUrl& book, const QString& href, const QByteArray& etag, bool& changed);

    const TDavProblem& Problem() const { return FProblem; }
    TDavTransport& Transport() { return FTransport; }

    // The card's address for href; invalid when href lies outside the address book (another
    // origin, above it, or the address book itself).
    static QUrl CardUrl(const QUrl& book, const QString& href);
    // The form two hrefs of one card share (decoded path).
    static QString HrefKey(const QUrl& book, const QString& href);

private:
    TDavResponse Request(const QByteArray& method, const QUrl& url, const QByteArray& body,
                         QList<QPair<QByteArray, QByteArray>> headers = {});
    bool Fail(TDavProblem::TKind kind, const QString& message);
    bool Failed(const TDavResponse& response); // sets the problem of a transport failure
    bool StatusProblem(const TDavResponse& response, const QString& what);
    bool ReadMultiStatus(const TDavResponse& response, const QString& what, TMultiStatus& parsed);
    bool FindPrincipalBooks(const QUrl& start, QVector<TAddressBookInfo>& books, bool& found);
    bool BooksOfHome(const QUrl& home, QVector<TAddressBookInfo>& books);

    TDavTransport& FTransport;
    TDavProblem FProblem;
};

} // namespace vindera
