#include "mainwindow/InfoWindow.h"

#include "desktop/ImageList.h"
#include "desktop/Keyboard.h"
#include "mainwindow/AddressEntryPanel.h"
#include "mainwindow/ContactActions.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>

#include <algorithm>

namespace vindera {

namespace {

constexpr int CardMargin = 2;
constexpr int CardMinimumWidth = 100;

} // namespace

// On X11 the flags make it a utility window that the window manager keeps above the others;
// Wayland compositors ignore the request to stay on top.
TInsertPasswordWnd::TInsertPasswordWnd()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("InsertPasswordWnd"));
    setWindowTitle(QStringLiteral("Adressinformation"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The card sits beside another program's window: its hints help there too.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Closing the card never ends the program, even with the main window in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    // The card inside takes the focus; the area around it is no stop of its own.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    FCardHost = new QWidget;
    FCardHost->setObjectName(QStringLiteral("CardHost"));
    ScrollBox->setWidget(FCardHost);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(TImageList::Size, TImageList::Size));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);

    const auto button = [this](const char* name, int image, const QString& hint,
                               void (TInsertPasswordWnd::*handler)()) {
        auto* action = new QAction(TVImageList().Icon(image), hint, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        ToolBar1->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    MailBtn = button("MailBtn", ImageIndex::Mail, QStringLiteral("Sendet eine E-Mail"),
                     &TInsertPasswordWnd::MailBtnClick);
    WWWBtn = button("WWWBtn", ImageIndex::Web,
                    QStringLiteral("Öffnet den WWW-Browser und verbindet mit der WWW - Seite"),
                    &TInsertPasswordWnd::WWWBtnClick);
    CopyBtn = button("CopyBtn", ImageIndex::Copy,
                     QStringLiteral("Kopiert alle Daten in die Zwischenablage"),
                     &TInsertPasswordWnd::CopyBtnClick);
    CopyEtikettBtn =
        button("CopyEtikettBtn", ImageIndex::Label,
               QStringLiteral("Kopiert nur Name und Adresse für Etiketten in Zwischenablage"),
               &TInsertPasswordWnd::CopyEtikettBtnClick);
    SMSSendBtn = button("SMSSendBtn", ImageIndex::Sms, QStringLiteral("SMS versenden"),
                        &TInsertPasswordWnd::SMSSendBtnClick);
    CloseBtn =
        new QAction(TVImageList().Icon(ImageIndex::Close), QStringLiteral("Schließen"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Schließen"));
    ToolBar1->addAction(CloseBtn);
    connect(CloseBtn, &QAction::triggered, this, &QWidget::close);
    // The keyboard reaches the buttons with Tab, presses them with Space or Return, copies
    // with the usual key and closes with Escape. A click leaves the focus on the card.
    for (QAction* action : ToolBar1->actions())
        if (QWidget* tool = ToolBar1->widgetForAction(action))
            tool->setFocusPolicy(Qt::TabFocus);
    CopyBtn->setShortcut(QKeySequence::Copy);
    CloseBtn->setShortcut(Qt::Key_Escape);
    for (QAction* action : {CopyBtn, CloseBtn})
        action->setShortcutContext(Qt::WindowShortcut);
    PressButtonsOnReturn(this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(ToolBar1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addLayout(buttons);

    setMinimumSize(280, 165);
    UpdateButtons();
}

TInsertPasswordWnd::~TInsertPasswordWnd() = default;

TAddressEntryPanel* TInsertPasswordWnd::Card() const {
    return FCard;
}

void TInsertPasswordWnd::setAddressEntry(const TAddressEntry& entry) {
    FAddressEntry = entry;
    RebuildCard();
}

void TInsertPasswordWnd::SetSmsOpener(TSmsOpener opener) {
    FSmsOpener = std::move(opener);
    UpdateButtons();
}

void TInsertPasswordWnd::RebuildCard() {
    delete FCard;
    auto* card = new TAddressEntryPanel(FCardHost);
    card->setObjectName(QStringLiteral("AddressEntry"));
    card->hide(); // until it has its size
    card->setAutoCalcHeight(true);
    card->setAutoCalcWidth(false);
    card->SetFields(TCardFields::FromRecord(FAddressEntry));
    int width = 0;
    int height = 0;
    card->CalculateSize(width, height);
    card->setGeometry(CardMargin, CardMargin, std::max(width, CardMinimumWidth), card->height());
    card->installEventFilter(this);
    connect(card, &TAddressEntryPanel::entered, this, &TInsertPasswordWnd::UpdateButtons);
    FCard = card;
    FitHostToCard();
    card->show();
    // Opened at the size the first card needs; a window that shows already keeps its size.
    if (!FSized) {
        resize(ContentSize());
        FSized = true;
    }
    // The new card is what the buttons act on, also before the window gets the focus.
    card->setFocus(Qt::OtherFocusReason);
    UpdateButtons();
}

void TInsertPasswordWnd::GrowToContent() {
    const QSize needed = ContentSize();
    if (width() >= needed.width() && height() >= needed.height())
        return;
    QRect area = geometry();
    area.setSize(area.size().expandedTo(needed));
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        area.moveRight(std::min(area.right(), room.right()));
        area.moveBottom(std::min(area.bottom(), room.bottom()));
        area.moveLeft(std::max(area.left(), room.left()));
        area.moveTop(std::max(area.top(), room.top()));
    }
    setGeometry(area);
}

QSize TInsertPasswordWnd::ContentSize() const {
    const QSize card = FCardHost->minimumSize();
    const QSize bar = ToolBar1->sizeHint();
    QSize size = QSize(std::max(card.width(), bar.width()), card.height() + bar.height())
                     .expandedTo(minimumSize());
    if (const QScreen* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size());
    return size;
}

void TInsertPasswordWnd::FitHostToCard() {
    // The scroll area scrolls once the card no longer fits.
    const QRect card = FCard->geometry();
    FCardHost->setMinimumSize(card.right() + 1 + CardMargin, card.bottom() + 1 + CardMargin);
}

bool TInsertPasswordWnd::eventFilter(QObject* watched, QEvent* event) {
    // The card sets its own height: the scroll area follows.
    if (watched == FCard && event->type() == QEvent::Resize)
        FitHostToCard();
    return QWidget::eventFilter(watched, event);
}

TAddressEntryPanel* TInsertPasswordWnd::FocusedCard() const {
    // The window's own focus widget: the application's is empty while another program is
    // active. A button reached with the keyboard acts on the card beside it.
    const QWidget* focus = focusWidget();
    if (!focus || !FCard)
        return nullptr;
    return focus == FCard || ToolBar1->isAncestorOf(focus) ? FCard.data() : nullptr;
}

void TInsertPasswordWnd::UpdateButtons() {
    const TAddressEntryPanel* card = FCard;
    const bool present = card != nullptr;
    MailBtn->setEnabled(present &&
                        (!card->EntryPEMail().isEmpty() || !card->EntryBEMail().isEmpty()));
    WWWBtn->setEnabled(present && !card->EntryWebSite().isEmpty());
    SMSSendBtn->setEnabled(
        present && FSmsOpener &&
        (!card->EntryMobilBusiness().isEmpty() || !card->EntryMobilPrivate().isEmpty()));
}

void TInsertPasswordWnd::MailBtnClick() {
    if (const TAddressEntryPanel* card = FocusedCard())
        WriteMail(this, card->EntryPEMail(), card->EntryBEMail());
}

void TInsertPasswordWnd::WWWBtnClick() {
    if (const TAddressEntryPanel* card = FocusedCard())
        OpenWebSite(this, card->EntryWebSite());
}

void TInsertPasswordWnd::CopyBtnClick() {
    if (const TAddressEntryPanel* card = FocusedCard())
        card->CopyToClipboard();
}

void TInsertPasswordWnd::CopyEtikettBtnClick() {
    if (const TAddressEntryPanel* card = FocusedCard())
        card->CopyToClipboard2();
}

void TInsertPasswordWnd::SMSSendBtnClick() {
    const TAddressEntryPanel* card = FocusedCard();
    if (!card || !FSmsOpener)
        return;
    const QString mobilPrivate = card->EntryMobilPrivate().trimmed();
    const QString mobilBusiness = card->EntryMobilBusiness().trimmed();
    if (mobilPrivate.isEmpty() && mobilBusiness.isEmpty())
        return;
    // A copy: the window may close while the dialog is open.
    const TSmsOpener opener = FSmsOpener;
    opener(this, mobilPrivate, mobilBusiness);
}

void TInsertPasswordWnd::closeEvent(QCloseEvent* event) {
    event->accept();
    if (FClosed)
        return;
    FClosed = true;
    emit closing();
}

} // namespace vindera
