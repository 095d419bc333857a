#include "exchange/VCardImport.h"

#include "exchange/CsvImport.h"
#include "exchange/TextLines.h"
#include "exchange/VCardMessengers.h"
#include "mainwindow/ImageIndex.h"
#include "model/Birthday.h"
#include "model/Columns.h"
#include "model/DateTime.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <type_traits>

namespace vindera {

namespace {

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
    Impp,
    Icq,
    Msn,
    Yahoo,
    OwnMessenger,
};

TKind KindOf(const QString& name) {
    static const QHash<QString, TKind> kinds = {
        {QStringLiteral("VERSION"), TKind::Bookkeeping},
        {QStringLiteral("PRODID"), TKind::Bookkeeping},
        {QStringLiteral("UID"), TKind::Bookkeeping},
        {QStringLiteral("REV"), TKind::Bookkeeping},
        {QStringLiteral("CLIENTPIDMAP"), TKind::Bookkeeping},
        {QStringLiteral("KIND"), TKind::Bookkeeping},
        {QStringLiteral("SORT-STRING"), TKind::Bookkeeping},
        {QStringLiteral("LABEL"), TKind::Bookkeeping},
        {QStringLiteral("MAILER"), TKind::Bookkeeping},
        {QStringLiteral("NAME"), TKind::Bookkeeping},
        {QStringLiteral("PROFILE"), TKind::Bookkeeping},
        {QStringLiteral("SOURCE"), TKind::Bookkeeping},
        {QStringLiteral("X-ABUID"), TKind::Bookkeeping},
        {QStringLiteral("X-ABLABEL"), TKind::Bookkeeping},
        {QStringLiteral("X-ABSHOWAS"), TKind::Bookkeeping},
        {QStringLiteral("X-MOZILLA-HTML"), TKind::Bookkeeping},
        {QStringLiteral("X-EVOLUTION-FILE-AS"), TKind::Bookkeeping},
        {QStringLiteral("X-APPLE-OMIT-YEAR"), TKind::Bookkeeping},
        {QStringLiteral("PHOTO"), TKind::Binary},
        {QStringLiteral("LOGO"), TKind::Binary},
        {QStringLiteral("SOUND"), TKind::Binary},
        {QStringLiteral("KEY"), TKind::Binary},
        {QStringLiteral("N"), TKind::N},
        {QStringLiteral("FN"), TKind::FN},
        {QStringLiteral("ORG"), TKind::Org},
        {QStringLiteral("ADR"), TKind::Adr},
        {QStringLiteral("TEL"), TKind::Tel},
        {QStringLiteral("EMAIL"), TKind::Email},
        {QStringLiteral("URL"), TKind::Url},
        {QStringLiteral("BDAY"), TKind::Bday},
        {QStringLiteral("NOTE"), TKind::Note},
        {QStringLiteral("CATEGORIES"), TKind::Categories},
        {QStringLiteral("IMPP"), TKind::Impp},
        {QStringLiteral("X-ICQ"), TKind::Icq},
        {QStringLiteral("X-MSN"), TKind::Msn},
        {QStringLiteral("X-YAHOO"), TKind::Yahoo},
        {QStringLiteral("X-VINDERA-MESSENGER"), TKind::OwnMessenger},
    };
    return kinds.value(name, TKind::Other);
}

QString ExtraLabel(const QString& name) {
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
        {QStringLiteral("URL"), QStringLiteral("Webseite")},
        {QStringLiteral("NOTE"), QStringLiteral("Notiz")},
        {QStringLiteral("ORG"), QStringLiteral("Firma")},
    };
    for (const auto& [property, label] : labels)
        if (property == name)
            return label;
    return name;
}

class TCardMapper {
public:
    TCardMapper(const QLocale& own, TVCardAddress& address, TVCardCardReport& report)
        : FOwn(own), FEntry(address.Entry), FAddress(address), FReport(report) {}

    void Map(const TVCard& card) {
        // Preferred values first, so they win the one field there is.
        QVarLengthArray<const TVCardProperty*, 32> properties;
        for (const TVCardProperty& property : card.Properties)
            properties.append(&property);
        std::stable_sort(properties.begin(), properties.end(),
                         [](const TVCardProperty* a, const TVCardProperty* b) {
                             return a->Preference < b->Preference;
                         });
        const TVCardProperty* chosenAdr = ChooseAddress(properties);
        QStringList notes;
        for (const TVCardProperty* p : properties) {
            const QString& name = p->Name;
            const TKind kind = KindOf(name);
            if (p->Binary || kind == TKind::Binary) {
                ++FReport.BinarySkipped;
                continue;
            }
            if (p->Value.isEmpty())
                continue;
            switch (kind) {
            case TKind::Bookkeeping:
            case TKind::Binary:
                break;
            case TKind::N:
                FN = SplitVCardValue(p->Value, u';');
                break;
            case TKind::FN:
                FFn = UnescapeVCardText(p->Value);
                break;
            case TKind::Org:
                FOrg.append(JoinNonEmpty(SplitVCardValue(p->Value, u';'), QStringLiteral(", ")));
                break;
            case TKind::Adr:
                Address(*p, p == chosenAdr);
                break;
            case TKind::Tel:
                Phone(*p);
                break;
            case TKind::Email:
                Mail(*p);
                break;
            case TKind::Url:
                Put(&TAddressEntry::WebSite, UnescapeVCardText(p->Value), ExtraLabel(name));
                break;
            case TKind::Bday:
                Birthday(*p);
                break;
            case TKind::Note:
                notes.append(UnescapeVCardText(p->Value));
                break;
            case TKind::Categories:
                Categories(*p);
                break;
            case TKind::Impp:
                Impp(UnescapeVCardText(p->Value));
                break;
            case TKind::Icq:
                Put(&TAddressEntry::ICQ, UnescapeVCardText(p->Value), LDOCaption(ldoICQ));
                break;
            case TKind::Msn:
                Put(&TAddressEntry::MSN, UnescapeVCardText(p->Value), LDOCaption(ldoMSN));
                break;
            case TKind::Yahoo:
                Put(&TAddressEntry::YAHOO, UnescapeVCardText(p->Value), LDOCaption(ldoYAHOO));
                break;
            case TKind::OwnMessenger:
                Put(&TAddressEntry::OtherMessenger, UnescapeVCardText(p->Value),
                    LDOCaption(ldoOtherMessenger));
                break;
            case TKind::Other:
                if (const QString messenger = MessengerKindOfProperty(name); !messenger.isEmpty())
                    OtherMessenger(messenger, UnescapeVCardText(p->Value));
                else
                    Extra(ExtraLabel(name), UnescapeVCardText(p->Value));
                break;
            }
        }
        Names();
        if (!notes.isEmpty())
            FEntry.Comment = notes.takeFirst();
        for (const QString& note : notes)
            Extra(ExtraLabel(QStringLiteral("NOTE")), note);
        if (!FMoreCategories.isEmpty())
            Extra(QStringLiteral("Weitere Kategorien"), FMoreCategories.join(QStringLiteral(", ")));
        if (!FExtras.isEmpty()) {
            if (!FEntry.Comment.isEmpty())
                FEntry.Comment += u'\n';
            FEntry.Comment += FExtras.join(u'\n');
        }
    }

private:
    static QString JoinNonEmpty(const QStringList& parts, const QString& separator) {
        QStringList kept;
        for (const QString& part : parts)
            if (!part.isEmpty())
                kept.append(part);
        return kept.join(separator);
    }

    void Extra(const QString& label, const QString& value) {
        FExtras.append(label + QStringLiteral(": ") + value);
        FReport.CommentLabels.append(label);
    }

    // The field when it is still empty, else a line in Comment.
    void Put(QString TAddressEntry::*field, const QString& value, const QString& label) {
        if ((FEntry.*field).isEmpty())
            FEntry.*field = value;
        else
            Extra(label, value);
    }

    void Names() {
        const QString family = FN.value(0), given = FN.value(1), additional = FN.value(2);
        const bool named = !family.isEmpty() || !given.isEmpty() || !additional.isEmpty();
        const QString org = FOrg.isEmpty() ? QString() : FOrg.first();
        bool orgUsed = false;
        if (named) {
            FEntry.LastName = family;
            FEntry.FirstName = JoinNonEmpty({given, additional}, QStringLiteral(" "));
            if (!FN.value(3).isEmpty())
                Extra(QStringLiteral("Titel"), FN.value(3));
            if (!FN.value(4).isEmpty())
                Extra(QStringLiteral("Namenszusatz"), FN.value(4));
        } else if (!org.isEmpty() && (FFn.trimmed().isEmpty() || FFn.trimmed() == org.trimmed())) {
            // A firm's card: its name is the firm.
            FEntry.LastName = org;
            orgUsed = true;
        } else {
            QStringList words = FFn.simplified().split(u' ', Qt::SkipEmptyParts);
            if (!words.isEmpty())
                FEntry.LastName = words.takeLast();
            FEntry.FirstName = words.join(u' ');
        }
        for (qsizetype i = orgUsed ? 1 : 0; i < FOrg.size(); ++i)
            Extra(ExtraLabel(QStringLiteral("ORG")), FOrg[i]);
    }

    template <class List> static const TVCardProperty* ChooseAddress(const List& properties) {
        const TVCardProperty *home = nullptr, *notWork = nullptr, *first = nullptr;
        for (const TVCardProperty* p : properties) {
            if (p->Name != QLatin1StringView("ADR") || p->Binary || p->Value.isEmpty())
                continue;
            if (!first)
                first = p;
            if (!home && p->HasType(QLatin1StringView("HOME")))
                home = p;
            if (!notWork && !p->HasType(QLatin1StringView("WORK")))
                notWork = p;
        }
        return home ? home : notWork ? notWork : first;
    }

    bool IsOwnCountry(const QString& country) const {
        const QString c = country.trimmed();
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

    void Address(const TVCardProperty& p, bool chosen) {
        const QStringList parts = SplitVCardValue(p.Value, u';');
        const QString poBox = parts.value(0), extended = parts.value(1), street = parts.value(2),
                      locality = parts.value(3), region = parts.value(4), code = parts.value(5),
                      country = parts.value(6);
        QString location = JoinNonEmpty({code, locality}, QStringLiteral(" "));
        if (!region.trimmed().isEmpty())
            location = JoinNonEmpty({location, region}, QStringLiteral(", "));
        if (!IsOwnCountry(country))
            location = JoinNonEmpty({location, country}, QStringLiteral(", "));
        if (chosen) {
            FEntry.Street = street;
            FEntry.Location = location;
            if (!poBox.trimmed().isEmpty())
                Extra(QStringLiteral("Postfach"), poBox);
            if (!extended.trimmed().isEmpty())
                Extra(QStringLiteral("Adresszusatz"), extended);
            return;
        }
        const QString label =
            p.HasType(QLatin1StringView("WORK"))   ? QStringLiteral("Adresse (geschäftlich)")
            : p.HasType(QLatin1StringView("HOME")) ? QStringLiteral("Adresse (privat)")
                                                   : QStringLiteral("Adresse");
        const QString line =
            JoinNonEmpty({poBox, extended, street, location}, QStringLiteral(", "));
        if (!line.isEmpty())
            Extra(label, line);
    }

    void Phone(const TVCardProperty& p) {
        QString number = UnescapeVCardText(p.Value);
        // A tel: URI only when the card says so; as text "tel:" is part of the number.
        if (p.Parameter(QLatin1StringView("VALUE"))
                    .compare(QLatin1StringView("uri"), Qt::CaseInsensitive) == 0 &&
            number.startsWith(QLatin1StringView("tel:"), Qt::CaseInsensitive))
            number = QUrl::fromPercentEncoding(number.mid(4).toUtf8());
        if (p.HasType(QLatin1StringView("PAGER"))) {
            Extra(QStringLiteral("Pager"), number);
            return;
        }
        const bool work =
            p.HasType(QLatin1StringView("WORK")) && !p.HasType(QLatin1StringView("HOME"));
        TLDO column;
        if (p.HasType(QLatin1StringView("FAX")))
            column = work ? ldoFaxBusiness : ldoFaxPrivate;
        else if (p.HasType(QLatin1StringView("CELL")))
            column = work ? ldoMobilBusiness : ldoMobilPrivate;
        else
            column = work ? ldoTelBusiness : ldoTelPrivate;
        Put(LDOTextField(column), number, LDOCaption(column));
    }

    void Mail(const TVCardProperty& p) {
        const QString mail = UnescapeVCardText(p.Value);
        const bool home = p.HasType(QLatin1StringView("HOME"));
        const bool work = p.HasType(QLatin1StringView("WORK"));
        if (home || work) {
            const TLDO column = home ? ldoPEmail : ldoBEmail;
            Put(LDOTextField(column), mail, LDOCaption(column));
        } else if (FEntry.PEmail.isEmpty())
            FEntry.PEmail = mail;
        else
            Put(&TAddressEntry::BEmail, mail, ExtraLabel(QStringLiteral("EMAIL")));
    }

    void Birthday(const TVCardProperty& p) {
        const QString text = UnescapeVCardText(p.Value).trimmed();
        TDateTime value = 0;
        if (p.Parameter(QLatin1StringView("VALUE"))
                .compare(QLatin1StringView("text"), Qt::CaseInsensitive) != 0)
            value = ParseBirthday(text, p.Parameter(QLatin1StringView("X-APPLE-OMIT-YEAR")));
        if (value == 0)
            Extra(QStringLiteral("Geburtstag"), text);
        else if (FEntry.Birthday == 0)
            FEntry.Birthday = value;
        else
            Extra(QStringLiteral("Geburtstag"), text);
    }

    static TDateTime ParseBirthday(const QString& text, const QString& omitYear) {
        // 19801224, 1980-12-24, --1224, --12-24, each with a time part or without.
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

    void Categories(const TVCardProperty& p) {
        for (const QString& value : SplitVCardValue(p.Value, u',')) {
            const QString name = value.trimmed();
            if (name.isEmpty())
                continue;
            if (FAddress.Category.isEmpty())
                FAddress.Category = name;
            else
                FMoreCategories.append(name);
        }
    }

    void Impp(const QString& value) {
        const qsizetype colon = value.indexOf(u':');
        if (colon <= 0) {
            Extra(QStringLiteral("Messenger"), value);
            return;
        }
        const QString scheme = value.left(colon).toLower();
        const QString handle = QUrl::fromPercentEncoding(value.mid(colon + 1).toUtf8());
        if (scheme == QLatin1StringView(IcqScheme))
            Put(&TAddressEntry::ICQ, handle, LDOCaption(ldoICQ));
        else if (scheme == QLatin1StringView(MsnScheme))
            Put(&TAddressEntry::MSN, handle, LDOCaption(ldoMSN));
        else if (scheme == QLatin1StringView(YahooScheme) || scheme == QLatin1StringView("yahoo"))
            Put(&TAddressEntry::YAHOO, handle, LDOCaption(ldoYAHOO));
        else
            OtherMessenger(MessengerKindOfScheme(value.left(colon)), handle);
    }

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
    TVCardAddress& FAddress;
    TVCardCardReport& FReport;
    QStringList FN;
    QString FFn;
    QStringList FOrg;
    QStringList FMoreCategories;
    QStringList FExtras;
};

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

} // namespace

bool VCardToAddress(const TVCard& card, const QLocale& ownCountry, TVCardAddress& address,
                    TVCardCardReport& report) {
    address = TVCardAddress();
    report = TVCardCardReport();
    TCardMapper mapper(ownCountry, address, report);
    mapper.Map(card);
    return HasContent(address.Entry);
}

QString VCardImportCategoryName() {
    return CsvImportCategoryName();
}

bool PlanVCardImport(QByteArrayView bytes, const TCatList& categories, const QLocale& ownCountry,
                     TVCardImportPlan& plan, QString& error) {
    plan = TVCardImportPlan();
    TVCardAddress address;
    TVCardCardReport report;
    QSet<QString> known; // categories of the book or already counted as new
    const auto take = [&](const TVCard& card) {
        ++plan.Cards;
        const bool content = VCardToAddress(card, ownCountry, address, report);
        plan.BinarySkipped += report.BinarySkipped;
        if (!content) {
            plan.Skipped.append(
                {card.Line,
                 QStringLiteral("Die Adresskarte enthält keine übernehmbaren Angaben.")});
            return;
        }
        for (const QString& label : report.CommentLabels) {
            auto it = std::find_if(plan.CommentLabels.begin(), plan.CommentLabels.end(),
                                   [&](const auto& pair) { return pair.first == label; });
            if (it == plan.CommentLabels.end())
                plan.CommentLabels.append({label, 1});
            else
                ++it->second;
        }
        std::int32_t existing = -1;
        if (address.Category.isEmpty()) {
            ++plan.WithoutCategory;
        } else if (!known.contains(address.Category)) {
            known.insert(address.Category);
            if (!CategoryExists(categories, address.Category, existing))
                plan.NewCategories.append(address.Category);
        }
        plan.Addresses.append(std::move(address));
    };
    QVector<TVCardSkip> skipped;
    if (!ReadVCards(bytes, take, skipped, error)) {
        plan = TVCardImportPlan();
        return false;
    }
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
        error = QStringLiteral("Die Datei %1 ist keine vCard-Datei. %2").arg(fileName, problem);
        return false;
    }
    return true;
}

namespace {

template <class Plan>
void Apply(TProjectOptions& project, Plan&& plan, const QString& defaultCategory,
           TVCardImportResult& result) {
    result = TVCardImportResult();
    TCatList& categories = *project.CatList;
    QHash<QString, std::int32_t> ids;
    const auto categoryId = [&](const QString& name, int image) {
        if (const auto it = ids.constFind(name); it != ids.cend())
            return *it;
        bool created = false;
        const std::int32_t id = FindOrCreateCategory(categories, name, image, created);
        result.CategoriesCreated += created;
        ids.insert(name, id);
        return id;
    };
    if (plan.WithoutCategory > 0)
        result.DefaultCatId = categoryId(defaultCategory, ImageIndex::Import);
    const TDateTime now = TClock::NowAsDateTime();
    for (auto& address : plan.Addresses) {
        TAddressEntry& entry = project.AddressList->Add();
        if constexpr (std::is_const_v<std::remove_reference_t<Plan>>)
            entry = address.Entry;
        else
            entry = std::move(address.Entry); // no copy of every text of every address
        entry.CategoryId = address.Category.isEmpty()
                               ? result.DefaultCatId
                               : categoryId(address.Category, ImageIndex::NewCategory);
        entry.LastChanged = now;
        ++result.Imported;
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

QStringList VCardPlanSummary(const TVCardImportPlan& plan, const QString& defaultCategory,
                             const TCatList& categories) {
    QStringList lines;
    lines << QStringLiteral("Adresskarten in der Datei: %1").arg(plan.Cards);
    lines << QStringLiteral("Davon werden Adressen: %1").arg(plan.Addresses.size());
    if (!plan.Skipped.isEmpty()) {
        lines << QStringLiteral("Übersprungen: %1").arg(plan.Skipped.size());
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
    return lines;
}

} // namespace vindera
