#include "exchange/VCardWriter.h"

#include "exchange/ContentLine.h"
#include "exchange/PrivateFile.h"
#include "exchange/VCardMessengers.h"
#include "model/Birthday.h"
#include "model/Columns.h"
#include "model/DateTime.h"
#include "util/CivilDate.h"
#include "util/NameUuid.h"
#include "util/ParallelParts.h"

#include <QHash>
#include <QIODevice>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace vindera {

namespace {

// The namespace of our card UIDs (a name-based UUID of each address's fields).
const QUuid kUidNamespace(QStringLiteral("{6f1c2a8e-4b7d-5e30-9a61-2d84c0f3b915}"));

// "12345 Köln" as postal code and town; anything else is the town alone.
void SplitLocation(QStringView location, QStringView& code, QStringView& town) {
    const qsizetype space = location.indexOf(u' ');
    if (space > 0 && space + 1 < location.size()) {
        const QStringView token = location.first(space);
        bool digit = false, blank = false;
        for (QChar c : token) {
            digit = digit || c.isDigit();
            blank = blank || c.isSpace();
        }
        if (digit && !blank) {
            code = token;
            town = location.sliced(space + 1);
            return;
        }
    }
    code = QStringView();
    town = location;
}

// A number of exactly width digits, with leading zeros.
void AppendDigits(QByteArray& out, int value, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

// yyyyMMdd or yyyy-MM-dd, --MMdd or --MM-dd without a year.
void AppendDate(QByteArray& out, int year, int month, int day, bool v4) {
    if (year < 0) {
        out.append("--");
    } else {
        AppendDigits(out, year, 4);
        if (!v4)
            out.append('-');
    }
    AppendDigits(out, month, 2);
    if (!v4)
        out.append('-');
    AppendDigits(out, day, 2);
}

// The proleptic Gregorian date and time of ms since 1970-01-01 00:00, as QDate and QTime
// give it, without asking the calendar for each part.
struct TCivil {
    TCivilDate Date;
    int Seconds = 0; // of the day
};

TCivil CivilOf(qint64 ms) {
    constexpr qint64 dayMs = 86400000;
    const qint64 days = FloorDiv(ms, dayMs);
    return {CivilFromDays(days), int((ms - days * dayMs) / 1000)};
}

bool AppendBirthday(QByteArray& out, TDateTime value, bool v4) {
    qint64 wall = 0;
    if (value == 0 || !DateTimeToWallClockMs(value, wall))
        return false;
    const TCivilDate date = CivilOf(wall).Date;
    if (date.Year < 1 || date.Year > 9999)
        return false;
    out.append("BDAY:");
    AppendDate(out, IsYearlessBirthday(value) ? -1 : int(date.Year), date.Month, date.Day, v4);
    out.append("\r\n");
    return true;
}

// Local time to UTC for many values: the zone is asked once per local day, at both ends
// and for its next change. A day with a change is converted value by value as before.
class TUtcOffsets {
public:
    // The offset of each local day (its start in ms), or none on a day with a change.
    using TDays = QHash<qint64, std::optional<qint64>>;

    // Days looked up in known first, which must not change while this one is in use: several
    // converters share what they found before, each adding what it finds to its own.
    explicit TUtcOffsets(const TDays* known = nullptr) : FKnown(known) {}

    // The UTC moment of the local date and time in ms since the epoch, as QDateTime::toUTC
    // gives it; false when there is none.
    bool ToUtc(TDateTime value, qint64& utc) {
        qint64 wall = 0;
        if (!DateTimeToWallClockMs(value, wall))
            return false;
        const qint64 day = FloorDiv(wall, DayMs) * DayMs;
        auto it = FKnown ? FKnown->constFind(day) : FDays.cend();
        if (!FKnown || it == FKnown->cend()) {
            it = FDays.constFind(day);
            if (it == FDays.cend())
                it = FDays.insert(day, OffsetOfDay(day));
        }
        if (!*it) {
            const QDateTime local = DateTimeToQDateTime(value, Zone());
            if (!local.isValid())
                return false;
            utc = local.toMSecsSinceEpoch();
            return true;
        }
        utc = wall - **it;
        return true;
    }

    // Moves the days this one found to known, while nothing else uses it.
    void PassOn(TDays& known) {
        known.insert(FDays);
        FDays.clear();
    }

private:
    static constexpr qint64 DayMs = 24 * 60 * 60 * 1000;

    static const QTimeZone& Zone() {
        static const QTimeZone zone = QTimeZone::systemTimeZone();
        return zone;
    }
    // Offset of the zone at a wall clock; none in a gap, where Qt moves the clock itself.
    static std::optional<qint64> OffsetAt(qint64 wall) {
        const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(wall, QTimeZone::utc());
        const QDateTime local(asUtc.date(), asUtc.time(), Zone());
        if (!local.isValid() || local.date() != asUtc.date() || local.time() != asUtc.time())
            return std::nullopt;
        return wall - local.toMSecsSinceEpoch();
    }
    static std::optional<qint64> OffsetOfDay(qint64 start) {
        const qint64 end = start + DayMs - 1;
        const std::optional<qint64> first = OffsetAt(start), last = OffsetAt(end);
        if (!first || !last || *first != *last)
            return std::nullopt;
        // Two changes that cancel out within the day show only in the zone's transitions.
        if (Zone().hasTransitions()) {
            const QDateTime after =
                QDateTime::fromMSecsSinceEpoch(start - *first, QTimeZone::utc());
            const QTimeZone::OffsetData next = Zone().nextTransition(after);
            if (next.atUtc.isValid() && next.atUtc.toMSecsSinceEpoch() <= end - *last)
                return std::nullopt;
        }
        return first;
    }

    const TDays* FKnown;
    TDays FDays;
};

bool AppendRevision(QByteArray& out, TDateTime value, bool v4, TUtcOffsets& offsets) {
    qint64 utc = 0;
    if (value == 0 || !offsets.ToUtc(value, utc))
        return false;
    const TCivil time = CivilOf(utc);
    if (time.Date.Year < 1 || time.Date.Year > 9999)
        return false;
    out.append("REV:");
    AppendDate(out, int(time.Date.Year), time.Date.Month, time.Date.Day, v4);
    out.append('T');
    AppendDigits(out, time.Seconds / 3600, 2);
    if (!v4)
        out.append(':');
    AppendDigits(out, time.Seconds / 60 % 60, 2);
    if (!v4)
        out.append(':');
    AppendDigits(out, time.Seconds % 60, 2);
    out.append("Z\r\n");
    return true;
}

void AppendUuid(QByteArray& out, const QUuid& uid) {
    char text[UuidTextSize];
    WriteUuidText(text, uid);
    out.append(text, sizeof text);
}

class TCardWriter {
public:
    TCardWriter(QByteArray& out, const TVCardExportOptions& options, TUtcOffsets& offsets)
        : FOut(out), FV4(options.Version == TVCardVersion::V40), FBank(options.IncludeBank),
          FOffsets(offsets) {}

    // Where the UID of the last card written begins in the output.
    qsizetype LastUidAt() const { return FUidAt; }

    void Write(const TAddressEntry& a, const QString& category, const QUuid& uid) {
        AppendBytes(FOut, "BEGIN:VCARD\r\n");
        AppendBytes(FOut, FV4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n");
        AppendBytes(FOut, "PRODID:-//Vindera//Vindera//DE\r\n");
        AppendBytes(FOut, "UID:urn:uuid:");
        FUidAt = FOut.size();
        AppendUuid(FOut, uid);
        AppendBytes(FOut, "\r\n");
        const QStringView first = a.FirstName, last = a.LastName;
        Line(4 + EscapedUtf8Room(first) + EscapedUtf8Room(last), [&](char* p) {
            p = Put(p, "FN:");
            p = WriteEscapedUtf8(p, first);
            if (!first.isEmpty() && !last.isEmpty())
                p = Put(p, " ");
            return WriteEscapedUtf8(p, last);
        });
        Line(6 + EscapedUtf8Room(first) + EscapedUtf8Room(last), [&](char* p) {
            p = Put(p, "N:");
            p = WriteEscapedUtf8(p, last);
            p = Put(p, ";");
            p = WriteEscapedUtf8(p, first);
            return Put(p, ";;;");
        });
        if (!a.Street.isEmpty() || !a.Location.isEmpty()) {
            QStringView code, town;
            SplitLocation(a.Location, code, town);
            const QStringView street = a.Street;
            const QByteArrayView head = FV4 ? "ADR;TYPE=home:;;" : "ADR;TYPE=HOME:;;";
            Line(head.size() + 4 + EscapedUtf8Room(street) + EscapedUtf8Room(town) +
                     EscapedUtf8Room(code),
                 [&](char* p) {
                     p = Put(p, head);
                     p = WriteEscapedUtf8(p, street);
                     p = Put(p, ";");
                     p = WriteEscapedUtf8(p, town);
                     p = Put(p, ";;");
                     p = WriteEscapedUtf8(p, code);
                     return Put(p, ";");
                 });
        }
        Tel(a.TelPrivate, "home,voice", "HOME,VOICE");
        Tel(a.MobilPrivate, "home,cell", "HOME,CELL");
        Tel(a.FaxPrivate, "home,fax", "HOME,FAX");
        Tel(a.TelBusiness, "work,voice", "WORK,VOICE");
        Tel(a.MobilBusiness, "work,cell", "WORK,CELL");
        Tel(a.FaxBusiness, "work,fax", "WORK,FAX");
        Text(FV4 ? "EMAIL;TYPE=home:" : "EMAIL;TYPE=INTERNET,HOME:", a.PEmail);
        Text(FV4 ? "EMAIL;TYPE=work:" : "EMAIL;TYPE=INTERNET,WORK:", a.BEmail);
        Text("URL:", a.WebSite);
        AppendBirthday(FOut, a.Birthday, FV4);
        Messenger(a.ICQ, IcqScheme, "X-ICQ:");
        Messenger(a.MSN, MsnScheme, "X-MSN:");
        Messenger(a.YAHOO, YahooScheme, "X-YAHOO:");
        OtherMessenger(a.OtherMessenger);
        Text("CATEGORIES:", category);
        Text("NOTE:", a.Comment);
        if (FBank) {
            for (TLDO column : {ldoKtoInhaber, ldoBank, ldoBLZ, ldoKtoNr}) {
                const QString& value = a.*LDOTextField(column);
                if (!value.isEmpty())
                    Text("NOTE:", LDOCaption(column) + QStringLiteral(": ") + value);
            }
        }
        AppendRevision(FOut, a.LastChanged, FV4, FOffsets);
        AppendBytes(FOut, "END:VCARD\r\n");
    }

private:
    // A line is built in the output and folded there when it is done.
    void Start(QByteArrayView head) {
        FStart = FOut.size();
        AppendBytes(FOut, head);
    }
    void End() { EndContentLine(FOut, FStart); }
    void Escaped(QStringView text) { AppendEscapedUtf8(FOut, text); }

    // One logical line whose pieces are all known: room is made once and filled through a
    // pointer, as resizing the output for every piece showed in the export's profile.
    template <class Fill> void Line(qsizetype room, Fill fill) {
        const qsizetype start = FOut.size();
        FOut.resize(start + room + 2);
        char* const begin = FOut.data() + start;
        char* end = fill(begin);
        if (end - begin <= ContentLineOctets) {
            *end++ = '\r';
            *end++ = '\n';
            FOut.resize(end - FOut.constData());
        } else {
            FOut.resize(end - FOut.constData());
            EndContentLine(FOut, start);
        }
    }
    static char* Put(char* p, QByteArrayView bytes) {
        if (!bytes.isEmpty())
            std::memcpy(p, bytes.data(), static_cast<std::size_t>(bytes.size()));
        return p + bytes.size();
    }

    void Text(QByteArrayView head, QStringView value) {
        if (value.isEmpty())
            return;
        Line(head.size() + EscapedUtf8Room(value),
             [&](char* p) { return WriteEscapedUtf8(Put(p, head), value); });
    }

    void Tel(QStringView number, QByteArrayView v4Types, QByteArrayView v3Types) {
        if (number.isEmpty())
            return;
        const QByteArrayView types = FV4 ? v4Types : v3Types;
        Line(10 + types.size() + EscapedUtf8Room(number), [&](char* p) {
            p = Put(p, "TEL;TYPE=");
            p = Put(p, types);
            p = Put(p, ":");
            return WriteEscapedUtf8(p, number);
        });
    }

    void Impp(const char* scheme, QStringView kindScheme, const QString& handle) {
        Start("IMPP:");
        if (scheme)
            AppendBytes(FOut, scheme);
        else
            AppendUtf8(FOut, kindScheme);
        AppendBytes(FOut, ':');
        AppendBytes(FOut, QUrl::toPercentEncoding(handle, "@"));
        End();
    }

    void Messenger(const QString& handle, const char* scheme, QByteArrayView property) {
        if (handle.isEmpty())
            return;
        if (FV4)
            Impp(scheme, {}, handle);
        else
            Text(property, handle);
    }

    void OtherMessenger(const QString& text) {
        if (text.isEmpty())
            return;
        const qsizetype colon = text.indexOf(QLatin1StringView(": "));
        if (colon > 0 && colon + 2 < text.size()) {
            const QString kind = text.left(colon), handle = text.mid(colon + 2);
            if (const QString property = MessengerPropertyOfKind(kind);
                !FV4 && !property.isEmpty()) {
                Start("");
                AppendUtf8(FOut, property);
                AppendBytes(FOut, ':');
                Escaped(handle);
                End();
                return;
            }
            if (const QString scheme = MessengerSchemeOfKind(kind); !scheme.isEmpty()) {
                Impp(nullptr, scheme, handle);
                return;
            }
        }
        // Free text that names no messenger we know reads back only as our own property.
        Text("X-VINDERA-MESSENGER:", text);
    }

    QByteArray& FOut;
    bool FV4;
    bool FBank;
    qsizetype FStart = 0;
    qsizetype FUidAt = 0;
    TUtcOffsets& FOffsets;
};

void AddBytes(QByteArray& key, QStringView text) {
    AppendUtf8(key, text);
    key.append('\x1f');
}

void AddNumber(QByteArray& key, double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    key.append(bytes, sizeof value);
}

} // namespace

QVector<const TAddressEntry*> VCardExportAll(const TProjectOptions& project) {
    QVector<const TAddressEntry*> addresses;
    if (!project.AddressList)
        return addresses;
    addresses.reserve(project.AddressList->Count());
    for (const TAddressEntry& entry : *project.AddressList)
        addresses.append(&entry);
    return addresses;
}

QVector<const TAddressEntry*> VCardExportCategory(const TProjectOptions& project,
                                                  std::int32_t catId) {
    QVector<const TAddressEntry*> addresses;
    if (!project.AddressList)
        return addresses;
    for (const TAddressEntry& entry : *project.AddressList)
        if (entry.CategoryId == catId)
            addresses.append(&entry);
    return addresses;
}

namespace {

// The key a card's UID is derived from.
void UidKey(const TAddressEntry& entry, QByteArray& key) {
    key.resize(0); // keeps its room for the next card, which clear() would hand back
    for (TText TAddressEntry::*field :
         {&TAddressEntry::FirstName, &TAddressEntry::LastName, &TAddressEntry::Street,
          &TAddressEntry::Location, &TAddressEntry::TelPrivate, &TAddressEntry::MobilPrivate,
          &TAddressEntry::TelBusiness, &TAddressEntry::PEmail, &TAddressEntry::BEmail,
          &TAddressEntry::Comment})
        AddBytes(key, entry.*field);
    AddNumber(key, entry.Birthday);
    AddNumber(key, entry.LastChanged);
    AddNumber(key, entry.CategoryId);
}

// Writes the cards and hands the bytes to flush piece by piece, in order, from one thread at a
// time; false once flush fails. The pieces of a window are made side by side when a second
// core is free (the hash behind each UID is much of the work), and written while the next
// window is made; two windows at a time, so that the whole file never sits in memory.
template <class Flush>
bool WriteCards(const TProjectOptions& project, const QVector<const TAddressEntry*>& addresses,
                const TVCardExportOptions& options, Flush&& flush) {
    QHash<std::int32_t, QString> categories;
    if (project.CatList)
        for (const TCatEntry& category : *project.CatList)
            if (!categories.contains(category.CatId))
                categories.insert(category.CatId, category.CatName);
    constexpr int PieceCards = 512;
    constexpr int PiecesAtOnce = 16;
    struct TPiece {
        QByteArray Out;
        QVector<QUuid> Uids;
        QVector<qsizetype> UidAt;
    };
    // Two sets of pieces: while one window's pieces are made, the last window's are written.
    std::vector<TPiece> sets[2] = {std::vector<TPiece>(PiecesAtOnce),
                                   std::vector<TPiece>(PiecesAtOnce)};
    // What the piece at one place of the window keeps from window to window. The pieces of a
    // window may be made on any thread, but never two of them with one room. The days whose
    // offset to UTC the pieces found are pooled between windows.
    TUtcOffsets::TDays knownDays;
    struct TPieceRoom {
        explicit TPieceRoom(const TUtcOffsets::TDays& known) : Offsets(&known) {}
        TUtcOffsets Offsets;
        TNameUuidMaker Uuids{kUidNamespace};
        QByteArray Key;
    };
    std::vector<std::unique_ptr<TPieceRoom>> rooms;
    for (int index = 0; index < PiecesAtOnce; ++index)
        rooms.push_back(std::make_unique<TPieceRoom>(knownDays));
    TPieceRoom& numbering = *rooms[0]; // between windows, while no piece is made
    TUuidCounts used(std::size_t(addresses.size()));
    const qsizetype total = addresses.size();
    const std::vector<TPiece>* unwritten = nullptr;
    int unwrittenCount = 0;
    bool flushed = true;
    const auto writeUnwritten = [&] {
        for (int index = 0; index < unwrittenCount && flushed; ++index) {
            const QByteArray& out = (*unwritten)[std::size_t(index)].Out;
            flushed = out.isEmpty() || flush(out);
        }
    };
    int window = 0;
    for (qsizetype first = 0; first < total;
         first += qsizetype(PieceCards) * PiecesAtOnce, ++window) {
        std::vector<TPiece>& pieces = sets[window % 2];
        const int count =
            int(std::min<qsizetype>(PiecesAtOnce, (total - first + PieceCards - 1) / PieceCards));
        // Part 0 writes the window before while the other parts make this one's pieces.
        const int writing = unwritten ? 1 : 0;
        RunParts(count + writing, [&](int part) {
            if (part < writing) {
                writeUnwritten();
                return;
            }
            const int index = part - writing;
            TPieceRoom& room = *rooms[std::size_t(index)];
            TPiece& piece = pieces[std::size_t(index)];
            piece.Out.resize(0);
            piece.Uids.resize(0);
            piece.UidAt.resize(0);
            TCardWriter writer(piece.Out, options, room.Offsets);
            const qsizetype begin = first + qsizetype(index) * PieceCards;
            const qsizetype end = std::min(total, begin + PieceCards);
            for (qsizetype i = begin; i < end; ++i) {
                const TAddressEntry& entry = *addresses[i];
                UidKey(entry, room.Key);
                const QUuid uid = room.Uuids.Make(room.Key);
                writer.Write(entry, categories.value(entry.CategoryId), uid);
                piece.Uids.append(uid);
                piece.UidAt.append(writer.LastUidAt());
            }
        });
        if (!flushed)
            return false;
        for (int index = 0; index < count; ++index)
            rooms[std::size_t(index)]->Offsets.PassOn(knownDays);
        for (int index = 0; index < count; ++index) {
            TPiece& piece = pieces[std::size_t(index)];
            const qsizetype begin = first + qsizetype(index) * PieceCards;
            // In the book's order, two equal addresses still get two UIDs: the n-th copy adds
            // its number, written over the one its card was given.
            for (qsizetype k = 0; k < piece.Uids.size(); ++k) {
                if (const int seen = used.Add(piece.Uids[k]); seen > 0) {
                    QByteArray& key = numbering.Key;
                    UidKey(*addresses[begin + k], key);
                    key.append(QByteArray::number(seen));
                    const QUuid uid = numbering.Uuids.Make(key);
                    used.Add(uid);
                    WriteUuidText(piece.Out.data() + piece.UidAt[k], uid);
                }
            }
        }
        unwritten = &pieces;
        unwrittenCount = count;
    }
    if (unwritten)
        writeUnwritten();
    return flushed;
}

} // namespace

QByteArray WriteVCards(const TProjectOptions& project,
                       const QVector<const TAddressEntry*>& addresses,
                       const TVCardExportOptions& options) {
    QByteArray whole;
    whole.reserve(addresses.size() * 400);
    WriteCards(project, addresses, options, [&whole](const QByteArray& bytes) {
        whole.append(bytes);
        return true;
    });
    return whole;
}

bool ExportVCardFile(const QString& fileName, const TProjectOptions& project,
                     const QVector<const TAddressEntry*>& addresses,
                     const TVCardExportOptions& options, QString& error) {
    const bool written = WritePrivateFile(fileName, [&](QIODevice& device) {
        return WriteCards(project, addresses, options, [&](const QByteArray& bytes) {
            return device.write(bytes) == bytes.size();
        });
    });
    if (!written)
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName);
    return written;
}

bool ParseVCardVersion(const QString& text, TVCardVersion& version) {
    if (text == QLatin1StringView("4.0"))
        version = TVCardVersion::V40;
    else if (text == QLatin1StringView("3.0"))
        version = TVCardVersion::V30;
    else
        return false;
    return true;
}

} // namespace vindera
