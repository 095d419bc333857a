// The address information window in a process of its own, for the tests on a real X
// display. Reads one command per line from standard input and prints "done <command>"
// when it has run:
//   show First|Last|Street|Location|PEmail|BEmail|WebSite|MobilPrivate
//   copy | label | mail | web    press the card's button
//   main | hidemain              show and activate, or hide, a stand-in main window
//   move X Y                     move the card's window
//   focus                        print "focus <name>": the card's window's focused control
//                                (a button by its action's name)
//   fits                         print "fits yes" when the whole card shows without scrolling
//   close | quit
// The card keeps its place in the settings file under $XDG_CONFIG_HOME.
#include "mainwindow/AddressEntryPanel.h"
#include "mainwindow/InfoWindow.h"
#include "mainwindow/InfoWindowController.h"
#include "shell/RegIni.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <unistd.h>

using namespace vindera;

namespace {

TAddressEntry EntryFrom(const QString& text) {
    const QStringList f = text.split(QLatin1Char('|'));
    const auto at = [&f](int i) { return i < f.size() ? f[i] : QString(); };
    TAddressEntry entry;
    entry.FirstName = at(0);
    entry.LastName = at(1);
    entry.Street = at(2);
    entry.Location = at(3);
    entry.PEmail = at(4);
    entry.BEmail = at(5);
    entry.WebSite = at(6);
    entry.MobilPrivate = at(7);
    return entry;
}

QString FocusName(TInsertPasswordWnd& window) {
    QWidget* focus = window.focusWidget();
    if (!focus)
        return QStringLiteral("none");
    for (QAction* action : window.ToolBar1->actions())
        if (window.ToolBar1->widgetForAction(action) == focus)
            return action->objectName();
    return focus->objectName();
}

bool Fits(TInsertPasswordWnd& window) {
    const QRect card = window.Card()->geometry();
    const QSize room = window.ScrollBox->viewport()->size();
    return !window.ScrollBox->horizontalScrollBar()->isVisible() &&
           !window.ScrollBox->verticalScrollBar()->isVisible() && card.right() < room.width() &&
           card.bottom() < room.height();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TTheRegIniFile settings;
    TInfoWindowController info;
    info.SetPositionStore(&settings);
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Vindera 2.10"));
    main.resize(640, 480);
    main.move(20, 20);

    const auto run = [&](const QString& line) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        TInsertPasswordWnd* window = info.Window();
        if (command == u"show")
            info.ShowAddressInfo(EntryFrom(argument));
        else if (command == u"copy" && window)
            window->CopyBtn->trigger();
        else if (command == u"label" && window)
            window->CopyEtikettBtn->trigger();
        else if (command == u"mail" && window)
            window->MailBtn->trigger();
        else if (command == u"web" && window)
            window->WWWBtn->trigger();
        else if (command == u"main") {
            main.show();
            main.raise();
            main.activateWindow();
        } else if (command == u"hidemain")
            main.hide();
        else if (command == u"move" && window)
            window->move(argument.section(QLatin1Char(' '), 0, 0).toInt(),
                         argument.section(QLatin1Char(' '), 1, 1).toInt());
        else if (command == u"focus")
            std::printf("focus %s\n", window ? qPrintable(FocusName(*window)) : "nowindow");
        else if (command == u"fits")
            std::printf("fits %s\n", window && Fits(*window) ? "yes" : "no");
        else if (command == u"close")
            info.CloseInfoWindow();
        else if (command == u"quit")
            app.quit();
        std::printf("done %s\n", qPrintable(command));
        std::fflush(stdout);
    };

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            // Outside this handler: a command may wait in a message box.
            QTimer::singleShot(0, &app, [run, line] { run(line); });
        }
    });
    return app.exec();
}
