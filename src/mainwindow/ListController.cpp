/*
 * Fills the address list from the open book and switches the actions that depend on the selection.
 * ShowLV picks the rows for one category, either from a list passed in or from a sorted cache that
 * Sorted rebuilds when the book's revision or address count changes. It rebuilds the report header
 * from the book's column options when they no longer match. CaptureWidths writes column widths
 * back into the options before the report style is left, and FitNewBookWidths derives starting
 * widths. Selection changes and the popup menu set the enabled state of the main window's and the
 * popup's actions.
 */
#include "mainwindow/ListController.h"

#include "desktop/ImageList.h"
#include "dialogs/ShowColsDlg.h"
#include "mainwindow/AddressListModel.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/MainUnit.h"
#include "model/Columns.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <algorithm>

namespace vindera {

// The model takes its icons from the shared image list. ChooseColumns defaults to the column
// dialog and may be replaced.
TListController::TListController(const TBookContext& book, QObject* parent)
    : QObject(parent), FBook(book), FView(*book.Main.LV), FModel(*book.Main.LV->Model()) {
    TMain& main = FBook.Main;
    FModel.IconOf = [](int index) { return TVImageList().Icon(index); };
    ChooseColumns = [this](TFileOptions& options) {
        return RunColumnChooser(&FBook.Main, options);
    };

    connect(main.KleineSymbole1, &QAction::triggered, this, &TListController::KleineSymbole1Click);
    connect(main.Liste1, &QAction::triggered, this, &TListController::Liste1Click);
    connect(main.Details1, &QAction::triggered, this, &TListController::Details1Click);
    connect(main.Spaltenanzeigen1, &QAction::triggered, this,
            &TListController::Spaltenanzeigen1Click);
    // The menu's own item works in every style, even while the "&Ansicht" one is off.
    disconnect(main.pmSpaltenanzeigen, &QAction::triggered, main.Spaltenanzeigen1,
               &QAction::trigger);
    connect(main.pmSpaltenanzeigen, &QAction::triggered, this,
            &TListController::Spaltenanzeigen1Click);

    connect(&FView, &TAddressListView::selectionChangedOrReset, this,
            &TListController::LVSelectItem);
    connect(&FView, &TAddressListView::rowDoubleClicked, main.EditEntry, &QAction::trigger);
    connect(main.LVPopupMenu, &QMenu::aboutToShow, this, &TListController::LVPopupMenuPopup);
    // LVChange runs first because LVPopupMenuPopup reads the enabled state it sets.
    connect(&FView, &TAddressListView::contextMenuRequested, this, [this](const QPoint& pos) {
        LVChange();
        FBook.Main.LVPopupMenu->popup(pos);
    });
}

// Resetting FHeaderFromBook makes the next report fill rebuild the header; the sorted cache is
// emptied too.
void TListController::Clear() {
    FHeaderFromBook = false;
    FModel.Clear();
    FOrder.Clear();
    FSorted = TSorted();
}

// The cache is reused only while it is valid and has the same revision and address count.
// Otherwise every address is collected, sorted with FOrder, and split by category id, so each
// group keeps the sorted order.
const TListController::TSorted& TListController::Sorted() {
    const TAddressList& addresses = *FBook.Project.AddressList;
    if (FSorted.Valid && FSorted.Revision == FBook.Revision && FSorted.Count == addresses.Count())
        return FSorted;
    FSorted = TSorted();
    FSorted.All.reserve(addresses.Count());
    for (const TAddressEntry& entry : addresses)
        FSorted.All.append(const_cast<TAddressEntry*>(&entry));
    FOrder.Sort(FSorted.All);
    for (TAddressEntry* entry : FSorted.All)
        FSorted.ByCategory[entry->CategoryId].append(entry);
    FSorted.Valid = true;
    FSorted.Revision = FBook.Revision;
    FSorted.Count = addresses.Count();
    return FSorted;
}

// The header matches only when it was built from the book, the model shows the book's columns, and
// there is one header section per model column.
bool TListController::HeaderMatches() const {
    return FHeaderFromBook && FModel.Columns() == FBook.Project.FileOptions.ListDetailsOptions &&
           FView.Header()->count() == FModel.columnCount();
}

void TListController::ShowLV(int catId, const QVector<TAddressEntry*>* list) {
    // Nothing is shown without tree nodes or an open book.
    if (FBook.Main.TV->NodeCount() == 0 || !FBook.IsOpen())
        return;
    // -1 means the tree's selected category; with none selected it stays -1 and every address is
    // shown.
    if (catId == -1)
        if (const TCatEntry* category = FBook.Main.TV->SelectedCategory())
            catId = category->CatId;

    // While this is set, LVSelectItem ignores the selection signals the refill causes; it is
    // called once at the end.
    FIsReadingNow = true;
    FView.SetUpdatesSuspended(true);
    const TFileOptions& options = FBook.Project.FileOptions;

    if (options.ListViewStyle == lvsReport && !HeaderMatches()) {
        FModel.SetColumns(options.ListDetailsOptions);
        QHeaderView* header = FView.Header();
        const int count = header->count();
        // Stored widths are used only when their count equals the header's. Otherwise the room is
        // split evenly, for example 600 pixels over 4 columns gives 150 each.
        const bool stored = options.ListDetailsWidths.size() == count;
        const int even = count > 0 ? FView.ColumnRoom() / count : 0;
        for (int i = 0; i < count; ++i)
            header->resizeSection(i, stored ? options.ListDetailsWidths[i] : even);
        FHeaderFromBook = true;
    }
    FView.SetStyle(options.ListViewStyle);

    QVector<TAddressEntry*> rows;
    // A passed list is filtered and sorted here; without one the cached rows are used, and a
    // category with no addresses gives an empty vector.
    if (list) {
        for (TAddressEntry* entry : *list)
            if (catId == -1 || entry->CategoryId == catId)
                rows.append(entry);
        FOrder.Sort(rows);
    } else {
        const TSorted& sorted = Sorted();
        rows = catId == -1 ? sorted.All : sorted.ByCategory.value(catId);
    }

    // Picture per category id; with duplicate ids the first category in the list wins.
    QHash<std::int32_t, int> images;
    for (const TCatEntry& category : *FBook.Project.CatList)
        if (!images.contains(category.CatId))
            images.insert(category.CatId, category.ImageIndex);
    FModel.SetRows(std::move(rows), std::move(images));

    FView.SetUpdatesSuspended(false);
    WriteCountsText();
    FIsReadingNow = false;
    LVSelectItem();
}

// -1 counts every address; with no book open the result is 0.
int TListController::GetAddressCount(int catId) const {
    if (!FBook.IsOpen())
        return 0;
    if (catId == -1)
        return FBook.Project.AddressList->Count();
    int count = 0;
    for (const TAddressEntry& entry : *FBook.Project.AddressList)
        if (entry.CategoryId == catId)
            ++count;
    return count;
}

// -1 when no book is open or no category has this id.
int TListController::GetCatImageIndex(int catId) const {
    if (FBook.IsOpen())
        for (const TCatEntry& category : *FBook.Project.CatList)
            if (category.CatId == catId)
                return category.ImageIndex;
    return -1;
}

void TListController::WriteCountsText() {
    if (!FBook.IsOpen())
        return;
    FBook.Main.setCountsText(QStringLiteral("%1 Adressen in %2 Kategorien")
                                 .arg(FBook.Project.AddressList->Count())
                                 .arg(FBook.Project.CatList->Count()));
}

void TListController::CaptureWidths() {
    // Only widths of the book's own columns: a header built for other columns says nothing.
    if (FView.Style() != lvsReport || !FBook.IsOpen() || !HeaderMatches())
        return;
    TFileOptions& options = FBook.Project.FileOptions;
    // Widths always run parallel to the columns.
    options.ListDetailsWidths.resize(options.ListDetailsOptions.size(), 50);
    const QHeaderView* header = FView.Header();
    // Only the sections present both in the header and in the widths are copied.
    const int count = std::min<int>(header->count(), options.ListDetailsWidths.size());
    for (int i = 0; i < count; ++i)
        options.ListDetailsWidths[i] = header->sectionSize(i);
}

namespace {

// Windows drew the list in an 8-point font whose lines were 13 pixels high.
constexpr int kWindowsLineHeight = 13;
// The base column width at that line height, scaled to the current font below.
constexpr int kWindowsColumnWidth = 50;

// The width a header section needs for its caption, as the header itself measures it.
int CaptionWidth(const QHeaderView& header, const QString& caption) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = Qt::Horizontal;
    option.text = caption;
    option.textAlignment = header.defaultAlignment();
    return header.style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header)
        .width();
}

} // namespace

// Each column gets the base width scaled to the current line height and rounded to the nearest
// pixel: with a 20-pixel line, (50*20+6)/13 = 77. The first column adds the icon width and a focus
// margin on each side. No column gets less than its caption needs.
void TListController::FitNewBookWidths() {
    TFileOptions& options = FBook.Project.FileOptions;
    const QHeaderView& header = *FView.Header();
    const QTreeView& details = *FView.DetailsView();
    const int scaled =
        (kWindowsColumnWidth * details.fontMetrics().height() + kWindowsLineHeight / 2) /
        kWindowsLineHeight;
    // The first column also shows the category's picture beside the name.
    const int picture =
        details.iconSize().width() +
        2 * (details.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &details) + 1);
    // One width per column; every value is overwritten by the loop.
    options.ListDetailsWidths.resize(options.ListDetailsOptions.size());
    for (qsizetype i = 0; i < options.ListDetailsOptions.size(); ++i)
        options.ListDetailsWidths[i] =
            std::max(scaled + (i == 0 ? picture : 0),
                     CaptionWidth(header, LDOCaption(options.ListDetailsOptions[i])));
}

void TListController::SetViewStyle(TLViewStyle style) {
    if (!FBook.IsOpen())
        return;
    // The view still has the old style here, so widths are captured while it is still in report
    // style.
    if (style != lvsReport)
        CaptureWidths();
    FBook.Project.FileOptions.ListViewStyle = style;
    TMain& main = FBook.Main;
    // Any style other than small icons or list checks the details item.
    QAction* item = style == lvsSmallIcon ? main.KleineSymbole1
                    : style == lvsList    ? main.Liste1
                                          : main.Details1;
    item->setChecked(true);
    main.Spaltenanzeigen1->setEnabled(style == lvsReport);
    ShowLV();
    FBook.MarkChanged();
}

void TListController::KleineSymbole1Click() {
    SetViewStyle(lvsSmallIcon);
}

void TListController::Liste1Click() {
    SetViewStyle(lvsList);
}

void TListController::Details1Click() {
    SetViewStyle(lvsReport);
}

void TListController::Spaltenanzeigen1Click() {
    // A missing chooser or a false result leaves the book unmarked and the list as it is.
    if (!FBook.IsOpen() || !ChooseColumns || !ChooseColumns(FBook.Project.FileOptions))
        return;
    FBook.MarkChanged();
    ShowLV();
}

TAddressEntry* TListController::SelectedEntry() const {
    return FModel.Entry(FView.SelectedRow());
}

void TListController::SelectEntry(const TAddressEntry* entry) {
    FView.SelectRow(FModel.RowOf(entry));
}

void TListController::SelectFirst() {
    if (FModel.rowCount() > 0)
        FView.SelectRow(0);
}

int TListController::RowCount() const {
    return FModel.rowCount();
}

const QVector<TAddressEntry*>& TListController::Rows() const {
    return FModel.Rows();
}

// Edit, delete, duplicate and show need an open book and a selected entry.
void TListController::LVChange() {
    TMain& main = FBook.Main;
    const bool selected = FBook.IsOpen() && SelectedEntry() != nullptr;
    for (QAction* action : {main.EditEntry, main.DelEntry, main.EntryDup})
        action->setEnabled(selected);
    main.Eintragausfhren1->setEnabled(selected);
}

namespace {

struct TContactStates {
    bool Mail = false;
    bool Web = false;
    bool Sms = false;
};

// Null gives all false. Mail needs either address and SMS either mobile number, both tested
// untrimmed.
TContactStates ContactStates(const TAddressEntry* entry) {
    if (!entry)
        return {};
    return {!entry->PEmail.isEmpty() || !entry->BEmail.isEmpty(), !entry->WebSite.isEmpty(),
            !entry->MobilPrivate.isEmpty() || !entry->MobilBusiness.isEmpty()};
}

} // namespace

void TListController::LVSelectItem() {
    TMain& main = FBook.Main;
    if (FIsReadingNow)
        return; // once at the end of the fill instead
    // While the main window is hidden, the contact actions are switched off; SMS also needs
    // SMSCommandAvailable.
    const TAddressEntry* entry = main.isVisible() ? SelectedEntry() : nullptr;
    const TContactStates states = ContactStates(entry);
    main.EMailschreiben1->setEnabled(states.Mail);
    main.Webseiteaufrufen1->setEnabled(states.Web);
    main.mnuSendSMS->setEnabled(states.Sms && SMSCommandAvailable);
    LVChange();
}

void TListController::LVPopupMenuPopup() {
    TMain& main = FBook.Main;
    TAddressEntry* entry = SelectedEntry();
    const bool selected = entry != nullptr;
    // Popup items follow the main actions, whose state LVChange has just set when the menu opens
    // from the list.
    main.pmNewEntry->setEnabled(main.NewEntry->isEnabled());
    main.pmFindEntry->setEnabled(main.FindEntry->isEnabled());
    main.pmEditEntry->setEnabled(main.EditEntry->isEnabled() && selected);
    main.pmDelEntry->setEnabled(main.DelEntry->isEnabled() && selected);
    main.pmEintragausfhren->setEnabled(main.Eintragausfhren1->isEnabled() && selected);
    main.pmEntryDup->setEnabled(main.EntryDup->isEnabled() && selected);
    const TContactStates states = ContactStates(entry);
    main.pmEMailschreiben->setEnabled(states.Mail);
    main.pmWebseiteaufrufen->setEnabled(states.Web);
    main.pmSendSMS->setEnabled(states.Sms && SMSCommandAvailable);
    main.pmDelAllEntriesInCat->setEnabled(main.DelAllEntriesInCat->isEnabled());
    main.pmSpaltenanzeigen->setEnabled(FBook.IsOpen());

    QMenu* move = main.MoveToCategoryMenu;
    // The submenu is rebuilt on every popup. Moving needs editing enabled, an open book, a
    // selection and at least two categories, since the entry's own category is left out.
    move->clear();
    const bool canMove = main.EditEntry->isEnabled() && FBook.IsOpen() &&
                         FBook.Project.CatList->Count() > 1 && selected;
    move->setEnabled(canMove);
    if (!canMove)
        return;
    for (const TCatEntry& category : *FBook.Project.CatList) {
        if (category.CatId == entry->CategoryId)
            continue;
        // A name is shown as written: "&" is no mnemonic here.
        QAction* item = move->addAction(
            TVImageList().Icon(category.ImageIndex),
            QString(category.CatName).replace(QLatin1Char('&'), QStringLiteral("&&")));
        const std::int32_t catId = category.CatId;
        // Only the id is captured; the selected entry is looked up again when the item is clicked.
        connect(item, &QAction::triggered, this, [this, catId] { MoveToCategoryItemClick(catId); });
    }
}

void TListController::MoveToCategoryItemClick(std::int32_t catId) {
    TAddressEntry* entry = SelectedEntry();
    if (!entry)
        return;
    // The book is marked changed before the refill, so the cached sort does not hold the old
    // category.
    entry->CategoryId = catId;
    FBook.MarkChanged();
    ShowLV();
    // In the view of all addresses it is still there; keep it in hand.
    if (FModel.RowOf(entry) >= 0)
        SelectEntry(entry);
    FBook.MustRebuildMenue();
}

} // namespace vindera
