#pragma once

// The XML of WebDAV and CardDAV: request bodies, and the multistatus answers read
// namespace-aware (servers pick their own prefixes). A document type declaration is refused
// before anything in it could be expanded; an address card larger than the limit is not
// kept.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vindera {

inline constexpr qsizetype kMaxCardBytes = 1024 * 1024;

// One <response> of a multistatus, with the properties its successful propstats gave.
struct TDavEntry {
    QString Href;   // as the server wrote it
    int Status = 0; // the response's own status (a card gone in a sync report); 0 when none
    bool HasETag = false;
    QByteArray ETag; // quotes included, as If-Match wants it back
    bool HasAddressData = false;
    bool AddressDataTooLarge = false; // more than the limit: AddressData stays empty
    QString AddressData;
    bool IsCollection = false;
    bool IsAddressBook = false;
    QString DisplayName;
    QString SyncToken;
    QString PrincipalHref;
    QStringList HomeSetHrefs;
    bool SupportsSyncCollection = false;
};

struct TMultiStatus {
    QVector<TDavEntry> Entries;
    QString SyncToken; // the sync report's new token
};

// Reads a 207 answer. False with a German message when it is not well-formed XML, declares a
// document type, is not a DAV multistatus, or a response lacks its href.
bool ParseMultiStatus(const QByteArray& xml, TMultiStatus& status, QString& error,
                      qsizetype maxCardBytes = kMaxCardBytes);

// The preconditions a DAV:error body names ("valid-sync-token"); empty for anything else.
QStringList DavErrorConditions(const QByteArray& xml);

// The status code of "HTTP/1.1 404 Not Found"; 0 when there is none.
int ParseStatusLine(QStringView line);

// Request bodies.
enum class TDavProperty {
    ResourceType,
    DisplayName,
    CurrentUserPrincipal,
    AddressBookHomeSet,
    SupportedReportSet,
    SyncToken,
    GetETag,
};
QByteArray PropfindBody(std::initializer_list<TDavProperty> properties);
// sync-collection at level 1 asking for the ETags; an empty token lists everything.
QByteArray SyncCollectionBody(const QString& token);
QByteArray MultigetBody(const QStringList& hrefs);

} // namespace vindera
