/*
 * Finds the manual HTML file in a fixed search order and opens it, optionally at a section anchor,
 * showing an error box when it can't.
 */
#include "desktop/Manual.h"

#include "desktop/MessageBox.h"
#include "desktop/UrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vindera {

QStringList ManualCandidates() {
    const QString name = QStringLiteral("manual.htm");
    const QString folder = QCoreApplication::applicationDirPath();
    // The search order is the program folder, then the share folder beside it, then each generic
    // data location, with duplicates skipped.
    QStringList candidates{folder + QLatin1Char('/') + name,
                           QDir::cleanPath(folder + QStringLiteral("/../share/vindera/") + name)};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString installed = data + QStringLiteral("/vindera/") + name;
        if (!candidates.contains(installed))
            candidates.append(installed);
    }
    return candidates;
}

// The first candidate that exists as a file wins; if none does, the result is an empty string.
QString ManualFile() {
    for (const QString& candidate : ManualCandidates())
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

QUrl ManualUrl(const QString& section) {
    const QString file = ManualFile();
    // An empty URL means no manual was found, which OpenManual reports.
    if (file.isEmpty())
        return {};
    QUrl url = QUrl::fromLocalFile(file);
    // The section becomes the URL fragment, as in manual.htm#section.
    if (!section.isEmpty())
        url.setFragment(section);
    return url;
}

void OpenManual(const QString& section) {
    const QUrl url = ManualUrl(section);
    if (url.isEmpty() || !OpenUrl(url))
        ShowMessageBox(QStringLiteral("Konnte Kurzanleitung nicht öffnen, entweder ist diese Datei "
                                      "nicht vorhanden oder Sie haben keine Standard-Browser "
                                      "eingerichtet!"),
                       QString(), mkError, mbtOK);
}

} // namespace vindera
