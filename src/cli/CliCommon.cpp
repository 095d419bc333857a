// Passwords come from --password-file or a prompt without echo, never from the command line,
// where other users could read them.

#include "cli/CliCommon.h"

#include "cli/Command.h"

#include <QByteArray>
#include <QFile>

#include <termios.h>
#include <unistd.h>

namespace vindera::cli {

namespace {

// Only line ends at the very end are removed: "abc\r\n" becomes "abc", and a CR inside the line
// stays.
QString StripLineEnd(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Reads one line from the terminal with echo switched off.
std::optional<QString> PromptPassword(const char* prompt) {
    // The terminal is opened directly, so the prompt still works when standard input or output is
    // redirected. Without a controlling terminal the open fails and no password results.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    // tcgetattr fails when the device is no terminal. Echo is then left alone and nothing is
    // restored afterwards.
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also drops input typed before the prompt appeared, so stray keystrokes do not
        // become part of the password.
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::fputs(prompt, tty);
    std::fflush(tty);
    QByteArray line;
    int c;
    // The newline ends the entry and is not stored.
    while ((c = std::fgetc(tty)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    // With echo off the user's Enter is not shown, so the line end is written here to move the
    // cursor.
    std::fputs("\n", tty);
    std::fclose(tty);
    // End of input with nothing read means no password. An empty line typed at the prompt gives an
    // empty password.
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    return StripLineEnd(line);
}

} // namespace

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int Fail(const QString& message, int code) {
    Print(stderr, message + QLatin1Char('\n'));
    return code;
}

std::optional<QString> ReadSecret(const QString& passwordFile, const char* prompt,
                                  const char* option, QString& problem) {
    if (!passwordFile.isEmpty()) {
        QFile file;
        // The comma operator sets the file name and then opens it, so both branches yield the open
        // result.
        const bool ok = passwordFile == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(passwordFile), file.open(QIODevice::ReadOnly));
        if (!ok) {
            problem =
                QStringLiteral("Die Passwortdatei %1 kann nicht gelesen werden.").arg(passwordFile);
            return std::nullopt;
        }
        // Only the first line counts. An empty file yields an empty password, not a failure.
        return StripLineEnd(file.readLine());
    }
    const auto password = PromptPassword(prompt);
    if (!password)
        problem = QStringLiteral("Kein Terminal für die Passworteingabe; verwenden Sie %1.")
                      .arg(QLatin1String(option));
    return password;
}

std::optional<QString> ReadPassword(const TArguments& args, bool confirm, QString& problem) {
    const QString passwordFile = args.Value(TOption::PasswordFile);
    const auto password = ReadSecret(passwordFile, "Passwort: ", "--password-file", problem);
    // A password read from a file is never confirmed, even with confirm set; only a typed one is
    // asked for twice.
    if (!password || !passwordFile.isEmpty())
        return password;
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

bool CipherOf(const TArguments& args, TCryptTypes& type, QString& problem) {
    const QString cipher = args.Value(TOption::Cipher);
    if (cipher.isEmpty()) {
        problem = QStringLiteral("--cipher fehlt.");
        return false;
    }
    if (!CryptTypeFromDisplayName(cipher, type)) {
        problem = QStringLiteral("Unbekanntes Verfahren: %1").arg(cipher);
        return false;
    }
    return true;
}

} // namespace vindera::cli
