#pragma once

// One vdx command: its name, its lines in `vdx --help`, the arguments and options it takes
// and its run function. Each command lives in a file of its own (DumpCommand.cpp, ...);
// CommandLine.cpp lists them, reads the command line and calls the one named.

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <span>

namespace vindera::cli {

// Every option any command takes; a command names those it takes.
enum class TOption {
    PasswordFile,
    Cipher,
    Kdf,
    KdfMemory,
    KdfIterations,
    KdfParallelism,
    Backup,
    AcceptDamaged,
    Map,
    Separator,
    Header,
    RemoveQuotes,
    Format,
    NoHeadings,
    Category,
    Version,
    Url,
    User,
    AddressBook,
    ServerPasswordFile,
    PinCertificate,
    DryRun,
    AllowMassDelete,
    Verbose,
};
inline constexpr std::size_t kOptionCount = std::size_t(TOption::Verbose) + 1;

enum class TOptionKind {
    Flag,     // stands alone
    Value,    // takes the next argument; given twice, the last one counts
    Repeated, // takes the next argument, every one counts
};

struct TOptionInfo {
    TOption Option;
    const char* Name; // "--password-file"
    TOptionKind Kind;
};

// The option of a command-line word; null for a word that names none.
const TOptionInfo* FindOption(const QString& word);
const TOptionInfo& InfoOf(TOption option);

// The file after the first one, for the commands that take one.
enum class TSecondFile {
    None,
    Input,  // a file to import
    Output, // where an export goes; "-" is standard output
};

// What the command line gave a command. Asking for an option the command does not take is
// a fault of the command's code and stops the program.
class TArguments {
public:
    TArguments(const char* command, std::span<const TOption> taken);

    QString File;   // the first file: the book, or the file to encrypt or decrypt
    QString Second; // see TSecondFile

    bool Has(TOption option) const;
    // The value given last; a null string when the option was not given.
    QString Value(TOption option) const;
    QStringList Values(TOption option) const;

    bool Takes(TOption option) const;
    void Add(TOption option, const QString& value);

private:
    const QStringList& Given(TOption option) const;

    const char* FCommand;
    std::span<const TOption> FTaken;
    std::array<QStringList, kOptionCount> FGiven; // a flag has one empty entry per mention
};

struct TCommand {
    const char* Name;
    // Its lines in `vdx --help`: each starts "  vdx NAME", its continuation lines are
    // indented deeper.
    const char* Usage;
    TSecondFile Second;
    std::span<const TOption> Options;
    int (*Run)(const TArguments& args);
};

// The commands, each defined in its own file.
extern const TCommand kDumpCommand;
extern const TCommand kCreateCommand;
extern const TCommand kEncryptFileCommand;
extern const TCommand kDecryptFileCommand;
extern const TCommand kImportCsvCommand;
extern const TCommand kImportPhoneBookCommand;
extern const TCommand kExportCommand;
extern const TCommand kExportBirthdaysCommand;
extern const TCommand kImportVCardCommand;
extern const TCommand kExportVCardCommand;
extern const TCommand kSyncSetupCommand;
extern const TCommand kSyncCommand;
extern const TCommand kSyncForgetCommand;

} // namespace vindera::cli
