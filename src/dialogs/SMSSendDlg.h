#pragma once

#include "shell/Options.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vindera {

class TZirpelSendClass;

inline constexpr int SMSMaxLength = 160;

// "Neue SMS": compose a short message to one of an address's mobile numbers and send it
// through the gateway.
class TSMSSendDlg : public QDialog {
    Q_OBJECT

public:
    TSMSSendDlg(const TZirpelSettings& zirpel, const TProxySettings& proxy,
                QWidget* owner = nullptr);
    ~TSMSSendDlg() override;

    QLabel* Label2 = nullptr; // "Empfänger der SMS:"
    QComboBox* SMSRecipientCB = nullptr;
    QLabel* Label1 = nullptr; // "Text der SMS:"
    QPlainTextEdit* SMSText = nullptr;
    QLabel* SMSCharCountLabel = nullptr;
    QPushButton* SendBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The text as it is sent and counted: line breaks as CR LF.
    QString MessageText() const;
    void SMSTextChange();
    void SendBtnClick();

    // The client; tests put in their own.
    TZirpelSendClass& ZirpelSendClass() { return *FZirpelSendClass; }
    void SetZirpelSendClass(std::unique_ptr<TZirpelSendClass> client);

    bool Sending() const { return FSending; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetBusy(bool busy);

    TZirpelSettings FZirpel;
    TProxySettings FProxy;
    std::unique_ptr<TZirpelSendClass> FZirpelSendClass;
    bool FSending = false;
};

// Opens the compose dialog for an address's two mobile numbers, private first; shows nothing
// when both are empty. The main window's "SMS schreiben..." items and the address card call it.
class TSMSOpener {
public:
    explicit TSMSOpener(const TOptions& options) : FOptions(options) {}

    void SendSMS(QWidget* owner, const QString& mobilPrivate, const QString& mobilBusiness);
    // SendSMS as a callback, for whoever offers the command.
    std::function<void(QWidget* owner, const QString& mobilPrivate, const QString& mobilBusiness)>
    Hook();

    // Runs before the dialog is shown; tests set a client of their own here.
    std::function<void(TSMSSendDlg&)> Prepare;

private:
    const TOptions& FOptions;
};

} // namespace vindera
