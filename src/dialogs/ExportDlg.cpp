/*
 * Builds a small dialog that picks text or HTML output and whether category headings go in. On the
 * export button it asks for a file name and writes the project through ExportToFile. A failed
 * write shows an error naming the file; a written HTML page is opened before the success message.
 * Cancel rejects the dialog.
 */
#include "dialogs/ExportDlg.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "desktop/UrlOpener.h"
#include "desktop/WaitCursor.h"
#include "dialogs/DialogParts.h"
#include "exchange/Export.h"
#include "model/DateTime.h"
#include "shell/AppIdentity.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vindera {

TExportDlg::TExportDlg(const TProjectOptions& project, QWidget* parent)
    : QDialog(parent), FProject(project) {
    setObjectName(QStringLiteral("ExportDlg"));
    setWindowTitle(QStringLiteral("Exportieren"));
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral(" Exportieren nach "), this);
    auto* groupLayout = new QVBoxLayout(group);
    TextRadio = new QRadioButton(QStringLiteral("Export als &Textdatei"), group);
    TextRadio->setObjectName(QStringLiteral("TextRadio"));
    HtmlRadio = new QRadioButton(QStringLiteral("Export als &HTML-Datei"), group);
    HtmlRadio->setObjectName(QStringLiteral("HtmlRadio"));
    TextRadio->setChecked(true);
    groupLayout->addWidget(TextRadio);
    groupLayout->addWidget(HtmlRadio);
    layout->addWidget(group);

    CatHChkBox = new QCheckBox(QStringLiteral(" &Kategorieüberschriften einfügen"), this);
    CatHChkBox->setObjectName(QStringLiteral("CatHChkBox"));
    CatHChkBox->setChecked(true);
    layout->addWidget(CatHChkBox);

    layout->addLayout(OkCancelRow(this, QStringLiteral("&Exportieren"), OKBtn, CancelBtn));

    connect(OKBtn, &QPushButton::clicked, this, &TExportDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    PressButtonsOnReturn(this);
    // The size is fixed at the layout's preferred size, widened to at least 300 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TExportDlg::OKBtnClick() {
    const bool html = HtmlRadio->isChecked();
    // The save dialog asks before it replaces a file.
    const QString fileName =
        html ? GetSaveFileName(this, QStringLiteral("Speichern unter"), QString(),
                               QStringLiteral("HTML-Dateien (*.htm *.html);;Alle Dateien (*)"),
                               QStringLiteral("htm"))
             : GetSaveFileName(this, QStringLiteral("Speichern unter"), QString(),
                               QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"),
                               QStringLiteral("txt"));
    // An empty name means the save dialog was cancelled; nothing is written and no message is
    // shown.
    if (fileName.isEmpty())
        return;

    TExportSettings settings;
    settings.Format = html ? TExportFormat::Html : TExportFormat::Text;
    settings.CategoryHeadings = CatHChkBox->isChecked();
    settings.UserName = FProject.UserName;
    // The clock is read once per click and handed to the export together with the user name and
    // the homepage.
    settings.Now = TClock::Now();
    settings.Homepage = ProgramHomepage();
    bool written;
    {
        // The wait cursor's scope closes before any message box, so the normal cursor returns
        // first.
        TWaitCursor busy;
        written = ExportToFile(fileName, FProject, settings);
    }
    if (!written) {
        ShowMessageBox(QStringLiteral("Fehler beim Speichern der Datei ") + fileName +
                           QStringLiteral("!"),
                       QString(), mkError, mbtOK);
        return;
    }
    // A page no browser could be started for is still written.
    if (html)
        OpenUrl(QUrl::fromLocalFile(fileName));
    ShowMessageBox(QStringLiteral("Export erfolgreich abgeschlossen!"), QString(), mkInformation,
                   mbtOK);
}

} // namespace vindera
