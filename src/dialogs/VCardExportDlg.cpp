/*
 * A dialog that exports addresses as a vCard file: the whole book, one category, or the addresses
 * handed in as the selection, in vCard 4.0 or 3.0, with bank data optionally added as a note. The
 * constructor builds the widgets and starts on the whole book. Addresses() and Options() read the
 * widget state at the moment they are called. OKBtnClick uses both: it checks that something is
 * chosen, asks for a file name, writes under a wait cursor, and closes the dialog only after a
 * successful write. FProject is a reference, so the project must outlive the dialog.
 */
#include "dialogs/VCardExportDlg.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "desktop/WaitCursor.h"
#include "dialogs/DialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vindera {

namespace {

// Singular only for exactly one: 1 gives "1 Adresse", 0 gives "0 Adressen", 3 gives "3 Adressen".
QString AddressCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 Adresse") : QStringLiteral("%1 Adressen").arg(count);
}

// The one selected address by name, several by their count.
QString SelectedText(const QVector<const TAddressEntry*>& selected) {
    // The two names are joined with a space and trimmed, so FirstName "Anna" with an empty
    // LastName gives "Anna". A single entry with both names empty falls through to the count text,
    // "(1 Adresse)".
    if (selected.size() == 1) {
        const QString name = QStringList({selected.first()->FirstName, selected.first()->LastName})
                                 .join(u' ')
                                 .trimmed();
        // A "&" of the name is shown, not taken for the button's key.
        if (!name.isEmpty())
            return QStringLiteral("Die a&usgewählte Adresse (%1)")
                .arg(QString(name).replace(u'&', QStringLiteral("&&")));
    }
    return QStringLiteral("Die a&usgewählten Adressen (%1)").arg(AddressCount(selected.size()));
}

} // namespace

// The selection is moved into FSelected and shown unchanged by the selected-addresses choice.
TVCardExportDlg::TVCardExportDlg(const TProjectOptions& project,
                                 QVector<const TAddressEntry*> selected, std::int32_t category,
                                 QWidget* parent)
    : QDialog(parent), FProject(project), FSelected(std::move(selected)) {
    setObjectName(QStringLiteral("VCardExportDlg"));
    setWindowTitle(QStringLiteral("vCard exportieren"));
    auto* layout = new QVBoxLayout(this);

    auto* scope = new QGroupBox(QStringLiteral(" Exportieren "), this);
    auto* scopeLayout = new QGridLayout(scope);
    // A project without an AddressList is counted as 0 addresses.
    AllRadio = new QRadioButton(
        QStringLiteral("Das &ganze Adressbuch (%1)")
            .arg(AddressCount(project.AddressList ? project.AddressList->Count() : 0)),
        scope);
    AllRadio->setObjectName(QStringLiteral("AllRadio"));
    CategoryRadio = new QRadioButton(QStringLiteral("Die &Kategorie"), scope);
    CategoryRadio->setObjectName(QStringLiteral("CategoryRadio"));
    CategoryCombo = new QComboBox(scope);
    CategoryCombo->setObjectName(QStringLiteral("CategoryCombo"));
    // Without a CatList the combo stays empty. Each item carries its CatId as data, and Addresses
    // reads it back from there.
    if (project.CatList)
        for (const TCatEntry& entry : *project.CatList)
            CategoryCombo->addItem(entry.CatName, entry.CatId);
    // findData gives -1 for category -1 or for an id not in the list; max then falls back to the
    // first category.
    const int current = CategoryCombo->findData(category);
    CategoryCombo->setCurrentIndex(std::max(current, 0));
    SelectedRadio = new QRadioButton(SelectedText(FSelected), scope);
    SelectedRadio->setObjectName(QStringLiteral("SelectedRadio"));
    // With nothing selected this choice cannot be picked, so an empty FSelected is never returned
    // through it.
    SelectedRadio->setEnabled(!FSelected.isEmpty());
    // With no categories the category choice is disabled, so Addresses never reads data from an
    // empty combo.
    CategoryRadio->setEnabled(CategoryCombo->count() > 0);
    scopeLayout->addWidget(AllRadio, 0, 0, 1, 2);
    scopeLayout->addWidget(CategoryRadio, 1, 0);
    scopeLayout->addWidget(CategoryCombo, 1, 1);
    scopeLayout->addWidget(SelectedRadio, 2, 0, 1, 2);
    scopeLayout->setColumnStretch(1, 1);
    AllRadio->setChecked(true);
    // The combo starts disabled because AllRadio is checked; the toggled connection then keeps it
    // enabled exactly while CategoryRadio is checked.
    CategoryCombo->setEnabled(false);
    connect(CategoryRadio, &QRadioButton::toggled, CategoryCombo, &QComboBox::setEnabled);
    layout->addWidget(scope);

    auto* form = new QFormLayout;
    VersionCombo = new QComboBox(this);
    VersionCombo->setObjectName(QStringLiteral("VersionCombo"));
    // Item data is the enum value as an int; Options converts it back with TVCardVersion(...).
    VersionCombo->addItem(QStringLiteral("vCard 4.0"), int(TVCardVersion::V40));
    VersionCombo->addItem(QStringLiteral("vCard 3.0 (für ältere Telefone)"),
                          int(TVCardVersion::V30));
    form->addRow(QStringLiteral("&Format:"), VersionCombo);
    layout->addLayout(form);

    BankChkBox = new QCheckBox(QStringLiteral(" &Bankverbindungen als Notiz mitexportieren"), this);
    BankChkBox->setObjectName(QStringLiteral("BankChkBox"));
    BankChkBox->setChecked(false);
    layout->addWidget(BankChkBox);

    auto* note = new QLabel(
        QStringLiteral("Die vCard-Datei enthält die Adressen unverschlüsselt. Sie wird so "
                       "gespeichert, dass nur Sie sie lesen können."),
        this);
    note->setObjectName(QStringLiteral("PlainTextNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    layout->addLayout(OkCancelRow(this, QStringLiteral("&Exportieren..."), OKBtn, CancelBtn));

    connect(OKBtn, &QPushButton::clicked, this, &TVCardExportDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    PressButtonsOnReturn(this);
    // At least 420 pixels wide; the height is whatever the layout asks for.
    resize(sizeHint().expandedTo(QSize(420, 0)));
}

// Selection first, then category. Any other state, including AllRadio, falls through to the whole
// book, so AllRadio itself is never read.
QVector<const TAddressEntry*> TVCardExportDlg::Addresses() const {
    if (SelectedRadio->isChecked())
        return FSelected;
    if (CategoryRadio->isChecked())
        return VCardExportCategory(FProject, CategoryCombo->currentData().toInt());
    return VCardExportAll(FProject);
}

TVCardExportOptions TVCardExportDlg::Options() const {
    TVCardExportOptions options;
    options.Version = TVCardVersion(VersionCombo->currentData().toInt());
    options.IncludeBank = BankChkBox->isChecked();
    return options;
}

// Every failure path returns before accept(), so the dialog stays open and the user can change the
// choice or try again.
void TVCardExportDlg::OKBtnClick() {
    const QVector<const TAddressEntry*> addresses = Addresses();
    // For example, an empty category or an empty book: an information message, and no file dialog.
    if (addresses.isEmpty()) {
        ShowMessageBox(QStringLiteral("Es gibt keine Adresse zu exportieren."), QString(),
                       mkInformation, mbtOK);
        return;
    }
    // The save dialog asks before it replaces a file.
    const QString fileName = GetSaveFileName(
        this, QStringLiteral("Speichern unter"), QStringLiteral("adressen.vcf"),
        QStringLiteral("vCard-Dateien (*.vcf);;Alle Dateien (*)"), QStringLiteral("vcf"));
    // An empty name means the save dialog was cancelled: nothing is written.
    if (fileName.isEmpty())
        return;
    QString error;
    bool written;
    {
        // The wait cursor is scoped to the write alone, so it is gone before any message box
        // appears.
        TWaitCursor busy;
        written = ExportVCardFile(fileName, FProject, addresses, Options(), error);
    }
    if (!written) {
        // The writer's own error text is shown as it stands.
        ShowMessageBox(error, QString(), mkError, mbtOK);
        return;
    }
    // Counts the addresses handed to the writer, e.g. "12 Adressen exportiert.".
    ShowMessageBox(QStringLiteral("%1 exportiert.").arg(AddressCount(addresses.size())), QString(),
                   mkInformation, mbtOK);
    accept();
}

} // namespace vindera
