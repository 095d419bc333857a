#pragma once

#include "model/NameOrder.h"
#include "model/TypeDef.h"

#include <QFont>
#include <QMenu>
#include <QObject>
#include <QVector>

#include <functional>
#include <optional>

namespace vindera {

// A popup menu with a vertical caption on a highlight gradient down its left edge.
class TSideBarMenu : public QMenu {
    Q_OBJECT

public:
    static constexpr int SideBarWidth = 22;

    explicit TSideBarMenu(QWidget* parent = nullptr);

    QString SideBarCaption() const { return FCaption; }
    void SetSideBarCaption(const QString& caption);
    // The caption's font and the bar's width; without them the bar follows the menu's font.
    void SetSideBar(const QFont& font, int width);
    int SideBarWidthNow() const { return FSideBarWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    std::optional<QFont> FSideBarFont;
    int FSideBarWidth = SideBarWidth;
};

// A text shown as it stands in a menu: "&" is no mnemonic, a tab or line break no column.
QString MenuLiteral(QString text);
// "first last", trimmed, as the tray menu names an address.
QString TrayAddressCaption(const TAddressEntry& entry);

// The tray menu: a submenu of addresses per category that holds any, then "Anzeigen",
// "Minimieren", "Geburtstage...", "Zugriff jetzt sperren", "Beenden". The address part is rebuilt
// only when asked to; a submenu fills its items when it first opens.
class TTrayMenu : public QObject {
    Q_OBJECT

public:
    explicit TTrayMenu(QObject* parent = nullptr);
    ~TTrayMenu() override;

    TSideBarMenu* Menu() const { return FMenu; }

    QAction* PWSep = nullptr;
    QAction* TrayRestore = nullptr;  // "Anzeigen"
    QAction* TrayMinimize = nullptr; // "Minimieren"
    QAction* Sep1 = nullptr;
    QAction* TrayLockAccess = nullptr;    // "Zugriff jetzt sperren"
    QAction* PopupCloseProgram = nullptr; // "Beenden"

    // After "Minimieren".
    QAction* TrayBirthdays = nullptr; // "Geburtstage..."

    // Rebuilds the address submenus: categories in tree order, each one's addresses by
    // last name. Without an open book the menu holds no addresses. byName: the book's
    // addresses already in that order, when the caller has them; else the menu sorts.
    void Rebuild(const TProjectOptions& book, const QVector<TCatEntry*>& treeOrder,
                 const QVector<TAddressEntry*>* byName = nullptr);
    // Drops the address submenus; before the book's records go away.
    void Clear();

    // The address submenus, top to bottom.
    QList<QMenu*> CategoryMenus() const;
    // Fills a submenu now if it has not been opened yet.
    void FillCategoryMenu(QMenu* menu);

    // Address items run Chosen; unset, they are shown disabled.
    std::function<void(TAddressEntry&)> Chosen;
    void SetAddressesEnabled(bool enabled);
    // While locked on a host that shows the menu itself: no addresses to see.
    void SetAddressesVisible(bool visible);

    void SetMenuFont(const QFont& font);

private:
    struct TCategoryPart {
        QMenu* Menu = nullptr;
        int ImageIndex = -1;
        QVector<TAddressEntry*> Entries;
        bool Filled = false;
    };

    QList<TCategoryPart> FParts;
    TSideBarMenu* FMenu = nullptr;
    TNameOrder FOrder;
    bool FAddressesEnabled = false;
    bool FAddressesVisible = true;
};

} // namespace vindera
