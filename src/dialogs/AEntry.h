#pragma once

// The dialog in which one address is entered or changed. The address commands create
// it for one use, fill it, run it modally and read it back on OK.

#include "model/TypeDef.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vindera {

class TDateField;

class TEntryEditDlg : public QDialog {
    Q_OBJECT

public:
    enum TMode { emNew, emChange };

    // Caption "Neue Adresse" or "Adresse ändern".
    explicit TEntryEditDlg(TMode mode, QWidget* parent = nullptr);
    ~TEntryEditDlg() override;

    TMode Mode() const { return FMode; }

    // The categories in tree order; each item keeps its record (borrowed). Selects none.
    void FillCategories(const QVector<TCatEntry*>& categories);
    // Selects the first item whose CatId equals catId; -1 or no match selects none,
    // and the dialog then selects the first item when it is shown.
    void SelectCategoryId(int catId);
    // nullptr when none is selected.
    TCatEntry* SelectedCategory() const;

    // Every control from the record, except the category (see SelectCategoryId).
    void LoadFrom(const TAddressEntry& entry);
    // CategoryId of the chosen category (kept when none is chosen), the 22 text fields and
    // Birthday (0 for an empty date). LastChanged and Reserved stay as they are.
    void StoreTo(TAddressEntry& entry) const;

    // Refuses while the name is blank or the birthday is no date (after saying so).
    void accept() override;

    // The controls, public for the commands and the tests.
    QComboBox* CatCB = nullptr;
    QTabWidget* PageControl = nullptr;
    // "Allgemein"
    QLineEdit* FirstNameEdit = nullptr;
    QLineEdit* LastNameEdit = nullptr;
    QLineEdit* StreetEdit = nullptr;
    QLineEdit* LocationEdit = nullptr;
    QLineEdit* WWWEdit = nullptr;
    TDateField* BirthdayDateEdit = nullptr;
    // "Privat"
    QLineEdit* PrivateTNEdit = nullptr;
    QLineEdit* PrivateMNEdit = nullptr;
    QLineEdit* PrivateFaxEdit = nullptr;
    QLineEdit* PrivateEmailEdit = nullptr;
    // "Geschäftlich"
    QLineEdit* BusinessTNEdit = nullptr;
    QLineEdit* BusinessMNEdit = nullptr;
    QLineEdit* BusinessFaxEdit = nullptr;
    QLineEdit* BusinessEmailEdit = nullptr;
    // "Bankverbindung"
    QLineEdit* BankEdit = nullptr;
    QLineEdit* BLZEdit = nullptr;
    QLineEdit* KtoNrEdit = nullptr;
    QLineEdit* KontoInhaberEdit = nullptr;
    // "Messenger"
    QLineEdit* ICQEdit = nullptr;
    QLineEdit* MSNEdit = nullptr;
    QLineEdit* YahooEdit = nullptr;
    QLineEdit* OtherEdit = nullptr;
    // "Kommentar"
    QPlainTextEdit* CommentEdit = nullptr;

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildPages();
    void BuildTabOrder();
    void UpdateOK();
    void TrimField(QLineEdit* edit);
    void ShowLinkStyle(QLineEdit* edit, bool asLink);
    void ApplyLinkRule(QLineEdit* edit);
    bool IsTrimmed(const QObject* widget) const;
    bool MovesOnEnter(const QObject* widget) const;
    bool IsLinkField(const QObject* widget) const;

    TMode FMode;
    QVector<QLineEdit*> FTrimmed;
    QVector<QWidget*> FMoveOnEnter;
};

} // namespace vindera
