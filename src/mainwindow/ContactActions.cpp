/*
 * Opens the mail program or the browser for a record's addresses and shows an error box when the
 * URL cannot be opened.
 */
#include "mainwindow/ContactActions.h"

#include "desktop/MessageBox.h"
#include "desktop/UrlOpener.h"

namespace vindera {

QString ChooseMailAddress(QWidget* owner, const QString& privateMail, const QString& businessMail) {
    // The user is asked only when both addresses exist: Yes picks the private address, and any
    // other answer picks the business one.
    if (!privateMail.isEmpty() && !businessMail.isEmpty())
        return ShowMessageBox(owner,
                              QStringLiteral("An die private E-Mail-Adresse schreiben? "
                                             "(Ansonsten die geschäftliche E-Mail-Adresse)"),
                              QString(), mkConfirmation, mbtYesNo) == mrYes
                   ? privateMail
                   : businessMail;
    // Otherwise the address that is present is used; with neither, the result is empty and
    // WriteMail does nothing.
    return privateMail.isEmpty() ? businessMail : privateMail;
}

void WriteMail(QWidget* owner, const QString& privateMail, const QString& businessMail) {
    const QString address = ChooseMailAddress(owner, privateMail, businessMail);
    if (address.isEmpty())
        return;
    // When the mail URL cannot be opened, a message box appears and nothing else happens.
    if (!OpenUrl(MailtoUrl(address)))
        ShowMessageBox(owner, QStringLiteral("Ihr E-Mail-Programm konnte nicht geöffnet werden!"),
                       QString(), mkError, mbtOK);
}

void OpenWebSite(QWidget* owner, const QString& webSite) {
    if (webSite.isEmpty())
        return;
    // A text that is no web address must not start a file or a program: it is refused
    // like a browser that cannot be started.
    if (!OpenUrl(WebUrl(webSite)))
        ShowMessageBox(owner, QStringLiteral("Ihr WWW-Browser konnte nicht geöffnet werden!"),
                       QString(), mkError, mbtOK);
}

} // namespace vindera
