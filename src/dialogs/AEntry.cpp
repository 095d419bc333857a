/*
 * Runs the dialog for a new or changed address: a category combo above six tab pages of fields,
 * then OK and Cancel. Callers call FillCategories, may pick one with SelectCategoryId, call
 * LoadFrom, and after acceptance call StoreTo. One event filter on the fields moves focus on
 * Enter. When focus really leaves a field, it trims the listed fields and shows the web and mail
 * fields as links; on entry it gives them back their plain look. OK is enabled only while the last
 * name holds more than blanks, and accept also refuses an unreadable birthday. Each shown by the
 * program resets the page, the category and the focus.
 */
#include "dialogs/AEntry.h"

#include "controls/DateField.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "model/DateTime.h"
#include "model/EntryText.h"
#include "model/LinkRule.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace vindera {

namespace {

// Fields with no length limit of their own; QLineEdit would cut at 32767 otherwise.
constexpr int NoLimit = std::numeric_limits<int>::max();

// Each call appends a tab; the page is owned by the tab widget and the form by the page.
QFormLayout* NewFormPage(QTabWidget* pages, const QString& title) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Label and field stay on one line, so the label width set by AlignLabelColumns decides the
    // column.
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    pages->addTab(page, title);
    return form;
}

QLabel* AddRow(QFormLayout* form, const QString& label, QWidget* field) {
    auto* caption = new QLabel(label);
    // The buddy lets the caption's "&" mnemonic focus the field.
    caption->setBuddy(field);
    form->addRow(caption, field);
    return caption;
}

QLineEdit* AddEdit(QFormLayout* form, const QString& label, int maxLength) {
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    AddRow(form, label, edit);
    return edit;
}

// The same label column on every page, so the fields do not jump when the page changes.
// Labels wider than the others wrap instead of widening the column.
void AlignLabelColumns(QWidget* pages, const QList<QLabel*>& wrapping) {
    // Only labels inside the pages count; the category label above them is not aligned.
    const QList<QLabel*> labels = pages->findChildren<QLabel*>();
    int width = 0;
    // Example: labels 120 and 150 px wide plus a 260 px wrapping one give width 150; the wrapping
    // label is fixed at 150 and breaks onto more lines.
    for (const QLabel* label : labels)
        if (!wrapping.contains(label))
            width = std::max(width, label->sizeHint().width());
    for (QLabel* label : labels) {
        if (wrapping.contains(label)) {
            label->setWordWrap(true);
            label->setFixedWidth(width);
        } else {
            label->setMinimumWidth(width);
        }
    }
}

// Focus that comes and goes with a context menu or a switch to another window has not
// really left the field.
bool IsRealFocusMove(const QEvent* event) {
    // The cast holds because the filter calls this for FocusIn and FocusOut only.
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

} // namespace

TEntryEditDlg::TEntryEditDlg(TMode mode, QWidget* parent) : QDialog(parent), FMode(mode) {
    setWindowTitle(mode == emNew ? QStringLiteral("Neue Adresse")
                                 : QStringLiteral("Adresse ändern"));

    CatCB = new QComboBox;
    CatCB->setEditable(false);
    CatCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CatCB->setMinimumContentsLength(16);
    auto* catLabel = new QLabel(QStringLiteral("&Zuordnung zur Kategorie*:"));
    catLabel->setBuddy(CatCB);
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(catLabel);
    catRow->addWidget(CatCB, 1);

    PageControl = new QTabWidget;
    // Every page title stays readable; the dialog grows instead of scrolling the tabs.
    PageControl->setUsesScrollButtons(false);
    PageControl->setAccessibleName(QStringLiteral("Angaben zur Adresse"));
    // Its tab bar is the stop in the tab order below; the widget itself would be a second
    // one, after the buttons, that skips the category. (Its policy passes on to the bar.)
    PageControl->setFocusPolicy(Qt::NoFocus);
    PageControl->tabBar()->setFocusPolicy(Qt::TabFocus);
    BuildPages();

    auto* note = new QLabel(QStringLiteral("* Pflichtangaben"));
    // Not the default button: Enter in a field must never close the dialog. Enter on a
    // focused button presses it.
    OKBtn = new QPushButton(QStringLiteral("&OK"));
    OKBtn->setAutoDefault(false);
    OKBtn->setDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"));
    CancelBtn->setAutoDefault(false);
    CancelBtn->setDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &TEntryEditDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TEntryEditDlg::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note);
    bottom->addStretch(1);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(catRow);
    layout->addWidget(PageControl, 1);
    layout->addLayout(bottom);

    // Fields whose blanks and control characters are cut when focus really leaves and again in
    // accept; the last name is among them, so what is stored is what UpdateOK judged.
    FTrimmed = {LastNameEdit,   StreetEdit,     LocationEdit,   PrivateTNEdit,  PrivateMNEdit,
                PrivateFaxEdit, BusinessTNEdit, BusinessMNEdit, BusinessFaxEdit};
    // Enter moves on from these widgets only; in any other field the key goes to the widget
    // itself.
    FMoveOnEnter = {CatCB,          StreetEdit,     LocationEdit,    WWWEdit,
                    PrivateTNEdit,  PrivateMNEdit,  PrivateFaxEdit,  PrivateEmailEdit,
                    BusinessTNEdit, BusinessMNEdit, BusinessFaxEdit, BusinessEmailEdit,
                    BankEdit,       BLZEdit,        KtoNrEdit,       KontoInhaberEdit,
                    CommentEdit};
    for (QWidget* widget : FMoveOnEnter)
        widget->installEventFilter(this);
    for (QLineEdit* edit : FTrimmed)
        edit->installEventFilter(this);
    // The web and mail fields are watched for focus changes to switch their link look.
    for (QLineEdit* edit : {WWWEdit, PrivateEmailEdit, BusinessEmailEdit})
        edit->installEventFilter(this);
    // OK follows the last name as it is typed.
    connect(LastNameEdit, &QLineEdit::textChanged, this, &TEntryEditDlg::UpdateOK);

    BuildTabOrder();
    PressButtonsOnReturn(this);
    // Starts disabled, since the last name is still empty.
    UpdateOK();
    // Never smaller than 480 x 360, even if the contents would fit.
    resize(sizeHint().expandedTo(QSize(480, 360)));
}

TEntryEditDlg::~TEntryEditDlg() = default;

void TEntryEditDlg::BuildPages() {
    QFormLayout* general = NewFormPage(PageControl, QStringLiteral("A&llgemein"));
    // Laid out in the order the keyboard walks through them.
    StreetEdit = AddEdit(general, QStringLiteral("&Straße/Hausnummer:"), 254);
    LocationEdit = AddEdit(general, QStringLiteral("PLZ/O&rt:"), 254);
    WWWEdit = AddEdit(general, QStringLiteral("&WWW-Seite:"), 128);
    FirstNameEdit = AddEdit(general, QStringLiteral("&Vorname:"), NoLimit);
    LastNameEdit = AddEdit(general, QStringLiteral("&Name:*"), NoLimit);
    BirthdayDateEdit = new TDateField;
    BirthdayDateEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AddRow(general, QStringLiteral("Geburts&tag:"), BirthdayDateEdit);
    // The label names the field; a screen reader needs the name on the edit inside it.
    BirthdayDateEdit->lineEdit()->setAccessibleName(QStringLiteral("Geburtstag"));

    QFormLayout* personal = NewFormPage(PageControl, QStringLiteral("&Privat"));
    PrivateTNEdit = AddEdit(personal, QStringLiteral("&Festnetz-Telefonnummer:"), 128);
    PrivateMNEdit = AddEdit(personal, QStringLiteral("Mob&ilfunk-Telefonnummer:"), NoLimit);
    PrivateFaxEdit = AddEdit(personal, QStringLiteral("Fa&x:"), NoLimit);
    PrivateEmailEdit = AddEdit(personal, QStringLiteral("&E-Mail-Adresse:"), 128);

    QFormLayout* business = NewFormPage(PageControl, QStringLiteral("&Geschäftlich"));
    BusinessTNEdit = AddEdit(business, QStringLiteral("&Festnetz-Telefonnummer:"), 128);
    BusinessMNEdit = AddEdit(business, QStringLiteral("Mob&ilfunk-Telefonnummer:"), NoLimit);
    BusinessFaxEdit = AddEdit(business, QStringLiteral("Fa&x:"), NoLimit);
    BusinessEmailEdit = AddEdit(business, QStringLiteral("&E-Mail-Adresse:"), 128);

    QFormLayout* bank = NewFormPage(PageControl, QStringLiteral("&Bankverbindung"));
    BankEdit = AddEdit(bank, QStringLiteral("&Name der Bank:"), NoLimit);
    BLZEdit = AddEdit(bank, QStringLiteral("Bankl&eitzahl (BLZ):"), NoLimit);
    KtoNrEdit = AddEdit(bank, QStringLiteral("Kon&tonummer:"), NoLimit);
    KontoInhaberEdit =
        AddEdit(bank, QStringLiteral("Kontoin&haber, falls vom Namen abweichend:"), NoLimit);
    // The one caption long enough to wrap instead of widening the label column.
    auto* ownerLabel = qobject_cast<QLabel*>(bank->labelForField(KontoInhaberEdit));

    QFormLayout* messenger = NewFormPage(PageControl, QStringLiteral("&Messenger"));
    ICQEdit = AddEdit(messenger, QStringLiteral("&ICQ:"), NoLimit);
    MSNEdit = AddEdit(messenger, QStringLiteral("M&SN:"), NoLimit);
    YahooEdit = AddEdit(messenger, QStringLiteral("&Yahoo!:"), NoLimit);
    OtherEdit = AddEdit(messenger, QStringLiteral("An&dere:"), NoLimit);

    auto* commentPage = new QWidget;
    auto* commentLayout = new QVBoxLayout(commentPage);
    CommentEdit = new QPlainTextEdit;
    CommentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CommentEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the field like everywhere else in the dialog.
    CommentEdit->setTabChangesFocus(true);
    CommentEdit->setAccessibleName(QStringLiteral("Kommentar"));
    commentLayout->addWidget(CommentEdit);
    PageControl->addTab(commentPage, QStringLiteral("&Kommentar"));

    // Called after every page exists, so all labels take part in the width.
    AlignLabelColumns(PageControl, {ownerLabel});
}

void TEntryEditDlg::BuildTabOrder() {
    // The date field as a whole: its edit and button move with it, and no part of it is left
    // behind in the chain.
    const QList<QWidget*> order = {CatCB,           PageControl->tabBar(),
                                   StreetEdit,      LocationEdit,
                                   WWWEdit,         FirstNameEdit,
                                   LastNameEdit,    BirthdayDateEdit,
                                   PrivateTNEdit,   PrivateMNEdit,
                                   PrivateFaxEdit,  PrivateEmailEdit,
                                   BusinessTNEdit,  BusinessMNEdit,
                                   BusinessFaxEdit, BusinessEmailEdit,
                                   BankEdit,        BLZEdit,
                                   KtoNrEdit,       KontoInhaberEdit,
                                   ICQEdit,         MSNEdit,
                                   YahooEdit,       OtherEdit,
                                   CommentEdit,     OKBtn,
                                   CancelBtn};
    // Links each widget to the next: 27 entries give 26 links, from the category to Cancel.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TEntryEditDlg::FillCategories(const QVector<TCatEntry*>& categories) {
    CatCB->clear();
    for (TCatEntry* category : categories)
        CatCB->addItem(category->CatName, QVariant::fromValue(static_cast<void*>(category)));
    // None selected; showEvent picks the first if nothing chooses one before.
    CatCB->setCurrentIndex(-1);
}

void TEntryEditDlg::SelectCategoryId(int catId) {
    int found = -1;
    // -1, and any id not in the list, leave the combo without a selection.
    if (catId != -1) {
        for (int i = 0; i < CatCB->count(); ++i) {
            const auto* category = static_cast<const TCatEntry*>(CatCB->itemData(i).value<void*>());
            if (category && category->CatId == catId) {
                found = i;
                break;
            }
        }
    }
    CatCB->setCurrentIndex(found);
}

TCatEntry* TEntryEditDlg::SelectedCategory() const {
    if (CatCB->currentIndex() < 0)
        return nullptr;
    return static_cast<TCatEntry*>(CatCB->currentData().value<void*>());
}

void TEntryEditDlg::LoadFrom(const TAddressEntry& entry) {
    FirstNameEdit->setText(entry.FirstName);
    LastNameEdit->setText(entry.LastName);
    StreetEdit->setText(entry.Street);
    LocationEdit->setText(entry.Location);
    WWWEdit->setText(entry.WebSite);
    // 0 means no birthday and leaves the date field empty.
    BirthdayDateEdit->setDate(entry.Birthday == 0 ? QDate() : DateTimeToQDate(entry.Birthday));
    PrivateTNEdit->setText(entry.TelPrivate);
    PrivateMNEdit->setText(entry.MobilPrivate);
    PrivateFaxEdit->setText(entry.FaxPrivate);
    PrivateEmailEdit->setText(entry.PEmail);
    BusinessTNEdit->setText(entry.TelBusiness);
    BusinessMNEdit->setText(entry.MobilBusiness);
    BusinessFaxEdit->setText(entry.FaxBusiness);
    BusinessEmailEdit->setText(entry.BEmail);
    BankEdit->setText(entry.NameDerBank);
    BLZEdit->setText(entry.BLZ);
    KtoNrEdit->setText(entry.KontoNummer);
    KontoInhaberEdit->setText(entry.Kontoinhaber);
    ICQEdit->setText(entry.ICQ);
    MSNEdit->setText(entry.MSN);
    YahooEdit->setText(entry.YAHOO);
    OtherEdit->setText(entry.OtherMessenger);
    // StoreTo converts back with CommentToRecord.
    CommentEdit->setPlainText(CommentToEditor(entry.Comment));
    // A field holding focus keeps the plain look FocusIn gave it; its link look comes on FocusOut.
    for (QLineEdit* edit : {WWWEdit, PrivateEmailEdit, BusinessEmailEdit})
        if (!edit->hasFocus())
            ApplyLinkRule(edit);
    // The loaded last name decides OK.
    UpdateOK();
}

void TEntryEditDlg::StoreTo(TAddressEntry& entry) const {
    // With no category selected, CategoryId keeps the value it had.
    if (const TCatEntry* category = SelectedCategory())
        entry.CategoryId = category->CatId;
    entry.FirstName = FirstNameEdit->text();
    entry.LastName = LastNameEdit->text();
    entry.Street = StreetEdit->text();
    entry.Location = LocationEdit->text();
    entry.WebSite = WWWEdit->text();
    entry.Birthday = QDateToDateTime(BirthdayDateEdit->date());
    entry.TelPrivate = PrivateTNEdit->text();
    entry.MobilPrivate = PrivateMNEdit->text();
    entry.FaxPrivate = PrivateFaxEdit->text();
    entry.PEmail = PrivateEmailEdit->text();
    entry.TelBusiness = BusinessTNEdit->text();
    entry.MobilBusiness = BusinessMNEdit->text();
    entry.FaxBusiness = BusinessFaxEdit->text();
    entry.BEmail = BusinessEmailEdit->text();
    entry.NameDerBank = BankEdit->text();
    entry.BLZ = BLZEdit->text();
    entry.KontoNummer = KtoNrEdit->text();
    entry.Kontoinhaber = KontoInhaberEdit->text();
    entry.ICQ = ICQEdit->text();
    entry.MSN = MSNEdit->text();
    entry.YAHOO = YahooEdit->text();
    entry.OtherMessenger = OtherEdit->text();
    entry.Comment = CommentToRecord(CommentEdit->toPlainText());
}

void TEntryEditDlg::accept() {
    // OK reached without the focus leaving the field (a shortcut, a caller): the field
    // is left now.
    for (QLineEdit* edit : FTrimmed)
        TrimField(edit);
    // Checked after trimming: a last name of blanks only was just emptied, which disabled OK
    // through textChanged.
    if (!OKBtn->isEnabled())
        return;
    // The dialog stays open; the birthday field is on the first page, which is brought forward.
    if (!BirthdayDateEdit->hasAcceptableInput()) {
        // Better to ask than to drop a birthday the user typed a little wrong.
        ShowMessageBox(QStringLiteral("Der Geburtstag ist kein gültiges Datum. Bitte "
                                      "korrigieren Sie ihn oder lassen Sie das Feld leer."),
                       QString(), mkError, mbtOK);
        PageControl->setCurrentIndex(0);
        BirthdayDateEdit->setFocus(Qt::OtherFocusReason);
        BirthdayDateEdit->lineEdit()->selectAll();
        return;
    }
    QDialog::accept();
}

void TEntryEditDlg::UpdateOK() {
    // Blanks and control characters alone do not count as a name.
    OKBtn->setEnabled(!TrimBlanksAndControls(LastNameEdit->text()).isEmpty());
}

void TEntryEditDlg::TrimField(QLineEdit* edit) {
    const QString trimmed = TrimBlanksAndControls(edit->text());
    // Set only on a change, so an untouched field keeps its undo history and fires no textChanged.
    if (trimmed != edit->text())
        edit->setText(trimmed);
}

void TEntryEditDlg::ShowLinkStyle(QLineEdit* edit, bool asLink) {
    QFont font = edit->font();
    font.setUnderline(asLink);
    edit->setFont(font);
    if (asLink) {
        QPalette palette = edit->palette();
        // The palette's link colour as text, together with the underline, makes the field look
        // like a link.
        palette.setColor(QPalette::Text, palette.color(QPalette::Link));
        edit->setPalette(palette);
    } else {
        // An empty palette drops the text colour set above, so the field inherits the dialog's
        // colours again.
        edit->setPalette(QPalette());
    }
}

void TEntryEditDlg::ApplyLinkRule(QLineEdit* edit) {
    const QString text = edit->text();
    // The web field takes the web rule; both mail fields take the mail rule.
    ShowLinkStyle(edit, edit == WWWEdit ? LooksLikeWebLink(text) : LooksLikeEmailLink(text));
}

bool TEntryEditDlg::IsTrimmed(const QObject* widget) const {
    return std::any_of(FTrimmed.begin(), FTrimmed.end(),
                       [widget](const QLineEdit* edit) { return edit == widget; });
}

bool TEntryEditDlg::MovesOnEnter(const QObject* widget) const {
    return std::any_of(FMoveOnEnter.begin(), FMoveOnEnter.end(),
                       [widget](const QWidget* w) { return w == widget; });
}

bool TEntryEditDlg::IsLinkField(const QObject* widget) const {
    return widget == WWWEdit || widget == PrivateEmailEdit || widget == BusinessEmailEdit;
}

bool TEntryEditDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !MovesOnEnter(watched))
            break;
        // Enter moves on; a line break in the comment takes Shift+Enter or Ctrl+Enter.
        if (watched == CommentEdit &&
            (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            // Returning true consumes the key, so the editor does not add a second line break.
            CommentEdit->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        // Follows the chain from BuildTabOrder: Enter in LocationEdit moves to WWWEdit.
        focusNextChild();
        return true;
    }
    case QEvent::FocusIn:
        // While being edited, a link field shows as plain text.
        if (IsLinkField(watched) && IsRealFocusMove(event))
            ShowLinkStyle(static_cast<QLineEdit*>(watched), false);
        break;
    case QEvent::FocusOut:
        // A context menu or a window switch neither trims nor restyles, so the menu's actions work
        // on the text as typed.
        if (!IsRealFocusMove(event))
            break;
        if (IsTrimmed(watched))
            TrimField(static_cast<QLineEdit*>(watched));
        if (IsLinkField(watched))
            ApplyLinkRule(static_cast<QLineEdit*>(watched));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TEntryEditDlg::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for example a restore; only shows by the
    // program reset page, category and focus.
    if (!event->spontaneous()) {
        PageControl->setCurrentIndex(0);
        // An entry with no category chosen gets the first one.
        if (CatCB->currentIndex() < 0 && CatCB->count() > 0)
            CatCB->setCurrentIndex(0);
        // Brings every link field's look up to date, including one that held focus during
        // LoadFrom.
        for (QLineEdit* edit : {WWWEdit, PrivateEmailEdit, BusinessEmailEdit})
            ApplyLinkRule(edit);
        UpdateOK();
        CatCB->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

} // namespace vindera
