#pragma once

// File and folder choices go through one replaceable presenter, like the message box:
// the program shows QFileDialog, tests queue the answers and read back what was asked.

#include <QFileDialog>
#include <QString>

class QWidget;

namespace vindera {

enum class TFileDialogKind {
    Open,   // an existing file
    Save,   // a file to write
    Folder, // an existing folder
};

struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    QWidget* Parent = nullptr;
    QString Caption;
    // The folder to start in, or a file name (with or without folder) to preselect.
    QString Start;
    // Qt filter lines separated by ";;", e.g. "CSV-Dateien (*.csv);;Alle Dateien (*)".
    QString Filter;
    // For Save: the suffix, without dot, added to a name typed without one.
    QString DefaultSuffix;
    QFileDialog::Options Options;
};

class TFileDialogPresenter {
public:
    virtual ~TFileDialogPresenter() = default;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString Present(const TFileDialogRequest& request) = 0;
};

// The chosen path, or an empty string when cancelled.
QString ChooseFile(const TFileDialogRequest& request);

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter);
// Qt asks before an existing file is overwritten unless options say otherwise.
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, const QString& defaultSuffix = {},
                        QFileDialog::Options options = {});
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start);

// Replaces the presenter; nullptr restores the program's own (QFileDialog).
// Returns the previous one.
TFileDialogPresenter* SetFileDialogPresenter(TFileDialogPresenter* presenter);

} // namespace vindera
