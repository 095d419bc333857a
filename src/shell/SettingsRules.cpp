/*
 * Turns the settings dialog's data-path and gateway texts into values the program can check and
 * compare. It expands the home folder, resolves a folder for comparison, creates a folder and
 * tests it for use, and tests a host with an optional port by pattern and by address parsing. Only
 * CheckDataFolder changes its argument or the disk.
 */
#include "shell/SettingsRules.h"

#include "shell/Options.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

#include <unistd.h>

namespace vindera {

QString ExpandHome(const QString& path) {
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) keeps the slash, so "~/x" becomes the home path followed by "/x"; "~user/x" is left
    // as it stands.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString EffectiveDataFolder(const QString& path) {
    const QString folder = QDir::cleanPath(path.isEmpty() ? DefaultDataFolder() : ExpandHome(path));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist yet, so the cleaned text is
    // returned then.
    return canonical.isEmpty() ? folder : canonical;
}

bool SameDataFolder(const QString& a, const QString& b) {
    return EffectiveDataFolder(a) == EffectiveDataFolder(b);
}

TFolderCheck CheckDataFolder(QString& path) {
    if (path.isEmpty())
        return TFolderCheck::Empty;
    path = ExpandHome(path);
    if (!QDir::isAbsolutePath(path))
        return TFolderCheck::Relative;
    // The result of mkpath is ignored; the checks below decide.
    QDir().mkpath(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return TFolderCheck::Missing;
    // access() asks the kernel, so a read-only mount counts as well as the permission bits.
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
        return TFolderCheck::NotWritable;
    return TFolderCheck::Usable;
}

bool IsValidGatewayHost(const QString& host) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
        R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*))(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch match = pattern.match(host);
    // A text over 261 characters is refused even when the pattern matches it.
    if (!match.hasMatch() || host.size() > 253 + 8)
        return false;
    if (match.capturedLength(1) > 0 &&
        QHostAddress(match.captured(1)).protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    // The pattern lets up to five digits through, so ports "0" and "99999" are caught here.
    if (match.capturedLength(3) > 0) {
        const int port = match.captured(3).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    // A dotted name of digits only must be a whole IPv4 address.
    const QString name = match.captured(2);
    static const QRegularExpression numeric(QStringLiteral(R"(^[0-9.]+$)"));
    if (numeric.match(name).hasMatch() &&
        QHostAddress(name).protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return true;
}

} // namespace vindera
