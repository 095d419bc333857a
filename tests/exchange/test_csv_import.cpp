/*
 * Tests the CSV address import at two levels. SplitFields is driven by a parameter table.
 * ImportCsvLines and ImportCsvFile run in a fixture whose book has its defaults and whose clock is
 * fixed. SkippedLineMessages is checked for the text it builds from the lines that were skipped.
 * Each import first finds or creates the import category, then adds one address per line that has
 * enough fields.
 */
#include "exchange/CsvImport.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Name becomes the suffix of the generated test name through the lambda given to
// INSTANTIATE_TEST_SUITE_P, so it must stay a valid gtest name of letters, digits and underscores.
struct SplitCase {
    const char* Name;
    QString Line;
    QString Separator;
    QStringList Fields;
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, Splits) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitFields(c.Line, c.Separator), c.Fields);
}

// Taken together, the cases show several rules of SplitFields. n separators give n+1 fields, so a
// trailing separator adds an empty field and an empty line gives one empty field. Letters match
// regardless of case, in the separator and in the text alike. Quotes have no meaning. An empty
// separator returns the whole line as its one field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTable,
    ::testing::Values(
        SplitCase{"two_values_trailing_separator", "a;b;", ";", {"a", "b", ""}},
        SplitCase{"no_separator", "abc", ";", {"abc"}}, SplitCase{"empty_line", "", ";", {""}},
        SplitCase{"only_separators", ";;", ";", {"", "", ""}},
        SplitCase{"letter_matches_any_case", "1x2X3", "x", {"1", "2", "3"}},
        SplitCase{"upper_separator_lower_text", "1x2", "X", {"1", "2"}},
        // "ß" upper-cases to "SS": matching on an upper-cased copy would cut one place late.
        SplitCase{
            "sharp_s_before_cut", QStringLiteral("Fuß;Weg"), ";", {QStringLiteral("Fuß"), "Weg"}},
        SplitCase{"sharp_s_long_separator",
                  QStringLiteral("Straße<->Nr<->5"),
                  "<->",
                  {QStringLiteral("Straße"), "Nr", "5"}},
        SplitCase{"long_separator_case_blind", "aENDbendc", "End", {"a", "b", "c"}},
        SplitCase{"quotes_are_plain", "\"a;b\";c", ";", {"\"a", "b\"", "c"}},
        SplitCase{"empty_separator_cuts_nothing", "a;b", "", {"a;b"}}),
    [](const auto& info) { return std::string(info.param.Name); });

class CsvImportTest : public ::testing::Test {
protected:
    // A fixed clock lets LastChanged be compared exactly with TClock::NowAsDateTime; the book
    // defaults supply the two starting categories that CategoryIsMadeOnceAndReused counts on.
    void SetUp() override {
        TClock::Set([] { return QDateTime(QDate(2024, 3, 1), QTime(12, 30)); });
        SetNewBookDefaults(book);
    }
    // Setting an empty function keeps the fixed clock from outliving this test.
    void TearDown() override { TClock::Set({}); }

    // Each call runs FindOrCreateCategory again, so repeated imports in one test share the
    // category; the created flag is thrown away here.
    TCsvImportResult Import(const QStringList& lines, const TCsvImportOptions& options) {
        TCsvImportResult result;
        bool created = false;
        const auto catId = FindOrCreateCategory(*book.CatList, CsvImportCategoryName(),
                                                ImageIndex::Import, created);
        ImportCsvLines(book, catId, lines, options, german, result);
        return result;
    }

    TProjectOptions book;
    const QLocale german{QLocale::German, QLocale::Germany};
};

TEST_F(CsvImportTest, HeaderIsSkippedButCountedInLineNumbers) {
    TCsvImportOptions options;
    options.Header = true;
    options.Columns[ldoLastName] = 0;
    options.Columns[ldoFirstName] = 1;
    const QStringList lines{"Name;Vorname", "Muster;Erika", "nur-ein-Feld", ";Hans"};
    const TCsvImportResult result = Import(lines, options);
    EXPECT_EQ(result.Imported, 2);
    EXPECT_EQ(result.SkippedCount, 1);
    ASSERT_EQ(book.AddressList->Count(), 2);
    const TAddressEntry& erika = (*book.AddressList)[0];
    EXPECT_EQ(erika.LastName, "Muster");
    EXPECT_EQ(erika.FirstName, "Erika");
    EXPECT_EQ(erika.CategoryId, result.CatId);
    EXPECT_EQ(erika.LastChanged, TClock::NowAsDateTime());
    // No birthday column is mapped, so Birthday stays 0.
    EXPECT_EQ(erika.Birthday, 0);
    // An empty name column keeps the placeholder.
    EXPECT_EQ((*book.AddressList)[1].LastName, "<kein Name>");
    EXPECT_EQ((*book.AddressList)[1].FirstName, "Hans");
    EXPECT_EQ(SkippedLineMessages(result),
              QStringList{"Fehler beim Importieren der Datei (Anzahl Felder in Zeile bestimmt zu "
                          "gering), Fehlerzeile war 3, Inhalt der Zeile \"nur-ein-Feld\""});
}

TEST_F(CsvImportTest, WithoutHeaderTheFirstLineIsImported) {
    TCsvImportOptions options;
    options.Columns[ldoLastName] = 0;
    EXPECT_EQ(Import({"Name", "Muster"}, options).Imported, 2);
    EXPECT_EQ((*book.AddressList)[0].LastName, "Name");
}

// Mapping only column 1 is enough for AnyMapped. "x;Privat" and "y;z" import, with every unmapped
// text left empty and the last name set to the placeholder.
TEST_F(CsvImportTest, OnlyCategoryOrChangeMappedGivesDefaultAddresses) {
    for (TLDO only : {ldoCategory, ldoLastChanged}) {
        book.AddressList->Clear();
        TCsvImportOptions options;
        options.Columns[only] = 1;
        ASSERT_TRUE(options.AnyMapped());
        // An empty line has one field, so column 1 is missing there.
        const TCsvImportResult result = Import({"x;Privat", "", "y;z"}, options);
        EXPECT_EQ(result.Imported, 2);
        EXPECT_EQ(result.SkippedCount, 1);
        EXPECT_EQ((*book.AddressList)[0].LastName, "<kein Name>");
        EXPECT_EQ((*book.AddressList)[0].Street, "");
    }
}

// Quotes are stripped before the split, so the first line reads Muster;a;b and has three fields.
// The second line has only two, so column 2 is missing and it is skipped.
TEST_F(CsvImportTest, QuotesRemovedBeforeSplittingButShownRawInMessages) {
    TCsvImportOptions options;
    options.RemoveQuotes = true;
    options.Columns[ldoLastName] = 0;
    options.Columns[ldoStreet] = 2;
    const TCsvImportResult result = Import({"\"Muster\";\"a;b\"", "\"Kurz\";\"x\""}, options);
    // The quoted separator still splits: three fields, the street is "b".
    ASSERT_EQ(result.Imported, 1);
    EXPECT_EQ((*book.AddressList)[0].LastName, "Muster");
    EXPECT_EQ((*book.AddressList)[0].Street, "b");
    ASSERT_EQ(result.Skipped.size(), 1);
    EXPECT_EQ(result.Skipped[0].Text, "\"Kurz\";\"x\"");
}

// Every text column from ldoLastName to ldoComment except ldoBirthday gets its own field index in
// order. Each value is padded with spaces, to show that no trimming happens. LDOTextField yields a
// member pointer only for text columns, which the check loop below uses to skip the rest.
TEST_F(CsvImportTest, TextsAreCopiedUntrimmedIntoEveryField) {
    TCsvImportOptions options;
    QStringList values;
    for (int ldo = ldoLastName; ldo <= ldoComment; ++ldo) {
        if (ldo == ldoBirthday)
            continue;
        options.Columns[ldo] = static_cast<int>(values.size());
        values << QStringLiteral(" f%1 ").arg(ldo);
    }
    Import({values.join(';')}, options);
    ASSERT_EQ(book.AddressList->Count(), 1);
    const TAddressEntry& entry = (*book.AddressList)[0];
    for (int ldo = ldoLastName; ldo <= ldoComment; ++ldo) {
        if (const auto field = LDOTextField(static_cast<TLDO>(ldo))) {
            EXPECT_EQ(entry.*field, QStringLiteral(" f%1 ").arg(ldo)) << ldo;
        }
    }
}

// Every line is imported, even when its date fails to parse. A two-digit year such as 90 becomes
// 1990. Text that is not a date, an empty field and an impossible day all give the value of an
// invalid QDate.
TEST_F(CsvImportTest, BirthdaysInTheGermanFormat) {
    const struct {
        QString Text;
        QDate Date;
    } cases[] = {
        {"31.12.1970", QDate(1970, 12, 31)},
        {"1.2.90", QDate(1990, 2, 1)},
        {"Geburtstag", QDate()},
        {"", QDate()},
        {"31.02.1990", QDate()},
    };
    TCsvImportOptions options;
    options.Columns[ldoBirthday] = 0;
    QStringList lines;
    for (const auto& c : cases)
        lines << c.Text;
    Import(lines, options);
    ASSERT_EQ(book.AddressList->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < book.AddressList->Count(); ++i)
        EXPECT_EQ((*book.AddressList)[i].Birthday, QDateToDateTime(cases[i].Date))
            << cases[i].Text.toStdString();
}

TEST_F(CsvImportTest, ManyShortLinesGiveFiveMessagesAndOneSummary) {
    TCsvImportOptions options;
    options.Columns[ldoFirstName] = 1;
    QStringList lines;
    for (int i = 0; i < 9; ++i)
        lines << QStringLiteral("kurz%1").arg(i);
    lines << QString(250, QLatin1Char('L'));
    const TCsvImportResult result = Import(lines, options);
    EXPECT_EQ(result.SkippedCount, 10);
    const QStringList messages = SkippedLineMessages(result);
    ASSERT_EQ(messages.size(), 6);
    EXPECT_TRUE(messages[4].contains("Fehlerzeile war 5, Inhalt der Zeile \"kurz4\""));
    EXPECT_EQ(messages[5], "5 weitere Zeilen hatten ebenfalls zu wenige Felder und wurden "
                           "nicht importiert.");

    // A long line is cut in the message.
    TCsvImportResult one;
    one.SkippedCount = 1;
    one.Skipped.append({7, QString(250, QLatin1Char('L'))});
    const QString text = SkippedLineMessages(one).constFirst();
    EXPECT_TRUE(text.endsWith(QString(200, QLatin1Char('L')) + QChar(0x2026) + "\""));
}

// The second Import finds the category made by the first, so the list grows by one and both
// results carry the same id.
TEST_F(CsvImportTest, CategoryIsMadeOnceAndReused) {
    const int before = book.CatList->Count();
    TCsvImportOptions options;
    options.Columns[ldoLastName] = 0;
    const auto first = Import({"a"}, options);
    const auto second = Import({"b"}, options);
    EXPECT_EQ(book.CatList->Count(), before + 1);
    EXPECT_EQ(first.CatId, second.CatId);
    const TCatEntry& category = (*book.CatList)[book.CatList->Count() - 1];
    EXPECT_EQ(category.CatName, "Importierte Daten");
    EXPECT_EQ(category.ImageIndex, ImageIndex::Import);
    // "Privat" is 0 and "Geschäftlich" 1: the smallest free positive id.
    EXPECT_EQ(category.CatId, 2);
}

// The category is made before the file is read, so a missing file still reports CategoryCreated.
// The error text names the path.
TEST_F(CsvImportTest, UnreadableFileMakesTheCategoryButImportsNothing) {
    QTemporaryDir dir;
    TCsvImportOptions options;
    options.Columns[ldoLastName] = 0;
    TCsvImportResult result;
    QString error;
    const QString missing = dir.filePath("weg.csv");
    EXPECT_FALSE(ImportCsvFile(book, missing, options, german, result, error));
    EXPECT_TRUE(result.CategoryCreated);
    EXPECT_EQ(book.AddressList->Count(), 0);
    EXPECT_TRUE(error.contains(missing));
}

// What a mail program writes: "," between fields, every field quoted, UTF-8 with a mark,
// line breaks inside quoted notes. The reader does not follow the quotes: a quoted line
// break ends the line and a quoted separator splits.
TEST_F(CsvImportTest, MailProgramExportFixture) {
    // The fixture file is read through ImportCsvFile; a header line is skipped and quotes are
    // removed before splitting on commas.
    TCsvImportOptions options;
    options.Separator = ",";
    options.Header = true;
    options.RemoveQuotes = true;
    options.Columns[ldoFirstName] = 0;
    options.Columns[ldoLastName] = 1;
    options.Columns[ldoPEmail] = 2;
    options.Columns[ldoComment] = 3;
    TCsvImportResult result;
    QString error;
    ASSERT_TRUE(ImportCsvFile(book, QStringLiteral(VINDERA_TEST_DATA "/exchange/mail-program.csv"),
                              options, german, result, error))
        << error.toStdString();
    // Line 3 ends inside the quoted note; its rest (line 4) has one field only.
    EXPECT_EQ(result.Imported, 3);
    EXPECT_EQ(result.SkippedCount, 1);
    ASSERT_EQ(result.Skipped.size(), 1);
    EXPECT_EQ(result.Skipped[0].LineNumber, 4);
    EXPECT_EQ(result.Skipped[0].Text, "zweite Zeile\"");
    ASSERT_EQ(book.AddressList->Count(), 3);
    EXPECT_EQ((*book.AddressList)[0].LastName, QStringLiteral("Müller"));
    EXPECT_EQ((*book.AddressList)[0].PEmail, "erika@example.org");
    EXPECT_EQ((*book.AddressList)[1].Comment, "erste Zeile");
    // "Weg, Hausnr." was one quoted field; the comma split it anyway.
    EXPECT_EQ((*book.AddressList)[2].LastName, QStringLiteral("Groß"));
    EXPECT_EQ((*book.AddressList)[2].Comment, "Weg");
}

} // namespace
