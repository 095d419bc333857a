#pragma once

#include <QString>

class QWidget;

namespace vindera {

enum TMessageKind {
    mkError = 0,
    mkInformation = 1,
    mkQuestion = 2,
    mkWarning = 3,
    mkConfirmation = 4,
};

enum TMessageButtons {
    mbtAbortRetryIgnore = 1,
    mbtOK = 2,
    mbtOKCancel = 4,
    mbtRetryCancel = 8,
    mbtYesNo = 16,
    mbtYesNoCancel = 32,
};

// The pressed button; closing the box counts as Cancel where Cancel is offered.
enum TMessageResult {
    mrOK = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

struct TMessageRequest {
    QString Text;
    QString Caption; // already resolved: never empty
    TMessageKind Kind = mkError;
    TMessageButtons Buttons = mbtOK;
    // The window the box belongs to and stacks above; nullptr: the active window.
    QWidget* Owner = nullptr;
};

// Shows messages; the program has one, tests install their own to script answers.
class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    virtual int Present(const TMessageRequest& request) = 0;
};

// "Fehler", "Information", "Frage", "Warnung", "Bestätigung".
QString DefaultCaption(TMessageKind kind);

// Shows a modal message and returns the pressed button (TMessageResult).
// An empty caption takes the kind's default caption.
int ShowMessageBox(const QString& text, const QString& caption, TMessageKind kind,
                   TMessageButtons buttons);
// The same, owned by the given window: for windows that stay on top of others, whose
// messages would otherwise open beneath them.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, TMessageKind kind,
                   TMessageButtons buttons);

// Replaces the presenter; nullptr restores the program's own (QMessageBox).
// Returns the previous one.
TMessagePresenter* SetMessagePresenter(TMessagePresenter* presenter);

} // namespace vindera
