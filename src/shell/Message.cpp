/*
 * Builds message requests; MessageRequest fills one and replaces an empty caption with
 * DefaultCaption's German caption for its kind.
 */
#include "shell/Message.h"

namespace vindera {

QString DefaultCaption(TMessageKind kind) {
    switch (kind) {
    case mkError:
        return QStringLiteral("Fehler");
    case mkInformation:
        return QStringLiteral("Information");
    case mkQuestion:
        return QStringLiteral("Frage");
    case mkWarning:
        return QStringLiteral("Warnung");
    case mkConfirmation:
        return QStringLiteral("Bestätigung");
    }
    // A value outside the enum gets an empty caption.
    return QString();
}

TMessageRequest MessageRequest(const QString& text, const QString& caption, TMessageKind kind,
                               TMessageButtons buttons, QWidget* owner) {
    TMessageRequest request;
    request.Owner = owner;
    request.Text = text;
    request.Caption = caption.isEmpty() ? DefaultCaption(kind) : caption;
    request.Kind = kind;
    request.Buttons = buttons;
    return request;
}

} // namespace vindera
