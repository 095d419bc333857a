/*
 * Builds the main window and keeps its command states in step. The constructor calls the create
 * steps in a fixed order: the actions come first, because the menus, the tool bar and the context
 * menus all take those action pointers, and the status panels must exist before the first clock
 * tick writes to them. Tool bar and context menu items are separate actions that forward their
 * trigger to a main command; tool bar items also copy that command's enabled state. The Save
 * command is enabled only when a book's session commands are on and there are changes, and this is
 * checked again on each clock tick. An event filter lays out the status panels by hand and decides
 * whether the tool bar has room for captions.
 */
#include "mainwindow/MainUnit.h"

#include "desktop/StyleDataModule.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/TipStrip.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

// The icons live in a static library: nothing would pull their object file in otherwise.
static void initMainWindowResources() {
    Q_INIT_RESOURCE(mainwindow);
}

namespace vindera {

namespace {

// The window's starting size in pixels; the constructor resizes to it, and the splitter divides
// DefaultWidth between the tree and the list.
constexpr int DefaultWidth = 800;
constexpr int DefaultHeight = 560;
// The tree's starting width; the list gets the rest of DefaultWidth, 800 - 169 = 631 pixels.
constexpr int TreeDefaultWidth = 169;
// The tree's minimum width is set one pixel above this value, which gives 31.
constexpr int SplitterMinimum = 30;

// Builds one icon from the resource files ":/mainwindow/<size>/<name>.png" in four sizes; the menu
// commands and the tool bar items both use it, so they show the same pictures.
QIcon toolIcon(const QString& name) {
    QIcon icon;
    // Every size there is: Qt picks the sharpest for the screen's scale.
    for (const char* size : {"16x16", "22x22", "32x32", "48x48"})
        icon.addFile(QStringLiteral(":/mainwindow/%1/%2.png").arg(QLatin1String(size), name));
    return icon;
}

// Creates a command owned by owner. Its object name is later used to name the tool bar item, for
// example "Logout" becomes "tbLogout". The defaults leave it with no shortcut and no status tip.
QAction* command(QObject* owner, const char* name, const QString& caption,
                 const QKeySequence& shortcut = {}, const QString& hint = {}) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setStatusTip(hint);
    return action;
}

} // namespace

// The order of the create steps matters: the menus, the tool bar and the popups take the action
// pointers that createActions fills in. createStatusBar must run before ClockTimerTimer, because
// that writes into the status panels.
TMain::TMain(QWidget* parent) : QMainWindow(parent) {
    initMainWindowResources();
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Vindera 2.10"));
    setMinimumSize(600, 440);

    createActions();
    createMenus();
    createToolBar();
    createCentralWidget();
    createPopupMenus();
    createStatusBar();
    StyleDataModule = new TStyleDataModule(this);
    createTipStrip();

    // Nothing but "Beenden" runs before its command exists; the session commands wait
    // for an open book.
    for (QMenu* menu : {Datei1, Bearbeiten1, Ansicht1, Extras1, Hilfe1})
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                action->setEnabled(action == Beenden2);
    // The loop has already switched these commands off; this call also records the flag that
    // updateSaveCommand reads, so Save stays off until a book is open.
    setSessionCommandsEnabled(false);
    connect(Beenden2, &QAction::triggered, this, &TMain::Beenden2Click);

    // The clock panel is refreshed once a second, and each tick also re-checks whether Save is
    // enabled.
    ClockTimer = new QTimer(this);
    ClockTimer->setInterval(1000);
    connect(ClockTimer, &QTimer::timeout, this, &TMain::ClockTimerTimer);
    ClockTimer->start();
    // A direct first call, so the clock and change panels are filled at once rather than a second
    // later.
    ClockTimerTimer();

    // The size is set first, because centring works from the window's current geometry.
    resize(DefaultWidth, DefaultHeight);
    centerOnPrimaryScreen();
}

TMain::~TMain() = default;

void TMain::createActions() {
    // Turns a key combination such as Qt::CTRL | Qt::Key_N into the QKeySequence that command
    // takes.
    const auto key = [](QKeyCombination combination) { return QKeySequence(combination); };

    Logout = command(this, "Logout", QStringLiteral("&Abmelden/Neu..."), key(Qt::CTRL | Qt::Key_N),
                     QStringLiteral("Adressdatei schließen und Anmelde-Dialog zeigen."));
    Speichern1 =
        command(this, "Speichern1", QStringLiteral("&Speichern"), key(Qt::CTRL | Qt::Key_S));
    TarvikImport1 =
        command(this, "TarvikImport1", QStringLiteral("&Gebührenzähler Tarvik 2.x Import..."), {},
                QStringLiteral("Importiert das Adressbuch des Gebührenzähler 2.x"));
    Importieren1 = command(this, "Importieren1", QStringLiteral("&Importieren..."));
    VCardImport1 = command(this, "VCardImport1", QStringLiteral("&vCard importieren..."), {},
                           QStringLiteral("Importiert Adressen aus einer vCard-Datei."));
    VCardExport1 = command(this, "VCardExport1", QStringLiteral("v&Card exportieren..."), {},
                           QStringLiteral("Exportiert Adressen als vCard-Datei."));
    Speichernunter1 = command(this, "Speichernunter1", QStringLiteral("Speichern &nach..."),
                              key(Qt::CTRL | Qt::ALT | Qt::Key_S));
    Exportieren1 = command(this, "Exportieren1", QStringLiteral("&Exportieren..."),
                           key(Qt::CTRL | Qt::ALT | Qt::Key_E));
    Passwortndern1 = command(this, "Passwortndern1", QStringLiteral("&Passwort ändern..."));
    Zugriffsperren1 = command(
        this, "Zugriffsperren1", QStringLiteral("&Zugriff sperren"), key(Qt::CTRL | Qt::Key_L),
        QStringLiteral(
            "Sperrt den Zugriff, erst nach Eingabe des Passworts ist der Zugriff wieder möglich."));
    Einstellungen1 = command(this, "Einstellungen1", QStringLiteral("Eins&tellungen..."),
                             key(Qt::CTRL | Qt::Key_O));
    Beenden2 = command(this, "Beenden2", QStringLiteral("&Beenden"), key(Qt::ALT | Qt::Key_X));

    Eintragausfhren1 = command(this, "Eintragausfhren1", QStringLiteral("Adress&information..."),
                               {}, QStringLiteral("Adressinformation öffnen"));
    EMailschreiben1 = command(this, "EMailschreiben1", QStringLiteral("&E-Mail schreiben"));
    Webseiteaufrufen1 = command(this, "Webseiteaufrufen1", QStringLiteral("&Webseite aufrufen"));
    mnuSendSMS = command(this, "mnuSendSMS", QStringLiteral("S&MS schreiben..."));
    NewEntry = command(this, "NewEntry", QStringLiteral("&Neue Adresse..."), key(Qt::Key_Insert),
                       QStringLiteral("Erstellt eine neue Adresse."));
    EditEntry = command(this, "EditEntry", QStringLiteral("&Adresse ändern..."), key(Qt::Key_F2),
                        QStringLiteral("Dient zum Ändern der gewählten Adresse."));
    DelEntry = command(this, "DelEntry", QStringLiteral("Adresse &löschen"), key(Qt::Key_Delete),
                       QStringLiteral("Löscht die gewählte Adresse."));
    EntryDup =
        command(this, "EntryDup", QStringLiteral("Adresse &duplizieren"), key(Qt::CTRL | Qt::Key_D),
                QStringLiteral("Dupliziert die gewählte Adresse."));
    FindEntry =
        command(this, "FindEntry", QStringLiteral("Adresse &suchen..."), key(Qt::CTRL | Qt::Key_F),
                QStringLiteral("Ermöglicht die Suche nach einer oder mehreren Adressen."));
    NewCat = command(this, "NewCat", QStringLiteral("Neue &Kategorie..."), {},
                     QStringLiteral("Dient zum Erstellen einer neuen Kategorie."));
    CatRename = command(this, "CatRename", QStringLiteral("Kategorie &umbenennen"), {},
                        QStringLiteral("Ermöglicht das Umbenennen der gewählten Kategorie."));
    DelCat = command(this, "DelCat", QStringLiteral("Kategorie lösc&hen"), {},
                     QStringLiteral("Löscht die gewählte leere Kategorie."));
    CatIcon = command(this, "CatIcon", QStringLiteral("Sym&bol für Kategorie..."), {},
                      QStringLiteral("Dient zum Ändern des Symbol für die gewählte Kategorie."));
    DelAllEntriesInCat = command(this, "DelAllEntriesInCat",
                                 QStringLiteral("ALLE Ad&ressen dieser Kategorie löschen"), {},
                                 QStringLiteral("Löscht alle Adressen, der gewählten Kategorie"));
    Geburtstage1 = command(this, "Geburtstage1", QStringLiteral("&Geburtstage..."), {},
                           QStringLiteral("Zeigt die Geburtstage der nächsten 30 Tage."));
    GeburtstageExportieren1 = command(
        this, "GeburtstageExportieren1", QStringLiteral("Geburtstage als &Kalender exportieren..."),
        {}, QStringLiteral("Speichert die Geburtstage als Kalenderdatei für andere Programme."));

    // An exclusive group: checking one of the three view styles unchecks the other two. Details
    // starts as the checked one.
    ViewStyleGroup = new QActionGroup(this);
    ViewStyleGroup->setExclusive(true);
    KleineSymbole1 = command(this, "KleineSymbole1", QStringLiteral("&Kleine Symbole"), {},
                             QStringLiteral("Zeigt nur kleine Symbole in der Liste an."));
    Liste1 = command(this, "Liste1", QStringLiteral("&Liste"), {},
                     QStringLiteral("Zeigt Symbole in der Liste sortiert an."));
    Details1 = command(this, "Details1", QStringLiteral("&Details"), {},
                       QStringLiteral("Zeigt Details zu den Einträgen in der Liste an."));
    for (QAction* style : {KleineSymbole1, Liste1, Details1}) {
        style->setCheckable(true);
        ViewStyleGroup->addAction(style);
    }
    Details1->setChecked(true);
    Spaltenanzeigen1 = command(this, "Spaltenanzeigen1", QStringLiteral("Spalten an&zeigen..."));

    Dateienverentschlsseln1 =
        command(this, "Dateienverentschlsseln1", QStringLiteral("&Dateien ver-/entschlüsseln..."),
                {}, QStringLiteral("Verschlüsselt oder Entschlüsselt eine Datei."));

    ZurWebseite1 = command(this, "ZurWebseite1", QStringLiteral("Zur &Webseite..."));
    Kurzanleitungffnen1 =
        command(this, "Kurzanleitungffnen1", QStringLiteral("&Kurzanleitung öffnen"));
    Info1 = command(this, "Info1", QStringLiteral("In&fo..."));

    // The menu shows the same pictures as the tool bar.
    Logout->setIcon(toolIcon(QStringLiteral("system-log-out")));
    Speichern1->setIcon(toolIcon(QStringLiteral("document-save")));
    Einstellungen1->setIcon(toolIcon(QStringLiteral("preferences-system")));
    NewEntry->setIcon(toolIcon(QStringLiteral("contact-new")));
    EditEntry->setIcon(toolIcon(QStringLiteral("document-properties")));
    DelEntry->setIcon(toolIcon(QStringLiteral("edit-delete")));
    FindEntry->setIcon(toolIcon(QStringLiteral("edit-find")));
}

// The same QAction objects go into the menus; a command that is disabled here is disabled in every
// place that adds it directly. The constructor's loop walks these menus' actions and skips the
// separators.
void TMain::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    Datei1 = bar->addMenu(QStringLiteral("&Datei"));
    Datei1->addActions({Logout, Speichern1, TarvikImport1, Importieren1, VCardImport1});
    Datei1->addSeparator();
    Datei1->addActions({Speichernunter1, Exportieren1, VCardExport1});
    Datei1->addAction(GeburtstageExportieren1);
    Datei1->addSeparator();
    Datei1->addActions({Passwortndern1, Zugriffsperren1});
    Datei1->addSeparator();
    Datei1->addAction(Einstellungen1);
    Datei1->addSeparator();
    Datei1->addAction(Beenden2);

    Bearbeiten1 = bar->addMenu(QStringLiteral("&Bearbeiten"));
    Bearbeiten1->addActions({Eintragausfhren1, EMailschreiben1, Webseiteaufrufen1, mnuSendSMS});
    Bearbeiten1->addSeparator();
    Bearbeiten1->addActions({NewEntry, EditEntry, DelEntry, EntryDup, FindEntry});
    Bearbeiten1->addAction(Geburtstage1);
    Bearbeiten1->addSeparator();
    Bearbeiten1->addActions({NewCat, CatRename, DelCat, CatIcon});
    Bearbeiten1->addSeparator();
    Bearbeiten1->addAction(DelAllEntriesInCat);

    Ansicht1 = bar->addMenu(QStringLiteral("&Ansicht"));
    Ansicht1->addActions({KleineSymbole1, Liste1, Details1});
    Ansicht1->addSeparator();
    Ansicht1->addAction(Spaltenanzeigen1);

    Extras1 = bar->addMenu(QStringLiteral("&Extras"));
    Extras1->addAction(Dateienverentschlsseln1);

    // The help menu's caption is "&?", not a word.
    Hilfe1 = bar->addMenu(QStringLiteral("&?"));
    Hilfe1->addActions({ZurWebseite1, Kurzanleitungffnen1});
    Hilfe1->addSeparator();
    Hilfe1->addAction(Info1);
}

// Adds a separate action to the tool bar instead of the target itself, so the bar can use a
// shorter caption and its own hint. The starting enabled state is copied because enabledChanged
// only reports later changes. A trigger is passed on to the target. When no hint is given, the
// tool tip falls back to the caption.
QAction* TMain::addToolAction(QAction* target, const QString& caption, const QString& iconName,
                              const QString& hint) {
    auto* action = new QAction(toolIcon(iconName), caption, this);
    action->setObjectName(QStringLiteral("tb") + target->objectName());
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    action->setEnabled(target->isEnabled());
    connect(target, &QAction::enabledChanged, action, &QAction::setEnabled);
    connect(action, &QAction::triggered, target, &QAction::trigger);
    ToolBar->addAction(action);
    return action;
}

// A fixed tool bar with captions under 22-pixel icons; 22x22 is one of the sizes toolIcon loads.
void TMain::createToolBar() {
    ToolBar = addToolBar(QStringLiteral("Symbolleiste"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(22, 22));
    // The bar is part of the window, not something the user switches off.
    ToolBar->toggleViewAction()->setVisible(false);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The filter calls FitToolBar again on a resize, font change or style change of the bar, so it
    // can switch between captions and icons only.
    ToolBar->installEventFilter(this);

    // The Logout item reuses its command's status tip as its hint. The Save and Settings items
    // pass no hint, so their tool tip is just the caption.
    tbLogout = addToolAction(Logout, QStringLiteral("Abmelden/Neu"),
                             QStringLiteral("system-log-out"), Logout->statusTip());
    tbSave =
        addToolAction(Speichern1, QStringLiteral("Speichern"), QStringLiteral("document-save"), {});
    tbSettings = addToolAction(Einstellungen1, QStringLiteral("Einstellungen"),
                               QStringLiteral("preferences-system"), {});
    tbNewEntry =
        addToolAction(NewEntry, QStringLiteral("Neue Adresse"), QStringLiteral("contact-new"),
                      QStringLiteral("Dient zum Anlegen einer neuen Adresse."));
    tbEditEntry = addToolAction(EditEntry, QStringLiteral("Adresse ändern"),
                                QStringLiteral("document-properties"),
                                QStringLiteral("Dient zum Ändern der gewählten Adresse."));
    tbDelEntry =
        addToolAction(DelEntry, QStringLiteral("Adresse löschen"), QStringLiteral("edit-delete"),
                      QStringLiteral("Löscht die gewählte Adresse."));
    tbFindEntry = addToolAction(FindEntry, QStringLiteral("Suchen"), QStringLiteral("edit-find"),
                                QStringLiteral("Dient zum Suchen nach einer Adresse."));
}

// A splitter with the category tree on the left and the address list on the right.
// setChildrenCollapsible(false) stops the user from dragging either pane to zero width.
void TMain::createCentralWidget() {
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);

    TV = new TCategoryTreeView(Splitter);
    TV->setObjectName(QStringLiteral("TV"));
    // The splitter accepts a tree width only above its minimum.
    TV->setMinimumWidth(SplitterMinimum + 1);
    TV->setAccessibleName(QStringLiteral("Kategorien"));

    LV = new TAddressListView(Splitter);
    LV->setObjectName(QStringLiteral("LV"));
    // Both views of the list: whichever shows is what the keyboard reaches.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(LV->DetailsView()),
                                    static_cast<QAbstractItemView*>(LV->IconView())})
        view->setAccessibleName(QStringLiteral("Adressen"));

    // The tree keeps its width when the window grows; the list takes the rest.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    // Gives 169 pixels to the tree and 631 to the list at the starting width of 800.
    Splitter->setSizes({TreeDefaultWidth, DefaultWidth - TreeDefaultWidth});
    setCentralWidget(Splitter);
}

// Both context menus are built from items that run a main command. Each item copies its command's
// icon, text and status tip at the moment it is created.
void TMain::createPopupMenus() {
    // An item of a context menu that runs a main command.
    const auto mirror = [this](QMenu* menu, QAction* target, const char* name) {
        auto* item = new QAction(target->icon(), target->text(), menu);
        item->setObjectName(QLatin1String(name));
        item->setStatusTip(target->statusTip());
        connect(item, &QAction::triggered, target, &QAction::trigger);
        menu->addAction(item);
        return item;
    };

    LVPopupMenu = new QMenu(this);
    LVPopupMenu->setObjectName(QStringLiteral("LVPopupMenu"));
    pmEintragausfhren = mirror(LVPopupMenu, Eintragausfhren1, "pmEintragausfhren");
    pmEMailschreiben = mirror(LVPopupMenu, EMailschreiben1, "pmEMailschreiben");
    pmWebseiteaufrufen = mirror(LVPopupMenu, Webseiteaufrufen1, "pmWebseiteaufrufen");
    pmSendSMS = mirror(LVPopupMenu, mnuSendSMS, "pmSendSMS");
    LVPopupMenu->addSeparator();
    pmNewEntry = mirror(LVPopupMenu, NewEntry, "pmNewEntry");
    pmEditEntry = mirror(LVPopupMenu, EditEntry, "pmEditEntry");
    pmDelEntry = mirror(LVPopupMenu, DelEntry, "pmDelEntry");
    pmEntryDup = mirror(LVPopupMenu, EntryDup, "pmEntryDup");
    pmFindEntry = mirror(LVPopupMenu, FindEntry, "pmFindEntry");
    LVPopupMenu->addSeparator();
    // The submenu for moving to a category is created empty here, between the entry commands and
    // "delete all in category".
    MoveToCategoryMenu = LVPopupMenu->addMenu(QStringLiteral("&Verschieben in Kategorie"));
    MoveToCategoryMenu->setObjectName(QStringLiteral("MoveToCategoryMenu"));
    pmDelAllEntriesInCat = mirror(LVPopupMenu, DelAllEntriesInCat, "pmDelAllEntriesInCat");
    LVPopupMenu->addSeparator();
    pmSpaltenanzeigen = mirror(LVPopupMenu, Spaltenanzeigen1, "pmSpaltenanzeigen");

    // The tree's context menu holds only the four category commands.
    CatPopupMenu = new QMenu(this);
    CatPopupMenu->setObjectName(QStringLiteral("CatPopupMenu"));
    cpNewCat = mirror(CatPopupMenu, NewCat, "cpNewCat");
    cpCatRename = mirror(CatPopupMenu, CatRename, "cpCatRename");
    cpDelCat = mirror(CatPopupMenu, DelCat, "cpDelCat");
    cpCatIcon = mirror(CatPopupMenu, CatIcon, "cpCatIcon");
}

// Four sunken label panels are placed inside one container that fills the bar. Their positions
// come from setGeometry, not from a layout.
void TMain::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));

    // The panels are placed by hand: their widths follow the bar's width by fixed shares
    // that may add up to more than the bar, and a layout would widen the window instead
    // of cutting off the last panel.
    FStatusPanels = new QWidget(bar);
    FStatusPanels->setObjectName(QStringLiteral("StatusPanels"));
    // Panel 0 is left-aligned, panel 1 right-aligned, and panels 2 and 3 are centred.
    const Qt::Alignment alignments[StatusPanelCount] = {Qt::AlignLeft, Qt::AlignRight,
                                                        Qt::AlignHCenter, Qt::AlignHCenter};
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* label = new QLabel(FStatusPanels);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(alignments[i] | Qt::AlignVCenter);
        label->setIndent(3);
        FPanels[i] = label;
    }
    // The container is as tall as one label wants to be, and every panel is placed at that height.
    FStatusPanels->setMinimumHeight(FPanels[0]->sizeHint().height());
    // A stretch of 1 lets the container take all the width of the bar; its Resize event is what
    // drives StatusBarResize.
    bar->addWidget(FStatusPanels, 1);

    // These widths only hold until the first Resize event, when StatusBarResize replaces them with
    // shares of the bar.
    const int initialWidths[StatusPanelCount] = {300, 200, 50, 50};
    int x = 0;
    for (int i = 0; i < StatusPanelCount; ++i) {
        FPanels[i]->setGeometry(x, 0, initialWidths[i], FStatusPanels->minimumHeight());
        x += initialWidths[i];
    }
    FStatusPanels->installEventFilter(this);
}

void TMain::createTipStrip() {
    TipBar = new QToolBar(QStringLiteral("Tipps"), this);
    TipBar->setObjectName(QStringLiteral("TipBar"));
    TipBar->setMovable(false);
    TipBar->setFloatable(false);
    TipBar->toggleViewAction()->setVisible(false);
    TipBar->setContextMenuPolicy(Qt::PreventContextMenu);
    TipStrip = new TTipStrip(ProgramTips(), TipBar);
    TipBar->addWidget(TipStrip);
    addToolBar(Qt::BottomToolBarArea, TipBar);
}

// Panel numbers outside 0..StatusPanelCount-1 give nullptr, so setStatusText silently ignores
// them.
QLabel* TMain::statusPanel(int panel) const {
    return panel >= 0 && panel < StatusPanelCount ? FPanels[panel] : nullptr;
}

void TMain::setStatusText(int panel, const QString& text) {
    if (QLabel* label = statusPanel(panel))
        label->setText(text);
}

// From the bar width minus 80, panel 0 gets 45%, panel 1 gets 35%, panel 2 gets a fixed 50 pixels
// and panel 3 gets 25%, with integer division. For example, an 800-pixel bar gives w = 720 and
// widths 324, 252, 50 and 180, which add up to 806. If the container is 790 wide, the last panel
// starts at x = 626 and is cut to 164.
void TMain::StatusBarResize() {
    const int w = statusBar()->width() - 80;
    const int widths[StatusPanelCount] = {w * 45 / 100, w * 35 / 100, 50, w * 25 / 100};
    const int height = FStatusPanels->height();
    const int room = FStatusPanels->width();
    int x = 0;
    for (int i = 0; i < StatusPanelCount; ++i) {
        // The shares add up to more than the bar; a panel that runs past the end is cut
        // to what is visible, so that its centred text (the clock) stays readable.
        const int width = std::clamp(widths[i], 0, std::max(room - x, 0));
        FPanels[i]->setGeometry(x, 0, width, height);
        x += width;
    }
}

// Both checks only start a re-layout; the event still goes on to the base class, and its result is
// returned, so nothing is swallowed here.
bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FStatusPanels && event->type() == QEvent::Resize)
        StatusBarResize();
    if (watched == ToolBar &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
         event->type() == QEvent::StyleChange))
        FitToolBar();
    return QMainWindow::eventFilter(watched, event);
}

// Updates the change panel and the Save command at once instead of waiting up to a second for the
// next tick.
void TMain::setChanged(bool changed) {
    Changed = changed;
    ClockTimerTimer();
}

// Save needs both an open session and unsaved changes. Its tool bar item follows through the
// enabledChanged connection.
void TMain::updateSaveCommand() {
    Speichern1->setEnabled(FSessionCommandsEnabled && Changed);
}

// Only Logout, "Speichern nach" and "Passwort ändern" follow this flag directly; Save is decided
// in updateSaveCommand.
void TMain::setSessionCommandsEnabled(bool enabled) {
    FSessionCommandsEnabled = enabled;
    for (QAction* action : {Logout, Speichernunter1, Passwortndern1})
        action->setEnabled(enabled);
    updateSaveCommand();
}

// Writes the date and time in the default locale's short formats to the clock panel, and "ÄND" or
// an empty text to the change panel. It is called by the timer, by the constructor and by
// setChanged.
void TMain::ClockTimerTimer() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    setStatusText(spClock, locale.toString(now.date(), QLocale::ShortFormat) +
                               QStringLiteral(" - ") +
                               locale.toString(now.time(), QLocale::ShortFormat));
    setStatusText(spChanged, Changed ? QStringLiteral("ÄND") : QString());
    updateSaveCommand();
}

// A new program style can change the fonts and the style sheet, so the tool bar is then checked
// again for room for its captions.
void TMain::SetStyle(int programStyle, const QString& menuFont) {
    StyleDataModule->SetStyle(*this, programStyle, menuFont);
    FitToolBar();
}

// Works out the width the tool bar would need with captions under the icons, whatever style it
// currently uses. That is the sum of the visible buttons' size hints, plus one spacing between
// each pair, plus margin and frame on both sides, plus the contents margins. For example, 7
// buttons of 70 pixels with spacing 4, margin 1 and frame 1 need 490 + 24 + 4 = 518. The probe is
// never shown and is destroyed on return.
int TMain::CaptionedToolBarWidth() const {
    // A probe button inside the bar measures each caption with the bar's font and sheet.
    QToolButton probe(ToolBar);
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    probe.setIconSize(ToolBar->iconSize());
    probe.setAutoRaise(true);
    const QList<QAction*> actions = ToolBar->actions();
    int width = 0;
    int count = 0;
    for (QAction* action : actions) {
        if (!action->isVisible())
            continue;
        probe.setDefaultAction(action);
        probe.ensurePolished();
        width += probe.sizeHint().width();
        ++count;
    }
    const QStyle* style = ToolBar->style();
    const int spacing = style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, ToolBar);
    const int margin = style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, ToolBar);
    const int frame = style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, ToolBar);
    const QMargins contents = ToolBar->contentsMargins();
    return width + spacing * std::max(count - 1, 0) + 2 * (margin + frame) + contents.left() +
           contents.right();
}

// The flag stops re-entry: changing the button style can resize the bar, and that Resize comes
// back here through eventFilter. The null check covers calls made before the tool bar exists.
void TMain::FitToolBar() {
    if (FFittingToolBar || !ToolBar)
        return;
    FFittingToolBar = true;
    // Captions are kept only when the full captioned width fits in the bar's current width;
    // otherwise the bar shows icons only.
    const bool captions = CaptionedToolBarWidth() <= ToolBar->width();
    ToolBar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Without captions the buttons still say what they do: tool tip and accessible name.
    for (QAction* action : ToolBar->actions()) {
        const QString caption = action->iconText();
        const QString hint = action->statusTip();
        // With captions, the tip is the hint, or the caption when there is no hint. Without
        // captions, a non-empty hint is put under the caption, as in "Suchen\nDient zum Suchen
        // nach einer Adresse.". This replaces the tool tips that addToolAction set.
        action->setToolTip(captions || hint.isEmpty() ? (hint.isEmpty() ? caption : hint)
                                                      : caption + QLatin1Char('\n') + hint);
        if (QWidget* button = ToolBar->widgetForAction(action))
            button->setAccessibleName(caption);
    }
    FFittingToolBar = false;
}

// Centres the current frame on the primary screen's available area, which leaves out reserved
// areas such as task bars. Without a primary screen the window stays where it is.
void TMain::centerOnPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// FQuitting is set for the whole of close(), so the close handling runs with it set, and it stays
// true only when the close went through.
void TMain::Beenden2Click() {
    FQuitting = true;
    // A refused close query leaves the window as it was.
    if (!close())
        FQuitting = false;
}

// closeQuery is optional; when it is empty the close is accepted. A refusal ignores the event, so
// the window stays open and closeAccepted is not emitted.
void TMain::closeEvent(QCloseEvent* event) {
    if (closeQuery && !closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closeAccepted();
}

} // namespace vindera
