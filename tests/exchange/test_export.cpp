/*
 * Tests the address export. GetData builds the intermediate tab-separated form, WriteExport writes
 * text or HTML pages, ExportToFile writes them to disk, and HtmlEncode maps characters to
 * entities. The fixture book has categories with a repeated name, an empty name and no addresses,
 * plus an address whose category does not exist. Its values carry tabs, line breaks and markup.
 * The expected text is built from Header, Line and Rows, so only the page layout is spelled out in
 * the tests. The HTML is checked against stored files and again by reading it back through
 * QTextDocument.
 */
#include "exchange/Export.h"
#include "model/Columns.h"
#include "model/DateTime.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <map>

using namespace vindera;

namespace {

// Set as the homepage in every export settings, and expected both in the text footer and as the
// HTML link.
const QString kHome = QStringLiteral("https://vindera.example/");

// One line of the intermediate form: the key, then the 24 columns, empty ones at the end cut.
QString Line(const QString& key, const std::map<TLDO, QString>& values) {
    // The key comes first, then one field for each column from ldoCategory to ldoComment, with
    // absent columns left empty. Trailing tabs are then chopped. Example: Line("", {{ldoFirstName,
    // "Ohne Name"}}) joins key, category, last name and first name into "\t\t\tOhne Name", and the
    // empty columns after it vanish.
    QStringList fields{key};
    for (int i = ldoCategory; i <= ldoComment; ++i) {
        const auto found = values.find(static_cast<TLDO>(i));
        fields << (found == values.end() ? QString() : found->second);
    }
    QString line = fields.join('\t');
    while (line.endsWith('\t'))
        line.chop(1);
    return line;
}

// Captions of the columns alone, without a key column, in the order used by Line.
QString Header() {
    QStringList captions;
    for (int i = ldoCategory; i <= ldoComment; ++i)
        captions << LDOCaption(static_cast<TLDO>(i));
    return captions.join('\t');
}

class ExportTest : public ::testing::Test {
protected:
    // The title appends "s" to UserName, which gives the "erikass Adressen" expected below.
    void SetUp() override {
        book.UserName = QStringLiteral("erikas");
        book.CatList.emplace();
        book.AddressList.emplace();
        AddCat(0, "Privat");
        AddCat(3, "Freunde");
        AddCat(4, "Freunde"); // same name, next in the list: one group
        AddCat(7, "");        // rename allows an empty name
        AddCat(9, "Leer");    // no addresses: no group

        // The entries cover, in order, a dated birthday and mixed line breaks, a tab and CR LF,
        // markup-like and quoted values, and an address with no last name and a blank comment.
        TAddressEntry& a = Add(0);
        a.LastName = QStringLiteral("Müller & Söhne");
        a.FirstName = QStringLiteral("Erika");
        a.Birthday = QDateToDateTime(QDate(1970, 12, 31));
        a.Comment = QStringLiteral("Zeile1\r\nZeile2\nZeile3");
        TAddressEntry& b = Add(3);
        b.LastName = QStringLiteral("Tab\there");
        b.Street = QStringLiteral("Weg\r\n1");
        TAddressEntry& c = Add(4);
        c.LastName = QStringLiteral("<script>alert(1)</script>");
        c.WebSite = QStringLiteral("javascript:alert(1)");
        c.BEmail = QStringLiteral("5 € \"x\" 'y'");
        TAddressEntry& d = Add(7);
        d.FirstName = QStringLiteral("Ohne Name");
        d.Comment = QStringLiteral("  ");
        // An address of a category that does not exist is not exported.
        Add(42).LastName = QStringLiteral("Waise");
    }

    void AddCat(int id, const char* name) {
        TCatEntry& c = book.CatList->Add();
        c.CatId = id;
        c.CatName = QString::fromUtf8(name);
    }
    // A fixed LastChanged keeps the exported values independent of the clock.
    TAddressEntry& Add(int catId) {
        TAddressEntry& e = book.AddressList->Add();
        e.CategoryId = catId;
        e.LastChanged = 45000.5;
        return e;
    }

    // Now, Locale and Homepage are all fixed, so the text and the HTML come out the same on every
    // run.
    TExportSettings Settings(TExportFormat format, bool headings) const {
        TExportSettings s;
        s.Format = format;
        s.CategoryHeadings = headings;
        s.UserName = book.UserName;
        s.Locale = german;
        s.Now = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        s.Homepage = kHome;
        return s;
    }

    // The export is written to an in-memory buffer, and the write must report success.
    QByteArray Export(const TExportSettings& settings) const {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(WriteExport(buffer, book, settings));
        return buffer.data();
    }

    // The lines of the fixture book without the key.
    QStringList Rows() const {
        // mid(1) drops the caption line, and section('\t', 1) keeps everything after the first
        // tab, which drops the key. For example, "Privat\tPrivat\tMüller…" becomes
        // "Privat\tMüller…".
        QStringList rows;
        for (const QString& line : GetData(book, ExportColumns(), german).mid(1))
            rows << line.section('\t', 1);
        return rows;
    }

    TProjectOptions book;
    const QLocale german{QLocale::German, QLocale::Germany};
};

// The orphan address and the empty "Leer" category give no line. An empty comment comes out as
// "n/a", while the blank one is cut like other trailing blanks.
TEST_F(ExportTest, IntermediateFormKeepsEveryValueInItsColumn) {
    const QStringList lines = GetData(book, ExportColumns(), german);
    const QStringList expected{
        Header(),
        Line("Privat", {{ldoCategory, "Privat"},
                        {ldoLastName, QStringLiteral("Müller & Söhne")},
                        {ldoFirstName, "Erika"},
                        {ldoBirthday, "31.12.1970"}, // four-digit year
                        {ldoComment, "Zeile1 Zeile2Zeile3"}}),
        Line("Freunde", {{ldoCategory, "Freunde"},
                         {ldoLastName, "Tab here"},
                         {ldoStreet, "Weg  1"},
                         {ldoComment, "n/a"}}),
        Line("Freunde", {{ldoCategory, "Freunde"},
                         {ldoLastName, "<script>alert(1)</script>"},
                         {ldoWebSite, "javascript:alert(1)"},
                         {ldoBEmail, QStringLiteral("5 € \"x\" 'y'")},
                         {ldoComment, "n/a"}}),
        // Empty category name and last name keep their columns; the blank comment is cut
        // at the end of the line like every trailing blank.
        Line("", {{ldoFirstName, "Ohne Name"}}),
    };
    EXPECT_EQ(lines, expected);
}

// Categories 3 and 4 share the name "Freunde" and follow each other, so rows[1] and rows[2] sit
// under one heading. The empty-named category still gets "Kategorie: ". The text starts with the
// UTF-8 byte order mark and uses CR LF throughout.
TEST_F(ExportTest, TextWithHeadings) {
    const QStringList rows = Rows();
    const QString expected = "erikass Adressen\r\n\r\n"
                             "Kategorie: Privat\r\n\r\n" +
                             Header() + "\r\n" + rows[0] +
                             "\r\n"
                             "\r\nKategorie: Freunde\r\n\r\n" +
                             Header() + "\r\n" + rows[1] + "\r\n" + rows[2] +
                             "\r\n"
                             "\r\nKategorie: \r\n\r\n" +
                             Header() + "\r\n" + rows[3] +
                             "\r\n"
                             "\r\n\r\nErstellt mit Vindera (Vdx) * Infos: " +
                             kHome + "\r\n" + ExportClosingLine();
    EXPECT_EQ(Export(Settings(TExportFormat::Text, true)),
              QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

// Without headings, one caption line sits above all rows, in book order.
TEST_F(ExportTest, TextWithoutHeadingsHasOneHeaderLine) {
    const QStringList rows = Rows();
    const QString expected = "erikass Adressen\r\n\r\n" + Header() + "\r\n" + rows.join("\r\n") +
                             "\r\n\r\n\r\nErstellt mit Vindera (Vdx) * Infos: " + kHome + "\r\n" +
                             ExportClosingLine();
    EXPECT_EQ(Export(Settings(TExportFormat::Text, false)),
              QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
}

// With no addresses, no table is written at all. Without a homepage, the footer drops the "*
// Infos:" part in text and the link in HTML.
TEST_F(ExportTest, EmptyBookAndNoHomepage) {
    book.AddressList->Clear();
    TExportSettings text = Settings(TExportFormat::Text, true);
    text.Homepage.clear();
    EXPECT_EQ(Export(text), QByteArray("\xEF\xBB\xBF") +
                                ("erikass Adressen\r\n\r\n\r\n\r\nErstellt mit Vindera (Vdx)\r\n" +
                                 ExportClosingLine())
                                    .toUtf8());

    TExportSettings html = Settings(TExportFormat::Html, true);
    html.Homepage.clear();
    const QByteArray page = Export(html);
    EXPECT_TRUE(page.contains("</font></p></table></div><p>&nbsp;</p>")) << page.constData();
    EXPECT_TRUE(page.contains("Erstellt mit Vindera (Vdx)<br>"));
    EXPECT_FALSE(page.contains("<a "));
    EXPECT_FALSE(page.contains("<table"));
}

// The whole page byte for byte, against a checked-in file.
TEST_F(ExportTest, HtmlGoldens) {
    // Setting VINDERA_WRITE_GOLDENS rewrites the stored page before the comparison, which then
    // passes by construction. The HTML carries no byte order mark and no line breaks.
    for (const bool headings : {true, false}) {
        const QString name = QStringLiteral(VINDERA_TEST_DATA "/exchange/export-%1.htm")
                                 .arg(headings ? "headings" : "plain");
        const QByteArray page = Export(Settings(TExportFormat::Html, headings));
        if (qEnvironmentVariableIsSet("VINDERA_WRITE_GOLDENS"))
            WriteAll(name, page);
        EXPECT_EQ(page, ReadAll(name)) << name.toStdString();
        EXPECT_FALSE(page.startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(page.contains('\n'));
        EXPECT_FALSE(page.contains('\r'));
    }
}

// What a browser makes of the page: every value text in its own cell, nothing run.
TEST_F(ExportTest, HtmlReadsBackCellByCell) {
    // The three tables are the groups Privat, Freunde and the empty name. In each, row 0 holds the
    // captions and the addresses start at row 1.
    const QByteArray page = Export(Settings(TExportFormat::Html, true));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(page));
    QList<QTextTable*> tables;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (QTextTable* t = QTextCursor(block).currentTable(); t && !tables.contains(t))
            tables << t;
    ASSERT_EQ(tables.size(), 3);
    // The cell text is selected from the cell's first to its last cursor position.
    const auto cell = [](QTextTable* t, int r, int c) {
        QTextTableCell cell = t->cellAt(r, c);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    const QStringList header = Header().split('\t');
    ASSERT_EQ(tables[0]->columns(), 24);
    for (int c = 0; c < 24; ++c)
        EXPECT_EQ(cell(tables[0], 0, c), header[c]);
    EXPECT_EQ(cell(tables[0], 1, 1), QStringLiteral("Müller & Söhne"));
    EXPECT_EQ(cell(tables[0], 1, 5), "31.12.1970");
    // Markup and the javascript value come back as plain cell text, and the raw page never
    // contains "<script" or that value followed by a quote.
    EXPECT_EQ(cell(tables[1], 2, 1), "<script>alert(1)</script>");
    EXPECT_EQ(cell(tables[1], 2, 12), "javascript:alert(1)");
    EXPECT_EQ(cell(tables[1], 2, 14), QStringLiteral("5 € \"x\" 'y'"));
    EXPECT_EQ(cell(tables[2], 1, 2), "Ohne Name");
    EXPECT_FALSE(page.contains("javascript:alert(1)\""));
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_TRUE(page.contains(("<a href=\"" + kHome + "\">" + kHome + "</a>").toUtf8()));
}

// The 96 Latin-1 entities, the euro and the trade mark against the HTML 4 list.
TEST(HtmlEncode, EntitiesMatchTheHtml4List) {
    // Each row holds a hex code and an entity name: 96 Latin-1 rows plus the euro and the trade
    // mark make 98.
    const QByteArray table =
        ReadAll(QStringLiteral(VINDERA_TEST_DATA "/exchange/html4-entities.txt"));
    const QList<QByteArray> rows = table.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 98);
    for (const QByteArray& row : rows) {
        const QList<QByteArray> parts = row.split(' ');
        const char16_t c = static_cast<char16_t>(parts[0].toUInt(nullptr, 16));
        EXPECT_EQ(HtmlEncode(QString(QChar(c))), "&" + QString::fromLatin1(parts[1]) + ";")
            << parts[0].constData();
    }
    // &, < and > are encoded, while the double quote, the apostrophe and the tab are kept. U+0100
    // and U+009F have no entity and pass through, whereas U+00A0 becomes &nbsp;.
    EXPECT_EQ(HtmlEncode(QStringLiteral("a&b<c>d\"e'f\tg\u00FF\u0100\u20AC")),
              QStringLiteral("a&amp;b&lt;c&gt;d\"e'f\tg&yuml;\u0100&euro;"));
    EXPECT_EQ(HtmlEncode(QStringLiteral("\u009F\u00A0")), QStringLiteral("\u009F&nbsp;"));
}

TEST_F(ExportTest, FailedWriteKeepsTheOldFileWhole) {
    QTemporaryDir dir;
    const QString target = dir.filePath("alt.txt");
    WriteAll(target, "alter Inhalt");
    // A read-only directory makes the write fail. The probe file shows whether the block really
    // holds, since a root user can still write there.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool canWrite = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
    if (!canWrite) { // root writes anyway
        EXPECT_FALSE(ExportToFile(target, book, Settings(TExportFormat::Text, true)));
    }
    // Write permission comes back before the old file is checked and before the temporary
    // directory is removed.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadAll(target), "alter Inhalt");
    // A full disk: /dev/full takes no byte.
    QFile full("/dev/full");
    // Writes to /dev/full fail with no space left. Unbuffered makes that failure show up in the
    // write call itself.
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_FALSE(WriteExport(full, book, Settings(TExportFormat::Html, true)));
    }
    // Once the directory is writable again, the export replaces the old content.
    ASSERT_TRUE(ExportToFile(target, book, Settings(TExportFormat::Text, true)));
    EXPECT_TRUE(ReadAll(target).startsWith("\xEF\xBB\xBF"
                                           "erikass Adressen"));
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before any test runs, because the HTML read-back needs
    // fonts.
    QGuiApplication app(argc, argv); // QTextDocument's HTML reader needs fonts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
