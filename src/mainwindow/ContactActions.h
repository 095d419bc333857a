#pragma once

// Writing an e-mail to an address and opening its web page, for the address card and the
// main window's commands alike. Questions and failures go to the message box, owned by
// the given window.

#include <QString>

class QWidget;

namespace vindera {

// The address to write to: asks which one when both are present, else the one there is.
// Empty when there is none.
QString ChooseMailAddress(QWidget* owner, const QString& privateMail, const QString& businessMail);

// Opens the mail program for the chosen address; tells the user when it could not start.
void WriteMail(QWidget* owner, const QString& privateMail, const QString& businessMail);

// Opens the web page in the browser; a stored text that is no web address, or a browser
// that could not start, is reported.
void OpenWebSite(QWidget* owner, const QString& webSite);

} // namespace vindera
