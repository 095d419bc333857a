// vdx: the address book and the file encryption tool from the command line.
// Passwords come from --password-file or a prompt without echo, never from
// the command line, where other users could read them.

#include "exchange/BirthdayCalendar.h"
#include "exchange/CsvImport.h"
#include "exchange/Export.h"
#include "exchange/PhoneBook.h"
#include "exchange/TextLines.h"
#include "exchange/VCardImport.h"
#include "exchange/VCardWriter.h"
#include "model/AddressFields.h"
#include "model/BookJson.h"
#include "model/BookJsonWriter.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"
#include "shell/AppIdentity.h"
#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"
#include "storage/BookLock.h"
#include "storage/CipherSet.h"
#include "storage/FileCrypt.h"
#include "storage/SealedFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <termios.h>
#include <unistd.h>
#include <utility>

using namespace vindera;

namespace {

enum ExitCode { kOk = 0, kWrongPassword = 1, kFailure = 2, kLinesSkipped = 3 };

const char kUsage[] =
    "Aufruf:\n"
    "  vdx dump ADRESSDATEI.Vdx [--password-file DATEI]\n"
    "  vdx create ADRESSDATEI.Vdx --cipher NAME [--kdf sha1|argon2id] [--kdf-memory KIB]\n"
    "             [--kdf-iterations N] [--kdf-parallelism N] [--password-file DATEI]\n"
    "             (JSON von der Standardeingabe)\n"
    "  vdx encrypt-file DATEI --cipher NAME [--backup] [--password-file DATEI]\n"
    "  vdx decrypt-file DATEI [--password-file DATEI]\n"
    "  vdx import-csv ADRESSDATEI.Vdx CSV-DATEI --map FELD=SPALTE... [--separator TEXT]\n"
    "                 [--header] [--remove-quotes] [--backup] [--password-file DATEI]\n"
    "  vdx import-phonebook ADRESSDATEI.Vdx TV-TBook.dat [--backup] [--password-file DATEI]\n"
    "  vdx export ADRESSDATEI.Vdx --format text|html AUSGABE [--no-headings]\n"
    "             [--password-file DATEI]   (AUSGABE - ist die Standardausgabe)\n"
    "  vdx export-birthdays ADRESSDATEI.Vdx KALENDER.ics [--password-file DATEI]\n"
    "             (iCalendar; KALENDER.ics - ist die Standardausgabe)\n"
    "  vdx import-vcard ADRESSDATEI.Vdx VCF-DATEI [--category KATEGORIE] [--backup]\n"
    "                   [--password-file DATEI]\n"
    "  vdx export-vcard ADRESSDATEI.Vdx AUSGABE.vcf [--category KATEGORIE] [--version 3.0|4.0]\n"
    "                   [--password-file DATEI]   (AUSGABE - ist die Standardausgabe)\n"
    "FELD: der JSON-Name eines Adressfelds (LastName, FirstName, Birthday, ...; CategoryId\n"
    "und LastChanged setzen nichts), SPALTE: 0-basiert. Exit-Code 3: importiert, aber Zeilen\n"
    "mit zu wenigen Feldern oder fehlerhafte Adresskarten übersprungen.\n"
    "import-vcard: Karten ohne Kategorie kommen in KATEGORIE (sonst \"Importierte Daten\").\n"
    "NAME: BlowFish, TwoFish, Cast128, RC2, RC5 oder RC6. Mit --password-file - wird das\n"
    "Passwort aus der ersten Zeile der Standardeingabe gelesen.\n"
    "--kdf argon2id schreibt Version 259 (Schlüssel aus Argon2id, Prüfsumme über die Datei;\n"
    "ältere Programmversionen öffnen sie nicht), sha1 Version 258. Ohne --kdf-memory (KiB,\n"
    "8192 bis 4194304), --kdf-iterations (1 bis 1000) und --kdf-parallelism (1 bis 16) gelten\n"
    "65536, so viele Durchläufe, wie auf diesem Rechner eine halbe Sekunde dauern, und 2.\n";

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int Fail(const QString& message, int code = kFailure) {
    Print(stderr, message + QLatin1Char('\n'));
    return code;
}

int Usage(const QString& problem) {
    Print(stderr, problem + QLatin1Char('\n'));
    Print(stderr, QString::fromUtf8(kUsage));
    return kFailure;
}

QString StripLineEnd(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Reads one line from the terminal with echo switched off.
std::optional<QString> PromptPassword(const char* prompt) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::fputs(prompt, tty);
    std::fflush(tty);
    QByteArray line;
    int c;
    while ((c = std::fgetc(tty)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    return StripLineEnd(line);
}

struct Options {
    QString command;
    QString file;
    QString second; // import source or export target
    QString passwordFile;
    QString cipher;
    bool backup = false;
    QStringList maps;
    QString separator = QStringLiteral(";");
    bool header = false;
    bool removeQuotes = false;
    QString format;
    bool noHeadings = false;
    QString kdf;
    QString kdfMemory;
    QString kdfIterations;
    QString kdfParallelism;
    QString category;
    QString version;
};

// Options that take the next argument as their value, and options that stand alone.
const std::pair<QLatin1String, QString Options::*> kValuedOptions[] = {
    {QLatin1String("--password-file"), &Options::passwordFile},
    {QLatin1String("--cipher"), &Options::cipher},
    {QLatin1String("--separator"), &Options::separator},
    {QLatin1String("--format"), &Options::format},
    {QLatin1String("--kdf"), &Options::kdf},
    {QLatin1String("--kdf-memory"), &Options::kdfMemory},
    {QLatin1String("--kdf-iterations"), &Options::kdfIterations},
    {QLatin1String("--kdf-parallelism"), &Options::kdfParallelism},
    {QLatin1String("--category"), &Options::category},
    {QLatin1String("--version"), &Options::version},
};
const std::pair<QLatin1String, bool Options::*> kFlagOptions[] = {
    {QLatin1String("--backup"), &Options::backup},
    {QLatin1String("--header"), &Options::header},
    {QLatin1String("--remove-quotes"), &Options::removeQuotes},
    {QLatin1String("--no-headings"), &Options::noHeadings},
};

bool TakesSecondFile(const QString& command) {
    return command == QLatin1String("import-csv") || command == QLatin1String("import-phonebook") ||
           command == QLatin1String("export") || command == QLatin1String("export-birthdays") ||
           command == QLatin1String("import-vcard") || command == QLatin1String("export-vcard");
}

bool Parse(const QStringList& args, Options& o, QString& problem) {
    if (args.isEmpty()) {
        problem = QStringLiteral("Kein Befehl angegeben.");
        return false;
    }
    o.command = args[0];
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) {
                problem = QStringLiteral("Zu %1 fehlt der Wert.").arg(a);
                return false;
            }
            target = args[++i];
            return true;
        };
        const auto valued = std::find_if(std::begin(kValuedOptions), std::end(kValuedOptions),
                                         [&](const auto& option) { return a == option.first; });
        const auto flag = std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                                       [&](const auto& option) { return a == option.first; });
        if (valued != std::end(kValuedOptions)) {
            if (!value(o.*valued->second))
                return false;
        } else if (flag != std::end(kFlagOptions)) {
            o.*flag->second = true;
        } else if (a == QLatin1String("--map")) {
            QString map;
            if (!value(map))
                return false;
            o.maps << map;
        } else if ((a.startsWith(QLatin1String("--")) && a != QLatin1String("-")) ||
                   (!o.file.isEmpty() && (!o.second.isEmpty() || !TakesSecondFile(o.command)))) {
            problem = QStringLiteral("Unbekanntes Argument: %1").arg(a);
            return false;
        } else if (o.file.isEmpty()) {
            o.file = a;
        } else {
            o.second = a;
        }
    }
    if (o.file.isEmpty()) {
        problem = QStringLiteral("Keine Datei angegeben.");
        return false;
    }
    if (TakesSecondFile(o.command) && o.second.isEmpty()) {
        problem = o.command.startsWith(QLatin1String("export"))
                      ? QStringLiteral("Keine Ausgabedatei angegeben.")
                      : QStringLiteral("Keine Importdatei angegeben.");
        return false;
    }
    return true;
}

// The password, and with confirm a second entry at the prompt that must match.
std::optional<QString> ReadPassword(const Options& o, bool confirm, QString& problem) {
    if (!o.passwordFile.isEmpty()) {
        QFile file;
        const bool ok = o.passwordFile == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(o.passwordFile), file.open(QIODevice::ReadOnly));
        if (!ok) {
            problem = QStringLiteral("Die Passwortdatei %1 kann nicht gelesen werden.")
                          .arg(o.passwordFile);
            return std::nullopt;
        }
        return StripLineEnd(file.readLine());
    }
    const auto password = PromptPassword("Passwort: ");
    if (!password) {
        problem = QStringLiteral("Kein Terminal für die Passworteingabe; verwenden Sie "
                                 "--password-file.");
        return std::nullopt;
    }
    if (confirm) {
        const auto again = PromptPassword("Passwortwiederholung: ");
        if (!again || *again != *password) {
            problem = QStringLiteral("Das Passwort stimmt nicht mit der Passwortwiederholung "
                                     "überein!");
            return std::nullopt;
        }
    }
    return password;
}

bool CipherOf(const Options& o, TCryptTypes& type, QString& problem) {
    if (o.cipher.isEmpty()) {
        problem = QStringLiteral("--cipher fehlt.");
        return false;
    }
    if (!CryptTypeFromDisplayName(o.cipher, type)) {
        problem = QStringLiteral("Unbekanntes Verfahren: %1").arg(o.cipher);
        return false;
    }
    return true;
}

QString LockedMessage(const QString& book) {
    return QStringLiteral("Die Adressdatei %1 ist in Vindera geöffnet. Melden Sie sich dort ab "
                          "oder beenden Sie Vindera und versuchen Sie es dann erneut.")
        .arg(book);
}

// Opens the book for a command; the exit code when that failed.
std::optional<int> OpenBook(const Options& o, TProjectOptions& book, TFileHeader& header,
                            QString& password) {
    if (!QFileInfo(o.file).isFile())
        return Fail(QStringLiteral("Die Datei %1 existiert nicht!").arg(o.file));
    QString problem;
    const auto entered = ReadPassword(o, false, problem);
    if (!entered)
        return Fail(problem);
    password = *entered;
    TCipherSet ciphers;
    TPayloadDamage damage;
    const TOpenStatus status = ReadAddressFile(o.file, password, ciphers, book, &header, &damage);
    switch (status) {
    case TOpenStatus::Opened:
        // A cut file is read as far as it goes; the user hears of it as the program says it.
        if (damage.Incomplete)
            Print(stderr, IncompleteFileMessage(damage) + QLatin1Char('\n'));
        break;
    case TOpenStatus::WrongPassword:
        return Fail(OpenStatusMessage(status), kWrongPassword);
    case TOpenStatus::ReadError:
        return Fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(o.file));
    default:
        return Fail(OpenStatusMessage(status));
    }
    // The titles of an export name the user, as the program does.
    book.UserName = QFileInfo(o.file).completeBaseName();
    book.FileName = o.file;
    return std::nullopt;
}

bool SaveBook(const Options& o, const TProjectOptions& book, const TFileHeader& header,
              const QString& password, QString& problem) {
    TCipherSet ciphers;
    TSaveOptions save;
    save.Cipher = header.Cipher;
    save.CreateBAKFiles = o.backup;
    // The book keeps its format; a sealed one its derivation's parameters, under a new salt.
    save.Version = header.Version;
    save.Kdf = header.Kdf;
    return WriteAddressFile(o.file, book, password, save, ciphers, problem);
}

// The import field of a JSON name; false for none.
bool FieldOfJsonName(const QString& name, TLDO& field) {
    if (name == QLatin1String("CategoryId")) {
        field = ldoCategory;
        return true;
    }
    if (name == QLatin1String("LastChanged")) {
        field = ldoLastChanged;
        return true;
    }
    if (name == QLatin1String("Birthday")) {
        field = ldoBirthday;
        return true;
    }
    for (int i = 0; i < LDOCount; ++i) {
        const auto member = LDOTextField(static_cast<TLDO>(i));
        if (!member)
            continue;
        for (const TAddressTextField& text : AddressTextFields())
            if (text.Member == member && name == QLatin1String(text.Name)) {
                field = static_cast<TLDO>(i);
                return true;
            }
    }
    return false;
}

bool ParseMaps(const Options& o, TCsvImportOptions& options, QString& problem) {
    if (o.maps.isEmpty()) {
        problem = QStringLiteral("Mindestens ein --map FELD=SPALTE ist nötig.");
        return false;
    }
    for (const QString& map : o.maps) {
        const qsizetype eq = map.indexOf(QLatin1Char('='));
        TLDO field;
        bool isNumber = false;
        const int column = eq < 0 ? -1 : map.mid(eq + 1).toInt(&isNumber);
        if (eq < 0 || !FieldOfJsonName(map.left(eq), field)) {
            problem = QStringLiteral("Unbekanntes Feld in --map %1").arg(map);
            return false;
        }
        if (!isNumber || column < 0) {
            problem = QStringLiteral("Ungültige Spalte in --map %1").arg(map);
            return false;
        }
        if (options.Columns[field] >= 0) {
            problem = QStringLiteral("Das Feld %1 ist mehrfach zugeordnet.").arg(map.left(eq));
            return false;
        }
        options.Columns[field] = column;
    }
    return true;
}

int ImportCsv(const Options& o) {
    TCsvImportOptions options;
    options.Separator = o.separator;
    options.Header = o.header;
    options.RemoveQuotes = o.removeQuotes;
    QString problem;
    if (o.separator.isEmpty())
        return Usage(QStringLiteral("Das Trennzeichen darf nicht leer sein."));
    if (!ParseMaps(o, options, problem))
        return Usage(problem);
    QStringList lines;
    if (!ReadTextLines(o.second, lines, problem))
        return Fail(problem);
    // The columns offered are those of the first line, as in the wizard.
    QString first = lines.first();
    if (options.RemoveQuotes)
        first.remove(QLatin1Char('"'));
    const qsizetype offered = SplitFields(first, options.Separator).size();
    for (int column : options.Columns)
        if (column >= offered)
            return Usage(QStringLiteral("Die erste Zeile von %1 hat nur %2 Spalten (0 bis %3).")
                             .arg(o.second)
                             .arg(offered)
                             .arg(offered - 1));

    TBookLock lock(o.file);
    if (!lock.Acquire())
        return Fail(LockedMessage(o.file));
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    TCsvImportResult result;
    bool created = false;
    const std::int32_t catId =
        FindOrCreateCategory(*book.CatList, CsvImportCategoryName(), ImageIndex::Import, created);
    ImportCsvLines(book, catId, lines, options, QLocale(), result);
    for (const QString& message : SkippedLineMessages(result))
        Print(stderr, message + QLatin1Char('\n'));
    if (!SaveBook(o, book, header, password, problem))
        return Fail(problem);
    Print(stderr, ImportCountsText(book) + QLatin1Char('\n'));
    return result.SkippedCount > 0 ? kLinesSkipped : kOk;
}

int ImportPhoneBook(const Options& o) {
    TBookLock lock(o.file);
    if (!lock.Acquire())
        return Fail(LockedMessage(o.file));
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    TPhoneBookImportResult result;
    QString problem;
    if (!ImportPhoneBookFile(book, o.second, result, problem))
        return Fail(problem);
    if (!SaveBook(o, book, header, password, problem))
        return Fail(problem);
    Print(stderr, ImportCountsText(book) + QLatin1Char('\n'));
    return kOk;
}

int Export(const Options& o) {
    TExportSettings settings;
    if (o.format == QLatin1String("text"))
        settings.Format = TExportFormat::Text;
    else if (o.format == QLatin1String("html"))
        settings.Format = TExportFormat::Html;
    else
        return Usage(QStringLiteral("--format muss text oder html sein."));
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    settings.CategoryHeadings = !o.noHeadings;
    settings.UserName = book.UserName;
    settings.Now = TClock::Now();
    settings.Homepage = ProgramHomepage();
    bool written;
    if (o.second == QLatin1String("-")) {
        QFile out;
        written = out.open(stdout, QIODevice::WriteOnly) && WriteExport(out, book, settings) &&
                  out.flush();
    } else {
        written = ExportToFile(o.second, book, settings);
    }
    if (!written)
        return Fail(QStringLiteral("Fehler beim Speichern der Datei %1!").arg(o.second));
    Print(stderr, QStringLiteral("Export erfolgreich abgeschlossen!\n"));
    return kOk;
}

int ExportBirthdays(const Options& o) {
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    const int count = CalendarBirthdayCount(*book.AddressList);
    if (count == 0)
        return Fail(QStringLiteral("Im Adressbuch ist kein Geburtstag eingetragen."));
    bool written;
    if (o.second == QLatin1String("-")) {
        const QByteArray bytes = BirthdayCalendar(*book.AddressList, TClock::Now());
        QFile out;
        written = out.open(stdout, QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
                  out.flush();
    } else {
        written = WriteBirthdayCalendar(o.second, *book.AddressList, TClock::Now());
    }
    if (!written)
        return Fail(QStringLiteral("Fehler beim Speichern der Datei %1!").arg(o.second));
    Print(stderr, count == 1 ? QStringLiteral("1 Geburtstag exportiert.\n")
                             : QStringLiteral("%1 Geburtstage exportiert.\n").arg(count));
    return kOk;
}

int ImportVCard(const Options& o) {
    const QString category = o.category.isNull() ? VCardImportCategoryName() : o.category;
    if (category.trimmed().isEmpty())
        return Usage(QStringLiteral("Der Name der Kategorie darf nicht leer sein."));
    TBookLock lock(o.file);
    if (!lock.Acquire())
        return Fail(LockedMessage(o.file));
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    TVCardImportPlan plan;
    QString problem;
    if (!PlanVCardImportFile(o.second, *book.CatList, QLocale(), plan, problem))
        return Fail(problem);
    for (const QString& line : VCardPlanSummary(plan, category, *book.CatList))
        Print(stderr, line + QLatin1Char('\n'));
    const bool skipped = !plan.Skipped.isEmpty();
    if (!plan.Addresses.isEmpty()) {
        TVCardImportResult result;
        ApplyVCardImport(book, std::move(plan), category, result);
        if (!SaveBook(o, book, header, password, problem))
            return Fail(problem);
    }
    Print(stderr, ImportCountsText(book) + QLatin1Char('\n'));
    return skipped ? kLinesSkipped : kOk;
}

int ExportVCard(const Options& o) {
    TVCardExportOptions options;
    if (!o.version.isNull() && !ParseVCardVersion(o.version, options.Version))
        return Usage(QStringLiteral("--version muss 3.0 oder 4.0 sein."));
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    QVector<const TAddressEntry*> addresses;
    if (o.category.isNull()) {
        addresses = VCardExportAll(book);
    } else {
        std::int32_t catId = -1;
        if (!CategoryExists(*book.CatList, o.category, catId))
            return Fail(QStringLiteral("Die Kategorie %1 gibt es nicht.").arg(o.category));
        addresses = VCardExportCategory(book, catId);
    }
    QString problem;
    if (o.second == QLatin1String("-")) {
        const QByteArray bytes = WriteVCards(book, addresses, options);
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) !=
                size_t(bytes.size()) ||
            std::fflush(stdout) != 0)
            return Fail(QStringLiteral("Fehler beim Schreiben auf die Standardausgabe."));
    } else if (!ExportVCardFile(o.second, book, addresses, options, problem)) {
        return Fail(problem);
    }
    Print(stderr, QStringLiteral("%1 Adressen exportiert.\n").arg(addresses.size()));
    return kOk;
}

int Dump(const Options& o) {
    TProjectOptions book;
    TFileHeader header;
    QString password;
    if (const auto failed = OpenBook(o, book, header, password))
        return *failed;
    TFileFormat format{header.Cipher, header.Version};
    if (header.Kdf) {
        format.HasKdf = true;
        format.KdfMemoryKiB = header.Kdf->MemoryKiB;
        format.KdfIterations = header.Kdf->Iterations;
        format.KdfParallelism = header.Kdf->Parallelism;
    }
    // Record by record: the JSON of a large book is several times the book.
    QFile out;
    const bool written =
        out.open(stdout, QIODevice::WriteOnly) && WriteBookJson(out, book, format) && out.flush();
    return written ? kOk : kFailure;
}

// The format --kdf and its parameters ask for: version and, for argon2id, the parameters
// (none given: those a save measures).
bool KdfOf(const Options& o, TSaveOptions& save, QString& problem) {
    const bool anyParam =
        !o.kdfMemory.isEmpty() || !o.kdfIterations.isEmpty() || !o.kdfParallelism.isEmpty();
    if (o.kdf.isEmpty() || o.kdf == QLatin1String("sha1")) {
        if (anyParam)
            problem = QStringLiteral("--kdf-memory, --kdf-iterations und --kdf-parallelism "
                                     "gelten nur mit --kdf argon2id.");
        return !anyParam;
    }
    if (o.kdf != QLatin1String("argon2id")) {
        problem = QStringLiteral("--kdf muss sha1 oder argon2id sein.");
        return false;
    }
    save.Version = kSealedFileVersion;
    if (!anyParam)
        return true;
    // An omitted one is what a save takes; the iterations are measured only when omitted.
    auto number = [&](const QString& text, auto fallback, std::uint32_t& out) {
        bool ok = true;
        out = text.isEmpty() ? fallback() : text.toUInt(&ok);
        return ok;
    };
    TKdfParams params;
    if (!number(
            o.kdfMemory, [] { return 64u * 1024; }, params.MemoryKiB) ||
        !number(
            o.kdfIterations, [] { return DefaultKdfParams().Iterations; }, params.Iterations) ||
        !number(
            o.kdfParallelism, [] { return 2u; }, params.Parallelism) ||
        !KdfParamsAllowed(params)) {
        problem = QStringLiteral("Ungültige Parameter für argon2id: --kdf-memory 8192 bis "
                                 "4194304, --kdf-iterations 1 bis 1000, --kdf-parallelism 1 "
                                 "bis 16.");
        return false;
    }
    save.Kdf = params;
    return true;
}

int Create(const Options& o) {
    QString problem;
    TCryptTypes cipher;
    if (!CipherOf(o, cipher, problem))
        return Usage(problem);
    TSaveOptions save;
    if (!KdfOf(o, save, problem))
        return Usage(problem);
    if (o.passwordFile == QLatin1String("-"))
        return Usage(QStringLiteral("Bei create liest die Standardeingabe das JSON; das Passwort "
                                    "muss aus einer Datei oder vom Terminal kommen."));
    const auto password = ReadPassword(o, true, problem);
    if (!password)
        return Fail(problem);

    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(input.readAll(), &parseError);
    if (!doc.isObject())
        return Fail(QStringLiteral("Die Eingabe ist kein gültiges JSON-Objekt: %1")
                        .arg(parseError.errorString()));
    TProjectOptions book;
    if (!BookFromJson(doc.object(), book, problem))
        return Fail(problem);
    TBookLock lock(o.file);
    if (QFileInfo::exists(o.file) && !lock.Acquire())
        return Fail(LockedMessage(o.file));
    TCipherSet ciphers;
    save.Cipher = cipher;
    save.CreateBAKFiles = false;
    if (!WriteAddressFile(o.file, book, *password, save, ciphers, problem))
        return Fail(problem);
    return kOk;
}

int EncryptFile(const Options& o) {
    QString problem;
    TCryptTypes cipher;
    if (!CipherOf(o, cipher, problem))
        return Usage(problem);
    if (!QFileInfo(o.file).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    const auto password = ReadPassword(o, true, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    const TFileCryptResult result =
        EncryptFileInPlace(o.file, cipher, *password, *password, o.backup, ciphers);
    Print(stderr, result.Message + QLatin1Char('\n'));
    return result.Ok ? kOk : kFailure;
}

int DecryptFile(const Options& o) {
    if (!QFileInfo(o.file).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    QString problem;
    const auto password = ReadPassword(o, false, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    const TFileCryptResult result = DecryptFileInPlace(o.file, *password, ciphers);
    Print(stderr, result.Message + QLatin1Char('\n'));
    if (result.Ok)
        return kOk;
    return result.Message.startsWith(QLatin1String("Das Passwort ist nicht korrekt"))
               ? kWrongPassword
               : kFailure;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        Print(stdout, QString::fromUtf8(kUsage));
        return kOk;
    }
    Options o;
    QString problem;
    if (!Parse(args, o, problem))
        return Usage(problem);
    if (o.command == QLatin1String("dump"))
        return Dump(o);
    if (o.command == QLatin1String("create"))
        return Create(o);
    if (o.command == QLatin1String("encrypt-file"))
        return EncryptFile(o);
    if (o.command == QLatin1String("decrypt-file"))
        return DecryptFile(o);
    if (o.command == QLatin1String("import-csv"))
        return ImportCsv(o);
    if (o.command == QLatin1String("import-phonebook"))
        return ImportPhoneBook(o);
    if (o.command == QLatin1String("export"))
        return Export(o);
    if (o.command == QLatin1String("export-birthdays"))
        return ExportBirthdays(o);
    if (o.command == QLatin1String("import-vcard"))
        return ImportVCard(o);
    if (o.command == QLatin1String("export-vcard"))
        return ExportVCard(o);
    return Usage(QStringLiteral("Unbekannter Befehl: %1").arg(o.command));
}
