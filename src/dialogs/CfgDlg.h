#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vindera {

class THTTPLabel;

struct TOptions;

// What the settings dialog asks of other parts of the program. An unset hook means the part
// is not there: its control is disabled and OK leaves it alone.
struct TCfgDlgHooks {
    // The autostart entry for the desktop login. SetAutoStart shows its own failure message
    // and returns false when the entry could not be changed.
    std::function<bool()> AutoStartEnabled;
    std::function<bool(bool on)> SetAutoStart;
    // The CAPI 2.0 library is present; the incoming-call monitor's state and switch.
    std::function<bool()> CAPIAvailable;
    std::function<bool()> MonitorActive;
    std::function<void(bool on)> SetMonitorActive;
    // The address information window is open.
    std::function<bool()> InfoWindowExists;
};

// "Einstellungen": four pages bound to the program settings. Fill() copies the settings into
// the controls, Apply() copies the controls back; the dialog itself changes nothing else.
class TCfgDlg : public QDialog {
    Q_OBJECT

public:
    explicit TCfgDlg(QWidget* parent = nullptr);

    // The style values of the four style buttons, in the order shown.
    static constexpr int StyleValues[4] = {2, 0, 1, 7};

    // credentialsKept: the password reaches a credential store (otherwise a hint says it is
    // kept for this session only).
    void Fill(const TOptions& options, bool autoStartAvailable, bool autoStart, bool capiAvailable,
              bool credentialsKept);
    void Apply(TOptions& options) const;

    // "Allgemein"
    QCheckBox* AutoStartChkBox = nullptr;
    QCheckBox* ShowAsIconChkBox = nullptr;
    QCheckBox* LockChkBox = nullptr;
    QLabel* Label3 = nullptr; // "Zeit der Inaktivität"
    QSpinBox* LockTimeEdit = nullptr;
    QLabel* SecondsLabel = nullptr;
    QCheckBox* CAPIMonChkBox = nullptr;
    // "Speichern"
    QLineEdit* DataPathEdit = nullptr;
    QPushButton* DataPathButton = nullptr;
    QComboBox* CryptCB = nullptr;
    QCheckBox* AutoSaveChkBox = nullptr;
    QCheckBox* CreateBAKCB = nullptr;
    // "Style"
    QButtonGroup* StyleGroup = nullptr;
    QRadioButton* rbStandard = nullptr;
    QRadioButton* rbOffice2003blue = nullptr;
    QRadioButton* rbOffice2003silver = nullptr;
    QRadioButton* rbOffice2010black = nullptr;
    // "SMS-Versand"
    THTTPLabel* ZirpelLinkLabel = nullptr;
    QLineEdit* ZirpelHostEdit = nullptr;
    QLineEdit* ZirpelUserNameEdit = nullptr;
    QLineEdit* ZirpelPasswordEdit = nullptr;
    QLabel* ZirpelPasswordHint = nullptr;
    QCheckBox* ZirpelHTTPSChkBox = nullptr;
    QRadioButton* ZirpelTypeRB1 = nullptr;
    QRadioButton* ZirpelTypeRB2 = nullptr;

    QTabWidget* Pages = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The gateway's home page for the host in the edit (the build's gateway while it is
    // empty), or an empty URL. Shown as the sign-up link only when the build names a gateway.
    QUrl GatewayHomePage() const;

    void LockChkBoxClick();
    // Checks the folder in the edit: creates it when missing, refuses it (emptying the edit)
    // when it cannot serve. True when the text may be kept.
    bool DataPathEditExit();
    void DataPathButtonClick();

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateLink();

    QString FCheckedPath; // the folder text last checked
    bool FPathRefused = false;
    bool FChecking = false;
};

} // namespace vindera
