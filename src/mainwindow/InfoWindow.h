#pragma once

// The address information window: one address as a card in a small window that stays on
// top of the others, also while the main window sits in the tray, with buttons to write
// an e-mail, open the web page, copy the address and send an SMS.

#include "model/TypeDef.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QScrollArea;
class QToolBar;

namespace vindera {

class TAddressEntryPanel;

// Opens the SMS dialog, owned by the given window, for a private and a business mobile
// number (trimmed, either may be empty).
using TSmsOpener =
    std::function<void(QWidget* owner, const QString& mobilPrivate, const QString& mobilBusiness)>;

class TInsertPasswordWnd : public QWidget {
    Q_OBJECT

public:
    // A window of its own, without parent; it deletes itself when closed.
    TInsertPasswordWnd();
    ~TInsertPasswordWnd() override;

    // The address shown: a copy, so later changes of the record do not reach the card.
    const TAddressEntry& AddressEntry() const { return FAddressEntry; }
    // Copies the record and puts a new card in place of the old one.
    void setAddressEntry(const TAddressEntry& entry);

    // Without an opener the SMS button stays off.
    void SetSmsOpener(TSmsOpener opener);

    // The card currently shown.
    TAddressEntryPanel* Card() const;

    // What the window needs to show the card and the buttons without scrolling, within the
    // screen. The window opens at this size.
    QSize ContentSize() const;
    // Grows the window to ContentSize where it is smaller, moving it back onto the screen.
    void GrowToContent();

    QScrollArea* ScrollBox = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* MailBtn = nullptr;
    QAction* WWWBtn = nullptr;
    QAction* CopyBtn = nullptr;
    QAction* CopyEtikettBtn = nullptr;
    QAction* SMSSendBtn = nullptr;
    QAction* CloseBtn = nullptr;

    // The buttons act on the card while the window's focus is on it or on a button.
    void MailBtnClick();
    void WWWBtnClick();
    void CopyBtnClick();
    void CopyEtikettBtnClick();
    void SMSSendBtnClick();

signals:
    // The window is closing; it is deleted right after.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RebuildCard();
    void UpdateButtons();
    void FitHostToCard();
    TAddressEntryPanel* FocusedCard() const;

    TAddressEntry FAddressEntry;
    TSmsOpener FSmsOpener;
    QWidget* FCardHost = nullptr;
    QPointer<TAddressEntryPanel> FCard;
    bool FClosed = false;
    bool FSized = false;
};

} // namespace vindera
