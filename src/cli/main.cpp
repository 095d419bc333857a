// vdx: the address book and the file encryption tool from the command line.
// Passwords come from --password-file or a prompt without echo, never from
// the command line, where other users could read them.

#include "model/BookJson.h"
#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"
#include "storage/CipherSet.h"
#include "storage/FileCrypt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

using namespace vindera;

namespace {

enum ExitCode { kOk = 0, kWrongPassword = 1, kFailure = 2 };

const char kUsage[] =
    "Aufruf:\n"
    "  vdx dump ADRESSDATEI.Vdx [--password-file DATEI]\n"
    "  vdx create ADRESSDATEI.Vdx --cipher NAME [--password-file DATEI]   (JSON von der "
    "Standardeingabe)\n"
    "  vdx encrypt-file DATEI --cipher NAME [--backup] [--password-file DATEI]\n"
    "  vdx decrypt-file DATEI [--password-file DATEI]\n"
    "NAME: BlowFish, TwoFish, Cast128, RC2, RC5 oder RC6. Mit --password-file - wird das\n"
    "Passwort aus der ersten Zeile der Standardeingabe gelesen.\n";

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int Fail(const QString& message, int code = kFailure) {
    Print(stderr, message + QLatin1Char('\n'));
    return code;
}

int Usage(const QString& problem) {
    Print(stderr, problem + QLatin1Char('\n'));
    Print(stderr, QString::fromUtf8(kUsage));
    return kFailure;
}

QString StripLineEnd(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Reads one line from the terminal with echo switched off.
std::optional<QString> PromptPassword(const char* prompt) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::fputs(prompt, tty);
    std::fflush(tty);
    QByteArray line;
    int c;
    while ((c = std::fgetc(tty)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    return StripLineEnd(line);
}

struct Options {
    QString command;
    QString file;
    QString passwordFile;
    QString cipher;
    bool backup = false;
};

bool Parse(const QStringList& args, Options& o, QString& problem) {
    if (args.isEmpty()) {
        problem = QStringLiteral("Kein Befehl angegeben.");
        return false;
    }
    o.command = args[0];
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) {
                problem = QStringLiteral("Zu %1 fehlt der Wert.").arg(a);
                return false;
            }
            target = args[++i];
            return true;
        };
        if (a == QLatin1String("--password-file")) {
            if (!value(o.passwordFile))
                return false;
        } else if (a == QLatin1String("--cipher")) {
            if (!value(o.cipher))
                return false;
        } else if (a == QLatin1String("--backup")) {
            o.backup = true;
        } else if (a.startsWith(QLatin1String("--")) || !o.file.isEmpty()) {
            problem = QStringLiteral("Unbekanntes Argument: %1").arg(a);
            return false;
        } else {
            o.file = a;
        }
    }
    if (o.file.isEmpty()) {
        problem = QStringLiteral("Keine Datei angegeben.");
        return false;
    }
    return true;
}

// The password, and with confirm a second entry at the prompt that must match.
std::optional<QString> ReadPassword(const Options& o, bool confirm, QString& problem) {
    if (!o.passwordFile.isEmpty()) {
        QFile file;
        const bool ok = o.passwordFile == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(o.passwordFile), file.open(QIODevice::ReadOnly));
        if (!ok) {
            problem = QStringLiteral("Die Passwortdatei %1 kann nicht gelesen werden.")
                          .arg(o.passwordFile);
            return std::nullopt;
        }
        return StripLineEnd(file.readLine());
    }
    const auto password = PromptPassword("Passwort: ");
    if (!password) {
        problem = QStringLiteral("Kein Terminal für die Passworteingabe; verwenden Sie "
                                 "--password-file.");
        return std::nullopt;
    }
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

bool CipherOf(const Options& o, TCryptTypes& type, QString& problem) {
    if (o.cipher.isEmpty()) {
        problem = QStringLiteral("--cipher fehlt.");
        return false;
    }
    if (!CryptTypeFromDisplayName(o.cipher, type)) {
        problem = QStringLiteral("Unbekanntes Verfahren: %1").arg(o.cipher);
        return false;
    }
    return true;
}

int Dump(const Options& o) {
    if (!QFileInfo(o.file).isFile())
        return Fail(QStringLiteral("Die Datei %1 existiert nicht!").arg(o.file));
    QString problem;
    const auto password = ReadPassword(o, false, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    TProjectOptions book;
    TFileHeader header;
    const TOpenStatus status = ReadAddressFile(o.file, *password, ciphers, book, &header);
    switch (status) {
    case TOpenStatus::Opened:
        break;
    case TOpenStatus::WrongPassword:
        return Fail(OpenStatusMessage(status), kWrongPassword);
    case TOpenStatus::ReadError:
        return Fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(o.file));
    default:
        return Fail(OpenStatusMessage(status));
    }
    const QByteArray json = QJsonDocument(BookToJson(book, header.Cipher, header.Version)).toJson();
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return std::fflush(stdout) == 0 ? kOk : kFailure;
}

int Create(const Options& o) {
    QString problem;
    TCryptTypes cipher;
    if (!CipherOf(o, cipher, problem))
        return Usage(problem);
    if (o.passwordFile == QLatin1String("-"))
        return Usage(QStringLiteral("Bei create liest die Standardeingabe das JSON; das Passwort "
                                    "muss aus einer Datei oder vom Terminal kommen."));
    const auto password = ReadPassword(o, true, problem);
    if (!password)
        return Fail(problem);

    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(input.readAll(), &parseError);
    if (!doc.isObject())
        return Fail(QStringLiteral("Die Eingabe ist kein gültiges JSON-Objekt: %1")
                        .arg(parseError.errorString()));
    TProjectOptions book;
    if (!BookFromJson(doc.object(), book, problem))
        return Fail(problem);
    TCipherSet ciphers;
    TSaveOptions save;
    save.Cipher = cipher;
    save.CreateBAKFiles = false;
    if (!WriteAddressFile(o.file, book, *password, save, ciphers, problem))
        return Fail(problem);
    return kOk;
}

int EncryptFile(const Options& o) {
    QString problem;
    TCryptTypes cipher;
    if (!CipherOf(o, cipher, problem))
        return Usage(problem);
    if (!QFileInfo(o.file).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    const auto password = ReadPassword(o, true, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    const TFileCryptResult result =
        EncryptFileInPlace(o.file, cipher, *password, *password, o.backup, ciphers);
    Print(stderr, result.Message + QLatin1Char('\n'));
    return result.Ok ? kOk : kFailure;
}

int DecryptFile(const Options& o) {
    if (!QFileInfo(o.file).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    QString problem;
    const auto password = ReadPassword(o, false, problem);
    if (!password)
        return Fail(problem);
    TCipherSet ciphers;
    const TFileCryptResult result = DecryptFileInPlace(o.file, *password, ciphers);
    Print(stderr, result.Message + QLatin1Char('\n'));
    if (result.Ok)
        return kOk;
    return result.Message.startsWith(QLatin1String("Das Passwort ist nicht korrekt"))
               ? kWrongPassword
               : kFailure;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        Print(stdout, QString::fromUtf8(kUsage));
        return kOk;
    }
    Options o;
    QString problem;
    if (!Parse(args, o, problem))
        return Usage(problem);
    if (o.command == QLatin1String("dump"))
        return Dump(o);
    if (o.command == QLatin1String("create"))
        return Create(o);
    if (o.command == QLatin1String("encrypt-file"))
        return EncryptFile(o);
    if (o.command == QLatin1String("decrypt-file"))
        return DecryptFile(o);
    return Usage(QStringLiteral("Unbekannter Befehl: %1").arg(o.command));
}
