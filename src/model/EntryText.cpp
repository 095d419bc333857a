/*
 * Cleans text for the address edit dialog. Trimming works by scanning indices in from both ends. A
 * comment's line breaks are turned between the stored CR LF form and the editor's "\n".
 */
#include "model/EntryText.h"

namespace vindera {

namespace {

bool IsBlankOrControl(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

QString TrimBlanksAndControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlankOrControl(text.at(first)))
        ++first;
    while (last > first && IsBlankOrControl(text.at(last - 1)))
        --last;
    // When there is nothing to cut, the original string is handed back as it is.
    if (first == 0 && last == text.size())
        return text;
    return text.mid(first, last - first);
}

QString CommentToEditor(const QString& stored) {
    QString text = stored;
    // CR LF must be replaced first, because replacing lone CRs first would turn each CR LF into
    // two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString CommentToRecord(const QString& edited) {
    QString text = edited;
    // The editor may hand out paragraph and line separators for pasted text.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace vindera
