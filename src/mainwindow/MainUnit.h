#pragma once

#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

namespace vindera {

class TAddressListView;
class TCategoryTreeView;
class TStyleDataModule;
class TTipStrip;

// The main window: menu bar, tool bar, tree and list, status bar.
// The commands are plain QActions; the parts of the program that implement a command
// connect to its triggered() signal and decide its enabled state.
class TMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // Menus of the menu bar, left to right.
    QMenu* Datei1 = nullptr;
    QMenu* Bearbeiten1 = nullptr;
    QMenu* Ansicht1 = nullptr;
    QMenu* Extras1 = nullptr;
    QMenu* Hilfe1 = nullptr;

    // "&Datei"
    QAction* Logout = nullptr;          // "Abmelden/Neu..."
    QAction* Speichern1 = nullptr;      // "Speichern"
    QAction* TarvikImport1 = nullptr;   // "Gebührenzähler Tarvik 2.x Import..."
    QAction* Importieren1 = nullptr;    // "Importieren..."
    QAction* VCardImport1 = nullptr;    // "vCard importieren..."
    QAction* Speichernunter1 = nullptr; // "Speichern nach..."
    QAction* Exportieren1 = nullptr;    // "Exportieren..."
    QAction* VCardExport1 = nullptr;    // "vCard exportieren..."
    QAction* Passwortndern1 = nullptr;  // "Passwort ändern..."
    QAction* Zugriffsperren1 = nullptr; // "Zugriff sperren"
    QAction* Einstellungen1 = nullptr;  // "Einstellungen..."
    QAction* Beenden2 = nullptr;        // "Beenden"

    // "&Datei", after the export.
    QAction* GeburtstageExportieren1 = nullptr; // "Geburtstage als Kalender exportieren..."

    // "&Bearbeiten"
    QAction* Eintragausfhren1 = nullptr;   // "Adressinformation..."
    QAction* EMailschreiben1 = nullptr;    // "E-Mail schreiben"
    QAction* Webseiteaufrufen1 = nullptr;  // "Webseite aufrufen"
    QAction* mnuSendSMS = nullptr;         // "SMS schreiben..."
    QAction* NewEntry = nullptr;           // "Neue Adresse..."
    QAction* EditEntry = nullptr;          // "Adresse ändern..."
    QAction* DelEntry = nullptr;           // "Adresse löschen"
    QAction* EntryDup = nullptr;           // "Adresse duplizieren"
    QAction* FindEntry = nullptr;          // "Adresse suchen..."
    QAction* NewCat = nullptr;             // "Neue Kategorie..."
    QAction* CatRename = nullptr;          // "Kategorie umbenennen"
    QAction* DelCat = nullptr;             // "Kategorie löschen"
    QAction* CatIcon = nullptr;            // "Symbol für Kategorie..."
    QAction* DelAllEntriesInCat = nullptr; // "ALLE Adressen dieser Kategorie löschen"
    QAction* Geburtstage1 = nullptr;       // "Geburtstage..."

    // "&Ansicht"; the three styles form one exclusive group.
    QActionGroup* ViewStyleGroup = nullptr;
    QAction* KleineSymbole1 = nullptr;   // "Kleine Symbole"
    QAction* Liste1 = nullptr;           // "Liste"
    QAction* Details1 = nullptr;         // "Details"
    QAction* Spaltenanzeigen1 = nullptr; // "Spalten anzeigen..."

    // "&Extras"
    QAction* Dateienverentschlsseln1 = nullptr; // "Dateien ver-/entschlüsseln..."

    // "&?"
    QAction* ZurWebseite1 = nullptr;        // "Zur Webseite..."
    QAction* Kurzanleitungffnen1 = nullptr; // "Kurzanleitung öffnen"
    QAction* Info1 = nullptr;               // "In&fo..."

    // Tool bar. Its buttons carry their own captions and hints, run the menu command of
    // the same name and follow that command's enabled state.
    QToolBar* ToolBar = nullptr;
    QAction* tbLogout = nullptr;    // "Abmelden/Neu"  -> Logout
    QAction* tbSave = nullptr;      // "Speichern"     -> Speichern1
    QAction* tbSettings = nullptr;  // "Einstellungen" -> Einstellungen1
    QAction* tbNewEntry = nullptr;  // "Neue Adresse"  -> NewEntry
    QAction* tbEditEntry = nullptr; // "Adresse ändern" -> EditEntry
    QAction* tbDelEntry = nullptr;  // "Adresse löschen" -> DelEntry
    QAction* tbFindEntry = nullptr; // "Suchen"        -> FindEntry

    // Category tree (left) and address list (right).
    QSplitter* Splitter = nullptr;
    TCategoryTreeView* TV = nullptr;
    TAddressListView* LV = nullptr;

    // The strip of tips along the bottom, above the status line.
    QToolBar* TipBar = nullptr;
    TTipStrip* TipStrip = nullptr;

    // Context menu of the list. Its items run the "&Bearbeiten" and "&Ansicht" commands of
    // the same caption; their states are set each time the menu opens.
    QMenu* LVPopupMenu = nullptr;
    QAction* pmEintragausfhren = nullptr;
    QAction* pmEMailschreiben = nullptr;
    QAction* pmWebseiteaufrufen = nullptr;
    QAction* pmSendSMS = nullptr;
    QAction* pmNewEntry = nullptr;
    QAction* pmEditEntry = nullptr;
    QAction* pmDelEntry = nullptr;
    QAction* pmEntryDup = nullptr;
    QAction* pmFindEntry = nullptr;
    QMenu* MoveToCategoryMenu = nullptr; // "Verschieben in Kategorie"
    QAction* pmDelAllEntriesInCat = nullptr;
    QAction* pmSpaltenanzeigen = nullptr;

    // Context menu of the tree.
    QMenu* CatPopupMenu = nullptr;
    QAction* cpNewCat = nullptr;
    QAction* cpCatRename = nullptr;
    QAction* cpDelCat = nullptr;
    QAction* cpCatIcon = nullptr;

    // Unsaved changes in the open book. Set it through setChanged(), or set it and call
    // ClockTimerTimer(), so that the change mark and "Speichern" follow at once.
    bool Changed = false;

    // Asked before the window closes; false keeps it open. Without a hook it closes.
    std::function<bool()> closeQuery;

    // "Beenden": the one way to end the program; closes through the close query.
    void Beenden2Click();
    // While "Beenden" closes the window; any other close request only hides it.
    bool Quitting() const { return FQuitting; }

    enum TStatusPanel { spFileName = 0, spCounts = 1, spChanged = 2, spClock = 3 };
    static constexpr int StatusPanelCount = 4;
    QLabel* statusPanel(int panel) const;
    void setStatusText(int panel, const QString& text);
    void setFileNameText(const QString& text) { setStatusText(spFileName, text); }
    void setCountsText(const QString& text) { setStatusText(spCounts, text); }

    void setChanged(bool changed);

    // The commands that need an open book and are already built ("Abmelden/Neu...",
    // "Speichern", "Speichern nach...", "Passwort ändern..."). "Speichern" is enabled only
    // while the group is enabled and Changed is set.
    void setSessionCommandsEnabled(bool enabled);
    bool sessionCommandsEnabled() const { return FSessionCommandsEnabled; }

    // The colour scheme and menu font of the bars and menus. Its menuFontChanged signal
    // hands the main menu's font to other menus (the tray menu) after every SetStyle.
    TStyleDataModule* StyleDataModule = nullptr;
    // Applies a TProgramStyle value and the menu font face.
    void SetStyle(int programStyle, const QString& menuFont);

    // Captions under the tool bar's icons when all buttons fit with them, else icons only
    // (the captions move to tool tips). Runs on every resize of the bar.
    void FitToolBar();
    // Width the tool bar needs for all its buttons with captions.
    int CaptionedToolBarWidth() const;

    // Places the window at its current size in the middle of the primary screen.
    void centerOnPrimaryScreen();

    // Panel 3 shows the date and time, panel 2 the change mark; "Speichern" follows
    // Changed. Runs every second.
    void ClockTimerTimer();

    // Lays the status panels out for the status bar's current width.
    void StatusBarResize();

signals:
    // The close query let the window close: the program ends.
    void closeAccepted();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createCentralWidget();
    void createPopupMenus();
    void createStatusBar();
    void createTipStrip();
    void updateSaveCommand();
    QAction* addToolAction(QAction* command, const QString& caption, const QString& iconName,
                           const QString& hint);

    bool FSessionCommandsEnabled = false;
    bool FFittingToolBar = false;
    bool FQuitting = false;
    QWidget* FStatusPanels = nullptr;
    std::array<QLabel*, StatusPanelCount> FPanels{};
    QTimer* ClockTimer = nullptr;
};

} // namespace vindera
