#pragma once

// How commands get at an address file: opened for reading, or locked, opened, changed and
// saved in one step by every command that changes a book.

#include "cli/CliCommon.h"
#include "model/TypeDef.h"
#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"

#include <QString>

#include <functional>
#include <optional>

namespace vindera {
class TBookLock;
}

namespace vindera::cli {

class TArguments;

struct TOpenedBook {
    TProjectOptions Book; // UserName and FileName set from the path, as an export names them
    TFileHeader Header;
    QString Password;
    TPayloadDamage Damage;
};

// Opens the book args.File names with the password the arguments give. A cut book opens as
// far as it goes and its warning is printed. Nothing on success; otherwise the reason is
// printed and the exit code returned (kWrongPassword for a password the file refuses).
std::optional<int> OpenBook(const TArguments& args, TOpenedBook& opened);

// Takes the book's lock. Nothing when held; otherwise the reason is printed (the program
// has the book open, or the lock file cannot be made) and the exit code returned.
std::optional<int> LockBook(TBookLock& lock, const QString& book);

// What a change made of the book it was given.
struct TChangeOutcome {
    // kOk or kLinesSkipped: done. Anything else: the change failed and said why; the book is
    // not saved and this is the exit code.
    int ExitCode = kOk;
    bool Changed = true; // false: nothing to save
    QString Summary;     // printed once the book is saved
};

// The step of every command that changes a book: takes its lock, opens it, lets change
// work on it and saves it with its own cipher and format (with --backup the previous file
// is kept). A cut book is refused, nothing written, unless --accept-damaged is given; then
// what was read is saved. Returns the exit code.
int ChangeBook(const TArguments& args,
               const std::function<TChangeOutcome(TProjectOptions& book)>& change);

} // namespace vindera::cli
