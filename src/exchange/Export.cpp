/*
 * Builds the export of the book as lines of tab-separated values and writes them either as plain
 * text or as an HTML page. ForEachExportLine produces a caption line followed by one line per
 * address, each starting with its category's name. WriteText and WriteHtml consume that stream,
 * start a new group whenever the leading name changes, and leave that name out of the row itself.
 * All output passes through TChunkWriter, which gathers text and writes UTF-8 to the device in
 * large pieces, remembering a failed write so WriteExport can report it at the end.
 */
#include "exchange/Export.h"

#include "exchange/PrivateFile.h"
#include "model/Columns.h"
#include "model/DateText.h"
#include "model/DateTime.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>

namespace vindera {

namespace {

// Entity names for U+00A0 to U+00FF, indexed by code point minus 0xA0: 96 entries for the 96 code
// points, so U+00E4 reads entry 0x44, "auml".
const char* const kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

constexpr QChar kTab = u'\t';
// Flush threshold in characters, 65536; the buffer can pass it by the last text added before it is
// flushed.
constexpr qsizetype kChunkChars = 1 << 16;

// The blank and every control character below it count as trailing space; this includes the tab,
// so the separators of empty values at a row's end go too.
bool IsTrimmed(QChar c) {
    return c.unicode() <= 0x20;
}

// Removes blanks and control characters at the end: empty last columns disappear.
void TrimEnd(QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsTrimmed(text.at(end - 1)))
        --end;
    text.truncate(end);
}

bool IsBreak(QChar c) {
    return c == u'\t' || c == u'\r' || c == u'\n';
}

// A value in its column: a tab or line break would start another column or line.
void AppendValue(QString& line, QStringView value, bool first = false) {
    // Every value but a line's first is preceded by its separator.
    if (!first)
        line += kTab;
    // The fast path appends the view unchanged; otherwise each tab, CR or LF becomes one blank, so
    // "a\tb" gives "a b" and the column count is kept.
    if (std::none_of(value.begin(), value.end(), IsBreak)) {
        line += value;
        return;
    }
    for (QChar c : value)
        line += IsBreak(c) ? QChar(u' ') : c;
}

// An empty comment is written as "n/a"; CR becomes a blank and LF is removed, so "x\r\ny" gives "x
// y".
QString CommentValue(const QString& comment) {
    if (comment.isEmpty())
        return QStringLiteral("n/a");
    QString text = comment;
    text.replace(QChar(u'\r'), QChar(u' '));
    text.remove(QChar(u'\n'));
    return text;
}

QString ExportDate(const QDate& date, const QLocale& locale) {
    return locale.toString(date, DateFieldFormat(locale));
}

// What the column values need from the locale, worked out once per export.
struct TValueFormat {
    explicit TValueFormat(const QLocale& locale)
        : Locale(locale), Date(DateFieldFormat(locale)), Time(LongTimeFormat(locale)) {}
    QLocale Locale;
    QString Date; // always with a four-digit year
    QString Time;
};

QString ColumnValue(const TAddressEntry& entry, const QString& catName, TLDO column,
                    const TValueFormat& format) {
    switch (column) {
    case ldoCategory:
        return catName;
    case ldoBirthday: {
        // Zero stands for no birthday and gives an empty value, as does a stored value that
        // converts to an invalid date.
        if (entry.Birthday == 0)
            return {};
        const QDate date = DateTimeToQDate(entry.Birthday);
        return date.isValid() ? format.Locale.toString(date, format.Date) : QString();
    }
    case ldoComment:
        return CommentValue(entry.Comment);
    case ldoLastChanged: {
        const QDateTime moment = DateTimeToQDateTime(entry.LastChanged);
        if (!moment.isValid())
            return {};
        return format.Locale.toString(moment.date(), format.Date) + QLatin1Char(' ') +
               format.Locale.toString(moment.time(), format.Time);
    }
    default:
        break;
    }
    // Columns without a case above are read from their text member; a column with none gives an
    // empty value.
    if (const auto field = LDOTextField(column))
        return entry.*field;
    return {};
}

// Collects UTF-8 output and hands it to the device in large pieces.
class TChunkWriter {
public:
    explicit TChunkWriter(QIODevice& device) : FDevice(device) { FBuffer.reserve(kChunkChars); }
    void Add(QStringView text) {
        FBuffer += text;
        // Flushing once the buffer reaches kChunkChars keeps memory bounded while the device gets
        // few, large writes.
        if (FBuffer.size() >= kChunkChars)
            Flush();
    }
    void AddRaw(QByteArrayView bytes) {
        // Buffered text goes out first, so the raw bytes land at their place in the stream.
        Flush();
        Write(bytes);
    }
    // Must be called last: text below the threshold stays in the buffer until then.
    bool Finish() {
        Flush();
        return FOk;
    }

private:
    void Flush() {
        if (FBuffer.isEmpty())
            return;
        Write(FBuffer.toUtf8());
        FBuffer.clear();
    }
    void Write(QByteArrayView bytes) {
        // Once a write comes up short, FOk stays false and every later write is skipped, so Finish
        // reports the failure.
        if (FOk && FDevice.write(bytes.data(), bytes.size()) != bytes.size())
            FOk = false;
    }
    QIODevice& FDevice;
    QString FBuffer;
    bool FOk = true;
};

// Font tag opened before each cell and heading text; each use is closed by a literal "</font>".
const QString kFont = QStringLiteral("<font face=\"Verdana, Arial, Helvetica\" size=\"2\">");

// Without a homepage only the first text is returned; in HTML the encoded address serves as both
// link target and link text.
QString FooterFirstLine(const QString& homepage, bool html) {
    QString line = QStringLiteral("Erstellt mit Vindera (Vdx)");
    if (homepage.isEmpty())
        return line;
    line += QStringLiteral(" * Infos: ");
    if (!html)
        return line + homepage;
    const QString link = HtmlEncode(homepage);
    return line + QStringLiteral("<a href=\"%1\">%1</a>").arg(link);
}

void WriteText(TChunkWriter& out, const TProjectOptions& project, const TExportSettings& settings) {
    const QString crlf = QStringLiteral("\r\n");
    // Written raw because these bytes are already UTF-8; the buffer is still empty, so they come
    // first in the file.
    out.AddRaw("\xEF\xBB\xBF");
    out.Add(settings.UserName + QStringLiteral("s Adressen") + crlf + crlf);

    QString header;
    bool first = true;
    bool bodyEmpty = true;
    QString previousKey;
    ForEachExportLine(project, ExportColumns(), settings.Locale, [&](const QString& line) {
        // The first line delivered is the caption line; it is kept and written at the start of
        // each group.
        if (header.isNull()) {
            header = line;
            return;
        }
        // The part before the first tab is the category name used as group key; the row written is
        // the rest. A line without a tab is all key and gives an empty row.
        const qsizetype tab = line.indexOf(kTab);
        const QStringView key = tab < 0 ? QStringView(line) : QStringView(line).left(tab);
        const QStringView row = tab < 0 ? QStringView() : QStringView(line).sliced(tab + 1);
        // A new group starts at the first row and whenever the name changes; consecutive rows with
        // the same name, even from two categories, stay in one group.
        if (first || key != previousKey) {
            if (settings.CategoryHeadings) {
                // A blank line separates groups but does not precede the first one.
                if (!bodyEmpty)
                    out.Add(crlf);
                out.Add(QStringLiteral("Kategorie: "));
                out.Add(key);
                out.Add(crlf + crlf);
                out.Add(header);
                out.Add(crlf);
            } else if (first) {
                out.Add(header);
                out.Add(crlf);
            }
            previousKey = key.toString();
            first = false;
        }
        out.Add(row);
        out.Add(crlf);
        bodyEmpty = false;
    });
    // The footer follows two line ends; the closing line ends the output without a line break.
    out.Add(crlf + crlf + FooterFirstLine(settings.Homepage, false) + crlf + ExportClosingLine());
}

// Writes one table row starting at cell from: 0 for the captions, 1 for data rows so the category
// name is left out. All cells get the same width.
void AddCells(TChunkWriter& out, const QString& width, const QList<QStringView>& cells,
              qsizetype from, bool bold) {
    out.Add(QStringLiteral("<tr>"));
    for (qsizetype i = from; i < cells.size(); ++i) {
        out.Add(QStringLiteral("<td width=\""));
        out.Add(width);
        out.Add(QStringLiteral("\">"));
        out.Add(kFont);
        if (bold)
            out.Add(QStringLiteral("<b>"));
        out.Add(cells[i]);
        out.Add(bold ? QStringLiteral("</b></font></td>") : QStringLiteral("</font></td>"));
    }
    out.Add(QStringLiteral("</tr>"));
}

void WriteHtml(TChunkWriter& out, const TProjectOptions& project, const TExportSettings& settings) {
    const QString user = HtmlEncode(settings.UserName);
    const QString stamp =
        ExportDate(settings.Now.date(), settings.Locale) + QLatin1Char(' ') +
        settings.Locale.toString(settings.Now.time(), LongTimeFormat(settings.Locale));
    out.Add(QStringLiteral("<html><head><meta http-equiv=\"Content-Language\" content=\"de\">"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=utf-8\"><meta name=\"GENERATOR\" content=\"Vindera "
                           "(Vdx)\"><title>%1s Adressen</title></head><body>")
                .arg(user));
    out.Add(QStringLiteral("<p>%1<b>%2s Adressen</b></font></p><p>%1%3</font></p>")
                .arg(kFont, user, HtmlEncode(stamp)));

    const QString tableStart =
        QStringLiteral("<table border=\"0\" cellpadding=\"3\" width=\"100%\">");
    QString header;
    QList<QStringView> headerCells;
    QString width;
    bool first = true;
    QString previousKey;
    ForEachExportLine(project, ExportColumns(), settings.Locale, [&](const QString& plain) {
        // The caption line is encoded once; headerCells are views into header, which lives for the
        // whole pass.
        if (header.isNull()) {
            header = HtmlEncode(plain);
            headerCells = QStringView(header).split(kTab);
            // Each column gets an even share of the width, rounded down: 10 captions give "10%", 3
            // give "33%".
            width = QString::number(100 / headerCells.size()) + QLatin1Char('%');
            return;
        }
        // Encoding before splitting works because HtmlEncode leaves tabs unchanged.
        const QString line = HtmlEncode(plain);
        const QList<QStringView> cells = QStringView(line).split(kTab);
        const QStringView key = cells.first();
        if (first || key != previousKey) {
            if (settings.CategoryHeadings) {
                // Each group after the first closes the previous table before its heading.
                if (!first)
                    out.Add(QStringLiteral("</table></div><br>"));
                out.Add(QStringLiteral("<p>"));
                out.Add(kFont);
                out.Add(QStringLiteral("Kategorie: <b>"));
                out.Add(key);
                out.Add(QStringLiteral("</b></font></p><div align=\"left\">"));
                out.Add(tableStart);
                AddCells(out, width, headerCells, 0, true);
            } else if (first) {
                out.Add(tableStart);
                AddCells(out, width, headerCells, 0, true);
            }
            previousKey = key.toString();
            first = false;
        }
        AddCells(out, width, cells, 1, false);
    });
    // Closes the last table and adds the footer in small grey text.
    out.Add(QStringLiteral("</table></div><p>&nbsp;</p><p><font face=\"Verdana, Arial, "
                           "Helvetica\" size=\"1\" color=\"#C0C0C0\">"));
    out.Add(FooterFirstLine(settings.Homepage, true));
    out.Add(QStringLiteral("<br>"));
    out.Add(HtmlEncode(ExportClosingLine()));
    out.Add(QStringLiteral("</font></p></body></html>"));
}

} // namespace

// Every enum value from ldoCategory to ldoComment inclusive, in enum order.
TLDOArray ExportColumns() {
    TLDOArray columns;
    for (int i = ldoCategory; i <= ldoComment; ++i)
        columns.append(static_cast<TLDO>(i));
    return columns;
}

void ForEachExportLine(const TProjectOptions& project, const TLDOArray& columns,
                       const QLocale& locale, const std::function<void(const QString&)>& line) {
    // Captions follow the enum order of the chosen columns, joined by tabs. The caption line is
    // passed even when no book is open; nothing follows it then.
    QString header;
    for (int i = 0; i < LDOCount; ++i)
        if (columns.contains(static_cast<TLDO>(i))) {
            if (!header.isEmpty())
                header += kTab;
            header += LDOCaption(static_cast<TLDO>(i));
        }
    line(header);
    if (!project.IsOpen())
        return;

    // One pass over the addresses, not one per category.
    QHash<std::int32_t, QVector<const TAddressEntry*>> byCategory;
    for (const TAddressEntry& entry : *project.AddressList)
        byCategory[entry.CategoryId].append(&entry);

    const TValueFormat format(locale);
    const bool withComment = columns.contains(ldoComment);
    const bool withChange = columns.contains(ldoLastChanged);
    QString text;
    for (const TCatEntry& category : *project.CatList) {
        // Categories without addresses are skipped, and addresses whose category id is in no
        // category of the list never appear.
        const auto found = byCategory.constFind(category.CatId);
        if (found == byCategory.constEnd())
            continue;
        for (const TAddressEntry* entry : *found) {
            text.truncate(0); // keeps the buffer for the next line
            // The category name always comes first, whatever the columns; the writers use it as
            // group key.
            AppendValue(text, category.CatName, true);
            for (TLDO column : columns) {
                // Comment and change time are held back and appended after all other columns, the
                // comment first.
                if (column == ldoComment || column == ldoLastChanged)
                    continue;
                if (const auto field = LDOTextField(column))
                    AppendValue(text, entry->*field); // no copy of the text
                else
                    AppendValue(text, ColumnValue(*entry, category.CatName, column, format));
            }
            if (withComment)
                AppendValue(text, ColumnValue(*entry, category.CatName, ldoComment, format));
            if (withChange)
                AppendValue(text, ColumnValue(*entry, category.CatName, ldoLastChanged, format));
            // Dropping trailing blanks and tabs removes empty values at the row's end, so a row
            // can have fewer fields than the caption line.
            TrimEnd(text);
            line(text);
        }
    }
}

// Collects every line of ForEachExportLine, captions first, into one list.
QStringList GetData(const TProjectOptions& project, const TLDOArray& columns,
                    const QLocale& locale) {
    QStringList lines;
    ForEachExportLine(project, columns, locale, [&](const QString& line) { lines.append(line); });
    return lines;
}

const char* Latin1EntityName(char16_t c) {
    // Characters outside U+00A0..U+00FF give null.
    return c >= 0xA0 && c <= 0xFF ? kLatin1Entities[c - 0xA0] : nullptr;
}

QString HtmlEncode(QStringView text) {
    QString out;
    // Room for some entities on top of the text, e.g. 80 characters reserve 90.
    out.reserve(text.size() + text.size() / 8);
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else if (c >= 0xA0 && c <= 0xFF) {
            out += QLatin1Char('&');
            out += QLatin1String(kLatin1Entities[c - 0xA0]);
            out += QLatin1Char(';');
        } else if (c == 0x20AC)
            out += QLatin1String("&euro;");
        else if (c == 0x2122)
            out += QLatin1String("&trade;");
        else
            out += ch;
    }
    return out;
}

QString ExportClosingLine() {
    return QStringLiteral("Adressen verwalten, sicher verschlüsselt.");
}

bool WriteExport(QIODevice& device, const TProjectOptions& project,
                 const TExportSettings& settings) {
    TChunkWriter out(device);
    // Any format other than Html is written as text.
    if (settings.Format == TExportFormat::Html)
        WriteHtml(out, project, settings);
    else
        WriteText(out, project, settings);
    // Finish writes what is still buffered and reports whether any write failed.
    return out.Finish();
}

bool ExportToFile(const QString& fileName, const TProjectOptions& project,
                  const TExportSettings& settings) {
    // A false return from WriteExport makes WritePrivateFile drop the new file and leave an
    // existing one as it was.
    return WritePrivateFile(fileName,
                            [&](QIODevice& file) { return WriteExport(file, project, settings); });
}

} // namespace vindera
