// vdx export-birthdays, run as the user would.

#include "exchange/BirthdayCalendar.h"
#include "model/DateTime.h"
#include "support/TestFiles.h"
#include "support/VdxRun.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vindera;

namespace {

// Passes the arguments and the bytes meant for standard input to RunVdx.
VdxRun Vdx(const QStringList& args, const QByteArray& input = QByteArray()) {
    return RunVdx(args, input);
}

// Builds the JSON that create reads, with one category 0 and one address per person, whose
// Birthday is the QDate turned into a date number. Names are pasted in between quotes without
// escaping, so callers pass only names with no quote or backslash.
QByteArray Book(const QList<std::pair<const char*, QDate>>& people) {
    QByteArray json = R"({"categories": [{"CatId": 0, "CatName": "Privat"}], "addresses": [)";
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"CategoryId": 0, "LastName": "%1", "Birthday": %2})")
                    .arg(QString::fromUtf8(people[i].first))
                    .arg(QDateToDateTime(people[i].second))
                    .toUtf8();
    }
    return json + "]}";
}

class VdxBirthdaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pw = dir.filePath(QStringLiteral("pw"));
        WriteAll(pw, "Geheimnis\n");
        // Three people: a December birthday, one on 29 February and one with a null QDate. The
        // export must skip the last, which is why the message at the first test counts 2.
        book = Create(QStringLiteral("erika.Vdx"), Book({{"Mustermann", QDate(1980, 12, 13)},
                                                         {"Schaltjahr", QDate(2000, 2, 29)},
                                                         {"Ohne", QDate()}}));
    }

    QString Create(const QString& name, const QByteArray& json) {
        const QString file = dir.filePath(name);
        const VdxRun r = Vdx({"create", file, "--cipher", "TwoFish", "--password-file", pw}, json);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return file;
    }

    QTemporaryDir dir;
    QString pw, book;
};

TEST_F(VdxBirthdaysTest, WritesTheCalendarForTheOwnerOrToStandardOutput) {
    const QString out = dir.filePath(QStringLiteral("geburtstage.ics"));
    const VdxRun r = Vdx({"export-birthdays", book, out, "--password-file", pw});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("2 Geburtstage exportiert.\n"));
    const QByteArray file = ReadAll(out);
    EXPECT_TRUE(file.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_EQ(file.count("BEGIN:VEVENT\r\n"), 2);
    EXPECT_TRUE(file.contains("SUMMARY:Geburtstag: Mustermann\r\n"));
    // The 29 February birthday becomes an all-day event ending on 1 March. Under iCalendar rules,
    // BYMONTHDAY=-1 repeats it on the last day of February each year, which is the 28th in common
    // years.
    EXPECT_TRUE(file.contains("DTSTART;VALUE=DATE:20000229\r\nDTEND;VALUE=DATE:20000301\r\n"
                              "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"));
    // Checks the file mode: only the owner may read and write the calendar.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(out).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const VdxRun toStdout = Vdx({"export-birthdays", book, "-", "--password-file", pw});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    // The same calendar but for the moment it was made.
    const auto withoutStamp = [](QByteArray bytes) {
        // Splitting on LF leaves each CR at the end of its line. The join puts the LF back, so
        // both calendars compare in the same CRLF form.
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("DTSTAMP:"); });
        return lines.join('\n');
    };
    EXPECT_EQ(withoutStamp(toStdout.out), withoutStamp(file));
}

// Each case fails for one reason: no output file, a wrong password (exit 1), a book whose only
// address has no birthday, a missing book, or an output path in a directory that does not exist.
// The .ics file must not appear in any of them.
TEST_F(VdxBirthdaysTest, RefusalsWriteNothing) {
    const QString out = dir.filePath(QStringLiteral("g.ics"));
    WriteAll(dir.filePath("wrong"), "falsch\n");
    const QString none = Create(QStringLiteral("leer.Vdx"), Book({{"Ohne", QDate()}}));
    struct Case {
        QStringList Args;
        int ExitCode;
        QString Message;
    };
    const Case cases[] = {
        {{"export-birthdays", book, "--password-file", pw}, 2, "Keine Ausgabedatei angegeben."},
        {{"export-birthdays", book, out, "--password-file", dir.filePath("wrong")}, 1, "Passwort"},
        {{"export-birthdays", none, out, "--password-file", pw},
         2,
         "Im Adressbuch ist kein Geburtstag eingetragen."},
        {{"export-birthdays", dir.filePath("fehlt.Vdx"), out, "--password-file", pw},
         2,
         "existiert nicht"},
        {{"export-birthdays", book, dir.filePath("kein/Ordner.ics"), "--password-file", pw},
         2,
         "Fehler beim Speichern der Datei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const VdxRun r = Vdx(c.Args);
        EXPECT_EQ(r.exitCode, c.ExitCode);
        EXPECT_TRUE(r.err.contains(c.Message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// The usage line is indented by two spaces and begins with "vdx", the form the parser in
// test_vdx_docs.cpp treats as the start of a command entry.
TEST(VdxBirthdays, TheHelpNamesTheCommand) {
    const VdxRun r = Vdx({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(
        "  vdx export-birthdays ADRESSDATEI.Vdx KALENDER.ics [--password-file DATEI]\n"));
}

} // namespace
