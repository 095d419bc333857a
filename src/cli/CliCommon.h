#pragma once

// What every vdx command shares: exit codes, messages on standard error, the password.

#include "storage/BlockCipher.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace vindera::cli {

class TArguments;

enum ExitCode {
    kOk = 0,
    kWrongPassword = 1,
    kFailure = 2,
    kLinesSkipped = 3,
    kConflictsKept = 3, // synced, and conflict copies were kept
    kServerProblem = 4, // the server could not be reached, refused the login or answered badly
};

// Writes text as UTF-8.
void Print(FILE* stream, const QString& text);

// Prints message and a line end on standard error; returns code.
int Fail(const QString& message, int code = kFailure);

// The password from --password-file or, without it, from a prompt on the terminal; with
// confirm a second entry at the prompt must match. Nothing, with problem set, when there is
// none.
std::optional<QString> ReadPassword(const TArguments& args, bool confirm, QString& problem);

// A password from file (its first line; "-" is standard input) or, for an empty file name,
// from a prompt on the terminal; option names the option that gives the file, for the
// message when there is no terminal.
std::optional<QString> ReadSecret(const QString& file, const char* prompt, const char* option,
                                  QString& problem);

// The cipher --cipher names.
bool CipherOf(const TArguments& args, TCryptTypes& type, QString& problem);

} // namespace vindera::cli
