// vdx sync-forget: the book no longer syncs; it and the server stay as they are.

#include "cli/BookAccess.h"
#include "cli/CliCommon.h"
#include "cli/Command.h"
#include "storage/BookLock.h"
#include "sync/SyncFile.h"

#include <QFile>
#include <QFileInfo>

namespace vindera::cli {

namespace {

int Run(const TArguments& args) {
    const QString path = SyncFilePathOf(args.File);
    if (!QFileInfo::exists(path))
        return Fail(SyncFileStatusMessage(TSyncFileStatus::Missing, path));
    // The program, when it has the book open, writes the sync file too.
    TBookLock lock(args.File);
    if (QFileInfo(args.File).isFile())
        if (const auto failed = LockBook(lock, args.File))
            return *failed;
    if (!QFile::remove(path))
        return Fail(
            QStringLiteral("Die Synchronisationsdatei %1 kann nicht gelöscht werden.").arg(path));
    Print(stderr, QStringLiteral("Die Synchronisation von %1 ist aufgehoben; die Adressdatei "
                                 "und das Adressbuch auf dem Server bleiben, wie sie sind.\n")
                      .arg(args.File));
    return kOk;
}

} // namespace

const TCommand kSyncForgetCommand{
    "sync-forget", "  vdx sync-forget ADRESSDATEI.Vdx\n", TSecondFile::None, {}, Run,
};

} // namespace vindera::cli
