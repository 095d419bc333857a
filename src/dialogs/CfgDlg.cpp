/*
 * Edits the program settings on four pages: general, storage, style and SMS sending. Fill copies a
 * TOptions and some facts about the environment into the controls, and Apply writes them back. The
 * data folder is checked by DataPathEditExit in three cases: when the edit loses focus, after
 * browsing, and on OK if the text differs from the last checked one. FCheckedPath, FPathRefused
 * and FChecking carry the result and guard against running the check twice at once. The gateway
 * host edit and the HTTPS box drive the sign-up link through UpdateLink. On the first two pages,
 * Enter moves the focus on instead of confirming.
 */
#include "dialogs/CfgDlg.h"

#include "controls/HTTPLabel.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "desktop/UrlOpener.h"
#include "shell/AppIdentity.h"
#include "shell/Options.h"
#include "shell/SettingsRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vindera {

namespace {

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* wrapped(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// A sunken horizontal rule, used under the security heading.
QFrame* line() {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

TCfgDlg::TCfgDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CfgDlg"));
    setWindowTitle(QStringLiteral("Einstellungen"));

    // "Allgemein"
    auto* general = named(new QWidget, "GeneralPage");
    AutoStartChkBox = named(
        new QCheckBox(QStringLiteral(" Bei jeder Anmeldung am Desktop a&utomatisch ausführen")),
        "AutoStartChkBox");
    ShowAsIconChkBox = named(
        new QCheckBox(QStringLiteral(" Beim Programmstart als Sy&mbol neben der Uhr anzeigen.")),
        "ShowAsIconChkBox");
    auto* security = named(new QLabel(QStringLiteral(" Sicherheit ")), "SecurityLabel");
    QFont bold = security->font();
    bold.setBold(true);
    security->setFont(bold);
    LockChkBox =
        named(new QCheckBox(QStringLiteral(" &Zugriff automatisch sperren")), "LockChkBox");
    Label3 = named(new QLabel(QStringLiteral("Zeit der &Inaktivität")), "Label3");
    LockTimeEdit = named(new QSpinBox, "LockTimeEdit");
    // Seconds of inactivity. Fill relies on the spin box to clamp any stored value into this
    // range.
    LockTimeEdit->setRange(30, 3600);
    LockTimeEdit->setSingleStep(10);
    Label3->setBuddy(LockTimeEdit);
    SecondsLabel = named(new QLabel(QStringLiteral("Sekunden")), "SecondsLabel");
    auto* lockNote = named(
        wrapped(QStringLiteral("Die Sperrung wird nur ausgeführt, wenn das Hauptfenster "
                               "geschlossen (Symbol neben der Uhr)  und die Adressinformation "
                               "nicht aktiv ist.")),
        "LockNoteLabel");
    CAPIMonChkBox = named(new QCheckBox(QStringLiteral("&Eingehende Anrufe melden (erfordert "
                                                       "ISDN-Hardware und CAPI 2.0-Treiber)")),
                          "CAPIMonChkBox");

    // The time row is indented 20 pixels under the lock check box it depends on.
    auto* lockRow = new QHBoxLayout;
    lockRow->addSpacing(20);
    lockRow->addWidget(Label3);
    lockRow->addWidget(LockTimeEdit);
    lockRow->addWidget(SecondsLabel);
    lockRow->addStretch();
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(AutoStartChkBox);
    generalLayout->addWidget(ShowAsIconChkBox);
    generalLayout->addSpacing(6);
    generalLayout->addWidget(security);
    generalLayout->addWidget(line());
    generalLayout->addWidget(LockChkBox);
    generalLayout->addLayout(lockRow);
    generalLayout->addWidget(lockNote);
    generalLayout->addSpacing(6);
    generalLayout->addWidget(CAPIMonChkBox);
    generalLayout->addStretch();

    // "Speichern"
    auto* storage = named(new QWidget, "StoragePage");
    auto* folderLabel = named(wrapped(QStringLiteral("O&rdner für Ablage der Datendateien (wenn "
                                                     "leer, dann wird der Standardordner "
                                                     "verwendet):")),
                              "DataPathLabel");
    DataPathEdit = named(new QLineEdit, "DataPathEdit");
    DataPathEdit->setPlaceholderText(DefaultDataFolder());
    folderLabel->setBuddy(DataPathEdit);
    DataPathButton = named(new QPushButton(QStringLiteral("&Durchsuchen...")), "DataPathButton");
    // Not auto-default, so Enter in the page does not open the folder browser.
    DataPathButton->setAutoDefault(false);
    auto* cryptLabel = named(
        wrapped(QStringLiteral("Verschlüsselung der Adressdateien, nach folgendem Ver&fahren:")),
        "CryptLabel");
    CryptCB = named(new QComboBox, "CryptCB");
    // The position of an item is the value Apply stores in DefaultCrypt. Reordering or inserting
    // items changes what stored settings mean.
    CryptCB->addItems({QStringLiteral("BlowFish"), QStringLiteral("TwoFish"),
                       QStringLiteral("Cast128"), QStringLiteral("RC2"), QStringLiteral("RC5"),
                       QStringLiteral("RC6")});
    CryptCB->setToolTip(QStringLiteral(
        "Das gewählte Verfahren wird beim nächsten Speichern einer Adressdatei verwendet. Die "
        "geöffnete Adressdatei wird dadurch nicht sofort neu verschlüsselt."));
    cryptLabel->setBuddy(CryptCB);
    AutoSaveChkBox = named(new QCheckBox(QStringLiteral(" Automatisch beim &Beenden speichern")),
                           "AutoSaveChkBox");
    CreateBAKCB = named(new QCheckBox(QStringLiteral(" Sicherungs&kopie (BAK-Datei) vor dem "
                                                     "Speichern einer bestehenden Datei anlegen.")),
                        "CreateBAKCB");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(DataPathEdit, 1);
    folderRow->addWidget(DataPathButton);
    auto* cryptRow = new QHBoxLayout;
    cryptRow->addWidget(CryptCB);
    cryptRow->addStretch();
    auto* storageLayout = new QVBoxLayout(storage);
    storageLayout->addWidget(folderLabel);
    storageLayout->addLayout(folderRow);
    storageLayout->addSpacing(8);
    storageLayout->addWidget(cryptLabel);
    storageLayout->addLayout(cryptRow);
    storageLayout->addSpacing(8);
    storageLayout->addWidget(AutoSaveChkBox);
    storageLayout->addWidget(CreateBAKCB);
    storageLayout->addStretch();

    // "Style"
    auto* style = named(new QWidget, "StylePage");
    rbStandard = named(new QRadioButton(QStringLiteral("S&tandard")), "rbStandard");
    rbOffice2003blue =
        named(new QRadioButton(QStringLiteral("Office 2003 &blau")), "rbOffice2003blue");
    rbOffice2003silver =
        named(new QRadioButton(QStringLiteral("Office 2003 s&ilber")), "rbOffice2003silver");
    rbOffice2010black =
        named(new QRadioButton(QStringLiteral("Office 2010 sch&warz")), "rbOffice2010black");
    // Each button is registered with its value from StyleValues, not its position. checkedId()
    // therefore returns the ProgramStyle value directly.
    StyleGroup = new QButtonGroup(this);
    auto* styleLayout = new QVBoxLayout(style);
    QRadioButton* const buttons[4] = {rbStandard, rbOffice2003blue, rbOffice2003silver,
                                      rbOffice2010black};
    for (int i = 0; i < 4; ++i) {
        StyleGroup->addButton(buttons[i], StyleValues[i]);
        styleLayout->addWidget(buttons[i]);
    }
    styleLayout->addStretch();

    // "SMS-Versand"
    auto* sms = named(new QWidget, "SMSPage");
    // The sign-up page is offered only by a build that knows its service's gateway: any
    // other address would be a guess that leads nowhere.
    const bool signUp = !ProgramSmsGateway().isEmpty();
    auto* smsNote = named(
        wrapped(signUp ? QStringLiteral("Für den Versand von SMS benötigen Sie ein Benutzerkonto "
                                        "beim SMS-Dienst Zirpel. Das Konto richten Sie auf dessen "
                                        "Webseite ein:")
                       : QStringLiteral("Für den Versand von SMS benötigen Sie ein Benutzerkonto "
                                        "beim SMS-Dienst Zirpel. Tragen Sie den Server Ihres "
                                        "SMS-Gateways und Ihre Zugangsdaten ein.")),
        "SMSNoteLabel");
    // The link label shows text built from user input.
    ZirpelLinkLabel = named(new THTTPLabel, "ZirpelLinkLabel");
    // The host is typed by the user: shown as text, never as markup.
    ZirpelLinkLabel->setTextFormat(Qt::PlainText);
    ZirpelLinkLabel->setVisible(signUp);
    ZirpelHostEdit = named(new QLineEdit, "ZirpelHostEdit");
    ZirpelHostEdit->setToolTip(
        QStringLiteral("Rechnername oder IP-Adresse des SMS-Gateways, wahlweise mit „:Port“"));
    // Unset, the field stays empty: the grey hint shows what belongs there.
    ZirpelHostEdit->setPlaceholderText(QStringLiteral("z. B. sms.example.org:8443"));
    ZirpelUserNameEdit = named(new QLineEdit, "ZirpelUserNameEdit");
    ZirpelPasswordEdit = named(new QLineEdit, "ZirpelPasswordEdit");
    ZirpelPasswordEdit->setEchoMode(QLineEdit::Password);
    // Empty and hidden until Fill learns whether credentials can be kept.
    ZirpelPasswordHint = named(wrapped(QString()), "ZirpelPasswordHint");
    ZirpelPasswordHint->setVisible(false);
    ZirpelHTTPSChkBox =
        named(new QCheckBox(QStringLiteral("Übermittlung per &HTTPS")), "ZirpelHTTPSChkBox");
    // RB1 stands for SMSType 0, and RB2 for any other value.
    ZirpelTypeRB1 =
        named(new QRadioButton(QStringLiteral("SMS ohne Absen&der versenden")), "ZirpelTypeRB1");
    ZirpelTypeRB2 = named(new QRadioButton(QStringLiteral("SMS mit &eigenen Absender versenden")),
                          "ZirpelTypeRB2");
    auto* smsForm = new QFormLayout;
    smsForm->addRow(QStringLiteral("&Zirpel-Server:"), ZirpelHostEdit);
    smsForm->addRow(QStringLiteral("Zirpel-Benutzer&name:"), ZirpelUserNameEdit);
    smsForm->addRow(QStringLiteral("Zirpel-Pass&wort:"), ZirpelPasswordEdit);
    auto* smsLayout = new QVBoxLayout(sms);
    smsLayout->addWidget(smsNote);
    smsLayout->addWidget(ZirpelLinkLabel);
    smsLayout->addSpacing(6);
    smsLayout->addLayout(smsForm);
    smsLayout->addWidget(ZirpelPasswordHint);
    smsLayout->addWidget(ZirpelHTTPSChkBox);
    smsLayout->addWidget(ZirpelTypeRB1);
    smsLayout->addWidget(ZirpelTypeRB2);
    smsLayout->addStretch();

    Pages = named(new QTabWidget, "Pages");
    Pages->addTab(general, QStringLiteral("A&llgemein"));
    Pages->addTab(storage, QStringLiteral("&Speichern"));
    Pages->addTab(style, QStringLiteral("St&yle"));
    Pages->addTab(sms, QStringLiteral("SMS-&Versand"));
    Pages->setAccessibleName(QStringLiteral("Seiten der Einstellungen"));

    auto* box = new QDialogButtonBox;
    OKButton =
        named(box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole), "OKButton");
    CancelButton = named(box->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole),
                         "CancelButton");
    OKButton->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &TCfgDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &TCfgDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(box);
    // The dialog takes the layout's size hint and cannot be resized. It grows or shrinks when the
    // password hint is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The long notes wrap at a width that suits the widest page.
    for (QLabel* label : {lockNote, folderLabel, cryptLabel, smsNote, ZirpelPasswordHint})
        label->setMinimumWidth(420);

    connect(LockChkBox, &QCheckBox::toggled, this, &TCfgDlg::LockChkBoxClick);
    connect(DataPathButton, &QPushButton::clicked, this, &TCfgDlg::DataPathButtonClick);
    // Typing clears a pending refusal. A corrected path is then checked again on OK, instead of OK
    // being blocked once more.
    connect(DataPathEdit, &QLineEdit::textEdited, this, [this] { FPathRefused = false; });
    // Both the host text and the HTTPS box refresh the link whenever they change.
    connect(ZirpelHostEdit, &QLineEdit::textChanged, this, &TCfgDlg::UpdateLink);
    connect(ZirpelHTTPSChkBox, &QCheckBox::toggled, this, &TCfgDlg::UpdateLink);

    // Enter moves on instead of confirming on the first two pages.
    for (QWidget* w : std::initializer_list<QWidget*>{AutoStartChkBox, ShowAsIconChkBox, LockChkBox,
                                                      LockTimeEdit, CAPIMonChkBox, DataPathEdit,
                                                      CryptCB, AutoSaveChkBox, CreateBAKCB})
        w->installEventFilter(this);
    PressButtonsOnReturn(this);
    Pages->setCurrentIndex(0);
    // Run once now, so the link label matches the empty host field before Fill.
    UpdateLink();
}

// The autostart box is only checked when autostart is available. The CAPI box keeps its stored
// state even when disabled, and Apply clears it then.
void TCfgDlg::Fill(const TOptions& options, bool autoStartAvailable, bool autoStart,
                   bool capiAvailable, bool credentialsKept) {
    AutoStartChkBox->setEnabled(autoStartAvailable);
    AutoStartChkBox->setChecked(autoStartAvailable && autoStart);
    ShowAsIconChkBox->setChecked(options.ShowAsIcon);
    LockChkBox->setChecked(options.LockIt);
    LockTimeEdit->setValue(options.LockTime); // the spin box holds it within 30 to 3600
    CAPIMonChkBox->setChecked(options.CAPIMon);
    CAPIMonChkBox->setEnabled(capiAvailable);

    DataPathEdit->setText(options.DataPath);
    // The loaded path counts as checked. Pressing OK without touching it does not check it again.
    FCheckedPath = options.DataPath;
    FPathRefused = false;
    // An out-of-range method number falls back to the first item.
    CryptCB->setCurrentIndex(options.DefaultCrypt < CryptCB->count() ? options.DefaultCrypt : 0);
    AutoSaveChkBox->setChecked(options.AutoSave);
    CreateBAKCB->setChecked(options.CreateBAKFiles);

    // A style the dialog offers no button for selects none.
    StyleGroup->setExclusive(false);
    for (QAbstractButton* button : StyleGroup->buttons())
        button->setChecked(StyleGroup->id(button) == options.ProgramStyle);
    StyleGroup->setExclusive(true);

    const TZirpelSettings& zirpel = options.ZirpelSettings;
    // A host that GatewayHostIsSet rejects leaves the field empty, so the placeholder shows.
    ZirpelHostEdit->setText(GatewayHostIsSet(zirpel.Host) ? zirpel.Host.trimmed() : QString());
    ZirpelUserNameEdit->setText(zirpel.Username);
    ZirpelPasswordEdit->setText(zirpel.Password);
    ZirpelHTTPSChkBox->setChecked(zirpel.HTTPS);
    (zirpel.SMSType != 0 ? ZirpelTypeRB2 : ZirpelTypeRB1)->setChecked(true);
    ZirpelPasswordHint->setVisible(!credentialsKept);
    ZirpelPasswordHint->setText(
        credentialsKept ? QString()
                        : QStringLiteral("Es ist kein Schlüsselbund (Secret Service) erreichbar: "
                                         "Das Passwort wird nur für diese Sitzung gespeichert."));
    // Fill runs the check-box handler directly, because setChecked sends toggled only when the
    // state changes.
    LockChkBoxClick();
}

// Writes every page back except the autostart box. The folder is stored exactly as typed, without
// a check here.
void TCfgDlg::Apply(TOptions& options) const {
    options.ShowAsIcon = ShowAsIconChkBox->isChecked();
    options.DataPath = DataPathEdit->text();
    // A combo with no current item (-1) is stored as 0.
    options.DefaultCrypt = static_cast<std::uint8_t>(std::max(CryptCB->currentIndex(), 0));
    options.AutoSave = AutoSaveChkBox->isChecked();
    options.CreateBAKFiles = CreateBAKCB->isChecked();
    options.LockIt = LockChkBox->isChecked();
    options.LockTime = LockTimeEdit->value();
    TZirpelSettings& zirpel = options.ZirpelSettings;
    // An empty field takes the default back: none, or the gateway the build names.
    const QString host = ZirpelHostEdit->text().trimmed();
    zirpel.Host = host.isEmpty() ? DefaultGatewayHost() : host;
    zirpel.Username = ZirpelUserNameEdit->text();
    zirpel.Password = ZirpelPasswordEdit->text();
    zirpel.HTTPS = ZirpelHTTPSChkBox->isChecked();
    zirpel.SMSType = ZirpelTypeRB1->isChecked() ? 0 : 1;
    // A disabled box counts as off even if it is checked. An unavailable CAPI monitor is therefore
    // saved as off.
    options.CAPIMon = CAPIMonChkBox->isChecked() && CAPIMonChkBox->isEnabled();
    // With no style button checked, the stored style stays as it was.
    if (StyleGroup->checkedId() != -1)
        options.ProgramStyle = static_cast<std::uint8_t>(StyleGroup->checkedId());
}

QUrl TCfgDlg::GatewayHomePage() const {
    QString host = ZirpelHostEdit->text().trimmed();
    if (host.isEmpty())
        host = ProgramSmsGateway();
    if (!IsValidGatewayHost(host))
        return {};
    return WebUrl(QStringLiteral("https://") + host + QStringLiteral("/?Src=Vdx"));
}

// Without a URL, the label is disabled and shows the typed host as plain text.
void TCfgDlg::UpdateLink() {
    const QUrl url = GatewayHomePage();
    ZirpelLinkLabel->setEnabled(!url.isEmpty());
    ZirpelLinkLabel->setUrl(url.toString());
    ZirpelLinkLabel->setText(url.isEmpty() ? ZirpelHostEdit->text().trimmed() : url.toString());
}

// The time label, spin box and unit label are enabled only while locking is on.
void TCfgDlg::LockChkBoxClick() {
    const bool on = LockChkBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, LockTimeEdit, SecondsLabel})
        w->setEnabled(on);
}

// Returns true at once while a check is already running. For example, a message box can take the
// focus and lead back here. CheckDataFolder may rewrite the path, for instance by expanding "~/".
// An empty or usable folder passes silently. A folder that is not writable is warned about but
// kept. A relative or missing folder is refused and cleared.
bool TCfgDlg::DataPathEditExit() {
    if (FChecking)
        return true;
    FChecking = true;
    QString path = DataPathEdit->text();
    const TFolderCheck check = CheckDataFolder(path);
    if (path != DataPathEdit->text())
        DataPathEdit->setText(path); // "~/" expanded
    // Whatever the outcome, the text as it now stands counts as checked, so the same text is not
    // checked again.
    FCheckedPath = DataPathEdit->text();
    bool keep = true;
    switch (check) {
    case TFolderCheck::Empty:
    case TFolderCheck::Usable:
        break;
    case TFolderCheck::NotWritable:
        ShowMessageBox(QStringLiteral("In den Datenordner darf nicht geschrieben werden! "
                                      "Adressdateien können dort nicht gespeichert werden."),
                       QString(), mkWarning, mbtOK);
        break;
    case TFolderCheck::Relative:
        ShowMessageBox(QStringLiteral("Der Datenordner muss als vollständiger Pfad angegeben "
                                      "werden (beginnend mit „/“ oder „~/“)!"),
                       QString(), mkError, mbtOK);
        keep = false;
        break;
    case TFolderCheck::Missing:
        ShowMessageBox(QStringLiteral("Der Datenordner existiert nicht!"), QString(), mkError,
                       mbtOK);
        keep = false;
        break;
    }
    // Clearing both the edit and FCheckedPath keeps them equal, so the empty field is not checked
    // again on OK.
    if (!keep) {
        DataPathEdit->clear();
        FCheckedPath.clear();
    }
    FPathRefused = !keep;
    FChecking = false;
    return keep;
}

// The browser starts in the default folder when the edit is empty, and otherwise in the typed path
// with the home folder expanded. When the browser is cancelled, it returns an empty string and
// nothing changes. A chosen folder is checked at once, because the focus may never leave the edit.
void TCfgDlg::DataPathButtonClick() {
    const QString chosen = GetExistingDirectory(
        this,
        QStringLiteral("Wählen Sie einen Ordner, in dem die Passwortdateien abgelegt werden "
                       "sollen."),
        DataPathEdit->text().isEmpty() ? DefaultDataFolder() : ExpandHome(DataPathEdit->text()));
    if (chosen.isEmpty())
        return;
    // Double quotes are legal in Linux folder names: the choice stays as it is.
    DataPathEdit->setText(chosen);
    DataPathEditExit();
}

void TCfgDlg::accept() {
    // A folder refused on leaving the edit (the press on OK itself may have left it) keeps
    // the dialog open once; one typed and confirmed without leaving the edit is checked now.
    const bool refused = std::exchange(FPathRefused, false);
    // Example: the user types "daten" and clicks OK. The focus leaving the edit refuses and clears
    // it, which sets FPathRefused, so this OK only shows the storage page. A second OK finds ""
    // equal to FCheckedPath and goes on.
    if (refused || (DataPathEdit->text() != FCheckedPath && !DataPathEditExit())) {
        // DataPathEditExit sets the flag when it refuses. Resetting it here keeps the next OK from
        // being blocked by this same refusal.
        FPathRefused = false;
        Pages->setCurrentIndex(1);
        DataPathEdit->setFocus();
        return;
    }
    const QString host = ZirpelHostEdit->text().trimmed();
    // An empty host is allowed here, because Apply replaces it with the default.
    if (!host.isEmpty() && !IsValidGatewayHost(host)) {
        ShowMessageBox(QStringLiteral("Der Server des SMS-Gateways ist ungültig. Erlaubt sind "
                                      "ein Rechnername oder eine IP-Adresse, wahlweise mit "
                                      "„:Port“ (zum Beispiel „sms.example.org:8443“)."),
                       QString(), mkError, mbtOK);
        // Index 3 is the SMS page.
        Pages->setCurrentIndex(3);
        ZirpelHostEdit->setFocus();
        return;
    }
    QDialog::accept();
}

// Updates the enabled state again each time the dialog is shown.
void TCfgDlg::showEvent(QShowEvent* event) {
    LockChkBoxClick();
    QDialog::showEvent(event);
}

// On the watched widgets of the first two pages, Return or Enter moves the focus on, whether or
// not it comes from the keypad, as long as no other modifier is held. With the focus in the data
// folder edit, that move is a focus-out, which triggers the folder check below.
bool TCfgDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            focusNextChild();
            return true;
        }
    } else if (watched == DataPathEdit && event->type() == QEvent::FocusOut) {
        // Another window taking the focus (the message box among them) is no leaving.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The check runs only for a text that differs from the last checked one.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            DataPathEdit->text() != FCheckedPath)
            DataPathEditExit();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vindera
