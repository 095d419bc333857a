// Every export of the book's content is a file in the clear: readable by its owner alone,
// whatever the umask, and a file it replaces never becomes more readable than it was.

#include "exchange/BirthdayCalendar.h"
#include "exchange/Export.h"
#include "exchange/VCardWriter.h"
#include "model/DateTime.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace vindera;

namespace {

// Builds a book holding one entry with a name, a mobile number and a birthday, so that each
// exporter, the birthday calendar included, has something to write.
TProjectOptions OneAddressBook() {
    TProjectOptions book;
    SetNewBookDefaults(book);
    book.UserName = QStringLiteral("erika");
    TAddressEntry& entry = book.AddressList->Add();
    entry.LastName = QStringLiteral("Müller");
    entry.FirstName = QStringLiteral("Erika");
    entry.MobilPrivate = QStringLiteral("0170 1234567");
    entry.Birthday = QDateToDateTime(QDate(1970, 12, 31));
    return book;
}

// One exporter behind a common signature: Write takes the target path and the book and returns
// true when the file was written, and Name only labels the trace.
struct ExportKind {
    const char* Name;
    std::function<bool(const QString&, const TProjectOptions&)> Write;
};

const ExportKind kKinds[] = {
    {"text",
     [](const QString& file, const TProjectOptions& book) {
         TExportSettings settings;
         settings.Format = TExportFormat::Text;
         return ExportToFile(file, book, settings);
     }},
    {"html",
     [](const QString& file, const TProjectOptions& book) {
         TExportSettings settings;
         settings.Format = TExportFormat::Html;
         return ExportToFile(file, book, settings);
     }},
    {"vcard",
     [](const QString& file, const TProjectOptions& book) {
         QString error;
         return ExportVCardFile(file, book, VCardExportAll(book), {}, error);
     }},
    {"calendar",
     [](const QString& file, const TProjectOptions& book) {
         // The calendar takes a time argument, and a fixed one keeps this case from depending on
         // the clock.
         return WriteBirthdayCalendar(file, *book.AddressList,
                                      QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC));
     }},
};

// Before is the mode that chmod gives a file placed at the path beforehand; After is the mode the
// export must leave.
struct ModeCase {
    const char* Name;
    int Before; // -1: no file there yet
    mode_t After;
};

// Every mode that lets anyone but the owner in, or lets the owner execute, ends at 0600. 0200
// stays 0200, because 0600 would add owner read and so widen it.
const ModeCase kModes[] = {
    {"new file", -1, 0600},
    {"readable by all", 0644, 0600},
    {"group may write", 0664, 0600},
    {"group may read", 0640, 0600},
    {"executable", 0755, 0600},
    {"owner only", 0600, 0600},
    {"owner may only write", 0200, 0200},
};

mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; if stat fails, the zeroed struct yields 0.
    return st.st_mode & 07777;
}

TEST(ExportModes, EveryExportIsTheOwnersAloneAndKeepsAStricterMode) {
    const TProjectOptions book = OneAddressBook();
    // No umask to hide behind: a file made without an explicit mode would come out 0666.
    const mode_t savedMask = umask(0);
    for (const ExportKind& kind : kKinds) {
        for (const ModeCase& c : kModes) {
            SCOPED_TRACE(std::string(kind.Name) + ", " + c.Name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString file = dir.filePath(QStringLiteral("ausgabe"));
            if (c.Before >= 0) {
                // An old file with known content, so the check below can tell whether the export
                // replaced it.
                WriteAll(file, "alt");
                ASSERT_EQ(chmod(QFile::encodeName(file).constData(), c.Before), 0);
            }
            ASSERT_TRUE(kind.Write(file, book));
            EXPECT_EQ(ModeOf(file), c.After);
            // Content is compared only when the owner may read the result, because a 0200 file
            // cannot be read back.
            if (c.After & 0400) {
                EXPECT_NE(ReadAll(file), QByteArray("alt"));
            }
        }
    }
    umask(savedMask);
}

} // namespace
