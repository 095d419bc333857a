/*
 * Maps each TOption to its command-line spelling and kind in one table indexed by the enum value.
 * Compile-time checks make sure the table is complete and in order, so InfoOf can index it
 * directly while FindOption searches it by name. TArguments keeps, per option, every value the
 * parser adds. It stops the program when code reads an option the command does not take. The
 * parser calls Takes and Add; a command's run function then reads through Has, Value and Values,
 * which all pass through Given.
 */
#include "cli/Command.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace vindera::cli {

namespace {

// In the order of TOption.
constexpr TOptionInfo kOptions[] = {
    {TOption::PasswordFile, "--password-file", TOptionKind::Value},
    {TOption::Cipher, "--cipher", TOptionKind::Value},
    {TOption::Kdf, "--kdf", TOptionKind::Value},
    {TOption::KdfMemory, "--kdf-memory", TOptionKind::Value},
    {TOption::KdfIterations, "--kdf-iterations", TOptionKind::Value},
    {TOption::KdfParallelism, "--kdf-parallelism", TOptionKind::Value},
    {TOption::Backup, "--backup", TOptionKind::Flag},
    {TOption::AcceptDamaged, "--accept-damaged", TOptionKind::Flag},
    {TOption::Map, "--map", TOptionKind::Repeated},
    {TOption::Separator, "--separator", TOptionKind::Value},
    {TOption::Header, "--header", TOptionKind::Flag},
    {TOption::RemoveQuotes, "--remove-quotes", TOptionKind::Flag},
    {TOption::Format, "--format", TOptionKind::Value},
    {TOption::NoHeadings, "--no-headings", TOptionKind::Flag},
    {TOption::Category, "--category", TOptionKind::Value},
    {TOption::Version, "--version", TOptionKind::Value},
    {TOption::Url, "--url", TOptionKind::Value},
    {TOption::User, "--user", TOptionKind::Value},
    {TOption::AddressBook, "--addressbook", TOptionKind::Value},
    {TOption::ServerPasswordFile, "--server-password-file", TOptionKind::Value},
    {TOption::PinCertificate, "--pin-certificate", TOptionKind::Value},
    {TOption::DryRun, "--dry-run", TOptionKind::Flag},
    {TOption::AllowMassDelete, "--allow-mass-delete", TOptionKind::Flag},
    {TOption::Verbose, "--verbose", TOptionKind::Flag},
};
// There must be one row per enum value; adding a TOption without a row stops the build here.
static_assert(std::size(kOptions) == kOptionCount);

// Evaluated at compile time: row i must carry TOption i, which is what lets InfoOf use the enum
// value as an index.
constexpr bool InOrder() {
    for (std::size_t i = 0; i < kOptionCount; ++i)
        if (std::size_t(kOptions[i].Option) != i)
            return false;
    return true;
}
static_assert(InOrder(), "kOptions must follow TOption");

} // namespace

// Linear search by exact, case-sensitive name: "--Backup" or "--backup=x" match nothing and give
// null.
const TOptionInfo* FindOption(const QString& word) {
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const TOptionInfo& info) { return word == info.Name; });
    return found == std::end(kOptions) ? nullptr : found;
}

// No bounds check here; it relies on the static_asserts above and on option being a declared
// enumerator.
const TOptionInfo& InfoOf(TOption option) {
    return kOptions[std::size_t(option)];
}

TArguments::TArguments(const char* command, std::span<const TOption> taken)
    : FCommand(command), FTaken(taken) {}

// Linear scan of the command's span, which refers to the command's own static array and must
// outlive this object.
bool TArguments::Takes(TOption option) const {
    return std::find(FTaken.begin(), FTaken.end(), option) != FTaken.end();
}

const QStringList& TArguments::Given(TOption option) const {
    // qFatal does not return, so the lookup below is only reached for an option the command takes.
    if (!Takes(option))
        qFatal("vdx %s asks for %s, which it does not take", FCommand, InfoOf(option).Name);
    return FGiven[std::size_t(option)];
}

bool TArguments::Has(TOption option) const {
    // A flag counts as given because Add stores one empty string per mention, leaving the list
    // non-empty.
    return !Given(option).isEmpty();
}

QString TArguments::Value(TOption option) const {
    const QStringList& given = Given(option);
    // For a Value option given twice, "--format text --format html" yields "html".
    return given.isEmpty() ? QString() : given.last();
}

QStringList TArguments::Values(TOption option) const {
    return Given(option);
}

// No Takes check here; the parser checks before calling. Each mention appends, and nothing is
// replaced.
void TArguments::Add(TOption option, const QString& value) {
    FGiven[std::size_t(option)].append(value);
}

} // namespace vindera::cli
