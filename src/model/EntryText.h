#pragma once

// Text clean-up shared by the address edit dialog and the commands around it.

#include <QString>

namespace vindera {

// Removes leading and trailing white space and control characters (U+0001, tab,
// line breaks, U+007F..U+009F, ...); QString::trimmed() keeps the control characters.
QString TrimBlanksAndControls(const QString& text);

// The record keeps a comment's lines separated by CR LF; a text editor wants "\n".
// A lone CR counts as a line break as well.
QString CommentToEditor(const QString& stored);
QString CommentToRecord(const QString& edited);

} // namespace vindera
