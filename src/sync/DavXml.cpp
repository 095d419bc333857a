/*
 * Reads WebDAV multistatus and error bodies with a streaming XML reader and writes the PROPFIND
 * and REPORT bodies sent to a CardDAV server. ParseMultiStatus keeps a stack of open elements and
 * collects the text of six leaf elements. It assigns that text on the closing tag according to the
 * parent, gathers each propstat's properties separately and merges them into the response's entry
 * only when that propstat's status is 2xx. Both readers stop at any DTD or entity reference
 * instead of expanding it. The writers share TBody, which declares the DAV: and CardDAV prefixes
 * once on the root element.
 */
#include "sync/DavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace vindera {

namespace {

constexpr QLatin1StringView kDav("DAV:");
constexpr QLatin1StringView kCardDav("urn:ietf:params:xml:ns:carddav");

enum class TElement {
    Other,
    MultiStatus,
    Response,
    Href,
    Status,
    PropStat,
    Prop,
    GetETag,
    AddressData,
    ResourceType,
    Collection,
    AddressBook,
    DisplayName,
    SyncToken,
    CurrentUserPrincipal,
    AddressBookHomeSet,
    SupportedReportSet,
    SyncCollection,
};

// Both namespace URI and local name must match, so getetag in another namespace, or any unknown
// element, is Other and only holds a place on the stack.
TElement ElementOf(QStringView ns, QStringView name) {
    struct TName {
        QLatin1StringView Ns;
        QLatin1StringView Name;
        TElement Element;
    };
    static constexpr TName names[] = {
        {kDav, QLatin1StringView("multistatus"), TElement::MultiStatus},
        {kDav, QLatin1StringView("response"), TElement::Response},
        {kDav, QLatin1StringView("href"), TElement::Href},
        {kDav, QLatin1StringView("status"), TElement::Status},
        {kDav, QLatin1StringView("propstat"), TElement::PropStat},
        {kDav, QLatin1StringView("prop"), TElement::Prop},
        {kDav, QLatin1StringView("getetag"), TElement::GetETag},
        {kCardDav, QLatin1StringView("address-data"), TElement::AddressData},
        {kDav, QLatin1StringView("resourcetype"), TElement::ResourceType},
        {kDav, QLatin1StringView("collection"), TElement::Collection},
        {kCardDav, QLatin1StringView("addressbook"), TElement::AddressBook},
        {kDav, QLatin1StringView("displayname"), TElement::DisplayName},
        {kDav, QLatin1StringView("sync-token"), TElement::SyncToken},
        {kDav, QLatin1StringView("current-user-principal"), TElement::CurrentUserPrincipal},
        {kCardDav, QLatin1StringView("addressbook-home-set"), TElement::AddressBookHomeSet},
        {kDav, QLatin1StringView("supported-report-set"), TElement::SupportedReportSet},
        {kDav, QLatin1StringView("sync-collection"), TElement::SyncCollection},
    };
    for (const TName& n : names)
        if (name == n.Name && ns == n.Ns)
            return n.Element;
    return TElement::Other;
}

// Only these elements have their text collected; a start tag of any of them clears text, so each
// capture starts fresh.
bool Captures(TElement element) {
    switch (element) {
    case TElement::Href:
    case TElement::Status:
    case TElement::GetETag:
    case TElement::AddressData:
    case TElement::DisplayName:
    case TElement::SyncToken:
        return true;
    default:
        return false;
    }
}

QString RefusedDeclaration() {
    return QStringLiteral("Die Antwort des Servers enthält eine Dokumenttypdeklaration oder "
                          "Entität; sie wird aus Sicherheitsgründen nicht gelesen.");
}

// Every property a propstat can give into the entry.
void TakeProperties(const TDavEntry& from, TDavEntry& into) {
    // Called once per successful propstat in document order: a later value replaces an earlier
    // one, flags only turn on, and home-set hrefs accumulate. An address-data cut off for size
    // still sets HasAddressData, with empty data and AddressDataTooLarge set.
    if (from.HasETag) {
        into.HasETag = true;
        into.ETag = from.ETag;
    }
    if (from.HasAddressData) {
        into.HasAddressData = true;
        into.AddressData = from.AddressData;
        into.AddressDataTooLarge = from.AddressDataTooLarge;
    }
    into.IsCollection = into.IsCollection || from.IsCollection;
    into.IsAddressBook = into.IsAddressBook || from.IsAddressBook;
    if (!from.DisplayName.isEmpty())
        into.DisplayName = from.DisplayName;
    if (!from.SyncToken.isEmpty())
        into.SyncToken = from.SyncToken;
    if (!from.PrincipalHref.isEmpty())
        into.PrincipalHref = from.PrincipalHref;
    into.HomeSetHrefs += from.HomeSetHrefs;
    into.SupportsSyncCollection = into.SupportsSyncCollection || from.SupportsSyncCollection;
}

} // namespace

// Examples: "HTTP/1.1 404 Not Found" gives 404 and "HTTP/1.1 200" gives 200; a line without a
// blank, with a non-number after it, or with a code outside 100 to 599 gives 0.
int ParseStatusLine(QStringView line) {
    // "HTTP/1.1 404 Not Found": the second word.
    const QStringView trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0)
        return 0;
    const QStringView code = trimmed.sliced(space + 1).left(3);
    bool ok = false;
    const int value = code.toInt(&ok);
    return ok && value >= 100 && value <= 599 ? value : 0;
}

bool ParseMultiStatus(const QByteArray& xml, TMultiStatus& status, QString& error,
                      qsizetype maxCardBytes) {
    // The output is reset first; on a false return, entries read before the problem stay in it.
    status = TMultiStatus();
    QXmlStreamReader reader(xml);
    std::vector<TElement> open;
    // entry collects one response and prop one propstat; propStatStatus is that propstat's status,
    // 0 until its status element closes.
    TDavEntry entry, prop;
    int propStatStatus = 0;
    QString text;
    bool capturing = false, tooLarge = false, root = false;

    // parent(1) is the element just outside the innermost one; during an end tag the innermost is
    // still the closing element, so parent() is its own parent. With too few elements open it
    // gives Other.
    const auto parent = [&open](std::size_t up = 1) {
        return open.size() > up ? open[open.size() - 1 - up] : TElement::Other;
    };
    // Searches the whole stack, so sync-collection counts however deep it sits under
    // supported-report-set.
    const auto inside = [&open](TElement element) {
        for (TElement e : open)
            if (e == element)
                return true;
        return false;
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // A DTD or entity reference aborts the whole parse, so no declared entity is ever
        // expanded.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            error = RefusedDeclaration();
            return false;
        case QXmlStreamReader::StartElement: {
            const TElement element = ElementOf(reader.namespaceUri(), reader.name());
            // The first element must be DAV: multistatus; any other root, such as a DAV: error
            // body, is refused here.
            if (!root) {
                if (element != TElement::MultiStatus) {
                    error = QStringLiteral("Die Antwort des Servers ist keine "
                                           "WebDAV-Multistatus-Antwort.");
                    return false;
                }
                root = true;
            }
            open.push_back(element);
            if (element == TElement::Response)
                entry = TDavEntry();
            else if (element == TElement::PropStat) {
                prop = TDavEntry();
                propStatStatus = 0;
            } else if (element == TElement::Collection && parent() == TElement::ResourceType)
                prop.IsCollection = true;
            else if (element == TElement::AddressBook && parent() == TElement::ResourceType)
                prop.IsAddressBook = true;
            else if (element == TElement::SyncCollection && inside(TElement::SupportedReportSet))
                prop.SupportsSyncCollection = true;
            if (Captures(element)) {
                capturing = true;
                tooLarge = false;
                text.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!capturing || tooLarge)
                break;
            // The limit applies only while the innermost element is address-data and is compared
            // with text.size(), a count of QString characters. Example: limit 100, 80 collected, a
            // chunk of 30 arrives: the text is dropped and later chunks are ignored until the
            // element closes.
            if (!open.empty() && open.back() == TElement::AddressData &&
                text.size() + reader.text().size() > maxCardBytes) {
                tooLarge = true;
                text.clear();
                break;
            }
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (open.empty())
                break;
            const TElement element = open.back();
            const TElement up = parent();
            if (capturing && Captures(element)) {
                capturing = false;
                switch (element) {
                case TElement::Href:
                    // Only the first href directly in a response names it; hrefs under
                    // current-user-principal and addressbook-home-set become principal and
                    // home-set values instead.
                    if (up == TElement::Response && entry.Href.isEmpty())
                        entry.Href = text.trimmed();
                    else if (up == TElement::CurrentUserPrincipal)
                        prop.PrincipalHref = text.trimmed();
                    else if (up == TElement::AddressBookHomeSet)
                        prop.HomeSetHrefs.append(text.trimmed());
                    break;
                case TElement::Status:
                    // A status directly in a response, as sync-collection gives for removed
                    // members, belongs to the entry; one in a propstat decides whether that
                    // propstat's properties are kept.
                    if (up == TElement::Response)
                        entry.Status = ParseStatusLine(text);
                    else if (up == TElement::PropStat)
                        propStatStatus = ParseStatusLine(text);
                    break;
                case TElement::GetETag:
                    if (up == TElement::Prop) {
                        prop.HasETag = true;
                        prop.ETag = text.trimmed().toUtf8();
                    }
                    break;
                case TElement::AddressData:
                    if (up == TElement::Prop) {
                        prop.HasAddressData = true;
                        prop.AddressDataTooLarge = tooLarge;
                        // Card text is kept untrimmed, unlike the other captured values.
                        prop.AddressData = tooLarge ? QString() : text;
                    }
                    break;
                case TElement::DisplayName:
                    if (up == TElement::Prop)
                        prop.DisplayName = text.trimmed();
                    break;
                case TElement::SyncToken:
                    // A sync-token at multistatus level is the new token of a sync-collection
                    // report; inside prop it is the collection's token as a PROPFIND property.
                    if (up == TElement::MultiStatus)
                        status.SyncToken = text.trimmed();
                    else if (up == TElement::Prop)
                        prop.SyncToken = text.trimmed();
                    break;
                default:
                    break;
                }
            }
            // Properties from a propstat with a non-2xx status, such as 404 for properties the
            // server lacks, are dropped.
            if (element == TElement::PropStat && propStatStatus >= 200 && propStatStatus < 300)
                TakeProperties(prop, entry);
            if (element == TElement::Response) {
                // A response without href fails the whole parse rather than being skipped.
                if (entry.Href.isEmpty()) {
                    error = QStringLiteral("Eine Antwort des Servers nennt keine Adresse (href).");
                    return false;
                }
                status.Entries.append(std::move(entry));
                entry = TDavEntry();
            }
            open.pop_back();
            break;
        }
        default:
            break;
        }
    }
    // This also covers a body that ends before its root element closes, such as a reply cut off.
    if (reader.hasError()) {
        error = QStringLiteral("Die Antwort des Servers ist kein vollständiges, gültiges XML "
                               "(Zeile %1, Spalte %2).")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
        return false;
    }
    return true;
}

// Example: <d:error><d:valid-sync-token/></d:error> gives ["valid-sync-token"]. Only the root must
// be DAV: error; its children's local names are taken without checking their namespace. Any other
// root, a DTD or an XML error gives an empty list.
QStringList DavErrorConditions(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QStringList conditions;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return {};
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1 &&
                !(reader.name() == QLatin1StringView("error") && reader.namespaceUri() == kDav))
                return {};
            if (depth == 2)
                conditions.append(reader.name().toString());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return reader.hasError() ? QStringList() : conditions;
}

namespace {

// A body with DAV: as "d" and CardDAV as "c".
class TBody {
public:
    // FBytes is declared before FWriter, so it exists when the writer is constructed on its
    // address; namespaces written before the first element are declared on the root element.
    TBody() : FWriter(&FBytes) {
        FWriter.writeStartDocument();
        FWriter.writeNamespace(kDav, QStringLiteral("d"));
        FWriter.writeNamespace(kCardDav, QStringLiteral("c"));
    }
    QXmlStreamWriter& operator*() { return FWriter; }
    QXmlStreamWriter* operator->() { return &FWriter; }
    // writeEndDocument closes any elements still open before the bytes are returned.
    QByteArray Finish() {
        FWriter.writeEndDocument();
        return FBytes;
    }

private:
    QByteArray FBytes;
    QXmlStreamWriter FWriter;
};

// Each property is asked for as an empty element; the server fills in the values in its answer.
void WriteProperty(QXmlStreamWriter& writer, TDavProperty property) {
    switch (property) {
    case TDavProperty::ResourceType:
        writer.writeEmptyElement(kDav, QStringLiteral("resourcetype"));
        break;
    case TDavProperty::DisplayName:
        writer.writeEmptyElement(kDav, QStringLiteral("displayname"));
        break;
    case TDavProperty::CurrentUserPrincipal:
        writer.writeEmptyElement(kDav, QStringLiteral("current-user-principal"));
        break;
    case TDavProperty::AddressBookHomeSet:
        writer.writeEmptyElement(kCardDav, QStringLiteral("addressbook-home-set"));
        break;
    case TDavProperty::SupportedReportSet:
        writer.writeEmptyElement(kDav, QStringLiteral("supported-report-set"));
        break;
    case TDavProperty::SyncToken:
        writer.writeEmptyElement(kDav, QStringLiteral("sync-token"));
        break;
    case TDavProperty::GetETag:
        writer.writeEmptyElement(kDav, QStringLiteral("getetag"));
        break;
    }
}

} // namespace

// Example: {DisplayName, SyncToken} gives a propfind whose d:prop holds d:displayname and
// d:sync-token; an empty list asks for an empty prop.
QByteArray PropfindBody(std::initializer_list<TDavProperty> properties) {
    TBody body;
    body->writeStartElement(kDav, QStringLiteral("propfind"));
    body->writeStartElement(kDav, QStringLiteral("prop"));
    for (TDavProperty property : properties)
        WriteProperty(*body, property);
    body->writeEndElement();
    body->writeEndElement();
    return body.Finish();
}

// The token is written as text even when empty, the form an initial sync uses; sync-level 1 asks
// for direct members only, and only their ETags are requested, no card text.
QByteArray SyncCollectionBody(const QString& token) {
    TBody body;
    body->writeStartElement(kDav, QStringLiteral("sync-collection"));
    body->writeTextElement(kDav, QStringLiteral("sync-token"), token);
    body->writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
    body->writeStartElement(kDav, QStringLiteral("prop"));
    WriteProperty(*body, TDavProperty::GetETag);
    body->writeEndElement();
    body->writeEndElement();
    return body.Finish();
}

// Asks for the ETag and full card text of each href, written as given and escaped by the writer;
// an empty list yields a multiget without any href.
QByteArray MultigetBody(const QStringList& hrefs) {
    TBody body;
    body->writeStartElement(kCardDav, QStringLiteral("addressbook-multiget"));
    body->writeStartElement(kDav, QStringLiteral("prop"));
    WriteProperty(*body, TDavProperty::GetETag);
    body->writeEmptyElement(kCardDav, QStringLiteral("address-data"));
    body->writeEndElement();
    for (const QString& href : hrefs)
        body->writeTextElement(kDav, QStringLiteral("href"), href);
    body->writeEndElement();
    return body.Finish();
}

} // namespace vindera
