#pragma once

// Starting with the desktop session, as the freedesktop autostart rules have it: a
// vindera.desktop in the user's autostart folder overrides one of the same name in the
// machine-wide folders; the entry counts when the file that holds is not Hidden and its
// Exec starts this very program.

#include "shell/Message.h"

#include <QString>
#include <QStringList>

namespace vindera {

struct TAutoStartPlaces {
    QString UserFile;        // $XDG_CONFIG_HOME/autostart/vindera.desktop
    QStringList SystemFiles; // the same name in each of $XDG_CONFIG_DIRS, in order
    QString Program;         // the program file, full path

    static TAutoStartPlaces Current();
};

// Whether the program starts with the session.
bool IsAutoStart();
bool IsAutoStart(const TAutoStartPlaces& places);

// Writes the user's entry, or removes it (hiding a machine-wide one, which stays). Failures
// go to failures ("Kann Autostartwert nicht setzen ", "Kann Autostarteintrag nicht löschen "
// with the system's error number) and give false.
bool SetAutoStart(bool autoStart, TMessagePresenter& failures);
bool SetAutoStart(bool autoStart, const TAutoStartPlaces& places, TMessagePresenter& failures);

// The Exec value that starts program: quoted, so that blanks, quotes, "$" and "%" in the
// path stay part of it.
QString AutoStartExec(const QString& program);
// The program an Exec value starts (its first argument, unquoted); empty if malformed.
QString ExecProgram(const QString& exec);

} // namespace vindera
