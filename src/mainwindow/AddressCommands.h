#pragma once

#include "mainwindow/BookContext.h"

#include <QObject>

#include <functional>

namespace vindera {

class TEntryEditDlg;
class TFindDlg;
class TListController;
class TTreeController;

// New, change, delete, duplicate and search of addresses, and deleting all addresses
// of a category.
class TAddressCommands : public QObject {
    Q_OBJECT

public:
    TAddressCommands(const TBookContext& book, TListController& list, TTreeController& tree,
                     QObject* parent = nullptr);

    void NewEntryClick();
    void EditEntryClick();
    void DelEntryClick();
    void EntryDupClick();
    void DelAllEntriesInCatClick();
    void FindEntryClick();

    // Modal runs of the dialogs, replaced in tests; they return the dialog's result.
    std::function<int(TEntryEditDlg& dlg)> RunEditDialog;
    std::function<int(TFindDlg& dlg)> RunFindDialog;
    // Closes the address information window before an address is changed or deleted.
    std::function<void()> CloseInfoWindow;

private:
    // Shows the address in the list after it was created or changed.
    void ShowChanged(const TAddressEntry& entry, std::int32_t catId);

    TBookContext FBook;
    TListController& FList;
    TTreeController& FTree;
};

} // namespace vindera
