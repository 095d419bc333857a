/*
 * Routes every file and folder choice through one presenter: the one set with
 * SetFileDialogPresenter, or else a built-in one that shows a modal QFileDialog. The Get* wrappers
 * fill a TFileDialogRequest and call ChooseFile, which picks the presenter anew on each call.
 */
#include "desktop/FileDialogs.h"

#include <QFileDialog>

namespace vindera {

namespace {

class TQtFileDialogs final : public TFileDialogPresenter {
public:
    QString Present(const TFileDialogRequest& request) override {
        QFileDialog dialog(request.Parent, request.Caption, request.Start, request.Filter);
        // Options are applied first because setOptions replaces all flags; the Folder case then
        // adds ShowDirsOnly on top.
        dialog.setOptions(request.Options);
        switch (request.Kind) {
        case TFileDialogKind::Open:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case TFileDialogKind::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(request.DefaultSuffix);
            break;
        case TFileDialogKind::Folder:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        }
        // Cancelling or closing the dialog gives an empty string; an accepted dialog gives the
        // first selected path.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }
};

// Created on first use and kept until the program exits.
TQtFileDialogs& QtFileDialogs() {
    static TQtFileDialogs dialogs;
    return dialogs;
}

// Not owned: SetFileDialogPresenter only stores the pointer, so the caller must keep the presenter
// alive while it is set.
TFileDialogPresenter* gPresenter = nullptr;

} // namespace

QString ChooseFile(const TFileDialogRequest& request) {
    TFileDialogPresenter* presenter = gPresenter ? gPresenter : &QtFileDialogs();
    return presenter->Present(request);
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter) {
    // The empty braces leave DefaultSuffix and Options empty.
    return ChooseFile({TFileDialogKind::Open, parent, caption, start, filter, {}, {}});
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, const QString& defaultSuffix,
                        QFileDialog::Options options) {
    return ChooseFile(
        {TFileDialogKind::Save, parent, caption, start, filter, defaultSuffix, options});
}

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) {
    return ChooseFile({TFileDialogKind::Folder, parent, caption, start, {}, {}, {}});
}

TFileDialogPresenter* SetFileDialogPresenter(TFileDialogPresenter* presenter) {
    TFileDialogPresenter* previous = gPresenter;
    gPresenter = presenter;
    return previous;
}

} // namespace vindera
