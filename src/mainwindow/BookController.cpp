#include "mainwindow/BookController.h"

#include "mainwindow/AddressCommands.h"
#include "mainwindow/ContactCommands.h"
#include "mainwindow/ExchangeCommands.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TreeController.h"
#include "session/Session.h"

#include <QAction>

namespace vindera {

TBookController::TBookController(TMain& main, TProjectOptions& project, TSession& session,
                                 QObject* parent)
    : QObject(parent), FBook{main, project, session, FRevision},
      FList(std::make_unique<TListController>(FBook)),
      FTree(std::make_unique<TTreeController>(FBook, *FList)),
      FCommands(std::make_unique<TAddressCommands>(FBook, *FList, *FTree)),
      FInfo(std::make_unique<TInfoWindowController>()),
      FContacts(std::make_unique<TContactCommands>(FBook, *FList, *FInfo)),
      FExchange(std::make_unique<TExchangeCommands>(FBook, *FList, *FTree)) {
    // A card shows a copy of the record: it goes before the record is changed or deleted.
    FCommands->CloseInfoWindow = [this] { FInfo->CloseInfoWindow(); };
    // Widths the user dragged go into the file with every save.
    connect(&session, &TSession::aboutToSave, FList.get(), &TListController::CaptureWidths);
    connect(&session, &TSession::bookCreated, FList.get(), &TListController::FitNewBookWidths);
}

TBookController::~TBookController() {
    // The views must not outlive the records they point to.
    FList->Clear();
    FTree->Clear();
}

void TBookController::EnableBookCommands(bool open) {
    TMain& main = FBook.Main;
    for (QAction* action : {main.NewEntry, main.FindEntry, main.NewCat, main.KleineSymbole1,
                            main.Liste1, main.Details1})
        action->setEnabled(open);
    main.Spaltenanzeigen1->setEnabled(open && FBook.Project.FileOptions.ListViewStyle == lvsReport);
    FExchange->SetEnabled(open);
    FTree->UpdateCategoryCommands();
    FList->LVSelectItem();
}

void TBookController::Opened() {
    FList->Clear(); // nothing derived from an earlier book
    EnableBookCommands(true);
    FTree->ShowTV();
    // Every book starts in details, whatever its file holds.
    FList->Details1Click();
    FList->LVSelectItem();
}

void TBookController::Closed() {
    // Nothing of a closed book stays on screen above the next login.
    FInfo->CloseInfoWindow();
    FList->Clear();
    FTree->Clear();
    EnableBookCommands(false);
    FBook.Main.setCountsText(QString());
}

void TBookController::Hidden() {
    FList->CaptureWidths();
    FList->Clear();
}

void TBookController::Shown() {
    if (!FBook.IsOpen())
        return;
    FList->ShowLV();
    EnableBookCommands(true);
}

} // namespace vindera
