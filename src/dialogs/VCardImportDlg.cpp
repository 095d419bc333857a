/*
 * A two-page wizard for a vCard import. The file page takes a file and the category for cards
 * without one. The preview page lists what the import would do. Leaving the file page runs
 * ReadPlan, which fills FPlan; the preview page's Initialize hook turns FPlan into text, and its
 * Complete hook allows finishing only when the plan holds addresses. FCategories is a reference to
 * the caller's list, used for the combo, for planning and for the summary; nothing here adds to
 * it. The caller collects the result through Plan() or TakePlan().
 */
#include "dialogs/VCardImportDlg.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "desktop/WaitCursor.h"
#include "dialogs/DialogParts.h"
#include "dialogs/ImportPage.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vindera {

// FCategories is held by reference, so the category list must outlive the wizard.
TVCardImportDlg::TVCardImportDlg(const TCatList& categories, QWidget* parent)
    : QWizard(parent), FCategories(categories) {
    setObjectName(QStringLiteral("VCardImportDlg"));
    setWindowTitle(QStringLiteral("vCard importieren"));
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::NextButton, QStringLiteral("&Weiter >"));
    setButtonText(QWizard::BackButton, QStringLiteral("< &Zurück"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Importieren"));
    setButtonText(QWizard::CancelButton, QStringLiteral("&Abbrechen"));
    // Pages are registered under the TPageId values, and the wizard starts on the file page.
    setPage(FilePage, CreateFilePage());
    setPage(PreviewPage, CreatePreviewPage());
    setStartId(FilePage);
    PressButtonsOnReturn(this);
    resize(560, 420);
}

QWizardPage* TVCardImportDlg::CreateFilePage() {
    auto* page = new TImportPage(this);
    page->setObjectName(QStringLiteral("FilePage"));
    page->setTitle(QStringLiteral("vCard-Datei wählen"));
    page->setSubTitle(QStringLiteral(
        "Adressen aus Telefonen, E-Mail-Programmen und anderen Adressbüchern (vCard 2.1, 3.0 "
        "und 4.0)."));
    auto* grid = new QGridLayout(page);

    AddImportFileRow(page, grid, FilenameEdit, BrowseBtn);

    CategoryCombo = new QComboBox(page);
    CategoryCombo->setObjectName(QStringLiteral("CategoryCombo"));
    // Editable with NoInsert: a typed name stays in the edit text, is read back through
    // currentText, and never becomes a combo item.
    CategoryCombo->setEditable(true);
    CategoryCombo->setInsertPolicy(QComboBox::NoInsert);
    // The import name is listed first only when no category of that name exists yet; otherwise it
    // appears just once, among the existing categories.
    const QString importName = VCardImportCategoryName();
    std::int32_t existing = -1;
    if (!CategoryExists(FCategories, importName, existing))
        CategoryCombo->addItem(importName);
    for (const TCatEntry& category : FCategories)
        CategoryCombo->addItem(category.CatName);
    CategoryCombo->setCurrentText(importName);
    auto* categoryLabel = new QLabel(QStringLiteral("Adressen ohne &Kategorie kommen in:"), page);
    categoryLabel->setBuddy(CategoryCombo);
    CategoryCombo->lineEdit()->setAccessibleName(QStringLiteral("Kategorie für Adressen ohne"));
    grid->addWidget(categoryLabel, 2, 0, 1, 2);
    grid->addWidget(CategoryCombo, 3, 0);
    grid->addWidget(WrappedLabel(QStringLiteral("Karten mit Kategorie kommen in die Kategorie "
                                                "gleichen Namens; fehlende Kategorien werden "
                                                "angelegt."),
                                 page),
                    4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    // The file must exist as a regular file, and the category text must not be blank: "   " counts
    // as empty.
    page->Complete = [this] {
        return QFileInfo(FilenameEdit->text()).isFile() &&
               !CategoryCombo->currentText().trimmed().isEmpty();
    };
    // Running ReadPlan here fills FPlan before the preview page's Initialize reads it.
    page->Validate = [this] { return ReadPlan(); };
    // Both edits report Changed, so the page can check Complete again as the user types.
    connect(FilenameEdit, &QLineEdit::textChanged, page, &TImportPage::Changed);
    connect(CategoryCombo, &QComboBox::currentTextChanged, page, &TImportPage::Changed);
    connect(BrowseBtn, &QToolButton::clicked, this, &TVCardImportDlg::BrowseClick);
    return page;
}

QWizardPage* TVCardImportDlg::CreatePreviewPage() {
    auto* page = new TImportPage(this);
    page->setObjectName(QStringLiteral("PreviewPage"));
    page->setTitle(QStringLiteral("Vorschau"));
    page->setSubTitle(QStringLiteral("Noch ist nichts geändert. „Importieren“ übernimmt die "
                                     "Adressen in das Adressbuch."));
    auto* layout = new QVBoxLayout(page);
    PreviewText = new QPlainTextEdit(page);
    PreviewText->setObjectName(QStringLiteral("PreviewText"));
    PreviewText->setReadOnly(true);
    PreviewText->setAccessibleName(QStringLiteral("Vorschau"));
    PreviewText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(PreviewText);
    // Rebuilt from FPlan and the current default category each time the page is entered, so going
    // back and changing the category updates the text.
    page->Initialize = [this] {
        PreviewText->setPlainText(
            VCardPlanSummary(FPlan, DefaultCategory(), FCategories).join(u'\n'));
    };
    // Nothing to add: nothing to finish.
    page->Complete = [this] { return !FPlan.Addresses.isEmpty(); };
    page->setFinalPage(true);
    return page;
}

QString TVCardImportDlg::FileName() const {
    return FilenameEdit->text();
}

// Trimmed in the same way as the blank check in the file page's Complete hook.
QString TVCardImportDlg::DefaultCategory() const {
    return CategoryCombo->currentText().trimmed();
}

void TVCardImportDlg::BrowseClick() {
    const QString fileName =
        GetOpenFileName(this, QStringLiteral("vCard-Datei öffnen"), FilenameEdit->text(),
                        QStringLiteral("vCard-Dateien (*.vcf *.vcard);;Alle Dateien (*)"));
    // A cancelled file dialog returns an empty name and keeps the previous file.
    if (!fileName.isEmpty())
        FilenameEdit->setText(fileName);
}

// The planner's error text is shown after the wait cursor is gone; the result decides whether the
// file page may be left.
bool TVCardImportDlg::ReadPlan() {
    QString error;
    bool read;
    {
        TWaitCursor busy;
        // The default QLocale is handed to the planner.
        read = PlanVCardImportFile(FileName(), FCategories, QLocale(), FPlan, error);
    }
    if (!read)
        ShowMessageBox(error, QString(), mkError, mbtOK);
    return read;
}

} // namespace vindera
