#include "desktop/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace vindera {

namespace {

QMessageBox::Icon IconFor(TMessageKind kind) {
    switch (kind) {
    case mkError:
        return QMessageBox::Critical;
    case mkInformation:
        return QMessageBox::Information;
    case mkQuestion:
    case mkConfirmation:
        return QMessageBox::Question;
    case mkWarning:
        return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsFor(TMessageButtons buttons) {
    switch (buttons) {
    case mbtAbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case mbtOK:
        return QMessageBox::Ok;
    case mbtOKCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case mbtRetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case mbtYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case mbtYesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The button that Escape and the window's close button stand for. Yes/No and
// Abort/Retry/Ignore have none: the user has to pick one of the answers.
QMessageBox::StandardButton CloseButtonFor(TMessageButtons buttons) {
    switch (buttons) {
    case mbtOK:
        return QMessageBox::Ok;
    case mbtOKCancel:
    case mbtRetryCancel:
    case mbtYesNoCancel:
        return QMessageBox::Cancel;
    case mbtAbortRetryIgnore:
    case mbtYesNo:
        break;
    }
    return QMessageBox::NoButton;
}

int ResultFor(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return mrOK;
    case QMessageBox::Abort:
        return mrAbort;
    case QMessageBox::Retry:
        return mrRetry;
    case QMessageBox::Ignore:
        return mrIgnore;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    default:
        return mrCancel;
    }
}

bool IsMainInstruction(TMessageKind kind) {
    return kind == mkError || kind == mkWarning;
}

// A long run without a blank (a path, a line read from a file) would stretch the box past
// the screen: zero-width spaces let it wrap.
QString Breakable(const QString& text) {
    constexpr int MaxRun = 40;
    QString out;
    out.reserve(text.size() + text.size() / MaxRun);
    int run = 0;
    for (QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= MaxRun && !c.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// Escaped, so that a file name with "<" or "&" shows as typed; pre-wrap keeps
// line breaks and spacing of the plain text.
QString MainInstructionHtml(const QString& text) {
    // Rich text breaks the line at CR and again at LF: one break per CR LF.
    const QString lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QStringLiteral("<p style=\"white-space:pre-wrap; font-size:large; font-weight:bold\">") +
           Breakable(lines).toHtmlEscaped() + QStringLiteral("</p>");
}

// QMessageBox would turn "No" or "Abort" into the Escape answer; a box without
// a close button must not be answered by Escape or the title bar.
class TMessageDialog : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool Closable = true;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!Closable && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!Closable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

class TQMessageBoxPresenter final : public TMessagePresenter {
public:
    int Present(const TMessageRequest& request) override {
        QWidget* owner = request.Owner ? request.Owner->window() : QApplication::activeWindow();
        if (owner && IsMainInstruction(request.Kind)) {
            owner->raise();
            owner->activateWindow();
        }

        // On the heap: a window that closes while its box waits takes the box with it.
        QPointer<TMessageDialog> box = new TMessageDialog(
            IconFor(request.Kind), request.Caption, QString(), ButtonsFor(request.Buttons), owner);
        if (IsMainInstruction(request.Kind)) {
            box->setTextFormat(Qt::RichText);
            box->setText(MainInstructionHtml(request.Text));
        } else {
            // Plain: a text that happens to look like markup is shown as it is.
            box->setTextFormat(Qt::PlainText);
            box->setText(Breakable(request.Text));
        }
        const QMessageBox::StandardButton closeButton = CloseButtonFor(request.Buttons);
        box->Closable = closeButton != QMessageBox::NoButton;
        if (box->Closable)
            box->setEscapeButton(closeButton);

        // Also when the program sits in the background or in the tray.
        QTimer::singleShot(0, box, [dialog = box.data()] {
            dialog->raise();
            dialog->activateWindow();
        });
        box->exec();
        if (!box)
            return mrCancel;
        const int result = ResultFor(box->standardButton(box->clickedButton()));
        delete box;
        return result;
    }
};

TQMessageBoxPresenter& DefaultPresenter() {
    static TQMessageBoxPresenter presenter;
    return presenter;
}

TMessagePresenter* CurrentPresenter = nullptr; // nullptr: the QMessageBox presenter

} // namespace

int ShowMessageBox(const QString& text, const QString& caption, TMessageKind kind,
                   TMessageButtons buttons) {
    return ShowMessageBox(nullptr, text, caption, kind, buttons);
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, TMessageKind kind,
                   TMessageButtons buttons) {
    return MessageBoxes().Present(MessageRequest(text, caption, kind, buttons, owner));
}

TMessagePresenter& MessageBoxes() {
    // Looked up at each message: a test may swap the presenter after logic took this one.
    struct TCurrent final : TMessagePresenter {
        int Present(const TMessageRequest& request) override {
            TMessagePresenter* presenter =
                CurrentPresenter ? CurrentPresenter : &DefaultPresenter();
            return presenter->Present(request);
        }
    };
    static TCurrent current;
    return current;
}

TMessagePresenter* SetMessagePresenter(TMessagePresenter* presenter) {
    TMessagePresenter* previous = CurrentPresenter;
    CurrentPresenter = presenter;
    return previous;
}

} // namespace vindera
