// vdx dump: the book as JSON on standard output.

#include "cli/BookAccess.h"
#include "cli/Command.h"
#include "model/BookJsonWriter.h"

#include <QFile>

namespace vindera::cli {

namespace {

constexpr TOption kOptions[] = {TOption::PasswordFile};

int Run(const TArguments& args) {
    TOpenedBook opened;
    if (const auto failed = OpenBook(args, opened))
        return *failed;
    const TFileHeader& header = opened.Header;
    TFileFormat format{header.Cipher, header.Version};
    if (header.Kdf) {
        format.HasKdf = true;
        format.KdfMemoryKiB = header.Kdf->MemoryKiB;
        format.KdfIterations = header.Kdf->Iterations;
        format.KdfParallelism = header.Kdf->Parallelism;
    }
    // Record by record: the JSON of a large book is several times the book.
    QFile out;
    const bool written = out.open(stdout, QIODevice::WriteOnly) &&
                         WriteBookJson(out, opened.Book, format) && out.flush();
    return written ? kOk : kFailure;
}

} // namespace

const TCommand kDumpCommand{
    "dump", "  vdx dump ADRESSDATEI.Vdx [--password-file DATEI]\n", TSecondFile::None, kOptions,
    Run,
};

} // namespace vindera::cli
