#pragma once

#include "mainwindow/BookContext.h"

#include <QObject>

#include <functional>
#include <memory>

class QDialog;

namespace vindera {

class TImportDlg;
class TVCardImportDlg;
class TListController;
class TTreeController;

// "Importieren...", "Gebührenzähler Tarvik 2.x Import..." and "Exportieren...": the
// dialogs, the work on the open book and one refill of tree and list afterwards.
class TExchangeCommands : public QObject {
    Q_OBJECT

public:
    TExchangeCommands(const TBookContext& book, TListController& list, TTreeController& tree,
                      QObject* parent = nullptr);

    void SetEnabled(bool open);

    void Importieren1Click();
    void TarvikImport1Click();
    void Exportieren1Click();
    void VCardImport1Click();
    void VCardExport1Click();

    // Runs the wizard modally; true when it ended with "Fertig stellen". Tests replace it.
    std::function<bool(TImportDlg& wizard)> RunWizard;
    // Shows the export dialog modally. Tests replace it.
    std::function<void(QDialog& dialog)> RunExportDialog;
    // The vCard wizard and export dialog, modally. Tests replace them.
    std::function<bool(TVCardImportDlg& wizard)> RunVCardWizard;
    std::function<void(QDialog& dialog)> RunVCardExportDialog;

private:
    // After an import into catId: the category selected, tree and list refilled once,
    // the counts shown, the tray menu marked.
    void ShowImported(std::int32_t catId, bool categoryCreated, bool imported);

    TBookContext FBook;
    TListController& FList;
    TTreeController& FTree;
};

} // namespace vindera
