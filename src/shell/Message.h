#pragma once

// What logic hands to whoever shows messages: the text, the kind and the buttons of one
// message, and the interface of the one who answers. The core never shows a message itself;
// the GUI's message box presents these, tests script the answers.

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

// Shows messages and returns the pressed button (TMessageResult).
class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    virtual int Present(const TMessageRequest& request) = 0;
};

// "Fehler", "Information", "Frage", "Warnung", "Bestätigung".
QString DefaultCaption(TMessageKind kind);

// A request with the caption resolved: an empty caption takes the kind's default.
TMessageRequest MessageRequest(const QString& text, const QString& caption, TMessageKind kind,
                               TMessageButtons buttons, QWidget* owner = nullptr);

} // namespace vindera
