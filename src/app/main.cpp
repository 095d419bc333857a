#include "desktop/AppIcon.h"
#include "desktop/MessageBox.h"
#include "desktop/StyleDataModule.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/SessionController.h"
#include "mainwindow/WindowLifecycle.h"
#include "shell/ColorSchemeWatcher.h"
#include "shell/OnlyOne.h"
#include "shell/ProgramLocale.h"
#include "shell/RegIni.h"
#include "shell/TermSignal.h"
#include "telephony/CapiDriver.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

using namespace vindera;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vindera"));
    // Dates and numbers German where the system has no regional settings, before any widget.
    UseProgramLocale();
    ApplyDesktopIdentity();
    // The window hides into the tray; closing a dialog meanwhile must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // "Ja", "Nein", "Abbrechen" in Qt's own dialogs.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);

    TTheRegIniFile::SetComplaints(&MessageBoxes());

    TSingleInstance instance;
    if (!RunSingleInstanceCheck(instance, MessageBoxes()))
        return 0;

    // Before the main window: its call monitor asks the driver at once.
    LoadCAPIDriver();

    TMain main;
    // "Standard" follows the desktop's light or dark preference, live.
    TColorSchemeWatcher colorScheme(QDBusConnection::sessionBus());
    main.StyleDataModule->FollowColorScheme(colorScheme);
    TSessionController session(main);
    QObject::connect(&main, &TMain::closeAccepted, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A second start brings this copy forward: the dialog it waits in, or the window,
    // past the lock. Queued: the password dialog must not run inside the socket's signal.
    QObject::connect(&instance, &TSingleInstance::restoreRequested, &session.Lifecycle(),
                     &TWindowLifecycle::RestoreRequested, Qt::QueuedConnection);
    // The desktop session ends: the close query saves or asks, as "Beenden" does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &main,
                     [&main](QSessionManager& manager) {
                         main.Beenden2Click();
                         if (!main.Quitting() && manager.allowsInteraction())
                             manager.cancel();
                     });
    // Terminated from outside: saved if AutoSave, then the program ends.
    TTermSignal term;
    QObject::connect(&term, &TTermSignal::terminateRequested, &session,
                     &TSessionController::Terminate);

    if (!session.Start())
        return 0;
    const int result = app.exec();
    session.Finish();
    return result;
}
