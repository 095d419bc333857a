#pragma once

#include "mainwindow/BookContext.h"

#include <QObject>

#include <memory>

namespace vindera {

class TAddressCommands;
class TContactCommands;
class TInfoWindowController;
class TExchangeCommands;
class TListController;
class TTreeController;

// The working address book in the main window: tree, list and their commands, switched
// on when a book is open and off when it closes.
class TBookController : public QObject {
    Q_OBJECT

public:
    TBookController(TMain& main, TProjectOptions& project, TSession& session,
                    QObject* parent = nullptr);
    ~TBookController() override;

    // After a login: tree and list filled, details shown, commands on.
    void Opened();
    // Before the book's records are freed: views empty, commands off.
    void Closed();
    // The window hid: the list empties, its column widths kept for the next save.
    void Hidden();
    // The window shows again: the list of the selected category, each command's state
    // from its own rule.
    void Shown();

    TListController& List() { return *FList; }
    TTreeController& Tree() { return *FTree; }
    TAddressCommands& Commands() { return *FCommands; }
    // The address information window; closed with the book.
    TInfoWindowController& Info() { return *FInfo; }
    TExchangeCommands& Exchange() { return *FExchange; }
    const TBookContext& Context() const { return FBook; }

private:
    void EnableBookCommands(bool open);

    std::uint64_t FRevision = 0;
    TBookContext FBook;
    std::unique_ptr<TListController> FList;
    std::unique_ptr<TTreeController> FTree;
    std::unique_ptr<TAddressCommands> FCommands;
    std::unique_ptr<TInfoWindowController> FInfo;
    std::unique_ptr<TContactCommands> FContacts;
    std::unique_ptr<TExchangeCommands> FExchange;
};

} // namespace vindera
