/*
 * Composes one short message and sends it through the Zirpel client. Every change of text or
 * recipient runs SMSTextChange, which refreshes the count label and enables sending only while the
 * trimmed text has 1 to 160 characters, a recipient is chosen and no request is running.
 * SendBtnClick checks the credentials, the gateway host and the characters the client cannot
 * transmit. It then waits for Send's reply with the controls disabled, and FSending holds off
 * Escape and the close box meanwhile. TSMSOpener gathers the non-empty mobile numbers and runs the
 * dialog modally with them.
 */
#include "dialogs/SMSSendDlg.h"

#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "model/EntryText.h"
#include "telephony/ZirpelSend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace vindera {

namespace {

const QString Product = QStringLiteral("Vindera");

// Restores the cursor on every way out.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is forbidden, so each cursor that is set gets exactly one restore.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

// The flags give a dialog with a title and a close box only, fixed in size.
TSMSSendDlg::TSMSSendDlg(const TZirpelSettings& zirpel, const TProxySettings& proxy, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      FZirpel(zirpel), FProxy(proxy), FZirpelSendClass(std::make_unique<TZirpelSendClass>()) {
    setObjectName(QStringLiteral("SMSSendDlg"));
    setWindowTitle(QStringLiteral("Neue SMS"));
    // Every child is placed with absolute coordinates inside this 450×304 area.
    setFixedSize(450, 304);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 434, 252);

    Label2 = new QLabel(QStringLiteral("&Empfänger der SMS:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 16, 417, 17);

    SMSRecipientCB = new QComboBox(this);
    SMSRecipientCB->setObjectName(QStringLiteral("SMSRecipientCB"));
    SMSRecipientCB->setEditable(false);
    SMSRecipientCB->setGeometry(16, 34, 417, 24);
    Label2->setBuddy(SMSRecipientCB);

    Label1 = new QLabel(QStringLiteral("&Text der SMS:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 66, 417, 17);

    SMSText = new QPlainTextEdit(this);
    SMSText->setObjectName(QStringLiteral("SMSText"));
    SMSText->setGeometry(16, 84, 417, 134);
    SMSText->setTabChangesFocus(true);
    Label1->setBuddy(SMSText);

    SMSCharCountLabel = new QLabel(this);
    SMSCharCountLabel->setObjectName(QStringLiteral("SMSCharCountLabel"));
    SMSCharCountLabel->setGeometry(16, 226, 417, 17);

    SendBtn = new QPushButton(QStringLiteral("SMS &versenden"), this);
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    SendBtn->setGeometry(232, 270, 115, 25);
    SendBtn->setDefault(true);

    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(355, 270, 87, 25);

    connect(SMSText, &QPlainTextEdit::textChanged, this, &TSMSSendDlg::SMSTextChange);
    // The recipient matters for sending too, so an index change also re-checks the Send button.
    connect(SMSRecipientCB, &QComboBox::currentIndexChanged, this, &TSMSSendDlg::SMSTextChange);
    connect(SendBtn, &QPushButton::clicked, this, &TSMSSendDlg::SendBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSMSSendDlg::reject);
    PressButtonsOnReturn(this);
    // Brings the label and button in line with the empty start: "0 Zeichen von 160 Zeichen", with
    // Send disabled.
    SMSTextChange();
}

TSMSSendDlg::~TSMSSendDlg() = default;

void TSMSSendDlg::SetZirpelSendClass(std::unique_ptr<TZirpelSendClass> client) {
    // A null client is ignored, so the dialog keeps the one from its constructor and
    // ZirpelSendClass always has an object to return.
    if (client)
        FZirpelSendClass = std::move(client);
}

QString TSMSSendDlg::MessageText() const {
    QString text = SMSText->toPlainText();
    // For example, "ab\ncd" (5 characters) becomes "ab\r\ncd" (6), so each line break uses two of
    // the 160 characters.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TSMSSendDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is centred on the primary screen's free area after the base show has set the
    // frame. Without a primary screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Recipients may have been added after construction, so the button state is computed again.
    SMSTextChange();
}

void TSMSSendDlg::SMSTextChange() {
    const QString text = MessageText();
    SMSCharCountLabel->setText(
        QStringLiteral("%1 Zeichen von %2 Zeichen").arg(text.size()).arg(SMSMaxLength));
    const qsizetype trimmed = TrimBlanksAndControls(text).size();
    SendBtn->setEnabled(!FSending && trimmed >= 1 && trimmed <= SMSMaxLength &&
                        SMSRecipientCB->currentIndex() >= 0);
}

void TSMSSendDlg::SetBusy(bool busy) {
    FSending = busy;
    // SendBtn is not in this list; its state follows from FSending through SMSTextChange.
    for (QWidget* control : std::initializer_list<QWidget*>{SMSRecipientCB, SMSText, CancelBtn})
        control->setEnabled(!busy);
    SMSTextChange();
}

void TSMSSendDlg::SendBtnClick() {
    // This guards against a second press while a request runs, and against calls made while the
    // button is disabled.
    if (FSending || !SendBtn->isEnabled())
        return;
    // Missing credentials or a missing host show an error, send nothing and leave the dialog open
    // for editing.
    if (FZirpel.Username.isEmpty() || FZirpel.Password.isEmpty()) {
        ShowMessageBox(QStringLiteral("Sie müssen zuerst in der Konfiguration die "
                                      "Zirpel-Zugangsdaten für den SMS-Versand eintragen."),
                       Product, mkError, mbtOK);
        return;
    }
    if (!GatewayHostIsSet(FZirpel.Host)) {
        ShowMessageBox(QStringLiteral("Sie müssen zuerst in der Konfiguration die Adresse des "
                                      "SMS-Gateways eintragen."),
                       Product, mkError, mbtOK);
        return;
    }
    const QString text = TrimBlanksAndControls(MessageText());
    const QString recipient = SMSRecipientCB->currentText();
    QStringList unsendable = TZirpelSendClass::UnsendableCharacters(text);
    // Collects the characters that cannot be sent from the recipient and the credentials as well
    // as the text, each listed once. A character found in both the text and the password appears a
    // single time.
    for (const QString& value : {recipient, FZirpel.Username, FZirpel.Password})
        for (const QString& character : TZirpelSendClass::UnsendableCharacters(value))
            if (!unsendable.contains(character))
                unsendable << character;
    if (!unsendable.isEmpty()) {
        ShowMessageBox(QStringLiteral("Die SMS kann nicht versendet werden, denn diese Zeichen "
                                      "lassen sich nicht übertragen: %1")
                           .arg(unsendable.join(QLatin1Char(' '))),
                       Product, mkError, mbtOK);
        return;
    }

    QString result;
    {
        SetBusy(true);
        TWaitCursor wait;
        result = FZirpelSendClass->Send(FZirpel, text, recipient, FProxy);
    }
    SetBusy(false);

    // Success means only that "ERROR" appears nowhere in the reply; an empty reply also accepts
    // the dialog.
    if (!result.contains(QLatin1String("ERROR"))) {
        accept();
        return;
    }
    // If the reply contains "ErrorText:", only the part from there on is shown; otherwise the
    // whole reply is.
    const qsizetype explanation = result.indexOf(QLatin1String("ErrorText:"));
    ShowMessageBox(QStringLiteral("Die SMS wurde nicht erfolgreich versendet. Fehler: \r\n\r\n") +
                       (explanation >= 0 ? result.mid(explanation) : result),
                   Product, mkError, mbtOK);
}

void TSMSSendDlg::reject() {
    // Escape and the close box wait until the request has ended.
    if (FSending)
        return;
    QDialog::reject();
}

void TSMSSendDlg::closeEvent(QCloseEvent* event) {
    if (FSending) {
        // Ignoring the event keeps the window open while a request runs.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TSMSOpener::SendSMS(QWidget* owner, const QString& mobilPrivate,
                         const QString& mobilBusiness) {
    QStringList numbers;
    // The private number comes first, so index 0 preselects it when present. Blank numbers are
    // dropped, and with none left no dialog appears.
    for (const QString& number : {mobilPrivate, mobilBusiness}) {
        const QString trimmed = TrimBlanksAndControls(number);
        if (!trimmed.isEmpty())
            numbers << trimmed;
    }
    if (numbers.isEmpty())
        return;
    // The settings are read from FOptions at each call, so changes made after the opener was built
    // take effect.
    TSMSSendDlg dialog(FOptions.ZirpelSettings, FOptions.ProxySettings, owner);
    dialog.SMSRecipientCB->addItems(numbers);
    dialog.SMSRecipientCB->setCurrentIndex(0);
    // Prepare runs after the recipients are filled and before exec.
    if (Prepare)
        Prepare(dialog);
    dialog.exec();
}

std::function<void(QWidget*, const QString&, const QString&)> TSMSOpener::Hook() {
    // The callback captures this, so it must not be called after the opener is gone.
    return [this](QWidget* owner, const QString& mobilPrivate, const QString& mobilBusiness) {
        SendSMS(owner, mobilPrivate, mobilBusiness);
    };
}

} // namespace vindera
