#pragma once

#include "mainwindow/BookContext.h"
#include "model/NameOrder.h"

#include <QHash>
#include <QObject>
#include <QVector>

#include <functional>

namespace vindera {

class TAddressListModel;
class TAddressListView;

// The address list: what it shows, its style and columns, the selection and the commands
// it enables, the counts in the status bar. The order by name is kept until the book
// changes (TBookContext::MarkChanged), so changes must be marked before a refill.
class TListController : public QObject {
    Q_OBJECT

public:
    explicit TListController(const TBookContext& book, QObject* parent = nullptr);

    // Refills the list: the addresses of catId (-1: of the category selected in the
    // tree, all for the root), taken from list when given, else from the book.
    void ShowLV(int catId = -1, const QVector<TAddressEntry*>* list = nullptr);
    // Empties the list; before the book's records are freed.
    void Clear();

    int GetAddressCount(int catId) const;
    int GetCatImageIndex(int catId) const;
    // "%d Adressen in %d Kategorien" with the book's totals, in status panel 1.
    void WriteCountsText();

    void KleineSymbole1Click();
    void Liste1Click();
    void Details1Click();
    void Spaltenanzeigen1Click();
    // Copies the shown column widths into the book while details are shown.
    void CaptureWidths();
    // A new book's columns get widths for this desktop: the 50 pixels of the old default
    // were meant for an 8-point Windows font; they grow with the list's font, the name
    // column keeps room for its picture, and each column has room for its caption.
    void FitNewBookWidths();

    void LVChange();
    void LVSelectItem();
    void LVPopupMenuPopup();
    void MoveToCategoryItemClick(std::int32_t catId);

    TAddressEntry* SelectedEntry() const;
    // Selects the address's row, gives it the focus and scrolls to it.
    void SelectEntry(const TAddressEntry* entry);
    void SelectFirst();
    int RowCount() const;
    const QVector<TAddressEntry*>& Rows() const;
    // Every address of the open book by last name, as the list sorts them.
    const QVector<TAddressEntry*>& SortedByName() { return Sorted().All; }

    bool IsReadingNow() const { return FIsReadingNow; }

    // The column chooser; true when the user confirmed. Tests replace it.
    std::function<bool(TFileOptions& options)> ChooseColumns;
    // "SMS schreiben..." stays off whatever the selection says until SMS can be sent.
    bool SMSCommandAvailable = false;

private:
    void SetViewStyle(TLViewStyle style);
    bool HeaderMatches() const;
    // The header shows the book's columns with its widths (not those of an earlier book).
    bool FHeaderFromBook = false;

    TBookContext FBook;
    TAddressListView& FView;
    TAddressListModel& FModel;
    // The book's addresses sorted by name, all and by category, for one revision of the
    // book: switching categories costs no walk over the book.
    struct TSorted {
        bool Valid = false;
        std::uint64_t Revision = 0;
        int Count = 0;
        QVector<TAddressEntry*> All;
        QHash<std::int32_t, QVector<TAddressEntry*>> ByCategory;
    };
    const TSorted& Sorted();

    TNameOrder FOrder;
    TSorted FSorted;
    bool FIsReadingNow = false;
};

} // namespace vindera
