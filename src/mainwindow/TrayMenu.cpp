/*
 * Builds the tray popup. TSideBarMenu paints a vertical caption on a gradient bar down its left
 * edge. TTrayMenu fills it with one submenu per category, placed above the hidden PWSep separator
 * and ahead of the fixed commands. Each submenu creates its address items only when it is first
 * shown. The enabled and visible states are kept as flags and applied both to existing items and
 * to items created later.
 */
#include "mainwindow/TrayMenu.h"

#include "desktop/ImageList.h"
#include "desktop/StyleDataModule.h"

#include <QHash>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace vindera {

TSideBarMenu::TSideBarMenu(QWidget* parent) : QMenu(parent) {
    // The left margin reserves room for the bar so that items are not drawn beneath it.
    setContentsMargins(SideBarWidth, 0, 0, 0);
}

void TSideBarMenu::SetSideBarCaption(const QString& caption) {
    // Repaints only when the caption actually changes.
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TSideBarMenu::SetSideBar(const QFont& font, int width) {
    FSideBarFont = font;
    FSideBarWidth = width;
    setContentsMargins(FSideBarWidth, 0, 0, 0);
    update();
}

void TSideBarMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);
    QPainter painter(this);
    const QRect bar(0, 0, FSideBarWidth, height());
    // The colours of an active caption: the highlight, darkening towards the top.
    const QColor base = palette().color(QPalette::Active, QPalette::Highlight);
    QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(180));
    painter.fillRect(bar, gradient);

    QFont font = this->font();
    if (FSideBarFont) {
        font = *FSideBarFont;
    } else {
        font.setBold(true);
        // Without a font from SetSideBar, the caption is bold and 8 px smaller than the bar's
        // width: a 22 px bar gives 14 px text.
        font.setPixelSize(FSideBarWidth - 8);
    }
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    // Read from bottom to top.
    painter.translate(bar.left(), bar.bottom());
    // After the origin moves to the bar's bottom-left and turns by -90 degrees, x runs upward and
    // y across the bar; the text rect leaves 6 px at each end and spans the bar's width, so the
    // text is centred across it.
    painter.rotate(-90);
    painter.drawText(QRect(6, 0, bar.height() - 12, bar.width()), Qt::AlignLeft | Qt::AlignVCenter,
                     FCaption);
}

QString MenuLiteral(QString text) {
    // For example, "A&B\tC" becomes "A&&B C": control characters become spaces, and a doubled "&"
    // is shown as one literal "&".
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

QString TrayAddressCaption(const TAddressEntry& entry) {
    return (entry.FirstName + QLatin1Char(' ') + entry.LastName).trimmed();
}

// FMenu has no parent, so the destructor deletes it.
TTrayMenu::TTrayMenu(QObject* parent) : QObject(parent), FMenu(new TSideBarMenu) {
    FMenu->setObjectName(QStringLiteral("TrayIconPopup"));
    FMenu->SetSideBarCaption(QStringLiteral("Vindera"));
    const auto add = [this](const char* name, const QString& caption) {
        QAction* action = FMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // The separator starts hidden; Rebuild inserts submenus before it and shows it only when there
    // is at least one.
    PWSep = FMenu->addSeparator();
    PWSep->setObjectName(QStringLiteral("PWSep"));
    PWSep->setVisible(false);
    TrayRestore = add("TrayRestore", QStringLiteral("&Anzeigen"));
    TrayMinimize = add("TrayMinimize", QStringLiteral("M&inimieren"));
    TrayBirthdays = add("TrayBirthdays", QStringLiteral("&Geburtstage..."));
    Sep1 = FMenu->addSeparator();
    Sep1->setObjectName(QStringLiteral("Sep1"));
    TrayLockAccess = add("TrayLockAccess", QStringLiteral("Zugriff jetzt &sperren"));
    PopupCloseProgram = add("PopupCloseProgram", QStringLiteral("&Beenden"));
}

TTrayMenu::~TTrayMenu() {
    delete FMenu;
}

void TTrayMenu::Clear() {
    for (TCategoryPart& part : FParts)
        delete part.Menu;
    FParts.clear();
    PWSep->setVisible(false);
    FMenu->SetSideBarCaption(QStringLiteral("Vdx"));
    FOrder.Clear();
}

void TTrayMenu::Rebuild(const TProjectOptions& book, const QVector<TCatEntry*>& treeOrder,
                        const QVector<TAddressEntry*>* byName) {
    // Old submenus are deleted first, and their address actions go with them.
    for (TCategoryPart& part : FParts)
        delete part.Menu;
    FParts.clear();
    if (!book.IsOpen()) {
        Clear();
        return;
    }

    // One sort of the whole book; bucketing keeps the order inside each category.
    QVector<TAddressEntry*> sorted;
    if (byName) {
        // A caller-supplied order is used as it stands; otherwise the book's entries are sorted
        // here with FOrder.
        sorted = *byName;
    } else {
        sorted.reserve(book.AddressList->Count());
        for (const TAddressEntry& entry : *book.AddressList)
            sorted.append(const_cast<TAddressEntry*>(&entry));
        FOrder.Sort(sorted);
    }
    QHash<std::int32_t, QVector<TAddressEntry*>> byCategory;
    for (TAddressEntry* entry : sorted)
        byCategory[entry->CategoryId].append(entry);

    const int count = static_cast<int>(sorted.size());
    // The caption is "Vindera" only when there are two or more addresses; with zero or one it is
    // "Vdx".
    FMenu->SetSideBarCaption(count > 1 ? QStringLiteral("Vindera") : QStringLiteral("Vdx"));

    for (const TCatEntry* cat : treeOrder) {
        auto found = byCategory.find(cat->CatId);
        // Categories without addresses get no submenu, and addresses whose category is missing
        // from treeOrder appear nowhere.
        if (found == byCategory.end() || found->isEmpty())
            continue;
        TCategoryPart part;
        part.ImageIndex = cat->ImageIndex;
        part.Entries = std::move(*found);
        part.Menu = new QMenu(FMenu);
        part.Menu->setTitle(MenuLiteral(cat->CatName));
        part.Menu->setIcon(TVImageList().Icon(cat->ImageIndex));
        part.Menu->setFont(FMenu->font());
        part.Menu->menuAction()->setVisible(FAddressesVisible);
        QMenu* menu = part.Menu;
        // Items are created on the first aboutToShow, so a rebuild costs one menu per category
        // rather than one action per address.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillCategoryMenu(menu); });
        FMenu->insertMenu(PWSep, menu);
        FParts.append(std::move(part));
    }
    PWSep->setVisible(!FParts.isEmpty() && FAddressesVisible);
}

QList<QMenu*> TTrayMenu::CategoryMenus() const {
    QList<QMenu*> menus;
    for (const TCategoryPart& part : FParts)
        menus.append(part.Menu);
    return menus;
}

void TTrayMenu::FillCategoryMenu(QMenu* menu) {
    for (TCategoryPart& part : FParts) {
        // An unknown menu, or one already filled, is left as it is.
        if (part.Menu != menu || part.Filled)
            continue;
        part.Filled = true;
        const QIcon icon = TVImageList().Icon(part.ImageIndex);
        QList<QAction*> actions;
        actions.reserve(part.Entries.size());
        for (TAddressEntry* entry : part.Entries) {
            auto* action = new QAction(icon, MenuLiteral(TrayAddressCaption(*entry)), menu);
            // Takes the current enabled flag; Chosen is read when the item is triggered, so it may
            // be set after the item exists.
            action->setEnabled(FAddressesEnabled);
            // Captures the entry pointer, which must stay valid for as long as the item exists.
            connect(action, &QAction::triggered, this, [this, entry] {
                if (Chosen)
                    Chosen(*entry);
            });
            actions.append(action);
        }
        menu->addActions(actions);
        return;
    }
}

void TTrayMenu::SetAddressesEnabled(bool enabled) {
    FAddressesEnabled = enabled;
    // Only filled submenus have actions to change; the others pick up the flag when they fill.
    for (const TCategoryPart& part : FParts)
        for (QAction* action : part.Menu->actions())
            action->setEnabled(enabled);
}

void TTrayMenu::SetAddressesVisible(bool visible) {
    FAddressesVisible = visible;
    for (const TCategoryPart& part : FParts)
        part.Menu->menuAction()->setVisible(visible);
    PWSep->setVisible(visible && !FParts.isEmpty());
}

void TTrayMenu::SetMenuFont(const QFont& font) {
    // One derived set of fonts serves the root menu, its side bar and every submenu.
    const TPopupMenuFonts fonts = TStyleDataModule::PopupMenuFonts(font);
    FMenu->setFont(fonts.Item);
    FMenu->SetSideBar(fonts.SideBar, fonts.SideBarWidth);
    for (const TCategoryPart& part : FParts)
        part.Menu->setFont(fonts.Item);
}

} // namespace vindera
