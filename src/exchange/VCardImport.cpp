/*
 * Turns parsed vCards into address entries, and plans and applies their import into the book.
 * KindOf sorts each property by its name. TCardMapper walks a card's properties once, after
 * ordering them by preference: it fills the entry's fields, and whatever finds no free field
 * becomes a labelled line appended to the comment. TVCardMapRoom carries reusable buffers from one
 * card to the next. PlanVCardImport reads cards on a second thread through TBatchRelay, maps them
 * on the calling thread, and gathers counts, skips and new categories into a plan without touching
 * the book. ApplyVCardImport then gives each entry a category id and hands the entries to the
 * address list, and VCardPlanSummary describes the plan in German.
 */
#include "exchange/VCardImport.h"

#include "exchange/CsvImport.h"
#include "exchange/TextLines.h"
#include "exchange/VCardMessengers.h"
#include "model/Birthday.h"
#include "model/Columns.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"
#include "util/BatchRelay.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vindera {

namespace {

// The kind steers the mapping in Map. Bookkeeping and Binary values never reach the entry. Other
// falls through to messenger detection and otherwise to a labelled comment line.
enum class TKind {
    Other,
    Bookkeeping, // only describes the card itself, or repeats what others hold
    Binary,      // pictures, sounds, keys
    N,
    FN,
    Org,
    Adr,
    Tel,
    Email,
    Url,
    Bday,
    Note,
    Categories,
    Label,
    Impp,
    Icq,
    Msn,
    Yahoo,
    OwnMessenger,
};

// Names are upper case already; a switch on the length keeps this to one or two compares.
TKind KindOf(QStringView name) {
    // Compared in place: a call per word would cost more than the compare.
    const auto is = [name]<qsizetype N>(const char(&word)[N]) {
        // N counts the terminating zero, so is("TEL") has N = 4 and compares three units. A name
        // of another length fails before any unit is read.
        if (name.size() != N - 1)
            return false;
        for (qsizetype i = 0; i < N - 1; ++i)
            if (name[i].unicode() != char16_t(word[i]))
                return false;
        return true;
    };
    // The length picks the case, so each name meets only the words of its own length. For example,
    // "EMAIL" (5) is checked against at most six words, and a length with no case, such as 8,
    // gives Other without any compare.
    switch (name.size()) {
    case 1:
        return is("N") ? TKind::N : TKind::Other;
    case 2:
        return is("FN") ? TKind::FN : TKind::Other;
    case 3:
        return is("TEL")   ? TKind::Tel
               : is("ADR") ? TKind::Adr
               : is("ORG") ? TKind::Org
               : is("URL") ? TKind::Url
               : is("UID") ? TKind::Bookkeeping
               : is("REV") ? TKind::Bookkeeping
               : is("KEY") ? TKind::Binary
                           : TKind::Other;
    case 4:
        return is("BDAY")                 ? TKind::Bday
               : is("NOTE")               ? TKind::Note
               : is("IMPP")               ? TKind::Impp
               : is("KIND") || is("NAME") ? TKind::Bookkeeping
               : is("LOGO")               ? TKind::Binary
                                          : TKind::Other;
    case 5:
        return is("EMAIL")   ? TKind::Email
               : is("PHOTO") ? TKind::Binary
               : is("SOUND") ? TKind::Binary
               : is("LABEL") ? TKind::Label
               : is("X-ICQ") ? TKind::Icq
               : is("X-MSN") ? TKind::Msn
                             : TKind::Other;
    case 6:
        return is("PRODID") || is("MAILER") || is("SOURCE") ? TKind::Bookkeeping : TKind::Other;
    case 7:
        return is("VERSION") || is("PROFILE") || is("X-ABUID") ? TKind::Bookkeeping
               : is("X-YAHOO")                                 ? TKind::Yahoo
                                                               : TKind::Other;
    case 9:
        return is("X-ABLABEL") ? TKind::Bookkeeping : TKind::Other;
    case 10:
        return is("CATEGORIES")   ? TKind::Categories
               : is("X-ABSHOWAS") ? TKind::Bookkeeping
                                  : TKind::Other;
    case 11:
        return is("SORT-STRING") ? TKind::Bookkeeping : TKind::Other;
    case 12:
        return is("CLIENTPIDMAP") ? TKind::Bookkeeping : TKind::Other;
    case 14:
        return is("X-MOZILLA-HTML") ? TKind::Bookkeeping : TKind::Other;
    case 17:
        return is("X-APPLE-OMIT-YEAR") ? TKind::Bookkeeping : TKind::Other;
    case 19:
        return is("X-EVOLUTION-FILE-AS")   ? TKind::Bookkeeping
               : is("X-VINDERA-MESSENGER") ? TKind::OwnMessenger
                                           : TKind::Other;
    default:
        return TKind::Other;
    }
}

QString ExtraLabel(QStringView name) {
    // German captions for the comment lines that properties land in, built on the first call. The
    // search is linear over these eighteen pairs. A name not listed, such as "X-FOO", comes back
    // unchanged, so an unknown property is labelled by its own name.
    static const QVector<QPair<QString, QString>> labels = {
        {QStringLiteral("TITLE"), QStringLiteral("Position")},
        {QStringLiteral("ROLE"), QStringLiteral("Funktion")},
        {QStringLiteral("NICKNAME"), QStringLiteral("Spitzname")},
        {QStringLiteral("ANNIVERSARY"), QStringLiteral("Jahrestag")},
        {QStringLiteral("X-ANNIVERSARY"), QStringLiteral("Jahrestag")},
        {QStringLiteral("GENDER"), QStringLiteral("Geschlecht")},
        {QStringLiteral("TZ"), QStringLiteral("Zeitzone")},
        {QStringLiteral("GEO"), QStringLiteral("Koordinaten")},
        {QStringLiteral("LANG"), QStringLiteral("Sprache")},
        {QStringLiteral("RELATED"), QStringLiteral("Beziehung")},
        {QStringLiteral("X-SPOUSE"), QStringLiteral("Partner")},
        {QStringLiteral("CALURI"), QStringLiteral("Kalender")},
        {QStringLiteral("FBURL"), QStringLiteral("Frei/Gebucht")},
        {QStringLiteral("EMAIL"), QStringLiteral("E-Mail")},
        {QStringLiteral("TEL"), QStringLiteral("Telefon")},
        {QStringLiteral("URL"), QStringLiteral("Webseite")},
        {QStringLiteral("NOTE"), QStringLiteral("Notiz")},
        {QStringLiteral("ORG"), QStringLiteral("Firma")},
    };
    for (const auto& [property, label] : labels)
        if (property == name)
            return label;
    return name.toString();
}

// Percent-encoded UTF-8 as text. A leading U+FEFF stays: QUrl's decoding would drop it as a
// byte-order mark, and a handle that began with one would not come back from an export.
QString FromPercentEncoding(QStringView encoded) {
    // The percent escapes are undone on the UTF-8 bytes first, so escaped multi-byte sequences
    // become their characters. Stateless keeps each call independent of the previous one.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(QByteArray::fromPercentEncoding(encoded.toUtf8()));
}

// An entry has content when any one of these text fields is non-empty or a birthday was set.
// CategoryId and LastChanged are not looked at.
bool HasContent(const TAddressEntry& entry) {
    for (const auto* field :
         {&entry.FirstName, &entry.LastName, &entry.Street, &entry.Location, &entry.TelBusiness,
          &entry.MobilBusiness, &entry.FaxBusiness, &entry.TelPrivate, &entry.MobilPrivate,
          &entry.FaxPrivate, &entry.WebSite, &entry.PEmail, &entry.BEmail, &entry.Comment,
          &entry.ICQ, &entry.MSN, &entry.YAHOO, &entry.OtherMessenger})
        if (!field->isEmpty())
            return true;
    return entry.Birthday != 0;
}

// Room the mapping of one card after the other reuses: most values are read in place, and
// what has to be made goes here instead of into strings of its own.
struct TVCardMapRoom {
    // Shared by Unescaped, Address and Categories, and through Unescaped by Phone, Mail, Birthday
    // and Put's callers. A view taken from it is overwritten by the next of these calls, so each
    // view has to be used up first.
    QString Unescaped; // one value at a time
    QString Name;      // N's parts with escapes
    QString Location;
    // Kept across cards: when the next card's first category has the same name, Categories assigns
    // this string again instead of building a new one.
    QString Category; // the last one named: the same name shares it
};

// A column's caption, made only when a label is needed.
struct Caption {
    // Holds only the column. LDOCaption runs when Put calls the object, which happens only when
    // the field is already taken.
    explicit Caption(TLDO column) : Column(column) {}
    const QString& operator()() const { return LDOCaption(Column); }
    TLDO Column;
};

// Serves one card. It writes into the entry, category and report it was given, and keeps per-card
// state (N parts, FN, ORG values, comment lines) that Map fills in its loop and turns into names
// and a comment after the loop. Call Map before HasAddress.
class TCardMapper {
public:
    TCardMapper(const QLocale& own, TAddressEntry& entry, QString& category,
                TVCardCardReport& report, TVCardMapRoom& room)
        : FOwn(own), FEntry(entry), FCategory(category), FReport(report), FRoom(room) {}

    // False when a value the card needs is damaged: FReport.Fault says which.
    bool Map(const TVCard& card) {
        // Preferred values first, so they win the one field there is.
        QVarLengthArray<TItem, 32> properties;
        // preferred decides whether sorting is needed at all. labels tells ChooseAddress that
        // LABEL properties may stand in for an address.
        bool preferred = false, labels = false;
        for (const TVCardProperty& property : card.Properties) {
            const TKind kind = KindOf(card.Name(property));
            // Damage in a property that would be kept ends the card, with this fault text. Damage
            // in bookkeeping or binary properties is ignored because their values are dropped
            // anyway.
            if (property.Damage != TVCardDamage::None && Keeps(kind, property)) {
                FReport.Fault = DamageText(property.Damage, card.Name(property));
                return false;
            }
            // One entry per kept property with an unknown charset, so the plan can count how often
            // each charset occurred.
            if (property.UnknownCharset && Keeps(kind, property))
                FReport.UnknownCharsets.append(
                    card.Parameter(property, QLatin1StringView("CHARSET")).toString());
            // An empty FN is how a card says that it has no name: an address all the same.
            FNamed = FNamed || kind == TKind::FN;
            labels = labels || kind == TKind::Label;
            properties.append({&property, kind});
            // A property sets preferred only when its Preference differs from 101. When none does,
            // the card's own order is kept and the sort is skipped.
            preferred = preferred || property.Preference != 101;
        }
        // Sorts by ascending Preference; equal values keep the card's order. A TEL with Preference
        // 1 therefore comes before one with 2, and the first one reached wins the field in Put.
        if (preferred)
            std::stable_sort(properties.begin(), properties.end(),
                             [](const TItem& a, const TItem& b) {
                                 return a.Property->Preference < b.Property->Preference;
                             });
        // Runs on the sorted list, so among equally fitting addresses the preferred one is picked.
        // Only the chosen property fills Street and Location; the others go to the comment.
        const TVCardProperty* chosenAdr = ChooseAddress(card, properties, labels);
        bool noted = false;
        QStringList laterNotes;
        // Untyped numbers and mail addresses take what the typed ones leave.
        QVarLengthArray<TItem, 8> untyped;
        // Put gives a field to the first value that reaches it and turns later values into comment
        // lines. Among properties of the same kind, the lowest Preference therefore ends up in the
        // field.
        for (const TItem& item : properties) {
            const auto& [p, kind] = item;
            const QStringView name = card.Name(*p);
            const QStringView value = card.Value(*p);
            // Properties the reader marked Binary and kinds such as PHOTO are counted before the
            // empty check, so an empty PHOTO is counted too.
            if (p->Binary || kind == TKind::Binary) {
                ++FReport.BinarySkipped;
                continue;
            }
            // An empty value maps nothing. An empty FN has already set FNamed in the first loop.
            if (value.isEmpty())
                continue;
            switch (kind) {
            case TKind::Bookkeeping:
            case TKind::Binary:
                break;
            case TKind::N:
                // The parts are kept for Names, which runs after the loop because ORG and FN may
                // come later in the card.
                SplitVCardValue(value, u';', FRoom.Name, FN);
                break;
            case TKind::FN:
                // A later FN replaces an earlier one.
                FFn = UnescapeVCardText(value);
                break;
            case TKind::Org:
                // Each ORG becomes one string with its non-empty units joined: "Acme;;Sales" gives
                // "Acme, Sales". Names offers the first ORG as a firm's name, and the rest become
                // comment lines.
                FOrg.append(JoinNonEmpty(SplitVCardValue(value, u';'), u", "));
                break;
            case TKind::Adr:
                Address(card, *p, value, p == chosenAdr);
                break;
            case TKind::Label:
                Label(card, *p, properties, p == chosenAdr);
                break;
            case TKind::Tel:
                // Typed numbers go straight to their columns. Untyped ones wait until every typed
                // number is placed, so an untyped TEL listed first cannot take TelPrivate from a
                // HOME number.
                if (IsTypedPhone(*p))
                    Phone(card, *p, value, false);
                else
                    untyped.append(item);
                break;
            case TKind::Email:
                if (IsTypedMail(*p))
                    Mail(*p, value);
                else
                    untyped.append(item);
                break;
            case TKind::Url:
                Put(&TAddressEntry::WebSite, Unescaped(value), [name] { return ExtraLabel(name); });
                break;
            case TKind::Bday:
                Birthday(card, *p, value);
                break;
            case TKind::Note:
                // The first note is the comment; more go after everything else.
                if (!noted)
                    FEntry.Comment = Unescaped(value);
                else
                    laterNotes.append(UnescapeVCardText(value));
                noted = true;
                break;
            case TKind::Categories:
                Categories(value);
                break;
            case TKind::Impp:
                Impp(Unescaped(value));
                break;
            case TKind::Icq:
                Put(&TAddressEntry::ICQ, Unescaped(value), Caption(ldoICQ));
                break;
            case TKind::Msn:
                Put(&TAddressEntry::MSN, Unescaped(value), Caption(ldoMSN));
                break;
            case TKind::Yahoo:
                Put(&TAddressEntry::YAHOO, Unescaped(value), Caption(ldoYAHOO));
                break;
            case TKind::OwnMessenger:
                Put(&TAddressEntry::OtherMessenger, Unescaped(value), Caption(ldoOtherMessenger));
                break;
            case TKind::Other:
                // Unknown names are first tried as messengers. Otherwise a property such as
                // "X-FOO:bar" becomes the comment line "X-FOO: bar".
                if (const QString messenger = MessengerKindOfProperty(name); !messenger.isEmpty())
                    OtherMessenger(messenger, UnescapeVCardText(value));
                else
                    Extra(ExtraLabel(name), UnescapeVCardText(value));
                break;
            }
        }
        // Untyped numbers and addresses take whatever fields the typed ones left free, in sorted
        // order.
        for (const auto& [p, kind] : untyped) {
            if (kind == TKind::Tel)
                Phone(card, *p, card.Value(*p), true);
            else
                Mail(*p, card.Value(*p));
        }
        // The comment lines that Names adds (Titel, Namenszusatz, further firms) follow those from
        // the loop. Later notes come next, and "Weitere Kategorien" comes last.
        Names();
        for (const QString& note : laterNotes)
            Extra(ExtraLabel(QStringLiteral("NOTE")), note);
        if (!FMoreCategories.isEmpty())
            Extra(QStringLiteral("Weitere Kategorien"), FMoreCategories.join(QStringLiteral(", ")));
        // The record separates the lines of its comment with CR LF, whatever the card used.
        if (!FExtras.isEmpty() || !HasRecordLineBreaks(FEntry.Comment)) {
            QString comment;
            AppendRecordLineBreaks(comment, FEntry.Comment);
            for (const QString& extra : std::as_const(FExtras)) {
                if (!comment.isEmpty())
                    comment += QLatin1StringView("\r\n");
                AppendRecordLineBreaks(comment, extra);
            }
            FEntry.Comment = comment;
        }
        return true;
    }

    // Whether the card gave something to keep, or at least said that it names nobody.
    bool HasAddress() const { return FNamed || HasContent(FEntry); }

private:
    struct TItem {
        const TVCardProperty* Property;
        TKind Kind;
    };

    // Properties whose values end up in the address: only their damage costs the card.
    static bool Keeps(TKind kind, const TVCardProperty& p) {
        return kind != TKind::Bookkeeping && kind != TKind::Binary && !p.Binary;
    }

    // Any damage other than TooLong is reported as a damaged quoted-printable value.
    static QString DamageText(TVCardDamage damage, QStringView name) {
        if (damage == TVCardDamage::TooLong)
            return QStringLiteral("Eine Zeile (%1) ist zu lang.").arg(name);
        return QStringLiteral("Ein Quoted-Printable-Wert (%1) ist beschädigt.").arg(name);
    }

    // True when every CR is followed by an LF and no LF stands alone. "a\r\nb" gives true, while
    // "a\nb" and "a\r" give false.
    static bool HasRecordLineBreaks(QStringView text) {
        // Most comments are one line: Qt's search looks at many units at a time.
        if (!text.contains(u'\n') && !text.contains(u'\r'))
            return true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r') {
                if (i + 1 == text.size() || text[i + 1] != u'\n')
                    return false;
                ++i;
            } else if (text[i] == u'\n') {
                return false;
            }
        }
        return true;
    }

    // CR LF, CR and LF each as CR LF; the text between them in one piece.
    static void AppendRecordLineBreaks(QString& out, QStringView text) {
        // "a\rb\nc\r\nd" appends "a\r\nb\r\nc\r\nd". A CR LF pair is one break, so it is not
        // doubled. A trailing break ends the output with CR LF, since the last slice is empty.
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'\r' && c != u'\n')
                continue;
            out += text.sliced(start, i - start);
            out += QLatin1StringView("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        out += text.sliced(start);
    }

    // Empty parts are skipped together with their separator: {"", "B", "", "C"} with ", " gives
    // "B, C". The overload below lets callers pass a braced list, which the template cannot
    // deduce.
    template <class Parts> static QString JoinNonEmpty(const Parts& parts, QStringView separator) {
        QString joined;
        for (QStringView part : parts) {
            if (part.isEmpty())
                continue;
            if (!joined.isEmpty())
                joined += separator;
            joined += part;
        }
        return joined;
    }
    static QString JoinNonEmpty(std::initializer_list<QStringView> parts, QStringView separator) {
        return JoinNonEmpty<std::initializer_list<QStringView>>(parts, separator);
    }

    // Each line reads "label: value". The label is also reported, so the plan can count how often
    // each kind went into the comment.
    void Extra(const QString& label, QStringView value) {
        QString line = label;
        line += u": ";
        line += value;
        FExtras.append(std::move(line));
        FReport.CommentLabels.append(label);
    }

    // The value with its escapes resolved; valid until the next call.
    QStringView Unescaped(QStringView value) { return UnescapeVCardText(value, FRoom.Unescaped); }

    // The field when it is still empty, else a line in Comment; the label is made only then.
    template <class Label> void Put(TText TAddressEntry::*field, QStringView value, Label label) {
        // The entry starts empty for each card, so a non-empty field was set by an earlier
        // property of this card.
        if ((FEntry.*field).isEmpty())
            FEntry.*field = value;
        else
            Extra(label(), value);
    }

    // Missing parts are empty views: N "Doe;John" leaves the additional name, prefix and suffix
    // empty.
    QStringView NamePart(qsizetype i) const { return i < FN.size() ? FN[i] : QStringView(); }

    // For N "Doe;John;Paul;Dr.;Jr." this gives LastName "Doe" and FirstName "John Paul", plus
    // comment lines Titel "Dr." and Namenszusatz "Jr.".
    void Names() {
        const QStringView family = NamePart(0), given = NamePart(1), additional = NamePart(2);
        const bool named = !family.isEmpty() || !given.isEmpty() || !additional.isEmpty();
        const QString org = FOrg.isEmpty() ? QString() : FOrg.first();
        bool orgUsed = false;
        if (named) {
            FEntry.LastName = family;
            if (additional.isEmpty())
                FEntry.FirstName = given;
            else
                FEntry.FirstName = JoinNonEmpty({given, additional}, u" ");
            if (!NamePart(3).isEmpty())
                Extra(QStringLiteral("Titel"), NamePart(3));
            if (!NamePart(4).isEmpty())
                Extra(QStringLiteral("Namenszusatz"), NamePart(4));
        } else if (!org.isEmpty() && (FFn.trimmed().isEmpty() || FFn.trimmed() == org.trimmed())) {
            // A firm's card: its name is the firm.
            FEntry.LastName = org;
            orgUsed = true;
        } else {
            // Otherwise FN is split at spaces: "John Q Public" gives LastName "Public" and
            // FirstName "John Q". A single word becomes the last name alone, and an empty FN
            // leaves both names empty.
            QStringList words = FFn.simplified().split(u' ', Qt::SkipEmptyParts);
            if (!words.isEmpty())
                FEntry.LastName = words.takeLast();
            FEntry.FirstName = words.join(u' ');
        }
        // When the first ORG became the last name, it is not repeated. Every other ORG goes into
        // the comment as "Firma".
        for (qsizetype i = orgUsed ? 1 : 0; i < FOrg.size(); ++i)
            Extra(ExtraLabel(QStringLiteral("ORG")), FOrg[i]);
    }

    // The ADR, or the LABEL that stands for one, whose address goes into Street and
    // Location: home before others before work.
    template <class List>
    static const TVCardProperty* ChooseAddress(const TVCard& card, const List& properties,
                                               bool labels) {
        // For ADR;TYPE=WORK followed by an untyped ADR, the untyped one is chosen. An
        // ADR;TYPE=HOME anywhere in the list wins. With only WORK addresses, the first is chosen.
        // Empty and binary values never count.
        const TVCardProperty *home = nullptr, *notWork = nullptr, *first = nullptr;
        for (const auto& [p, kind] : properties) {
            if (p->Binary || card.Value(*p).isEmpty())
                continue;
            // An ADR always passes. A LABEL passes only when the card has labels, no ADR of its
            // group or type covers it, and one of its lines holds a postal code.
            if (kind != TKind::Adr &&
                (!labels || kind != TKind::Label || LabelHasAddress(card, *p, properties) ||
                 !SplitLabel(card.Value(*p)).Found))
                continue;
            if (!first)
                first = p;
            if (!home && TVCard::HasType(*p, VCardHome))
                home = p;
            if (!notWork && !TVCard::HasType(*p, VCardWork))
                notWork = p;
        }
        return home ? home : notWork ? notWork : first;
    }

    // An empty country counts as the own one, so it never appears in Location. The comparison
    // ignores case and uses the territory's English name, its native name and its code, for
    // example "Germany", "Deutschland" or "DE" with a German locale.
    bool IsOwnCountry(QStringView country) const {
        const QStringView c = country.trimmed();
        if (c.isEmpty())
            return true;
        // A system without a territory (the C locale) is taken for a German one.
        const QLocale own = FOwn.territory() == QLocale::AnyTerritory
                                ? QLocale(QLocale::German, QLocale::Germany)
                                : FOwn;
        const QLocale::Territory territory = own.territory();
        for (const QString& name : {QLocale::territoryToString(territory),
                                    own.nativeTerritoryName(), QLocale::territoryToCode(territory)})
            if (!name.isEmpty() && c.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // "PO 1;;Main St 1;Köln;NRW;50667;Germany" with a German locale gives Street "Main St 1" and
    // Location "50667 Köln, NRW", plus a Postfach line "PO 1". When not chosen, it becomes a
    // single line "PO 1, Main St 1, 50667 Köln, NRW" under AddressLabel.
    void Address(const TVCard& card, const TVCardProperty& p, QStringView value, bool chosen) {
        QVarLengthArray<QStringView, 8> parts;
        // The parts view the card's text or FRoom.Unescaped, so they must be used before Unescaped
        // is called again.
        SplitVCardValue(value, u';', FRoom.Unescaped, parts);
        const auto part = [&parts](qsizetype i) {
            return i < parts.size() ? parts[i] : QStringView();
        };
        const QStringView poBox = part(0), extended = part(1), street = part(2), locality = part(3),
                          region = part(4), code = part(5), country = part(6);
        // "PLZ Ort", then the region and a foreign country, each after ", ".
        QString& location = FRoom.Location;
        // location is the room's buffer, emptied for each address.
        location.resize(0);
        const auto add = [&location](QStringView piece, QStringView separator) {
            if (piece.isEmpty())
                return;
            if (!location.isEmpty())
                location += separator;
            location += piece;
        };
        add(code, u" ");
        add(locality, u" ");
        // A region of spaces only is left out; the code and the locality are added whenever they
        // are non-empty.
        if (!region.trimmed().isEmpty())
            add(region, u", ");
        if (!IsOwnCountry(country))
            add(country, u", ");
        if (chosen) {
            FEntry.Street = street;
            FEntry.Location = QStringView(location);
            if (!poBox.trimmed().isEmpty())
                Extra(QStringLiteral("Postfach"), poBox);
            if (!extended.trimmed().isEmpty())
                Extra(QStringLiteral("Adresszusatz"), extended);
            return;
        }
        const QString line = JoinNonEmpty({poBox, extended, street, location}, u", ");
        if (!line.isEmpty())
            Extra(AddressLabel(p), line);
    }

    // WORK wins over HOME when a property carries both.
    static QString AddressLabel(const TVCardProperty& p) {
        return TVCard::HasType(p, VCardWork)   ? QStringLiteral("Adresse (geschäftlich)")
               : TVCard::HasType(p, VCardHome) ? QStringLiteral("Adresse (privat)")
                                               : QStringLiteral("Adresse");
    }

    // A LABEL belongs to an ADR of the same group or of the same type (home, work or
    // neither): that ADR holds the address already.
    template <class List>
    static bool LabelHasAddress(const TVCard& card, const TVCardProperty& label,
                                const List& properties) {
        // LABEL;TYPE=HOME matches ADR;TYPE=HOME. An untyped LABEL matches any untyped ADR, since
        // both masks are 0. A shared group matches whatever the types are. The group is not used
        // when the label has none.
        const QStringView group = card.Of(label.Group);
        const unsigned where = label.Types & (VCardHome | VCardWork);
        for (const auto& [p, kind] : properties) {
            if (kind != TKind::Adr || p->Binary || card.Value(*p).isEmpty())
                continue;
            if ((!group.isEmpty() && card.Of(p->Group) == group) ||
                (p->Types & (VCardHome | VCardWork)) == where)
                return true;
        }
        return false;
    }

    // "50667", "D-50667", "1010", "MA 02215": a word of four to ten letters, digits and
    // dashes, four of them digits at least. House numbers are shorter.
    static bool HasPostalCode(QStringView line) {
        // i runs up to line.size() so the last word is checked too. "Main St 12" has no qualifying
        // word and gives false. In "D-50667 Köln", "D-50667" has seven units and five digits, so
        // the result is true.
        qsizetype start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] != u' ' && line[i] != u',')
                continue;
            const QStringView word = line.sliced(start, i - start);
            start = i + 1;
            if (word.size() < 4 || word.size() > 10)
                continue;
            qsizetype digits = 0;
            bool plain = true;
            for (QChar c : word) {
                digits += c.isDigit();
                plain = plain && (c.isLetterOrNumber() || c == u'-');
            }
            if (plain && digits >= 4)
                return true;
        }
        return false;
    }

    // A label's lines as street and place: the last line with a postal code is the place,
    // the lines before it the street, the lines after it (the country) follow the place.
    struct TLabelParts {
        bool Found = false;
        QStringList Street, After;
        QString Place;
        QStringList Lines; // all of them, for a label that is not split
    };
    static TLabelParts SplitLabel(QStringView value) {
        // Lines are trimmed and empty ones dropped. "Main St 1\n50667 Köln\nGermany" gives Street
        // ["Main St 1"], Place "50667 Köln" and After ["Germany"].
        TLabelParts parts;
        static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
        for (const QStringView line : UnescapeVCardText(value).split(breaks)) {
            const QStringView trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                parts.Lines.append(trimmed.toString());
        }
        // Searching from the end means that a street line which also has a long number stays in
        // Street when a later line qualifies as well.
        for (qsizetype k = parts.Lines.size() - 1; k >= 0; --k) {
            if (!HasPostalCode(parts.Lines[k]))
                continue;
            parts.Found = true;
            parts.Street = parts.Lines.mid(0, k);
            parts.Place = parts.Lines[k];
            parts.After = parts.Lines.mid(k + 1);
            break;
        }
        return parts;
    }

    // A delivery label: the address itself where no ADR of its kind has it, else a line in
    // the comment.
    template <class List>
    void Label(const TVCard& card, const TVCardProperty& p, const List& properties, bool chosen) {
        // A label without a postal code, or one an ADR already covers, goes into the comment
        // whole. Otherwise each later line that is not the own country is appended to the place:
        // "75001 Paris" followed by "France" gives "75001 Paris, France" with a German locale.
        const TLabelParts parts = SplitLabel(card.Value(p));
        if (!parts.Found || LabelHasAddress(card, p, properties)) {
            Extra(QStringLiteral("Anschrift"), parts.Lines.join(QStringLiteral(", ")));
            return;
        }
        QString place = parts.Place;
        for (const QString& line : parts.After)
            if (!IsOwnCountry(line))
                place += QStringLiteral(", ") + line;
        const QString street = parts.Street.join(QStringLiteral(", "));
        if (chosen) {
            FEntry.Street = street;
            FEntry.Location = place;
        } else {
            Extra(AddressLabel(p), JoinNonEmpty({street, place}, u", "));
        }
    }

    // A number that says where it belongs (home, work) or what it is (cell, fax, pager).
    static bool IsTypedPhone(const TVCardProperty& p) {
        // A number with none of these five types, including one with no type at all, counts as
        // untyped.
        return (p.Types & (VCardHome | VCardWork | VCardCell | VCardFax | VCardPager)) != 0;
    }
    static bool IsTypedMail(const TVCardProperty& p) {
        return (p.Types & (VCardHome | VCardWork)) != 0;
    }

    void Phone(const TVCard& card, const TVCardProperty& p, QStringView value, bool untyped) {
        QStringView number = Unescaped(value);
        // A tel: URI only when the card says so; as text "tel:" is part of the number.
        QString decoded;
        // The parameter is read only when the property has parameters. With VALUE=uri, the "tel:"
        // prefix is dropped and the rest is percent-decoded.
        if (p.ParameterCount > 0 &&
            card.Parameter(p, QLatin1StringView("VALUE"))
                    .compare(QLatin1StringView("uri"), Qt::CaseInsensitive) == 0 &&
            number.startsWith(QLatin1StringView("tel:"), Qt::CaseInsensitive)) {
            decoded = FromPercentEncoding(number.sliced(4));
            number = decoded;
        }
        // Pager numbers always become a comment line, since no column holds them.
        if (TVCard::HasType(p, VCardPager)) {
            Extra(QStringLiteral("Pager"), number);
            return;
        }
        // An untyped number fills TelPrivate first, then TelBusiness, and after that becomes a
        // "Telefon" line.
        if (untyped) {
            if (FEntry.TelPrivate.isEmpty())
                FEntry.TelPrivate = number;
            else
                Put(&TAddressEntry::TelBusiness, number,
                    [] { return ExtraLabel(QStringLiteral("TEL")); });
            return;
        }
        // A number typed both HOME and WORK counts as private. FAX is checked before CELL, so a
        // FAX;CELL number goes to a fax column.
        const bool work = TVCard::HasType(p, VCardWork) && !TVCard::HasType(p, VCardHome);
        TLDO column;
        if (TVCard::HasType(p, VCardFax))
            column = work ? ldoFaxBusiness : ldoFaxPrivate;
        else if (TVCard::HasType(p, VCardCell))
            column = work ? ldoMobilBusiness : ldoMobilPrivate;
        else
            column = work ? ldoTelBusiness : ldoTelPrivate;
        Put(LDOTextField(column), number, Caption(column));
    }

    // A typed address with HOME, even alongside WORK, goes to PEmail, and WORK alone goes to
    // BEmail. An untyped address fills PEmail, then BEmail, and after that becomes an "E-Mail"
    // line.
    void Mail(const TVCardProperty& p, QStringView value) {
        const QStringView mail = Unescaped(value);
        if (IsTypedMail(p)) {
            const bool home = TVCard::HasType(p, VCardHome);
            const TLDO column = home ? ldoPEmail : ldoBEmail;
            Put(LDOTextField(column), mail, Caption(column));
        } else if (FEntry.PEmail.isEmpty())
            FEntry.PEmail = mail;
        else
            Put(&TAddressEntry::BEmail, mail, [] { return ExtraLabel(QStringLiteral("EMAIL")); });
    }

    void Birthday(const TVCard& card, const TVCardProperty& p, QStringView raw) {
        const QStringView text = Unescaped(raw).trimmed();
        TDateTime value = 0;
        // VALUE=text skips parsing, so the text goes to the comment unchanged. X-APPLE-OMIT-YEAR
        // is read only when the property has parameters.
        if (p.ParameterCount == 0 ||
            card.Parameter(p, QLatin1StringView("VALUE"))
                    .compare(QLatin1StringView("text"), Qt::CaseInsensitive) != 0)
            value = ParseBirthday(text,
                                  p.ParameterCount == 0
                                      ? QStringView()
                                      : card.Parameter(p, QLatin1StringView("X-APPLE-OMIT-YEAR")));
        // The first birthday that parses fills the field. An unparsed or later one becomes a
        // "Geburtstag" line.
        if (value == 0)
            Extra(QStringLiteral("Geburtstag"), text);
        else if (FEntry.Birthday == 0)
            FEntry.Birthday = value;
        else
            Extra(QStringLiteral("Geburtstag"), text);
    }

    // 19801224, 1980-12-24, --1224, --12-24, each with a time part or without.
    static TDateTime ParseBirthday(QStringView text, QStringView omitYear) {
        // "19801224" and "1980-12-24T10:00" give the date. "--1224" gives YearlessBirthday(12,
        // 24). With X-APPLE-OMIT-YEAR=1900, "1900-12-24" is yearless as well, because its year
        // text equals the parameter.
        qsizetype at = 0;
        // Reads exactly count ASCII digits and advances at. "1980-1" fails on the month, where the
        // text runs out after one digit.
        const auto digits = [&](qsizetype count, int& number) {
            number = 0;
            for (qsizetype end = at + count; at < end; ++at) {
                if (at >= text.size() || text[at] < u'0' || text[at] > u'9')
                    return false;
                number = number * 10 + (text[at].unicode() - u'0');
            }
            return true;
        };
        // The dashes are optional one by one, so "198012-24" and "1980-1224" also parse.
        const auto dash = [&] {
            if (at < text.size() && text[at] == u'-')
                ++at;
        };
        if (!IsAsciiText(text))
            return ParseBirthdayUnicode(text, omitYear);
        int year = 0, month = 0, day = 0;
        QStringView yearText;
        if (text.startsWith(u"--")) {
            at = 2;
        } else {
            if (!digits(4, year))
                return 0;
            yearText = text.first(4);
            dash();
        }
        if (!digits(2, month))
            return 0;
        dash();
        if (!digits(2, day))
            return 0;
        // A time part may follow; it ends the line ("." stops at a line feed).
        if (at < text.size() &&
            ((text[at] != u'T' && text[at] != u' ') || text.sliced(at).contains(u'\n')))
            return 0;
        if (yearText.isEmpty() || yearText == omitYear)
            return YearlessBirthday(month, day);
        return QDateToDateTime(QDate(year, month, day));
    }

    static bool IsAsciiText(QStringView text) {
        for (QChar c : text)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }

    // Other scripts' digits match "\d" too; rare enough to leave to the expression.
    static TDateTime ParseBirthdayUnicode(QStringView text, QStringView omitYear) {
        // The pattern mirrors the ASCII parser: a four-digit year with an optional dash, or "--",
        // then two-digit month and day, then an optional part after T or space, anchored to the
        // whole text.
        static const QRegularExpression date(
            QStringLiteral("^(?:(\\d{4})-?|--)(\\d{2})-?(\\d{2})(?:[T ].*)?$"));
        const QRegularExpressionMatch match = date.match(text);
        if (!match.hasMatch())
            return 0;
        const int month = match.captured(2).toInt(), day = match.captured(3).toInt();
        if (match.captured(1).isEmpty() || match.captured(1) == omitYear)
            return YearlessBirthday(month, day);
        return QDateToDateTime(QDate(match.captured(1).toInt(), month, day));
    }

    // "Family, Friends" sets the category to "Family" and puts "Friends" into FMoreCategories.
    // Once the category is set, every name from a later CATEGORIES goes there too.
    void Categories(QStringView raw) {
        QVarLengthArray<QStringView, 8> values;
        SplitVCardValue(raw, u',', FRoom.Unescaped, values);
        for (const QStringView value : values) {
            const QStringView name = value.trimmed();
            if (name.isEmpty())
                continue;
            if (!FCategory.isEmpty()) {
                FMoreCategories.append(name.toString());
            } else {
                // Most cards name one of a few categories: the string is shared.
                if (FRoom.Category != name)
                    FRoom.Category = name.toString();
                FCategory = FRoom.Category;
            }
        }
    }

    void Impp(QStringView value) {
        const qsizetype colon = value.indexOf(u':');
        // Without a colon, or with one at position 0, the whole value becomes a "Messenger" line.
        if (colon <= 0) {
            Extra(QStringLiteral("Messenger"), value);
            return;
        }
        const QStringView scheme = value.first(colon);
        const auto is = [scheme](const char* name) {
            return scheme.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
        };
        const QStringView encoded = value.sliced(colon + 1);
        // Plain ASCII without a '%' decodes to itself.
        const bool plain = std::all_of(encoded.begin(), encoded.end(),
                                       [](QChar c) { return c.unicode() < 0x80 && c != u'%'; });
        // Text with no '%' and no non-ASCII unit is taken unchanged, so decoding is skipped.
        const QString handle = plain ? encoded.toString() : FromPercentEncoding(encoded);
        if (is(IcqScheme))
            Put(&TAddressEntry::ICQ, handle, Caption(ldoICQ));
        else if (is(MsnScheme))
            Put(&TAddressEntry::MSN, handle, Caption(ldoMSN));
        else if (is(YahooScheme) || is("yahoo"))
            Put(&TAddressEntry::YAHOO, handle, Caption(ldoYAHOO));
        else
            OtherMessenger(MessengerKindOfScheme(scheme), handle);
    }

    // The first other messenger fills the field as "kind: handle". Later ones become comment
    // lines, reported under their kind.
    void OtherMessenger(const QString& kind, const QString& handle) {
        const QString text = kind + QStringLiteral(": ") + handle;
        if (FEntry.OtherMessenger.isEmpty()) {
            FEntry.OtherMessenger = text;
        } else {
            FExtras.append(text);
            FReport.CommentLabels.append(kind);
        }
    }

    const QLocale& FOwn;
    TAddressEntry& FEntry;
    QString& FCategory;
    TVCardCardReport& FReport;
    TVCardMapRoom& FRoom;
    // Views into the card's text or into FRoom.Name, so they are valid only while both stay
    // unchanged.
    QVarLengthArray<QStringView, 8> FN; // into the card or FRoom.Name
    QString FFn;
    QStringList FOrg;
    QStringList FMoreCategories;
    QStringList FExtras;
    bool FNamed = false; // the card has an FN, empty or not
};

} // namespace

namespace {

// Maps into an empty entry and category; false for a card that gives no address, with
// report.Fault set when a damaged value is why.
bool MapCard(const TVCard& card, const QLocale& ownCountry, TAddressEntry& entry, QString& category,
             TVCardCardReport& report, TVCardMapRoom& room) {
    // Only the report is reset here. The entry and category come empty from the caller.
    report = TVCardCardReport();
    TCardMapper mapper(ownCountry, entry, category, report, room);
    // HasAddress is asked only when Map succeeded, so a damaged card returns false with its Fault
    // set.
    return mapper.Map(card) && mapper.HasAddress();
}

} // namespace

bool VCardToAddress(const TVCard& card, const QLocale& ownCountry, TVCardAddress& address,
                    TVCardCardReport& report) {
    // The address is reset so that the entry and category start empty, as MapCard needs. A fresh
    // room means single calls share no buffers.
    address = TVCardAddress();
    TVCardMapRoom room;
    return MapCard(card, ownCountry, address.Entry, address.Category, report, room);
}

QString VCardImportCategoryName() {
    return CsvImportCategoryName();
}

namespace {

// A deep copy that reuses the room the target already has. The reader builds each card in
// memory of its own, which stays in its cache; building straight into the batch instead
// would write into memory the mapping thread has just read.
void CopyCard(const TVCard& from, TVCard& to) {
    to.Line = from.Line;
    to.LooseLines = from.LooseLines;
    to.FirstLooseLine = from.FirstLooseLine;
    // Copied, not shared: the reader changes its own for every card.
    if (to.Version != from.Version) {
        to.Version.resize(0);
        to.Version.append(from.Version);
    }
    // The text, properties and parameters are replaced in place, element by element, into the
    // target's existing containers.
    to.Text.resize(0);
    to.Text.append(from.Text.constData(), from.Text.size());
    to.Properties.resize(from.Properties.size());
    std::copy(from.Properties.cbegin(), from.Properties.cend(), to.Properties.begin());
    to.Parameters.resize(from.Parameters.size());
    std::copy(from.Parameters.cbegin(), from.Parameters.cend(), to.Parameters.begin());
}

} // namespace

bool PlanVCardImport(QByteArrayView bytes, const TCatList& categories, const QLocale& ownCountry,
                     TVCardImportPlan& plan, QString& error) {
    // The plan starts empty, so a plan reused for a second file carries nothing over.
    plan = TVCardImportPlan();
    TVCardCardReport report;
    TVCardMapRoom room;
    QSet<QString> known; // categories of the book or already counted as new
    // Runs on the calling thread for each card, in the order of the file.
    const auto take = [&](const TVCard& card) {
        ++plan.Cards;
        // Mapped straight into the entry the book will own.
        TVCardPlannedAddress address{&plan.Entries.Add(), QString()};
        const bool content =
            MapCard(card, ownCountry, *address.Entry, address.Category, report, room);
        plan.BinarySkipped += report.BinarySkipped;
        // Cards arrive in order, so the first card with loose lines supplies FirstLooseLine.
        if (card.LooseLines > 0) {
            if (plan.LooseLines == 0)
                plan.FirstLooseLine = card.FirstLooseLine;
            plan.LooseLines += card.LooseLines;
        }
        if (!content) {
            plan.Entries.Remove(address.Entry);
            plan.Skipped.append(
                {card.Line,
                 report.Fault.isEmpty()
                     ? QStringLiteral("Die Adresskarte enthält keine übernehmbaren Angaben.")
                     : report.Fault});
            return;
        }
        // A linear search keeps the order in which names were first seen: Position, Telefon,
        // Position gives [(Position, 2), (Telefon, 1)].
        const auto count = [](QVector<QPair<QString, int>>& counts, const QString& name) {
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto& pair) { return pair.first == name; });
            if (it == counts.end())
                counts.append({name, 1});
            else
                ++it->second;
        };
        // Read through const: begin() of a list would allocate for an empty one.
        for (const QString& label : std::as_const(report.CommentLabels))
            count(plan.CommentLabels, label);
        for (const QString& charset : std::as_const(report.UnknownCharsets))
            count(plan.UnknownCharsets, charset);
        std::int32_t existing = -1;
        // known makes each category name be checked against the book once, so NewCategories lists
        // each new name once, in the order first seen.
        if (address.Category.isEmpty()) {
            ++plan.WithoutCategory;
        } else if (!known.contains(address.Category)) {
            known.insert(address.Category);
            if (!CategoryExists(categories, address.Category, existing))
                plan.NewCategories.append(address.Category);
        }
        plan.Addresses.append(std::move(address));
    };
    // Cards are read on a second thread and mapped on this one, in batches and in order: the
    // texts the book keeps are made where the book lives. The reader copies each card into
    // one the relay keeps from round to round, so that the copy finds its room made.
    TBatchRelay<TVCard> relay(64, 8);
    QVector<TVCardSkip> skipped;
    bool read = false;
    // The first function reads and copies the cards; the second takes them in batches and maps
    // them.
    relay.Run(
        [&] {
            const auto pass = [&](const TVCard& card) {
                relay.Put([&card](TVCard& copy) { CopyCard(card, copy); });
            };
            read = ReadVCards(bytes, pass, skipped, error);
        },
        [&] {
            // Runs until Take returns an empty span. Taken hands each batch back before the next
            // one is taken.
            for (std::span<TVCard> batch = relay.Take(); !batch.empty(); batch = relay.Take()) {
                for (const TVCard& card : batch)
                    take(card);
                relay.Taken();
            }
        });
    // On a read failure, everything mapped so far is dropped; error holds the reader's message.
    if (!read) {
        plan = TVCardImportPlan();
        return false;
    }
    // Cards the reader skipped count as cards too. Stable sorting by line merges them with the
    // mapping's skips in file order.
    plan.Cards += int(skipped.size());
    plan.Skipped += skipped;
    std::stable_sort(plan.Skipped.begin(), plan.Skipped.end(),
                     [](const TVCardSkip& a, const TVCardSkip& b) { return a.Line < b.Line; });
    return true;
}

bool PlanVCardImportFile(const QString& fileName, const TCatList& categories,
                         const QLocale& ownCountry, TVCardImportPlan& plan, QString& error) {
    plan = TVCardImportPlan();
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes, error))
        return false;
    QString problem;
    if (!PlanVCardImport(bytes, categories, ownCountry, plan, problem)) {
        // The reader's message follows the sentence that names the file.
        error = QStringLiteral("Die Datei %1 ist keine vCard-Datei. %2").arg(fileName, problem);
        return false;
    }
    return true;
}

namespace {

// With a const plan, each entry is copied into the address list. With a plan passed as an rvalue,
// the entries are edited where they are and the plan's blocks are spliced into the list, so
// nothing is copied.
template <class Plan>
void Apply(TProjectOptions& project, Plan&& plan, const QString& defaultCategory,
           TVCardImportResult& result) {
    result = TVCardImportResult();
    TCatList& categories = *project.CatList;
    QHash<QString, std::int32_t> ids;
    // Caches ids by name, so FindOrCreateCategory runs once per distinct category.
    const auto categoryId = [&](const QString& name, int image) {
        if (const auto it = ids.constFind(name); it != ids.cend())
            return *it;
        bool created = false;
        const std::int32_t id = FindOrCreateCategory(categories, name, image, created);
        // created adds 0 or 1.
        result.CategoriesCreated += created;
        ids.insert(name, id);
        return id;
    };
    // The default category is looked up or created only when some address lacks a category, and
    // with the Import image. Other new categories get the NewCategory image.
    if (plan.WithoutCategory > 0)
        result.DefaultCatId = categoryId(defaultCategory, ImageIndex::Import);
    // Every imported entry gets the same change time.
    const TDateTime now = TClock::NowAsDateTime();
    for (const TVCardPlannedAddress& address : plan.Addresses) {
        TAddressEntry& entry = [&]() -> TAddressEntry& {
            if constexpr (std::is_const_v<std::remove_reference_t<Plan>>)
                return project.AddressList->Add(*address.Entry);
            else
                return *address.Entry; // the book takes the plan's blocks below
        }();
        entry.CategoryId = address.Category.isEmpty()
                               ? result.DefaultCatId
                               : categoryId(address.Category, ImageIndex::NewCategory);
        entry.LastChanged = now;
        ++result.Imported;
    }
    // The splice comes after the loop because the loop edits entries through the plan's pointers.
    // The addresses are cleared since those pointers now lead into the list.
    if constexpr (!std::is_const_v<std::remove_reference_t<Plan>>) {
        project.AddressList->Splice(std::move(plan.Entries)); // no copy at all
        plan.Addresses.clear();
    }
}

} // namespace

void ApplyVCardImport(TProjectOptions& project, const TVCardImportPlan& plan,
                      const QString& defaultCategory, TVCardImportResult& result) {
    Apply(project, plan, defaultCategory, result);
}

void ApplyVCardImport(TProjectOptions& project, TVCardImportPlan&& plan,
                      const QString& defaultCategory, TVCardImportResult& result) {
    Apply(project, std::move(plan), defaultCategory, result);
}

// The lines come in a fixed order: counts first, then skips, default category, new categories,
// comment labels, binary data, charsets and loose lines.
QStringList VCardPlanSummary(const TVCardImportPlan& plan, const QString& defaultCategory,
                             const TCatList& categories) {
    QStringList lines;
    lines << QStringLiteral("Adresskarten in der Datei: %1").arg(plan.Cards);
    lines << QStringLiteral("Davon werden Adressen: %1").arg(plan.Addresses.size());
    if (!plan.Skipped.isEmpty()) {
        lines << QStringLiteral("Übersprungen: %1").arg(plan.Skipped.size());
        // Only the first five skips are listed: seven skips give five lines and "… und 2 weitere".
        constexpr int shown = 5;
        for (qsizetype i = 0; i < plan.Skipped.size() && i < shown; ++i)
            lines << QStringLiteral("  Karte ab Zeile %1: %2")
                         .arg(plan.Skipped[i].Line)
                         .arg(plan.Skipped[i].Reason);
        if (plan.Skipped.size() > shown)
            lines << QStringLiteral("  … und %1 weitere").arg(plan.Skipped.size() - shown);
    }
    QStringList created = plan.NewCategories;
    std::int32_t existing = -1;
    if (plan.WithoutCategory > 0) {
        lines << QStringLiteral("Ohne Kategorie, daher in „%1“: %2")
                     .arg(defaultCategory)
                     .arg(plan.WithoutCategory);
        // The default category appears among the new ones only when it is neither planned already
        // nor present in the book.
        if (!created.contains(defaultCategory) &&
            !CategoryExists(categories, defaultCategory, existing))
            created.append(defaultCategory);
    }
    if (!created.isEmpty())
        lines << QStringLiteral("Neue Kategorien: %1").arg(created.join(QStringLiteral(", ")));
    if (!plan.CommentLabels.isEmpty()) {
        QStringList parts;
        for (const auto& [label, count] : plan.CommentLabels)
            parts << QStringLiteral("%1 (%2)").arg(label).arg(count);
        lines << QStringLiteral("In den Kommentar übernommen: %1")
                     .arg(parts.join(QStringLiteral(", ")));
    }
    if (plan.BinarySkipped > 0)
        lines << QStringLiteral("Fotos und andere Binärdaten übersprungen: %1")
                     .arg(plan.BinarySkipped);
    if (!plan.UnknownCharsets.isEmpty()) {
        QStringList parts;
        for (const auto& [charset, count] : plan.UnknownCharsets)
            parts << QStringLiteral("%1 (%2)").arg(charset.left(40)).arg(count);
        lines << QStringLiteral("Unbekannter Zeichensatz, als UTF-8 oder Windows-1252 gelesen: %1")
                     .arg(parts.join(QStringLiteral(", ")));
    }
    if (plan.LooseLines > 0)
        lines << QStringLiteral("Zeilen ohne Doppelpunkt ausgelassen: %1 (die erste ist Zeile %2)")
                     .arg(plan.LooseLines)
                     .arg(plan.FirstLooseLine);
    return lines;
}

} // namespace vindera
