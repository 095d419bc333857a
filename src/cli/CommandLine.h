#pragma once

// The command line of vdx: which command, its files and options, the help text.

#include <QString>
#include <QStringList>

namespace vindera::cli {

// `vdx --help`: every command's usage and the notes below them.
QString HelpText();

// Prints problem and the help on standard error; returns the exit code of a usage error.
int Usage(const QString& problem);

// Runs the command args name (args without the program's own name); returns the exit code.
int RunCommandLine(const QStringList& args);

} // namespace vindera::cli
