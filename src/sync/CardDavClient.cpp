/*
 * Implements the CardDAV operations of TCardDavClient on top of TDavTransport. Each public call
 * resets FProblem and sends PROPFIND, REPORT, PUT or DELETE through Request. It then checks the
 * transport result, the HTTP status and, where one is expected, the 207 multistatus body. Any
 * failure fills FProblem and returns false. Every href, whether it comes from the server or the
 * caller, passes through CardUrl before it is used, so only addresses below the address book on
 * its own origin are touched. Discover probes the well-known address and the given one, then the
 * principal and its home sets. SyncCollection follows paged sync tokens.
 */
#include "sync/CardDavClient.h"

#include <QHash>

#include <algorithm>

namespace vindera {

namespace {

const QByteArray kXmlType = QByteArrayLiteral("application/xml; charset=utf-8");
constexpr int kMaxSyncRounds = 1000; // a server that pages its changes gets this many pages

// Removes the user-info part of the URL, so names and passwords written into an address do not
// show up in messages.
QString Shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// TolerantMode accepts hrefs with characters that a server left unencoded; the href is resolved
// relative to base.
QUrl Resolve(const QUrl& base, const QString& href) {
    return base.resolved(QUrl(href, QUrl::TolerantMode));
}

// The trailing slash makes "/ab" and "/ab/" compare equal as the same collection.
QString DirectoryPath(const QUrl& url) {
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QUrl TCardDavClient::CardUrl(const QUrl& book, const QString& href) {
    const QUrl url = Resolve(book, href);
    // An href whose resolved address is not of the same origin as the book, as
    // TDavTransport::SameOrigin judges it, is refused outright.
    if (!url.isValid() || !TDavTransport::SameOrigin(url, book))
        return QUrl();
    const QString base = DirectoryPath(book);
    const QString path = url.path(QUrl::FullyDecoded);
    // Resolving took out "." and ".."; what is left must lie below the address book.
    if (!path.startsWith(base) || path.size() == base.size() ||
        path.contains(QLatin1String("/../")))
        return QUrl();
    return url;
}

// Two spellings of one card, such as "/ab/a%20b.vcf" and "/ab/a b.vcf", give the same decoded key,
// which is how listings and multiget answers are matched.
QString TCardDavClient::HrefKey(const QUrl& book, const QString& href) {
    return Resolve(book, href).path(QUrl::FullyDecoded);
}

TDavResponse TCardDavClient::Request(const QByteArray& method, const QUrl& url,
                                     const QByteArray& body,
                                     QList<QPair<QByteArray, QByteArray>> headers) {
    // The XML type is added only when there is a body and the caller set no Content-Type, so Put
    // keeps its text/vcard. headers is taken by value, so the append does not alter the caller's
    // list.
    if (!body.isEmpty() && std::none_of(headers.begin(), headers.end(), [](const auto& header) {
            return header.first == "Content-Type";
        }))
        headers.append(qMakePair(QByteArray("Content-Type"), kXmlType));
    return FTransport.Send({method, url, body, headers});
}

// Always returns false, so callers can end with return Fail(...).
bool TCardDavClient::Fail(TDavProblem::TKind kind, const QString& message) {
    FProblem.Kind = kind;
    FProblem.Message = message;
    return false;
}

// Copies the transport's failure reason and any refused certificate fingerprint into FProblem, so
// the caller can tell a redirect or certificate refusal from other network errors.
bool TCardDavClient::Failed(const TDavResponse& response) {
    FProblem.CertificateSha256 = response.CertificateSha256;
    FProblem.Failure = response.Failure;
    return Fail(TDavProblem::TKind::Unreachable, response.Message);
}

// A 401 becomes a Login problem naming the host; every other status becomes an Answer problem. 507
// is tested before the general ">= 500" branch, so a 502, for example, gives "einen Fehler (502,
// <address>)".
bool TCardDavClient::StatusProblem(const TDavResponse& response, const QString& what) {
    const int status = response.Status;
    const QString where = Shown(response.Url);
    if (status == 401)
        return Fail(TDavProblem::TKind::Login,
                    QStringLiteral("Der Server %1 hat die Anmeldung abgelehnt: Benutzername oder "
                                   "Passwort stimmen nicht.")
                        .arg(response.Url.host()));
    QString message;
    if (status == 403)
        message = QStringLiteral("Der Server verweigert %1 (403, %2).").arg(what, where);
    else if (status == 404)
        message = QStringLiteral("Beim %1 meldet der Server, dass es %2 nicht gibt (404).")
                      .arg(what, where);
    else if (status == 507)
        message = QStringLiteral("Beim %1 meldet der Server, dass sein Speicher voll ist (507).")
                      .arg(what);
    else if (status >= 500)
        message = QStringLiteral("Beim %1 meldet der Server einen Fehler (%2, %3).")
                      .arg(what)
                      .arg(status)
                      .arg(where);
    else
        message = QStringLiteral("Beim %1 antwortet der Server unerwartet (%2, %3).")
                      .arg(what)
                      .arg(status)
                      .arg(where);
    return Fail(TDavProblem::TKind::Answer, message);
}

bool TCardDavClient::ReadMultiStatus(const TDavResponse& response, const QString& what,
                                     TMultiStatus& parsed) {
    // Any status other than 207 Multi-Status, including a 200, is treated as a status problem.
    if (response.Status != 207)
        return StatusProblem(response, what);
    QString error;
    if (!ParseMultiStatus(response.Body, parsed, error))
        return Fail(TDavProblem::TKind::Answer,
                    QStringLiteral("Beim %1 kam eine unbrauchbare Antwort: %2").arg(what, error));
    return true;
}

// Probes two addresses: the well-known address first when start is the server root, otherwise
// start first. The loop stops at the first probe that found a book or a home set. A probe that
// answers "not here" leaves found false and moves on to the next address.
bool TCardDavClient::Discover(const QUrl& start, QVector<TAddressBookInfo>& books) {
    books.clear();
    FProblem = TDavProblem();
    const QString path = start.path();
    const QUrl wellKnown = start.resolved(QUrl(QStringLiteral("/.well-known/carddav")));
    const bool root = path.isEmpty() || path == QLatin1String("/");
    // A well-known address that leads to another host is not followed; the given address
    // may still be the right one.
    TDavProblem refused;
    for (const QUrl& url : root ? QList<QUrl>{wellKnown, start} : QList<QUrl>{start, wellKnown}) {
        bool found = false;
        if (!FindPrincipalBooks(url, books, found)) {
            // Only a redirect refusal on the well-known probe is tolerated; any other failure at
            // either address ends Discover with FProblem as the probe left it.
            if (url != wellKnown || FProblem.Failure != TDavFailure::Redirect)
                return false;
            // The refusal is kept aside and cleared, so the next probe starts clean; it is
            // reported only if no book turns up at all.
            refused = FProblem;
            FProblem = TDavProblem();
            continue;
        }
        if (found)
            break;
    }
    if (books.isEmpty()) {
        if (refused.Kind != TDavProblem::TKind::None) {
            FProblem = refused;
            return false;
        }
        return Fail(TDavProblem::TKind::Answer,
                    QStringLiteral("Unter %1 wurde kein Adressbuch gefunden.").arg(Shown(start)));
    }
    return true;
}

// Returns true with found still false when this address is not a CardDAV entry point. Otherwise it
// takes the address itself when it is an address book, or else reads the home set, directly or
// through the principal, and lists each home with BooksOfHome.
bool TCardDavClient::FindPrincipalBooks(const QUrl& start, QVector<TAddressBookInfo>& books,
                                        bool& found) {
    const QString what = QStringLiteral("Suchen der Adressbücher");
    TDavResponse response = Request(
        "PROPFIND", start,
        PropfindBody({TDavProperty::ResourceType, TDavProperty::DisplayName,
                      TDavProperty::CurrentUserPrincipal, TDavProperty::AddressBookHomeSet}),
        {{"Depth", "0"}});
    // A transport failure, meaning no usable answer, ends the search rather than moving on to the
    // next address.
    if (!response.Ok())
        return Failed(response);
    // Not here: the next place to look.
    if (response.Status == 404 || response.Status == 405 || response.Status == 400 ||
        response.Status == 501)
        return true;
    TMultiStatus parsed;
    if (!ReadMultiStatus(response, what, parsed))
        return false;
    if (parsed.Entries.isEmpty())
        return true;
    // At depth 0 only the first entry is used, as the entry for the requested address.
    const TDavEntry& entry = parsed.Entries.first();
    if (entry.IsAddressBook) {
        books.append({response.Url, entry.DisplayName});
        found = true;
        return true;
    }
    QStringList homes = entry.HomeSetHrefs;
    // hrefs in the answer are resolved against the address that actually answered.
    QUrl base = response.Url;
    // The principal is asked only when the first answer named no home set itself.
    if (homes.isEmpty() && !entry.PrincipalHref.isEmpty()) {
        const QUrl principal = Resolve(response.Url, entry.PrincipalHref);
        response = Request("PROPFIND", principal, PropfindBody({TDavProperty::AddressBookHomeSet}),
                           {{"Depth", "0"}});
        if (!response.Ok())
            return Failed(response);
        if (!ReadMultiStatus(response, what, parsed))
            return false;
        // Every entry of the principal's answer adds its home-set hrefs.
        for (const TDavEntry& e : parsed.Entries)
            homes += e.HomeSetHrefs;
        base = response.Url;
    }
    for (const QString& home : homes) {
        // found is set as soon as any home exists, even one without books, so Discover does not go
        // on to the other address.
        found = true;
        if (!BooksOfHome(Resolve(base, home), books))
            return false;
    }
    return true;
}

// Depth 1 returns the home and its children. Only address-book collections are kept, and a URL
// that is already in books, for example from another home or probe, is not added again.
bool TCardDavClient::BooksOfHome(const QUrl& home, QVector<TAddressBookInfo>& books) {
    const TDavResponse response = Request(
        "PROPFIND", home, PropfindBody({TDavProperty::ResourceType, TDavProperty::DisplayName}),
        {{"Depth", "1"}});
    if (!response.Ok())
        return Failed(response);
    TMultiStatus parsed;
    if (!ReadMultiStatus(response, QStringLiteral("Suchen der Adressbücher"), parsed))
        return false;
    for (const TDavEntry& entry : parsed.Entries) {
        if (!entry.IsAddressBook)
            continue;
        const QUrl url = Resolve(response.Url, entry.Href);
        if (std::none_of(books.begin(), books.end(),
                         [&](const TAddressBookInfo& known) { return known.Url == url; }))
            books.append({url, entry.DisplayName});
    }
    return true;
}

bool TCardDavClient::CollectionInfo(const QUrl& book, TCollectionInfo& info) {
    FProblem = TDavProblem();
    info = TCollectionInfo();
    const TDavResponse response =
        Request("PROPFIND", book,
                PropfindBody({TDavProperty::ResourceType, TDavProperty::DisplayName,
                              TDavProperty::SupportedReportSet, TDavProperty::SyncToken}),
                {{"Depth", "0"}});
    if (!response.Ok())
        return Failed(response);
    TMultiStatus parsed;
    if (!ReadMultiStatus(response, QStringLiteral("Prüfen des Adressbuchs"), parsed))
        return false;
    const auto self =
        std::find_if(parsed.Entries.begin(), parsed.Entries.end(), [&](const TDavEntry& e) {
            return DirectoryPath(Resolve(book, e.Href)) == DirectoryPath(book);
        });
    const TDavEntry* entry = self != parsed.Entries.end() ? &*self
                             : parsed.Entries.isEmpty()   ? nullptr
                                                          : &parsed.Entries.first();
    if (!entry || !entry->IsAddressBook)
        return Fail(TDavProblem::TKind::Answer,
                    QStringLiteral("%1 ist kein Adressbuch.").arg(Shown(book)));
    info.DisplayName = entry->DisplayName;
    info.SyncToken = entry->SyncToken;
    info.SupportsSyncCollection = entry->SupportsSyncCollection;
    return true;
}

// Collects changes page by page. Each REPORT starts from the latest token, and Changed and Deleted
// accumulate across pages, while Token ends up as the last page's token. Any failure returns false
// even after earlier pages succeeded.
bool TCardDavClient::SyncCollection(const QUrl& book, const QString& token, TSyncListing& listing,
                                    bool& unavailable) {
    FProblem = TDavProblem();
    listing = TSyncListing();
    unavailable = false;
    const QString what = QStringLiteral("Abrufen der Änderungen");
    const QString bookKey = DirectoryPath(book);
    QString from = token;
    for (int round = 0; round < kMaxSyncRounds; ++round) {
        const TDavResponse response =
            Request("REPORT", book, SyncCollectionBody(from), {{"Depth", "0"}});
        if (!response.Ok())
            return Failed(response);
        // The server no longer knows the token: unavailable is set and FProblem stays empty, so
        // the caller can fall back to ListCards.
        if ((response.Status == 403 || response.Status == 409) &&
            DavErrorConditions(response.Body).contains(QStringLiteral("valid-sync-token"))) {
            unavailable = true;
            return false;
        }
        if (response.Status == 400 || response.Status == 405 || response.Status == 501) {
            unavailable = true; // no sync report here
            return false;
        }
        TMultiStatus parsed;
        if (!ReadMultiStatus(response, what, parsed))
            return false;
        bool truncated = false;
        for (const TDavEntry& entry : parsed.Entries) {
            const QString key = HrefKey(book, entry.Href);
            // Both forms are compared because the server may name the book without its slash:
            // "/ab" + "/" equals "/ab/".
            if (key == bookKey || key + QLatin1Char('/') == bookKey) {
                // A 507 on the book's own entry means further changes remain, so another round is
                // needed.
                truncated = truncated || entry.Status == 507;
                continue;
            }
            // One card href outside the book fails the whole sync; nothing gathered so far is
            // returned as a success.
            if (!CardUrl(book, entry.Href).isValid())
                return Fail(TDavProblem::TKind::Answer,
                            QStringLiteral("Der Server nennt eine Karte außerhalb des "
                                           "Adressbuchs: %1")
                                .arg(entry.Href));
            if (entry.Status == 404)
                listing.Deleted.append(entry.Href);
            else if (entry.HasETag && !entry.IsCollection)
                listing.Changed.append({entry.Href, entry.ETag});
        }
        // Every page must carry a token, or the next page and the next sync could not start from
        // it.
        if (parsed.SyncToken.isEmpty())
            return Fail(TDavProblem::TKind::Answer,
                        QStringLiteral("Beim %1 nannte der Server keinen neuen Stand.").arg(what));
        listing.Token = parsed.SyncToken;
        if (!truncated)
            return true;
        from = parsed.SyncToken; // the server hands out its changes in pages
    }
    // Reached only after kMaxSyncRounds pages in a row were all marked truncated.
    return Fail(TDavProblem::TKind::Answer,
                QStringLiteral("Der Server hört nicht auf, weitere Änderungen anzukündigen."));
}

// Lists every card for a full comparison. The book itself and its subcollections are skipped, and
// entries without an ETag are dropped silently.
bool TCardDavClient::ListCards(const QUrl& book, QVector<TCardRef>& cards) {
    FProblem = TDavProblem();
    cards.clear();
    const TDavResponse response =
        Request("PROPFIND", book, PropfindBody({TDavProperty::ResourceType, TDavProperty::GetETag}),
                {{"Depth", "1"}});
    if (!response.Ok())
        return Failed(response);
    TMultiStatus parsed;
    if (!ReadMultiStatus(response, QStringLiteral("Auflisten der Karten"), parsed))
        return false;
    const QString bookKey = DirectoryPath(book);
    for (const TDavEntry& entry : parsed.Entries) {
        const QString key = HrefKey(book, entry.Href);
        if (key == bookKey || key + QLatin1Char('/') == bookKey || entry.IsCollection)
            continue;
        if (!CardUrl(book, entry.Href).isValid())
            return Fail(TDavProblem::TKind::Answer,
                        QStringLiteral("Der Server nennt eine Karte außerhalb des Adressbuchs: %1")
                            .arg(entry.Href));
        if (entry.HasETag)
            cards.append({entry.Href, entry.ETag});
    }
    return true;
}

// Requests the cards in slices of batch hrefs; for example, 1200 hrefs with batch 500 make
// requests of 500, 500 and 200. batch must be above zero, since first advances by it. cards
// follows the order of hrefs.
bool TCardDavClient::FetchCards(const QUrl& book, const QStringList& hrefs,
                                QVector<TFetchedCard>& cards, int batch) {
    FProblem = TDavProblem();
    cards.clear();
    const QString what = QStringLiteral("Abrufen der Karten");
    for (qsizetype first = 0; first < hrefs.size(); first += batch) {
        const QStringList part = hrefs.mid(first, batch);
        // Paths from the server's root: a relative href would be read against its root.
        QStringList paths;
        for (const QString& href : part) {
            const QUrl url = CardUrl(book, href);
            if (!url.isValid())
                return Fail(
                    TDavProblem::TKind::Answer,
                    QStringLiteral("Die Karte %1 liegt außerhalb des Adressbuchs.").arg(href));
            // The multiget names each card by its encoded absolute path, not by the href as given.
            paths << url.path(QUrl::FullyEncoded);
        }
        const TDavResponse response =
            Request("REPORT", book, MultigetBody(paths), {{"Depth", "1"}});
        if (!response.Ok())
            return Failed(response);
        TMultiStatus parsed;
        if (!ReadMultiStatus(response, what, parsed))
            return false;
        // Keys are decoded paths, so an answer href spelled differently from the requested one
        // still matches. The pointers refer to parsed, which lives until the end of this slice.
        QHash<QString, const TDavEntry*> byKey;
        for (const TDavEntry& entry : parsed.Entries) {
            if (!CardUrl(book, entry.Href).isValid())
                return Fail(TDavProblem::TKind::Answer,
                            QStringLiteral("Der Server nennt eine Karte außerhalb des "
                                           "Adressbuchs: %1")
                                .arg(entry.Href));
            // If the server lists the same card twice, the later entry replaces the earlier one.
            byKey.insert(HrefKey(book, entry.Href), &entry);
        }
        for (const QString& href : part) {
            // Every requested card must appear in the answer; one left out fails the whole call.
            const TDavEntry* entry = byKey.value(HrefKey(book, href));
            if (!entry)
                return Fail(
                    TDavProblem::TKind::Answer,
                    QStringLiteral("Der Server hat die Karte %1 nicht geliefert.").arg(href));
            TFetchedCard card;
            card.Href = href;
            card.ETag = entry->ETag;
            // A 404, or any error status without address data, makes the card Missing; for
            // example, a 403 without data. A success status without data is a failure instead.
            if (entry->Status == 404 || (!entry->HasAddressData && entry->Status >= 400)) {
                card.Missing = true;
            } else if (!entry->HasAddressData) {
                return Fail(
                    TDavProblem::TKind::Answer,
                    QStringLiteral("Der Server hat die Karte %1 ohne Inhalt geliefert.").arg(href));
            } else {
                card.TooLarge = entry->AddressDataTooLarge;
                card.Text = entry->AddressData;
            }
            cards.append(std::move(card));
        }
    }
    return true;
}

// A 412 returns true with outcome.Status set and no ETag. 200, 201 and 204 succeed, and any other
// status is a StatusProblem.
bool TCardDavClient::Put(const QUrl& book, const QString& href, const QByteArray& vcard,
                         const QByteArray& ifMatch, TPutOutcome& outcome) {
    FProblem = TDavProblem();
    outcome = TPutOutcome();
    const QUrl url = CardUrl(book, href);
    if (!url.isValid())
        return Fail(TDavProblem::TKind::Answer,
                    QStringLiteral("Die Karte %1 liegt außerhalb des Adressbuchs.").arg(href));
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "text/vcard; charset=utf-8"}};
    // With no ETag the PUT may only create: If-None-Match: * makes the server refuse when a card
    // already exists at that address.
    if (ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), ifMatch));
    const TDavResponse response = Request("PUT", url, vcard, headers);
    if (!response.Ok())
        return Failed(response);
    outcome.Status = response.Status;
    if (response.Status == 412)
        return true;
    if (response.Status != 200 && response.Status != 201 && response.Status != 204)
        return StatusProblem(response, QStringLiteral("Hochladen der Karte %1").arg(href));
    // Stays empty when the server sent no ETag, so the caller then knows of no current ETag for
    // the card.
    outcome.ETag = response.Header("ETag");
    // A weak ETag says the server changed the card: it is not the one to write over.
    if (outcome.ETag.startsWith("W/"))
        outcome.ETag.clear();
    return true;
}

// Without an etag no If-Match header is sent and the delete is unconditional. A 412 sets changed
// and returns true, and a 404 or any 2xx counts as done.
bool TCardDavClient::Delete(const QUrl& book, const QString& href, const QByteArray& etag,
                            bool& changed) {
    FProblem = TDavProblem();
    changed = false;
    const QUrl url = CardUrl(book, href);
    if (!url.isValid())
        return Fail(TDavProblem::TKind::Answer,
                    QStringLiteral("Die Karte %1 liegt außerhalb des Adressbuchs.").arg(href));
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!etag.isEmpty())
        headers.append(qMakePair(QByteArray("If-Match"), etag));
    const TDavResponse response = Request("DELETE", url, QByteArray(), headers);
    if (!response.Ok())
        return Failed(response);
    if (response.Status == 412) {
        changed = true;
        return true;
    }
    if (response.Status == 404 || (response.Status >= 200 && response.Status < 300))
        return true;
    return StatusProblem(response, QStringLiteral("Löschen der Karte %1").arg(href));
}

} // namespace vindera
