/*
 * Converts between vCard text, a fixed set of sync fields (TSyncValues) and a record
 * (TAddressEntry). For reading, ReadOneCard parses the text, and TMapper walks the properties in
 * preference order and fills each field from the first fitting one, noting in TCardMap which
 * property it came from. For writing, PatchCard maps the base card the same way and splits its raw
 * text into logical lines with SplitLines. AlignLines pairs properties with lines, and TPatcher
 * then rewrites only the lines of changed fields, marks dropped ones and appends new ones.
 * Unchanged lines are written back as they stood. RecordValues and SetRecordValues move values to
 * and from a record.
 */
#include "sync/CardFields.h"

#include "exchange/ContentLine.h"
#include "exchange/VCardMessengers.h"
#include "model/Birthday.h"
#include "model/DateTime.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace vindera {

namespace {

// Marks "no property" or "no line" in Source, in N, FN and Org, and in the line alignment.
constexpr int kNone = -1;

QString Unescaped(QStringView value) {
    return UnescapeVCardText(value);
}

// CRLF is replaced before lone CR, otherwise "\r\n" would become two line feeds; "a\r\nb\rc" gives
// "a\nb\nc".
QString WithLineFeeds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Empty parts add no separator: {"Anna", "", "Maria"} joined with " " gives "Anna Maria".
QString JoinNonEmpty(std::initializer_list<QString> parts, const QString& separator) {
    QString joined;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += separator;
        joined += part;
    }
    return joined;
}

// "12345 Köln" as postal code and town, as the vCard export splits it.
void SplitLocation(const QString& location, QString& code, QString& town) {
    // The first word counts as a postal code when it contains any digit and some text follows it.
    // For example, "D-12345 Berlin" gives code "D-12345", while "Bad Tölz" and a lone "12345" are
    // taken entirely as the town.
    const qsizetype space = location.indexOf(u' ');
    if (space > 0 && space + 1 < location.size()) {
        const QStringView token = QStringView(location).first(space);
        const bool digit =
            std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); });
        if (digit) {
            code = token.toString();
            town = location.mid(space + 1);
            return;
        }
    }
    code.clear();
    town = location;
}

// An empty country counts as one's own, so it is not shown in Location. A country matches the own
// territory when it equals its English name, its native name or its code, ignoring case, for
// example "Germany", "Deutschland" or "DE".
bool IsOwnCountry(QStringView country) {
    const QStringView c = country.trimmed();
    if (c.isEmpty())
        return true;
    // A system without a territory (the C locale) is taken for a German one, as the import does.
    const QLocale system;
    const QLocale own = system.territory() == QLocale::AnyTerritory
                            ? QLocale(QLocale::German, QLocale::Germany)
                            : system;
    const QLocale::Territory territory = own.territory();
    for (const QString& name : {QLocale::territoryToString(territory), own.nativeTerritoryName(),
                                QLocale::territoryToCode(territory)})
        if (!name.isEmpty() && c.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// 19801224, 1980-12-24, --1224, --12-24, each with a time part or without; "" when it is
// none of these or no such day exists.
QString ParseCardBirthday(QStringView text, QStringView omitYear) {
    // at is the shared cursor. isDigit alone would accept digits from other scripts, so the check
    // on '9' limits the input to ASCII digits.
    qsizetype at = 0;
    const auto digits = [&](int count, int& number) {
        number = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (at >= text.size() || !text[at].isDigit() || text[at].unicode() > u'9')
                return false;
            number = number * 10 + (text[at].unicode() - u'0');
        }
        return true;
    };
    // The dash is optional, so both the basic form 19801224 and the extended form 1980-12-24
    // parse.
    const auto dash = [&] {
        if (at < text.size() && text[at] == u'-')
            ++at;
    };
    int year = -1, month = 0, day = 0;
    QStringView yearText;
    if (text.startsWith(u"--")) {
        at = 2;
    } else {
        if (!digits(4, year))
            return QString();
        yearText = text.first(4);
        dash();
    }
    if (!digits(2, month))
        return QString();
    dash();
    if (!digits(2, day))
        return QString();
    // After the day only the end, 'T' or a blank may follow: "1980-12-24T10:00" passes,
    // "1980-12-245" does not.
    if (at < text.size() && text[at] != u'T' && text[at] != u' ')
        return QString();
    // A year equal to the omit-year parameter counts as absent: text 1900-05-03 with parameter
    // 1900 gives "--05-03".
    if (yearText.isEmpty() || yearText == omitYear)
        year = -1;
    // Yearless dates are checked in YearlessBirthdayYear, so that year alone decides whether
    // --02-29 is accepted.
    const QDate date(year < 0 ? YearlessBirthdayYear : year, month, day);
    if (!date.isValid())
        return QString();
    return year < 0 ? QStringLiteral("--%1-%2")
                          .arg(month, 2, 10, QLatin1Char('0'))
                          .arg(day, 2, 10, QLatin1Char('0'))
                    : date.toString(Qt::ISODate);
}

// Where each field of a card came from, for writing it back.
struct TCardMap {
    TSyncValues Values;
    std::array<int, kSyncFieldCount> Source; // index into the card's properties
    // Indexes of the N, FN and ORG properties that Names used; the patcher rewrites those lines.
    int N = kNone, FN = kNone, Org = kNone;
    bool NameFromOrg = false;
    QString Region, Country; // of the chosen address, as it shows in Location
    bool CountryShown = false;
    int CategoryValue = 0; // which value of the CATEGORIES property is the category
    bool HasCategory = false;
    // Selects 4.0 spellings for heads and dates written back.
    bool V4 = false;
    TCardMap() { Source.fill(kNone); }
    int& From(TSyncField field) { return Source[std::size_t(field)]; }
};

bool HasType(const TVCardProperty& p, TVCardType type) {
    return TVCard::HasType(p, type);
}

class TMapper {
public:
    TMapper(const TVCard& card, TCardMap& map) : FCard(card), FMap(map) {}

    // Put keeps the first non-empty value per field, so the preference ordering decides which
    // property wins. A card that names no category gets defaultCategory.
    void Map(const QString& defaultCategory) {
        FMap.V4 = FCard.Version == QLatin1String("4.0");
        // Preferred values first, as the import takes them.
        std::vector<int> order(std::size_t(FCard.Properties.size()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Lower Preference values come first; stable_sort keeps card order among equal ones.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return FCard.Properties[a].Preference < FCard.Properties[b].Preference;
        });
        // The address is chosen before the loop, so exactly one ADR feeds Street and Location.
        const int chosenAdr = ChooseAddress(order);
        QString fn;
        QStringList nParts;
        QString org;
        for (int index : order) {
            const TVCardProperty& p = FCard.Properties[index];
            const QStringView name = FCard.Name(p);
            const QStringView value = FCard.Value(p);
            if (p.Binary || value.isEmpty())
                continue;
            if (name == u"N") {
                nParts = SplitVCardValue(value, u';');
                FMap.N = index;
            } else if (name == u"FN") {
                fn = Unescaped(value);
                FMap.FN = index;
            } else if (name == u"ORG") {
                // Only the first ORG in preference order is taken; empty components are dropped
                // and the rest joined with ", ".
                if (FMap.Org == kNone) {
                    QStringList parts = SplitVCardValue(value, u';');
                    parts.removeAll(QString());
                    org = parts.join(QStringLiteral(", "));
                    FMap.Org = index;
                }
            } else if (name == u"ADR") {
                if (index == chosenAdr)
                    Address(index, value);
            } else if (name == u"TEL") {
                Phone(index, p, value);
            } else if (name == u"EMAIL") {
                Mail(index, p, value);
            } else if (name == u"URL") {
                Put(TSyncField::WebSite, index, Unescaped(value));
            } else if (name == u"BDAY") {
                Birthday(index, p, value);
            } else if (name == u"NOTE") {
                Put(TSyncField::Comment, index, WithLineFeeds(Unescaped(value)));
            } else if (name == u"CATEGORIES") {
                Categories(index, value);
            } else if (name == u"IMPP") {
                Impp(index, Unescaped(value));
            } else if (name == u"X-ICQ") {
                Put(TSyncField::ICQ, index, Unescaped(value));
            } else if (name == u"X-MSN") {
                Put(TSyncField::MSN, index, Unescaped(value));
            } else if (name == u"X-YAHOO") {
                Put(TSyncField::YAHOO, index, Unescaped(value));
            } else if (name == u"X-VINDERA-MESSENGER") {
                Put(TSyncField::OtherMessenger, index, Unescaped(value));
            } else if (const QString kind = MessengerKindOfProperty(name); !kind.isEmpty()) {
                Put(TSyncField::OtherMessenger, index,
                    kind + QStringLiteral(": ") + Unescaped(value));
            }
        }
        // Runs after the loop because the name needs N, FN and ORG together.
        Names(nParts, fn, org);
        if (!FMap.HasCategory)
            FMap.Values[TSyncField::Category] = defaultCategory;
    }

private:
    // An empty value never claims a field, so Source stays kNone and a later property can still
    // fill it.
    void Put(TSyncField field, int index, const QString& value) {
        if (!FMap.Values[field].isEmpty() || value.isEmpty())
            return;
        FMap.Values[field] = value;
        FMap.From(field) = index;
    }

    // N wins when it has a family, given or additional name; "Muster;Anna;Maria" gives last
    // "Muster" and first "Anna Maria". Otherwise ORG is used when FN is empty or equals it.
    // Otherwise FN is split: "Anna Maria Muster" gives last "Muster" and first "Anna Maria".
    void Names(const QStringList& n, const QString& fn, const QString& org) {
        const auto part = [&n](int i) { return i < n.size() ? n[i] : QString(); };
        const QString family = part(0), given = part(1), additional = part(2);
        if (!family.isEmpty() || !given.isEmpty() || !additional.isEmpty()) {
            FMap.Values[TSyncField::LastName] = family;
            FMap.Values[TSyncField::FirstName] =
                JoinNonEmpty({given, additional}, QStringLiteral(" "));
            return;
        }
        if (!org.isEmpty() && (fn.trimmed().isEmpty() || fn.trimmed() == org.trimmed())) {
            FMap.Values[TSyncField::LastName] = org; // a firm's card: its name is the firm
            FMap.NameFromOrg = true;
            return;
        }
        QStringList words = fn.simplified().split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            FMap.Values[TSyncField::LastName] = words.takeLast();
        FMap.Values[TSyncField::FirstName] = words.join(u' ');
    }

    // Prefers a HOME address, then the first one not marked WORK, then the first at all. Types
    // [WORK, none, HOME] pick HOME; [WORK, none] picks the untyped one; [WORK] picks WORK.
    int ChooseAddress(const std::vector<int>& order) const {
        int home = kNone, notWork = kNone, first = kNone;
        for (int index : order) {
            const TVCardProperty& p = FCard.Properties[index];
            if (FCard.Name(p) != u"ADR" || p.Binary || FCard.Value(p).isEmpty())
                continue;
            if (first == kNone)
                first = index;
            if (home == kNone && HasType(p, VCardHome))
                home = index;
            if (notWork == kNone && !HasType(p, VCardWork))
                notWork = index;
        }
        return home != kNone ? home : notWork != kNone ? notWork : first;
    }

    // ADR parts are post box, extended, street, town, region, code and country. Location reads
    // "code town, region, country", with the country shown only when it is foreign: code "1010",
    // town "Wien", country "Österreich" gives "1010 Wien, Österreich" under a German locale.
    void Address(int index, QStringView value) {
        const QStringList parts = SplitVCardValue(value, u';');
        const auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
        QString location;
        const auto add = [&location](const QString& piece, const char* separator) {
            if (piece.isEmpty())
                return;
            if (!location.isEmpty())
                location += QLatin1String(separator);
            location += piece;
        };
        add(part(5), " ");
        add(part(3), " ");
        // A blank region counts as none; the region is remembered so the patcher can recognise it
        // at the end of Location.
        FMap.Region = part(4).trimmed().isEmpty() ? QString() : part(4);
        add(FMap.Region, ", ");
        FMap.CountryShown = !IsOwnCountry(part(6));
        // Kept even when not shown, for the patcher to decide whether the country belongs to the
        // edited text.
        FMap.Country = part(6);
        if (FMap.CountryShown)
            add(part(6), ", ");
        FMap.Values[TSyncField::Street] = part(2);
        FMap.Values[TSyncField::Location] = location;
        FMap.From(TSyncField::Street) = index;
        FMap.From(TSyncField::Location) = index;
    }

    void Phone(int index, const TVCardProperty& p, QStringView value) {
        QString number = Unescaped(value);
        // A VALUE=uri number loses its "tel:" prefix and its percent escapes: "tel:+12%2034" gives
        // "+12 34".
        if (p.ParameterCount > 0 &&
            FCard.Parameter(p, QLatin1StringView("VALUE"))
                    .compare(QLatin1StringView("uri"), Qt::CaseInsensitive) == 0 &&
            number.startsWith(QLatin1StringView("tel:"), Qt::CaseInsensitive))
            number = QUrl::fromPercentEncoding(number.mid(4).toUtf8());
        if (HasType(p, VCardPager))
            return;
        // Only WORK without HOME counts as business; a number typed both ways goes to the private
        // fields.
        const bool work = HasType(p, VCardWork) && !HasType(p, VCardHome);
        TSyncField field;
        if (HasType(p, VCardFax))
            field = work ? TSyncField::FaxBusiness : TSyncField::FaxPrivate;
        else if (HasType(p, VCardCell))
            field = work ? TSyncField::MobilBusiness : TSyncField::MobilPrivate;
        else
            field = work ? TSyncField::TelBusiness : TSyncField::TelPrivate;
        Put(field, index, number);
    }

    void Mail(int index, const TVCardProperty& p, QStringView value) {
        const QString mail = Unescaped(value);
        const bool home = HasType(p, VCardHome), work = HasType(p, VCardWork);
        // HOME wins when both types are set. An untyped address fills the private field first and
        // the business one after that.
        if (home || work)
            Put(home ? TSyncField::PEmail : TSyncField::BEmail, index, mail);
        else if (FMap.Values[TSyncField::PEmail].isEmpty())
            Put(TSyncField::PEmail, index, mail);
        else
            Put(TSyncField::BEmail, index, mail);
    }

    // Only the first BDAY that parses is used. VALUE=text is skipped, and an unparseable date puts
    // nothing, so a later BDAY can still fill the field.
    void Birthday(int index, const TVCardProperty& p, QStringView raw) {
        if (!FMap.Values[TSyncField::Birthday].isEmpty())
            return;
        if (p.ParameterCount > 0 &&
            FCard.Parameter(p, QLatin1StringView("VALUE"))
                    .compare(QLatin1StringView("text"), Qt::CaseInsensitive) == 0)
            return;
        const QString text = Unescaped(raw).trimmed();
        const QStringView omit = p.ParameterCount == 0
                                     ? QStringView()
                                     : FCard.Parameter(p, QLatin1StringView("X-APPLE-OMIT-YEAR"));
        Put(TSyncField::Birthday, index, ParseCardBirthday(text, omit));
    }

    // Takes the first non-empty value. Its position, counting empty ones, is kept for writing
    // back: " ,Freunde,Arbeit" gives "Freunde" with CategoryValue 1.
    void Categories(int index, QStringView raw) {
        if (FMap.HasCategory)
            return;
        const QStringList values = SplitVCardValue(raw, u',');
        for (int i = 0; i < values.size(); ++i) {
            const QString name = values[i].trimmed();
            if (name.isEmpty())
                continue;
            FMap.Values[TSyncField::Category] = name;
            FMap.From(TSyncField::Category) = index;
            FMap.CategoryValue = i;
            FMap.HasCategory = true;
            return;
        }
    }

    // A value without a scheme before the colon is ignored. Schemes are compared in lower case and
    // the handle is percent-decoded. Unknown schemes go to the free messenger field as "kind:
    // handle".
    void Impp(int index, const QString& value) {
        const qsizetype colon = value.indexOf(u':');
        if (colon <= 0)
            return;
        const QString scheme = value.left(colon).toLower();
        const QString handle = QUrl::fromPercentEncoding(value.mid(colon + 1).toUtf8());
        if (scheme == QLatin1String(IcqScheme))
            Put(TSyncField::ICQ, index, handle);
        else if (scheme == QLatin1String(MsnScheme))
            Put(TSyncField::MSN, index, handle);
        else if (scheme == QLatin1String(YahooScheme) || scheme == QLatin1String("yahoo"))
            Put(TSyncField::YAHOO, index, handle);
        else
            Put(TSyncField::OtherMessenger, index,
                MessengerKindOfScheme(value.left(colon)) + QStringLiteral(": ") + handle);
    }

    const TVCard& FCard;
    TCardMap& FMap;
};

// Reads text as exactly one card.
bool ReadOneCard(const QString& text, TVCard& card, QString& problem) {
    TVCardFile file;
    QString error;
    if (!ReadVCards(text.toUtf8(), file, error) ||
        (file.Cards.isEmpty() && file.Skipped.isEmpty())) {
        problem = QStringLiteral("keine vCard");
        return false;
    }
    if (!file.Skipped.isEmpty()) {
        problem = file.Skipped.first().Reason;
        return false;
    }
    if (file.Cards.size() != 1) {
        problem = QStringLiteral("mehr als eine vCard");
        return false;
    }
    card = file.Cards.first();
    return true;
}

// One logical line of a card's text, as the reader sees it, and as it stood.
struct TLine {
    QString Text;     // folding and soft line breaks undone
    QString Original; // the physical lines, for writing an unchanged line back as it was
    QString Name;     // upper case, without group; empty when the reader takes no property
    // Index just after the colon; it stays -1 when ParseHead found no complete head, and Name is
    // then empty.
    qsizetype ValueAt = -1;
    // Changed lines are written from Text, removed ones not at all; the rest are copied from
    // Original.
    bool Changed = false;
    bool Removed = false;
};

// Only the head before the first colon is checked, so the word inside a value does not turn on
// quoted-printable joining.
bool HeadIsQuotedPrintable(QStringView line) {
    const qsizetype colon = line.indexOf(u':');
    return (colon < 0 ? line : line.first(colon))
        .contains(QLatin1StringView("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
}

// Name and start of the value of "group.NAME;param="a;b":value", as the reader parses it.
void ParseHead(TLine& line) {
    const QString& text = line.Text;
    qsizetype i = 0;
    while (i < text.size() && text[i] != u';' && text[i] != u':')
        ++i;
    if (i == text.size())
        return;
    QString name = text.left(i);
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.mid(dot + 1);
    while (i < text.size() && text[i] == u';') {
        ++i;
        bool quoted = false;
        while (i < text.size() && (quoted || (text[i] != u';' && text[i] != u':'))) {
            if (text[i] == u'"')
                quoted = !quoted;
            ++i;
        }
        if (i == text.size())
            return;
    }
    // Only ASCII a–z are raised to upper case; other letters stay as they are.
    QString upper = name.trimmed();
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    line.Name = upper;
    line.ValueAt = i + 1;
}

enum class TMarker { None, Begin, End };

// "BEGIN:VCARD" or "END:VCARD" in any case, blanks around name and value allowed.
TMarker MarkerOf(const QString& line) {
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0 ||
        line.mid(colon + 1).trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) != 0)
        return TMarker::None;
    const QString head = line.left(colon).trimmed();
    if (head.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
        return TMarker::Begin;
    if (head.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0)
        return TMarker::End;
    return TMarker::None;
}

// The card's lines between BEGIN and END, folding undone as the reader undoes it.
std::vector<TLine> SplitLines(const QString& text) {
    // CR, LF and CRLF each end a physical line; i runs one past the end so that the text after the
    // last break becomes a line too.
    QStringList physical;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        physical.append(text.mid(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    std::vector<TLine> lines;
    bool inside = false;
    for (qsizetype i = 0; i < physical.size();) {
        TLine line;
        line.Text = physical[i];
        line.Original = physical[i];
        // Whether a line is quoted-printable is decided by the first physical line. A trailing '='
        // then joins the next line, and otherwise a leading blank or tab marks a folded
        // continuation whose first character is dropped.
        const bool qp = HeadIsQuotedPrintable(line.Text);
        for (++i; i < physical.size(); ++i) {
            const QString& next = physical[i];
            if (qp && line.Text.endsWith(u'=')) {
                line.Text.chop(1);
                line.Text += next;
            } else if (!next.isEmpty() && (next[0] == u' ' || next[0] == u'\t')) {
                line.Text += next.mid(1);
            } else {
                break;
            }
            // Original keeps the physical lines joined with CRLF, whatever break the text had.
            line.Original += QLatin1String("\r\n") + next;
        }
        if (line.Text.trimmed().isEmpty())
            continue;
        // Only what lies between the card's BEGIN and END, as the reader takes it.
        const TMarker marker = MarkerOf(line.Text);
        if (marker == TMarker::Begin) {
            inside = true;
            continue;
        }
        // END counts only after a BEGIN, and lines before the BEGIN are ignored, so text outside
        // the card is not copied.
        if (marker == TMarker::End && inside)
            break;
        if (!inside)
            continue;
        ParseHead(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The line of each of the card's properties, matched in order by name; kNone where none is.
std::vector<int> AlignLines(const TVCard& card, const std::vector<TLine>& lines) {
    std::vector<int> lineOf(std::size_t(card.Properties.size()), kNone);
    std::size_t at = 0;
    for (qsizetype p = 0; p < card.Properties.size(); ++p) {
        const QStringView name = card.Name(card.Properties[p]);
        while (at < lines.size() && (lines[at].Name != name || lines[at].Name == u"VERSION"))
            ++at;
        if (at == lines.size())
            break;
        lineOf[std::size_t(p)] = int(at++);
    }
    return lineOf;
}

// The head of a line ("item1.TEL;TYPE=HOME") without what said how the old value was encoded.
QString PlainHead(const TLine& line) {
    const QString head = line.Text.left(line.ValueAt - 1);
    QStringList pieces;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == u'"')
            quoted = !quoted;
        if (i == head.size() || (head[i] == u';' && !quoted)) {
            pieces.append(head.mid(start, i - start));
            start = i + 1;
        }
    }
    QString out = pieces.takeFirst();
    for (const QString& piece : pieces) {
        const QString key = piece.section(u'=', 0, 0).trimmed().toUpper();
        if (key == QLatin1String("ENCODING") || key == QLatin1String("CHARSET") ||
            key == QLatin1String("QUOTED-PRINTABLE") || key == QLatin1String("BASE64") ||
            key == QLatin1String("8BIT") || key == QLatin1String("7BIT") ||
            key == QLatin1String("B"))
            continue;
        out += u';' + piece;
    }
    return out;
}

// The group prefix of a line ("item1."), empty when it has none.
QString GroupOf(const TLine& line) {
    // "item1.TEL;TYPE=HOME:1" gives "item1.".
    qsizetype end = 0;
    while (end < line.Text.size() && line.Text[end] != u';' && line.Text[end] != u':')
        ++end;
    const QString name = line.Text.left(end);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.left(dot + 1);
}

QString RawValue(const TLine& line) {
    return line.Text.mid(line.ValueAt);
}

// The raw parts of a structured value (escapes kept), at least count of them.
QStringList RawParts(const QString& value, QChar separator, int count) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == separator) {
            parts.append(value.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(value.mid(start));
    while (parts.size() < count)
        parts.append(QString());
    return parts;
}

QString Escaped(const QString& text) {
    return EscapeContentText(text);
}

QString DateText(const QString& birthday, bool v4) {
    // "1980-12-24" or "--12-24" as the card's version writes it.
    return v4 ? QString(birthday).remove(u'-').prepend(
                    birthday.startsWith(QLatin1String("--")) ? QStringLiteral("--") : QString())
              : birthday;
}

// Always written in UTC with a Z, in basic form for 4.0 and extended form for 3.0.
QString RevisionText(const QDateTime& now, bool v4) {
    const QDateTime utc = now.toUTC();
    return utc.toString(v4 ? QStringLiteral("yyyyMMdd'T'HHmmss'Z'")
                           : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Rewrites the base card's lines in place through FLineOf and collects new lines in FAdded,
// working from the values and sources that TMapper recorded.
class TPatcher {
public:
    TPatcher(const TVCard& card, const TCardMap& map, std::vector<TLine>& lines,
             const std::vector<int>& lineOf, QStringList& added)
        : FCard(card), FMap(map), FLines(lines), FLineOf(lineOf), FAdded(added) {}

    // A field is touched only when wanted differs from what the card yielded, except that a new
    // card always gets its name written. The first field that fails stops the patch. guard keeps
    // only the first message. REV changes only when some field changed.
    bool Patch(const TSyncValues& wanted, bool newCard, const QDateTime& now, QString& problem) {
        const TSyncValues& had = FMap.Values;
        const auto changed = [&](TSyncField f) { return wanted[f] != had[f]; };
        bool any = false;
        const auto guard = [&](bool ok, TSyncField f) {
            if (!ok && problem.isEmpty())
                problem = QStringLiteral("Das Feld %1 der Karte ist nicht wiederzufinden.")
                              .arg(SyncFieldLabel(f));
            return ok;
        };
        if (newCard || changed(TSyncField::LastName) || changed(TSyncField::FirstName)) {
            any = true;
            if (!guard(Name(wanted, newCard), TSyncField::LastName))
                return false;
        }
        if (changed(TSyncField::Street) || changed(TSyncField::Location)) {
            any = true;
            if (!guard(Address(wanted), TSyncField::Location))
                return false;
        }
        static constexpr struct {
            TSyncField Field;
            const char* V3;
            const char* V4;
        } phones[] = {
            {TSyncField::TelPrivate, "TEL;TYPE=HOME,VOICE", "TEL;TYPE=home,voice"},
            {TSyncField::MobilPrivate, "TEL;TYPE=HOME,CELL", "TEL;TYPE=home,cell"},
            {TSyncField::FaxPrivate, "TEL;TYPE=HOME,FAX", "TEL;TYPE=home,fax"},
            {TSyncField::TelBusiness, "TEL;TYPE=WORK,VOICE", "TEL;TYPE=work,voice"},
            {TSyncField::MobilBusiness, "TEL;TYPE=WORK,CELL", "TEL;TYPE=work,cell"},
            {TSyncField::FaxBusiness, "TEL;TYPE=WORK,FAX", "TEL;TYPE=work,fax"},
        };
        for (const auto& phone : phones)
            if (changed(phone.Field)) {
                any = true;
                if (!guard(Phone(phone.Field, wanted[phone.Field], phone.V3, phone.V4),
                           phone.Field))
                    return false;
            }
        // Returns true for an unchanged field, so the chain below goes on.
        const auto simple = [&](TSyncField f, const char* v3Head, const char* v4Head) {
            if (!changed(f))
                return true;
            any = true;
            return guard(Simple(f, wanted[f], QLatin1String(FMap.V4 ? v4Head : v3Head)), f);
        };
        if (!simple(TSyncField::PEmail, "EMAIL;TYPE=INTERNET,HOME", "EMAIL;TYPE=home") ||
            !simple(TSyncField::BEmail, "EMAIL;TYPE=INTERNET,WORK", "EMAIL;TYPE=work") ||
            !simple(TSyncField::WebSite, "URL", "URL") ||
            !simple(TSyncField::Comment, "NOTE", "NOTE"))
            return false;
        if (changed(TSyncField::Birthday)) {
            any = true;
            if (!guard(Birthday(wanted[TSyncField::Birthday]), TSyncField::Birthday))
                return false;
        }
        static constexpr struct {
            TSyncField Field;
            const char* Scheme;
            const char* Property;
        } messengers[] = {
            {TSyncField::ICQ, IcqScheme, "X-ICQ"},
            {TSyncField::MSN, MsnScheme, "X-MSN"},
            {TSyncField::YAHOO, YahooScheme, "X-YAHOO"},
        };
        for (const auto& m : messengers)
            if (changed(m.Field)) {
                any = true;
                if (!guard(Messenger(m.Field, wanted[m.Field], m.Scheme, m.Property), m.Field))
                    return false;
            }
        if (changed(TSyncField::OtherMessenger)) {
            any = true;
            if (!guard(OtherMessenger(wanted[TSyncField::OtherMessenger]),
                       TSyncField::OtherMessenger))
                return false;
        }
        if (changed(TSyncField::Category)) {
            any = true;
            if (!guard(Category(wanted[TSyncField::Category]), TSyncField::Category))
                return false;
        }
        if (any)
            Revision(now);
        return true;
    }

private:
    // The line of the property a field came from; null when it came from none or its line
    // could not be matched.
    TLine* LineOf(int property, bool& lost) {
        if (property == kNone)
            return nullptr;
        const int line = FLineOf[std::size_t(property)];
        if (line == kNone) {
            lost = true;
            return nullptr;
        }
        return &FLines[std::size_t(line)];
    }
    // Changed makes the output write the text through AppendContentLine instead of the original
    // lines.
    void Replace(TLine& line, const QString& text) {
        line.Text = text;
        line.Changed = true;
    }
    // New lines go after the card's own: the pointers into those stay valid.
    void Add(const QString& text) { FAdded.append(text); }
    // The field's line gets value after its head (or goes when value is empty), a new line
    // with head when there was none.
    bool Set(int property, const QString& head, const QString& value, bool keepHead = true) {
        bool lost = false;
        TLine* line = LineOf(property, lost);
        if (lost)
            return false;
        if (!line) {
            if (!value.isEmpty())
                Add(head + u':' + value);
            return true;
        }
        if (value.isEmpty())
            line->Removed = true;
        else
            Replace(*line, (keepHead ? PlainHead(*line) : GroupOf(*line) + head) + u':' + value);
        return true;
    }

    // Fails when any of the N, FN or ORG lines it came from cannot be found. Only the changed N
    // components are replaced, so other components and their escapes stay as written. FN is
    // rebuilt from N.
    bool Name(const TSyncValues& wanted, bool newCard) {
        const QString last = wanted[TSyncField::LastName];
        const QString first = wanted[TSyncField::FirstName];
        bool lost = false;
        TLine* n = LineOf(FMap.N, lost);
        TLine* fn = LineOf(FMap.FN, lost);
        TLine* org = LineOf(FMap.Org, lost);
        if (lost)
            return false;
        QStringList parts = n ? RawParts(RawValue(*n), u';', 5) : QStringList(5, QString());
        // A firm's card stays one only while no first name is wanted; once a first name is given,
        // N and FN are written as for a person.
        if (FMap.NameFromOrg && first.isEmpty() && org) {
            // A firm's card stays one: the firm's name changes, its units as the name shows
            // them ("Muster AG, Einkauf").
            QStringList units = last.split(QStringLiteral(", "));
            for (QString& unit : units)
                unit = Escaped(unit);
            Replace(*org, PlainHead(*org) + u':' + units.join(u';'));
            if (fn)
                Replace(*fn, PlainHead(*fn) + u':' + Escaped(last));
            return true;
        }
        const TSyncValues& had = FMap.Values;
        if (!n || newCard || last != had[TSyncField::LastName])
            parts[0] = Escaped(last);
        if (!n || newCard || first != had[TSyncField::FirstName]) {
            parts[1] = Escaped(first);
            // FirstName held given and additional name joined, so both are replaced: "Anna Maria"
            // changed to "Anna" gives given "Anna" and no additional name.
            parts[2].clear();
        }
        const QString nValue = parts.join(u';');
        if (n)
            Replace(*n, PlainHead(*n) + u':' + nValue);
        else
            Add(QStringLiteral("N:") + nValue);
        // The shown name follows: prefix, given and additional names, family, suffix.
        QStringList shown;
        // For example, N "Muster;Anna;Maria;Dr.;" gives FN "Dr. Anna Maria Muster".
        for (int i : {3, 1, 2, 0, 4}) {
            const QString piece = UnescapeVCardText(parts[i]).trimmed();
            if (!piece.isEmpty())
                shown.append(piece);
        }
        const QString fnValue = Escaped(shown.join(u' '));
        if (fn)
            Replace(*fn, PlainHead(*fn) + u':' + fnValue);
        else
            Add(QStringLiteral("FN:") + fnValue);
        return true;
    }

    // Street and Location share their source, the chosen ADR. Emptying both removes the line. Only
    // the changed parts are rewritten, and the other ADR components stay as they were.
    bool Address(const TSyncValues& wanted) {
        const QString street = wanted[TSyncField::Street];
        const QString location = wanted[TSyncField::Location];
        bool lost = false;
        TLine* adr = LineOf(FMap.Source[std::size_t(TSyncField::Location)], lost);
        if (lost)
            return false;
        if (street.isEmpty() && location.isEmpty()) {
            if (adr)
                adr->Removed = true;
            return true;
        }
        QStringList parts = adr ? RawParts(RawValue(*adr), u';', 7) : QStringList(7, QString());
        if (!adr || street != FMap.Values[TSyncField::Street])
            parts[2] = Escaped(street);
        if (!adr || location != FMap.Values[TSyncField::Location]) {
            // What the mapping added after the town stays where it was when it is still there.
            QString suffix;
            if (!FMap.Region.isEmpty())
                suffix += QStringLiteral(", ") + FMap.Region;
            if (FMap.CountryShown)
                suffix += QStringLiteral(", ") + FMap.Country;
            QString head = location;
            // The old region and country stay when the edited location still ends with them. For
            // example, "1020 Wien, Österreich" keeps the country and splits only "1020 Wien".
            // "1020 Wien" clears it, and so does a location that is only the suffix.
            if (adr && !suffix.isEmpty() && location.endsWith(suffix) &&
                location.size() > suffix.size()) {
                head.chop(suffix.size());
            } else if (adr) {
                if (!FMap.Region.isEmpty())
                    parts[4].clear();
                if (FMap.CountryShown)
                    parts[6].clear();
            }
            QString code, town;
            SplitLocation(head, code, town);
            parts[3] = Escaped(town);
            parts[5] = Escaped(code);
        }
        const QString value = parts.join(u';');
        if (adr)
            Replace(*adr, PlainHead(*adr) + u':' + value);
        else
            Add(QLatin1String(FMap.V4 ? "ADR;TYPE=home:" : "ADR;TYPE=HOME:") + value);
        return true;
    }

    // A VALUE=uri line stays a tel: URI, percent-encoded except for + - ( ) . / and blanks. Any
    // other line is rewritten or removed through Set.
    bool Phone(TSyncField field, const QString& number, const char* v3, const char* v4) {
        bool lost = false;
        const int property = FMap.Source[std::size_t(field)];
        TLine* line = LineOf(property, lost);
        if (lost)
            return false;
        if (line && !number.isEmpty() &&
            FCard.Parameter(FCard.Properties[property], QLatin1StringView("VALUE"))
                    .compare(QLatin1StringView("uri"), Qt::CaseInsensitive) == 0) {
            Replace(*line, PlainHead(*line) + QStringLiteral(":tel:") +
                               QString::fromUtf8(QUrl::toPercentEncoding(number, "+-()./ ")));
            return true;
        }
        return Set(property, QLatin1String(FMap.V4 ? v4 : v3), Escaped(number));
    }

    bool Simple(TSyncField field, const QString& value, const QString& head) {
        return Set(FMap.Source[std::size_t(field)], head, Escaped(value));
    }

    // keepHead false drops the old BDAY parameters, and the date is written in the form of the
    // card's version.
    bool Birthday(const QString& value) {
        return Set(FMap.Source[std::size_t(TSyncField::Birthday)], QStringLiteral("BDAY"),
                   value.isEmpty() ? QString() : DateText(value, FMap.V4), false);
    }

    // Everything except unreserved characters and '@' is percent-encoded: "a b@x" gives "a%20b@x".
    static QString Impp(const QString& scheme, const QString& handle) {
        return scheme + u':' + QString::fromUtf8(QUrl::toPercentEncoding(handle, "@"));
    }

    // An existing IMPP line keeps its own scheme. A new line is IMPP in 4.0 and the X- property in
    // 3.0. An X- line, or an empty handle, goes through Set, which rewrites or removes the line.
    bool Messenger(TSyncField field, const QString& handle, const char* scheme,
                   const char* property) {
        bool lost = false;
        const int source = FMap.Source[std::size_t(field)];
        TLine* line = LineOf(source, lost);
        if (lost)
            return false;
        if (line && !handle.isEmpty() && line->Name == u"IMPP") {
            const QString old = UnescapeVCardText(RawValue(*line));
            Replace(*line, PlainHead(*line) + u':' + Impp(old.section(u':', 0, 0), handle));
            return true;
        }
        if (!line && !handle.isEmpty()) {
            Add(FMap.V4 ? QStringLiteral("IMPP:") + Impp(QLatin1String(scheme), handle)
                        : QLatin1String(property) + u':' + Escaped(handle));
            return true;
        }
        return Set(source, QLatin1String(property), Escaped(handle));
    }

    // As the vCard export writes it: a known kind as IMPP (or its X- property in 3.0), free
    // text as our own property.
    bool OtherMessenger(const QString& text) {
        bool lost = false;
        TLine* line = LineOf(FMap.Source[std::size_t(TSyncField::OtherMessenger)], lost);
        if (lost)
            return false;
        if (text.isEmpty()) {
            if (line)
                line->Removed = true;
            return true;
        }
        // Free text stays in the own property unless it reads "kind: handle" with a kind that has
        // a 3.0 X- property or a known scheme.
        QString written = QStringLiteral("X-VINDERA-MESSENGER:") + Escaped(text);
        const qsizetype colon = text.indexOf(QLatin1StringView(": "));
        if (colon > 0 && colon + 2 < text.size()) {
            const QString kind = text.left(colon), handle = text.mid(colon + 2);
            if (const QString property = MessengerPropertyOfKind(kind);
                !FMap.V4 && !property.isEmpty())
                written = property + u':' + Escaped(handle);
            else if (const QString scheme = MessengerSchemeOfKind(kind); !scheme.isEmpty())
                written = QStringLiteral("IMPP:") + Impp(scheme, handle);
        }
        // In the place of the old one: a messenger the record has no room for, further down,
        // must not come first.
        if (line)
            Replace(*line, GroupOf(*line) + written);
        else
            Add(written);
        return true;
    }

    // Changes only the value at CategoryValue. An empty name removes that value, for example
    // "Freunde,Arbeit" at 0 gives "Arbeit", and the whole line goes once no value is left.
    bool Category(const QString& name) {
        bool lost = false;
        TLine* line = LineOf(FMap.Source[std::size_t(TSyncField::Category)], lost);
        if (lost)
            return false;
        if (!line) {
            if (!name.isEmpty())
                Add(QStringLiteral("CATEGORIES:") + Escaped(name));
            return true;
        }
        QStringList values = RawParts(RawValue(*line), u',', 1);
        if (name.isEmpty())
            values.removeAt(FMap.CategoryValue);
        else
            values[FMap.CategoryValue] = Escaped(name);
        if (values.join(QString()).trimmed().isEmpty())
            line->Removed = true;
        else
            Replace(*line, PlainHead(*line) + u':' + values.join(u','));
        return true;
    }

    // The first REV line that is not removed is rewritten, keeping its group; a card without one
    // gets a new REV line.
    void Revision(const QDateTime& now) {
        const QString value = RevisionText(now, FMap.V4);
        for (TLine& line : FLines)
            if (line.Name == u"REV" && !line.Removed) {
                Replace(line, GroupOf(line) + QStringLiteral("REV:") + value);
                return;
            }
        Add(QStringLiteral("REV:") + value);
    }

    const TVCard& FCard;
    const TCardMap& FMap;
    std::vector<TLine>& FLines;
    const std::vector<int>& FLineOf;
    QStringList& FAdded;
};

} // namespace

QString SyncFieldLabel(TSyncField field) {
    // Indexed by the enumerator's value, so the order must follow TSyncField.
    static const char* const labels[kSyncFieldCount] = {
        "Name",
        "Vorname",
        "Strasse",
        "PLZ/Ort",
        "Tel. privat",
        "Mobil privat",
        "Fax privat",
        "Tel. geschäftlich",
        "Mobil geschäftlich",
        "Fax geschäftlich",
        "E-Mail privat",
        "E-Mail geschäftlich",
        "Webseite",
        "Geburtstag",
        "Kommentar",
        "ICQ",
        "MSN",
        "Yahoo!",
        "Anderer Messenger",
        "Kategorie",
    };
    return QString::fromUtf8(labels[int(field)]);
}

// Each field is preceded by its UTF-8 length as four bytes in host order, so "ab","" and "a","b"
// give different digests.
QByteArray TSyncValues::Digest() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& field : Fields) {
        const QByteArray bytes = field.toUtf8();
        const quint32 size = quint32(bytes.size());
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(bytes);
    }
    return hash.result();
}

// 0 means no birthday; a yearless one gives "--MM-DD".
QString BirthdayText(TDateTime value) {
    if (value == 0)
        return QString();
    const QDate date = DateTimeToQDate(value);
    if (!date.isValid())
        return QString();
    if (IsYearlessBirthday(value))
        return QStringLiteral("--%1-%2")
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'));
    return date.toString(Qt::ISODate);
}

// Inverse of BirthdayText: "--12-24" reads the month from positions 2–3 and the day from 5–6.
TDateTime BirthdayFromText(const QString& text) {
    if (text.isEmpty())
        return 0;
    if (text.startsWith(QLatin1String("--")))
        return YearlessBirthday(text.mid(2, 2).toInt(), text.mid(5, 2).toInt());
    return QDateToDateTime(QDate::fromString(text, Qt::ISODate));
}

// The record's text members and the fields they fill; the birthday and the category differ.
const struct {
    TSyncField Field;
    TText TAddressEntry::*Member;
} kTextFields[] = {
    {TSyncField::LastName, &TAddressEntry::LastName},
    {TSyncField::FirstName, &TAddressEntry::FirstName},
    {TSyncField::Street, &TAddressEntry::Street},
    {TSyncField::Location, &TAddressEntry::Location},
    {TSyncField::TelPrivate, &TAddressEntry::TelPrivate},
    {TSyncField::MobilPrivate, &TAddressEntry::MobilPrivate},
    {TSyncField::FaxPrivate, &TAddressEntry::FaxPrivate},
    {TSyncField::TelBusiness, &TAddressEntry::TelBusiness},
    {TSyncField::MobilBusiness, &TAddressEntry::MobilBusiness},
    {TSyncField::FaxBusiness, &TAddressEntry::FaxBusiness},
    {TSyncField::PEmail, &TAddressEntry::PEmail},
    {TSyncField::BEmail, &TAddressEntry::BEmail},
    {TSyncField::WebSite, &TAddressEntry::WebSite},
    {TSyncField::Comment, &TAddressEntry::Comment},
    {TSyncField::ICQ, &TAddressEntry::ICQ},
    {TSyncField::MSN, &TAddressEntry::MSN},
    {TSyncField::YAHOO, &TAddressEntry::YAHOO},
    {TSyncField::OtherMessenger, &TAddressEntry::OtherMessenger},
};

// Line feeds are normalised the same way as a card's NOTE, so a CR difference alone does not count
// as a change.
TSyncValues RecordValues(const TAddressEntry& entry, const QString& category) {
    TSyncValues values;
    for (const auto& f : kTextFields)
        values[f.Field] = WithLineFeeds((entry.*f.Member).ToString());
    values[TSyncField::Birthday] = BirthdayText(entry.Birthday);
    values[TSyncField::Category] = category;
    return values;
}

// Writes only members whose value differs and reports whether any did. The category is passed
// through, so it never counts and is not stored in the record.
bool SetRecordValues(TAddressEntry& entry, const TSyncValues& values) {
    const TSyncValues had = RecordValues(entry, values[TSyncField::Category]);
    bool changed = false;
    for (const auto& f : kTextFields) {
        if (had[f.Field] == values[f.Field])
            continue;
        entry.*f.Member = values[f.Field];
        changed = true;
    }
    if (had[TSyncField::Birthday] != values[TSyncField::Birthday]) {
        entry.Birthday = BirthdayFromText(values[TSyncField::Birthday]);
        changed = true;
    }
    return changed;
}

// Rejects a card without a non-empty UID; the first non-empty UID is used. NamesCategory tells
// whether the category came from the card rather than from defaultCategory.
bool ReadServerCard(const QString& text, const QString& defaultCategory, TServerCard& card,
                    QString& problem) {
    card = TServerCard();
    TVCard vcard;
    if (!ReadOneCard(text, vcard, problem))
        return false;
    for (const TVCardProperty& p : vcard.Properties)
        if (vcard.Name(p) == u"UID" && card.Uid.isEmpty())
            card.Uid = Unescaped(vcard.Value(p)).trimmed();
    if (card.Uid.isEmpty()) {
        problem = QStringLiteral("die vCard hat keine UID");
        return false;
    }
    TCardMap map;
    TMapper(vcard, map).Map(defaultCategory);
    card.Values = map.Values;
    card.NamesCategory = map.HasCategory;
    return true;
}

bool PatchCard(const QString& base, const QString& uid, const TSyncValues& wanted,
               const QString& defaultCategory, const QDateTime& now, QString& card,
               QString& problem) {
    const bool newCard = base.isEmpty();
    // A new card starts from a minimal 3.0 card holding only the UID, so the patcher writes 3.0
    // heads into it.
    const QString text = newCard ? QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                                  "PRODID:-//Vindera//Vindera//DE\r\nUID:%1\r\n"
                                                  "END:VCARD\r\n")
                                       .arg(Escaped(uid))
                                 : base;
    TVCard vcard;
    if (!ReadOneCard(text, vcard, problem))
        return false;
    TCardMap map;
    TMapper(vcard, map).Map(defaultCategory);
    std::vector<TLine> lines = SplitLines(text);
    const std::vector<int> lineOf = AlignLines(vcard, lines);
    QStringList added;
    if (!TPatcher(vcard, map, lines, lineOf, added).Patch(wanted, newCard, now, problem))
        return false;
    // The output gets a fresh BEGIN, the kept lines in their order, then the added lines and END;
    // text outside the card's BEGIN and END is not carried over.
    QByteArray out = "BEGIN:VCARD\r\n";
    for (const TLine& line : lines) {
        if (line.Removed)
            continue;
        if (line.Changed) {
            AppendContentLine(out, line.Text);
        } else {
            out += line.Original.toUtf8();
            out += "\r\n";
        }
    }
    for (const QString& line : added)
        AppendContentLine(out, line);
    out += "END:VCARD\r\n";
    card = QString::fromUtf8(out);
    return true;
}

// A random UUID in text form, without braces.
QString NewCardUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace vindera
