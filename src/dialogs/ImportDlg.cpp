/*
 * Runs the CSV import wizard through four pages: a start text, a file page for file name,
 * separator and two options, a mapping page that assigns a file column to each field, and a finish
 * page. Leaving the file page reads the file's first line. Entering the mapping page splits that
 * line into A, the choices every row offers, and clears all mappings. Each row's column 1 holds a
 * caption that starts with the chosen column number, and ImportOptions reads that number back
 * through ShownColumn. The chooser is reached through ChooseColumn, which the constructor sets to
 * ShowColumnChooser.
 */
#include "dialogs/ImportDlg.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "dialogs/DialogParts.h"
#include "dialogs/ImportPage.h"
#include "exchange/TextLines.h"
#include "model/Columns.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vindera {

namespace {

// The column number a row shows, alone or before the column's name; -1 for none.
int ShownColumn(const QString& text) {
    bool ok = false;
    // Takes the text before the first space, so "2 – Ort" and "2" both give 2, while an empty cell
    // or a non-number gives -1.
    const int column = text.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok ? column : -1;
}

} // namespace

// Builds the chooser without showing it, so the caller decides how to run it.
std::unique_ptr<QDialog> NewColumnChooser(QWidget* parent, const QStringList& choices,
                                          int current) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("ColumnChooser"));
    dialog->setWindowTitle(QStringLiteral("Zuordnung festlegen"));
    auto* layout = new QVBoxLayout(dialog.get());
    auto* label = new QLabel(QStringLiteral("&Feld:"), dialog.get());
    auto* box = new QComboBox(dialog.get());
    box->setObjectName(QStringLiteral("ColumnBox"));
    box->setEditable(false);
    box->addItems(choices);
    // Long column names stay readable without making the dialog as wide as the screen.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(32);
    // The box may be narrower than a long name, so each item's tooltip repeats its full text.
    for (int i = 0; i < choices.size(); ++i)
        box->setItemData(i, choices[i], Qt::ToolTipRole);
    // An index outside the list falls back to the first entry, e.g. current 5 with three choices
    // shows index 0.
    box->setCurrentIndex(current >= 0 && current < choices.size() ? current : 0);
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(dialog.get());
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    PressButtonsOnReturn(dialog.get());
    return dialog;
}

std::optional<int> ShowColumnChooser(QWidget* parent, const QStringList& choices, int current) {
    const std::unique_ptr<QDialog> dialog = NewColumnChooser(parent, choices, current);
    // Found by the object name NewColumnChooser gives it, so both names must stay the same.
    const auto* box = dialog->findChild<QComboBox*>(QStringLiteral("ColumnBox"));
    // currentIndex is -1 only when choices was empty, and that case is reported like a cancel.
    if (dialog->exec() != QDialog::Accepted || box->currentIndex() < 0)
        return std::nullopt;
    return box->currentIndex();
}

TImportDlg::TImportDlg(QWidget* parent) : QWizard(parent) {
    setObjectName(QStringLiteral("ImportDlg"));
    setWindowTitle(QStringLiteral("Importieren"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setButtonText(QWizard::BackButton, QStringLiteral("< &Zurück"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Weiter >"));
    setButtonText(QWizard::CancelButton, QStringLiteral("&Abbrechen"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Fertig stellen"));
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                     QWizard::FinishButton, QWizard::CancelButton});
    // Set here rather than at the call site, so a test can replace it after construction and
    // before any row is edited.
    ChooseColumn = ShowColumnChooser;

    // Pages are registered under their TPageId values, so the enum order is the order the pages
    // appear in.
    setPage(StartPage, CreateStartPage());
    setPage(FilePage, CreateFilePage());
    setPage(MappingPage, CreateMappingPage());
    setPage(FinishPage, CreateFinishPage());
    setStartId(StartPage);
    PressButtonsOnReturn(this);
    resize(560, 460);
}

QWizardPage* TImportDlg::CreateStartPage() {
    auto* page = new TImportPage(this);
    page->setObjectName(QStringLiteral("StartPage"));
    page->setTitle(QStringLiteral("Start"));
    auto* layout = new QHBoxLayout(page);
    auto* icon = new QLabel(page);
    QIcon programIcon = QApplication::windowIcon();
    // Without an application icon a standard style icon is used, so the label never shows an empty
    // pixmap.
    if (programIcon.isNull())
        programIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    icon->setPixmap(programIcon.pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    layout->addWidget(
        WrappedLabel(QStringLiteral("Mit diesem Assistenten importieren Sie Adressen aus einer "
                                    "CSV-Datei, einer Textdatei, deren Spalten durch ein "
                                    "Trennzeichen getrennt sind. Jede Zeile der Datei wird zu "
                                    "einer neuen Adresse in der Kategorie „Importierte Daten“.\n\n"
                                    "Klicken Sie auf „Weiter“, um den Import zu beginnen."),
                     page),
        1);
    return page;
}

QWizardPage* TImportDlg::CreateFilePage() {
    auto* page = new TImportPage(this);
    page->setObjectName(QStringLiteral("FilePage"));
    page->setTitle(QStringLiteral("Datei wählen"));
    auto* grid = new QGridLayout(page);

    AddImportFileRow(page, grid, FilenameEdit, BrowseBtn);

    // The separator starts as ";", so the page can be complete as soon as a file is named.
    SepEdit = new QLineEdit(QStringLiteral(";"), page);
    SepEdit->setObjectName(QStringLiteral("SepEdit"));
    SepEdit->setMaximumWidth(80);
    auto* sepLabel = new QLabel(QStringLiteral("&Trennzeichen:"), page);
    sepLabel->setBuddy(SepEdit);
    grid->addWidget(sepLabel, 2, 0, 1, 2);
    grid->addWidget(SepEdit, 3, 0, Qt::AlignLeft);

    HeadChkBox =
        new QCheckBox(QStringLiteral(" In der ersten Zeile befindet sich eine &Kopfzeile"), page);
    HeadChkBox->setObjectName(QStringLiteral("HeadChkBox"));
    RemQuouteChkBox = new QCheckBox(QStringLiteral(" Etwaige Anführungszeichen &löschen"), page);
    RemQuouteChkBox->setObjectName(QStringLiteral("RemQuouteChkBox"));
    grid->addWidget(HeadChkBox, 4, 0, 1, 2);
    grid->addWidget(RemQuouteChkBox, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);

    // Next is enabled only for an existing regular file and a non-empty separator. The two
    // textChanged connections below re-check this through Changed on each edit.
    page->Complete = [this] {
        return !FilenameEdit->text().isEmpty() && QFileInfo(FilenameEdit->text()).isFile() &&
               !SepEdit->text().isEmpty();
    };
    // The first line decides the choices; a file without one keeps the user here.
    page->Validate = [this] { return ReadFirstLine(); };
    connect(FilenameEdit, &QLineEdit::textChanged, page, &TImportPage::Changed);
    connect(SepEdit, &QLineEdit::textChanged, page, &TImportPage::Changed);
    connect(BrowseBtn, &QToolButton::clicked, this, &TImportDlg::BrowseClick);
    return page;
}

QWizardPage* TImportDlg::CreateMappingPage() {
    auto* page = new TImportPage(this);
    // Kept so that FillRows and EditRow can call Changed and have the mapping page's completeness
    // checked again.
    FMappingPage = page;
    page->setObjectName(QStringLiteral("MappingPage"));
    page->setTitle(QStringLiteral("Zuordnung"));
    auto* layout = new QVBoxLayout(page);
    auto* prompt =
        new QLabel(QStringLiteral("Legen Sie die Zuordnung der Feld&inhalte fest."), page);
    layout->addWidget(prompt);
    LV = new QTreeWidget(page);
    prompt->setBuddy(LV);
    LV->setAccessibleName(QStringLiteral("Zuordnung der Feldinhalte"));
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setUniformRowHeights(true);
    LV->setAllColumnsShowFocus(true);
    LV->setHeaderLabels({QStringLiteral("Vdx-Feld"), QStringLiteral("Zu importierende Spalte")});
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row per TLDO value in enum order, so row i stands for field i; ImportOptions relies on
    // this when it fills Columns[i].
    for (int ldo = 0; ldo < LDOCount; ++ldo)
        new QTreeWidgetItem(LV, {LDOCaption(static_cast<TLDO>(ldo)), QString()});
    LV->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Routes the list's key presses through eventFilter, which handles Space and F2.
    LV->installEventFilter(this);
    layout->addWidget(LV, 1);
    layout->addWidget(WrappedLabel(
        QStringLiteral("Klicken Sie doppelt auf ein Feld, um die Zuordnung zu ändern."), page));

    // QWizard calls initializePage each time the page is entered with Weiter, so the choices are
    // rebuilt from the current first line, separator and quote option.
    page->Initialize = [this] { FillRows(); };
    // Going back may change file or separator: the choices start afresh.
    page->Cleanup = [this] {
        for (int i = 0; i < LV->topLevelItemCount(); ++i)
            LV->topLevelItem(i)->setText(1, QString());
    };
    // Finishing needs a mapping that ImportOptions().AnyMapped() accepts; until then the page
    // stays incomplete.
    page->Complete = [this] { return ImportOptions().AnyMapped(); };
    connect(LV, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { EditRow(row); });
    connect(LV, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* row) {
        // A left press on an unmapped row opens the chooser at once. A row that is already mapped
        // needs a double click, Space or F2, so selecting it does not reopen the chooser.
        if (row && row->text(1).isEmpty() && QApplication::mouseButtons() == Qt::LeftButton)
            EditRow(row);
    });
    return page;
}

QWizardPage* TImportDlg::CreateFinishPage() {
    auto* page = new TImportPage(this);
    page->setObjectName(QStringLiteral("FinishPage"));
    page->setTitle(QStringLiteral("Fertig"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        WrappedLabel(QStringLiteral("Der Import kann jetzt durchgeführt werden."), page));
    layout->addWidget(WrappedLabel(QStringLiteral("Klicken Sie auf „Fertig stellen“, um die "
                                                  "Adressen zu importieren."),
                                   page));
    layout->addStretch(1);
    return page;
}

void TImportDlg::BrowseClick() {
    const QString chosen =
        GetOpenFileName(this, QStringLiteral("Datei öffnen"), FilenameEdit->text(),
                        QStringLiteral("CSV-Dateien (*.csv *.CSV);;Text-Dateien (*.txt *.TXT)"));
    if (!chosen.isEmpty())
        FilenameEdit->setText(chosen);
}

bool TImportDlg::ReadFirstLine() {
    QStringList lines;
    QString error;
    // On failure the error is shown and false keeps the wizard on the file page through Validate.
    // On success lines.first() requires at least one line.
    if (!ReadTextLines(FilenameEdit->text(), lines, error)) {
        ShowMessageBox(error, QString(), mkError, mbtOK);
        return false;
    }
    FFirstLine = lines.first();
    return true;
}

void TImportDlg::FillRows() {
    QString line = FFirstLine;
    // Quotes are removed from the whole line before SplitFields sees it, so the choices reflect
    // the option as it is now set.
    if (RemQuouteChkBox->isChecked())
        line.remove(QLatin1Char('"'));
    A = SplitFields(line, SepEdit->text());
    // Clears all mappings, because a column number chosen for an earlier split may no longer fit.
    for (int i = 0; i < LV->topLevelItemCount(); ++i)
        LV->topLevelItem(i)->setText(1, QString());
    LV->setCurrentItem(LV->topLevelItem(0));
    // The mapping is now empty, so Changed lets the wizard re-check Complete and update its
    // buttons.
    static_cast<TImportPage*>(FMappingPage)->Changed();
}

void TImportDlg::EditRow(QTreeWidgetItem* row) {
    // Does nothing without a row, without choices or without a chooser, so a key press on an empty
    // list is harmless.
    if (!row || A.isEmpty() || !ChooseColumn)
        return;
    LV->setCurrentItem(row);
    const int current = ShownColumn(row->text(1));
    // A number this file lacks (the row was mapped for another file) starts at the first.
    const auto chosen = ChooseColumn(this, A, current >= 0 && current < A.size() ? current : 0);
    if (!chosen)
        return;
    // Stores the caption rather than the bare index, and ShownColumn reads the number back from
    // its first word.
    row->setText(1, ColumnCaption(*chosen));
    static_cast<TImportPage*>(FMappingPage)->Changed();
}

bool TImportDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LV && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space and F2 open the chooser for the current row and are consumed, so the tree does not
        // also act on them. Other keys pass through.
        if (key == Qt::Key_Space || key == Qt::Key_F2) {
            EditRow(LV->currentItem());
            return true;
        }
    }
    return QWizard::eventFilter(watched, event);
}

QString TImportDlg::ColumnCaption(int column) const {
    // A first line of headings names the columns; otherwise it is data like any other line.
    if (HeadChkBox->isChecked() && column >= 0 && column < A.size() &&
        !A[column].trimmed().isEmpty())
        return QStringLiteral("%1 – %2").arg(column).arg(A[column].trimmed());
    return QString::number(column);
}

QString TImportDlg::FileName() const {
    return FilenameEdit->text();
}

TCsvImportOptions TImportDlg::ImportOptions() const {
    TCsvImportOptions options;
    options.Separator = SepEdit->text();
    options.Header = HeadChkBox->isChecked();
    options.RemoveQuotes = RemQuouteChkBox->isChecked();
    // Row i fills Columns[i], and a row without a caption gives -1. The bound on LDOCount keeps i
    // inside the fields even if the list had more rows.
    for (int i = 0; i < LV->topLevelItemCount() && i < LDOCount; ++i)
        options.Columns[i] = ShownColumn(LV->topLevelItem(i)->text(1));
    return options;
}

} // namespace vindera
