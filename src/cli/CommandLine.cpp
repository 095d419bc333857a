/*
 * Turns the words after the program's name into one command run. RunCommandLine finds the command
 * named by the first word in a fixed table, has Parse fill a TArguments from the remaining words,
 * and calls the command's run function with it. A parsing error returns an exit code either
 * through Usage, which prints the problem and the whole help, or through ForeignOption, which
 * prints only that command's usage. HelpText joins every command's usage in table order and
 * appends the shared notes.
 */
#include "cli/CommandLine.h"

#include "cli/CliCommon.h"
#include "cli/Command.h"

#include <algorithm>
#include <iterator>

namespace vindera::cli {

namespace {

// In the order `vdx --help` shows them.
const TCommand* const kCommands[] = {
    &kDumpCommand,        &kCreateCommand,          &kEncryptFileCommand, &kDecryptFileCommand,
    &kImportCsvCommand,   &kImportPhoneBookCommand, &kExportCommand,      &kExportBirthdaysCommand,
    &kImportVCardCommand, &kExportVCardCommand,     &kSyncSetupCommand,   &kSyncCommand,
    &kSyncForgetCommand,
};

// Shown once after all usage lines; it describes option values and exit codes of several commands,
// so it must be kept in step with those commands.
const char kNotes[] =
    "FELD: der JSON-Name eines Adressfelds (LastName, FirstName, Birthday, ...; CategoryId\n"
    "und LastChanged setzen nichts), SPALTE: 0-basiert. Exit-Code 3: importiert, aber Zeilen\n"
    "mit zu wenigen Feldern oder fehlerhafte Adresskarten übersprungen.\n"
    "import-vcard: Karten ohne Kategorie kommen in KATEGORIE (sonst \"Importierte Daten\").\n"
    "Eine unvollständige (abgeschnittene) Adressdatei ändern die Importbefehle nur mit\n"
    "--accept-damaged; gespeichert wird dann, was von ihr gelesen werden konnte.\n"
    "NAME: BlowFish, TwoFish, Cast128, RC2, RC5 oder RC6. Mit --password-file - wird das\n"
    "Passwort aus der ersten Zeile der Standardeingabe gelesen.\n"
    "--kdf argon2id schreibt Version 259 (Schlüssel aus Argon2id, Prüfsumme über die Datei;\n"
    "ältere Programmversionen öffnen sie nicht), sha1 Version 258. Ohne --kdf-memory (KiB,\n"
    "8192 bis 4194304), --kdf-iterations (1 bis 1000) und --kdf-parallelism (1 bis 16) gelten\n"
    "65536, so viele Durchläufe, wie auf diesem Rechner eine halbe Sekunde dauern, und 2.\n"
    "sync-setup richtet die Synchronisation mit einem CardDAV-Adressbuch ein (URL: https://,\n"
    "http:// nur zu diesem Rechner); das Passwort des Servers kommt aus\n"
    "--server-password-file oder einer zweiten Eingabe, - nur bei einem der beiden Passwörter.\n"
    "sync: Exit-Code 3 heißt synchronisiert, aber Konfliktkopien in \"Sync-Konflikte\" angelegt,\n"
    "4 Server nicht erreichbar, Anmeldung abgelehnt oder unbrauchbare Antwort.\n";

// Exact, case-sensitive match on the command's name; null when none matches.
const TCommand* FindCommand(const QString& name) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const TCommand* command) { return name == command->Name; });
    return found == std::end(kCommands) ? nullptr : *found;
}

// An option the command does not take: the problem and that command's usage alone.
int ForeignOption(const TCommand& command, const QString& option) {
    Print(stderr, QStringLiteral("Die Option %1 gilt nicht für vdx %2.\n")
                      .arg(option, QLatin1String(command.Name)));
    Print(stderr, QStringLiteral("Aufruf:\n") + QString::fromUtf8(command.Usage));
    return kFailure;
}

// Reads the files and options after the command's name; the exit code when they are wrong.
std::optional<int> Parse(const TCommand& command, const QStringList& args, TArguments& parsed) {
    // Starts at 1 because args[0] is the command's name; options and files may come in any order
    // and may be interleaved.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // A word spelling a known option is always taken as that option, even where a file is
        // expected, so a file named "--backup" cannot be passed.
        if (const TOptionInfo* info = FindOption(a)) {
            if (!parsed.Takes(info->Option))
                return ForeignOption(command, a);
            if (info->Kind == TOptionKind::Flag) {
                parsed.Add(info->Option, QString());
            } else if (i + 1 >= args.size()) {
                return Usage(QStringLiteral("Zu %1 fehlt der Wert.").arg(a));
            } else {
                // The next word is taken as the value whatever its form, so in "--password-file
                // --backup" the text "--backup" becomes the file name.
                parsed.Add(info->Option, args[++i]);
            }
        } else if (a.startsWith(QLatin1String("--")) ||
                   (!parsed.File.isEmpty() &&
                    (!parsed.Second.isEmpty() || command.Second == TSecondFile::None))) {
            // Reached for any unknown "--" word, and for a plain word once every file slot is
            // full: File set, and Second set or the command takes no second file. Example: "vdx
            // dump a.Vdx b" fails on "b".
            return Usage(QStringLiteral("Unbekanntes Argument: %1").arg(a));
        } else if (parsed.File.isEmpty()) {
            parsed.File = a;
        } else {
            parsed.Second = a;
        }
    }
    // Checked only after the loop, because options may come before the files.
    if (parsed.File.isEmpty())
        return Usage(QStringLiteral("Keine Datei angegeben."));
    if (command.Second != TSecondFile::None && parsed.Second.isEmpty())
        return Usage(command.Second == TSecondFile::Output
                         ? QStringLiteral("Keine Ausgabedatei angegeben.")
                         : QStringLiteral("Keine Importdatei angegeben."));
    // No exit code means the arguments are complete, and the caller runs the command.
    return std::nullopt;
}

} // namespace

QString HelpText() {
    QString text = QStringLiteral("Aufruf:\n");
    for (const TCommand* command : kCommands)
        text += QString::fromUtf8(command->Usage);
    return text + QString::fromUtf8(kNotes);
}

int Usage(const QString& problem) {
    Print(stderr, problem + QLatin1Char('\n'));
    Print(stderr, HelpText());
    return kFailure;
}

// Only a lone "--help" or "-h" prints help to standard output with success; in "--help dump" the
// word "--help" is looked up as a command and fails.
int RunCommandLine(const QStringList& args) {
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        Print(stdout, HelpText());
        return kOk;
    }
    if (args.isEmpty())
        return Usage(QStringLiteral("Kein Befehl angegeben."));
    const TCommand* command = FindCommand(args[0]);
    if (!command)
        return Usage(QStringLiteral("Unbekannter Befehl: %1").arg(args[0]));
    // Bounded by the command's own option list, so Parse refuses foreign options before Run ever
    // sees them.
    TArguments parsed(command->Name, command->Options);
    if (const auto failed = Parse(*command, args, parsed))
        return *failed;
    return command->Run(parsed);
}

} // namespace vindera::cli
