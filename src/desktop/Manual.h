#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vindera {

// Where the short manual may be: beside the program, then the installed copy.
QStringList ManualCandidates();
// The first candidate that exists; empty if none does.
QString ManualFile();
// The manual, at a section when one is named; empty if there is no manual.
QUrl ManualUrl(const QString& section = QString());

// "Kurzanleitung öffnen": opens the manual with the desktop's browser, or says it could not.
void OpenManual(const QString& section = QString());

} // namespace vindera
