/*
 * Connects the main window's three address actions to handlers that each work on the entry
 * selected in the list. The handlers show the entry in the information window, write it an e-mail,
 * or open its web page. With nothing selected, each handler returns without doing anything.
 */
#include "mainwindow/ContactCommands.h"

#include "mainwindow/ContactActions.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"

#include <QAction>

namespace vindera {

TContactCommands::TContactCommands(const TBookContext& book, TListController& list,
                                   TInfoWindowController& info, QObject* parent)
    : QObject(parent), FBook(book), FList(list), FInfo(info) {
    TMain& main = FBook.Main;
    connect(main.Eintragausfhren1, &QAction::triggered, this,
            &TContactCommands::Eintragausfhren1Click);
    connect(main.EMailschreiben1, &QAction::triggered, this,
            &TContactCommands::EMailschreiben1Click);
    connect(main.Webseiteaufrufen1, &QAction::triggered, this,
            &TContactCommands::Webseiteaufrufen1Click);
}

// ShowAddressInfo copies the record into its window, so the card is not tied to the list.
void TContactCommands::Eintragausfhren1Click() {
    if (const TAddressEntry* entry = FList.SelectedEntry())
        FInfo.ShowAddressInfo(*entry);
}

void TContactCommands::EMailschreiben1Click() {
    // The question may outlive the selection: the addresses are copied first.
    const TAddressEntry* entry = FList.SelectedEntry();
    if (!entry)
        return;
    const QString privateMail = entry->PEmail;
    const QString businessMail = entry->BEmail;
    WriteMail(&FBook.Main, privateMail, businessMail);
}

// OpenWebSite judges and reports the stored text itself, so it is passed on unchecked.
void TContactCommands::Webseiteaufrufen1Click() {
    if (const TAddressEntry* entry = FList.SelectedEntry())
        OpenWebSite(&FBook.Main, entry->WebSite);
}

} // namespace vindera
