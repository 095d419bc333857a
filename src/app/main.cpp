#include "mainwindow/MainUnit.h"
#include "mainwindow/SessionController.h"
#include "shell/ColorSchemeWatcher.h"
#include "shell/OnlyOne.h"
#include "telephony/CapiDriver.h"
#include "shell/StyleDataModule.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace vindera;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vindera"));

    // "Ja", "Nein", "Abbrechen" in Qt's own dialogs.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);

    TSingleInstance instance;
    if (!RunSingleInstanceCheck(instance))
        return 0;

    // Before the main window: its call monitor asks the driver at once.
    LoadCAPIDriver();

    TMain main;
    // "Standard" follows the desktop's light or dark preference, live.
    TColorSchemeWatcher colorScheme(QDBusConnection::sessionBus());
    main.StyleDataModule->FollowColorScheme(colorScheme);
    TSessionController session(main);
    // A second start brings this copy forward: the dialog it waits in, or the window.
    QObject::connect(&instance, &TSingleInstance::restoreRequested, &main, [&main] {
        QWidget* front = QApplication::activeModalWidget();
        if (!front) {
            main.showNormal();
            front = &main;
        }
        front->raise();
        front->activateWindow();
    });
    if (!session.Start())
        return 0;
    main.show();
    return app.exec();
}
