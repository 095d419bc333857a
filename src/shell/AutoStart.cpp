/*
 * Turns starting at login on and off through a vindera.desktop entry in the autostart folders. The
 * user's file, when present, decides; otherwise the first machine-wide file found does. The
 * program counts as started at login only when that entry is readable, not hidden, and its Exec
 * names this very program. Enabling writes the user's file. Disabling writes a hiding user's file
 * over a machine-wide entry, or else removes the user's own file. Failures are reported with the
 * error number.
 */
#include "shell/AutoStart.h"

#include "shell/Message.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace vindera {

namespace {

const QString FileName = QStringLiteral("/autostart/vindera.desktop");

// A value as the desktop entry format stores it: "\s", "\n", "\t", "\r", "\\".
QString UnescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept. Example: the value a\sb
        // becomes "a b".
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += next; // "\\" and anything unknown
        }
    }
    return out;
}

QString EscapeValue(const QString& value) {
    QString out = value;
    // Backslashes are doubled first, so those added for \n, \t and \r are not doubled again.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return out;
}

struct TEntry {
    bool Read = false;
    bool Hidden = false;
    QString Exec;
};

// The keys of the [Desktop Entry] group that matter here.
TEntry ReadEntry(const QString& fileName) {
    TEntry entry;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    entry.Read = true;
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Only keys of the [Desktop Entry] group count. Comment lines and lines without '=' are
        // skipped, and a key given twice keeps its last value.
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = UnescapeValue(line.mid(eq + 1).trimmed());
        // Hidden counts only when its value is exactly "true".
        if (key == QLatin1String("Hidden"))
            entry.Hidden = value == QLatin1String("true");
        else if (key == QLatin1String("Exec"))
            entry.Exec = value;
    }
    return entry;
}

// The file that holds: the user's, else the first machine-wide one.
QString EffectiveFile(const TAutoStartPlaces& places) {
    // A user's file shadows every machine-wide one, even when it hides the entry.
    if (QFileInfo(places.UserFile).isFile())
        return places.UserFile;
    for (const QString& file : places.SystemFiles)
        if (QFileInfo(file).isFile())
            return file;
    return {};
}

bool AnySystemFile(const TAutoStartPlaces& places) {
    for (const QString& file : places.SystemFiles)
        if (QFileInfo(file).isFile())
            return true;
    return false;
}

// mkdir -p that tells why it failed.
bool MakeFolder(const QString& path, int& error) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QString prefix;
    for (const QString& part : parts) {
        // Empty parts come from a leading, doubled or trailing '/'; the first one starts the
        // prefix at the root.
        if (part.isEmpty()) {
            if (prefix.isEmpty())
                prefix = QStringLiteral("/");
            continue;
        }
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        prefix += part;
        const QByteArray local = QFile::encodeName(prefix);
        struct stat info {};
        if (::stat(local.constData(), &info) == 0) {
            // Something on the way that is not a folder is reported as ENOTDIR.
            if (!S_ISDIR(info.st_mode)) {
                error = ENOTDIR;
                return false;
            }
            continue;
        }
        // New folders get mode 0700; EEXIST is tolerated when the folder appears between stat and
        // mkdir.
        if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    return true;
}

bool WriteUserFile(const TAutoStartPlaces& places, bool hidden, int& error) {
    error = 0;
    if (!MakeFolder(QFileInfo(places.UserFile).absolutePath(), error))
        return false;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Vindera\n"
                                  "Comment=Adressbuch\n");
    text +=
        QStringLiteral("Exec=") + EscapeValue(AutoStartExec(places.Program)) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (hidden)
        text += QStringLiteral("Hidden=true\n");
    // QSaveFile replaces the target only on commit, so a failed write leaves the old entry in
    // place.
    QSaveFile file(places.UserFile);
    // errno is cleared first, so a failure that sets none is reported as EIO.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

void ShowFailure(TMessagePresenter& failures, const char* text, int error) {
    failures.Present(MessageRequest(QString::fromUtf8(text) + QString::number(error),
                                    QStringLiteral("Vindera"), mkError, mbtOK));
}

} // namespace

TAutoStartPlaces TAutoStartPlaces::Current() {
    TAutoStartPlaces places;
    const QStringList dirs =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The writable config folder holds the user's file. Every other standard config folder, in its
    // order, gives a machine-wide candidate.
    places.UserFile = user + FileName;
    for (const QString& dir : dirs)
        if (dir != user)
            places.SystemFiles.append(dir + FileName);
    places.Program = QCoreApplication::applicationFilePath();
    return places;
}

QString AutoStartExec(const QString& program) {
    QString quoted;
    for (const QChar c : program) {
        // Inside double quotes a backslash goes before '"', '`', '$' and '\\', and '%' is doubled
        // so it is not read as a field code. Example: /opt/a$b/100% becomes "/opt/a\$b/100%%".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ExecProgram(const QString& exec) {
    QString program;
    qsizetype i = 0;
    const qsizetype n = exec.size();
    while (i < n && exec[i] == QLatin1Char(' '))
        ++i;
    // Reverses AutoStartExec. In a quoted program a backslash takes the next character as it is,
    // and a missing closing quote gives an empty result. An unquoted program ends at the first
    // space.
    if (i < n && exec[i] == QLatin1Char('"')) {
        for (++i; i < n; ++i) {
            const QChar c = exec[i];
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\') && i + 1 < n)
                program += exec[++i];
            else
                program += c;
        }
        if (i >= n)
            return {}; // no closing quote
    } else {
        for (; i < n && exec[i] != QLatin1Char(' '); ++i)
            program += exec[i];
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

bool IsAutoStart(const TAutoStartPlaces& places) {
    const QString file = EffectiveFile(places);
    if (file.isEmpty())
        return false;
    const TEntry entry = ReadEntry(file);
    // An empty own program path never matches, so an unknown location never reads as enabled.
    return entry.Read && !entry.Hidden && !places.Program.isEmpty() &&
           ExecProgram(entry.Exec) == places.Program;
}

bool IsAutoStart() {
    return IsAutoStart(TAutoStartPlaces::Current());
}

bool SetAutoStart(bool autoStart, const TAutoStartPlaces& places, TMessagePresenter& failures) {
    int error = 0;
    if (autoStart) {
        // Enabling always writes the user's file, even when a machine-wide entry already starts
        // the program.
        if (WriteUserFile(places, false, error))
            return true;
        ShowFailure(failures, "Kann Autostartwert nicht setzen ", error);
        return false;
    }
    // Nothing is written when the program is not started at login anyway.
    if (!IsAutoStart(places))
        return true;
    // A machine-wide entry is not ours to delete: the user's file hides it.
    if (AnySystemFile(places)) {
        if (WriteUserFile(places, true, error))
            return true;
        ShowFailure(failures, "Kann Autostarteintrag nicht löschen ", error);
        return false;
    }
    QFile file(places.UserFile);
    errno = 0;
    // A file that is already gone counts as removed.
    if (file.remove() || !file.exists())
        return true;
    ShowFailure(failures, "Kann Autostarteintrag nicht löschen ", errno != 0 ? errno : EIO);
    return false;
}

bool SetAutoStart(bool autoStart, TMessagePresenter& failures) {
    return SetAutoStart(autoStart, TAutoStartPlaces::Current(), failures);
}

} // namespace vindera
