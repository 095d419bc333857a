#pragma once

#include "mainwindow/BookContext.h"

#include <QObject>

namespace vindera {

class TInfoWindowController;
class TListController;

// The main window's commands for the selected address: its information window, an e-mail
// to it, its web page.
class TContactCommands : public QObject {
    Q_OBJECT

public:
    TContactCommands(const TBookContext& book, TListController& list, TInfoWindowController& info,
                     QObject* parent = nullptr);

    void Eintragausfhren1Click();
    void EMailschreiben1Click();
    void Webseiteaufrufen1Click();

private:
    TBookContext FBook;
    TListController& FList;
    TInfoWindowController& FInfo;
};

} // namespace vindera
