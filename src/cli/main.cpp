// vdx: the address book and the file encryption tool from the command line. One file per
// command (DumpCommand.cpp, ...); CommandLine.cpp picks the command, BookAccess.cpp holds
// the lock, open and save steps the commands share.

#include "cli/CommandLine.h"
#include "shell/ProgramLocale.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Birthdays are read and written the German way where the system has no regional settings.
    vindera::UseProgramLocale();
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return vindera::cli::RunCommandLine(args);
}
