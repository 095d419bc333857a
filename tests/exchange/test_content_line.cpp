#include "exchange/ContentLine.h"
#include "exchange/PrivateFile.h"
#include "util/WideScan.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace vindera;

namespace {

// The logical line back from its folded form, and every physical line's length.
QByteArray Unfold(const QByteArray& folded, QList<qsizetype>* lengths) {
    QByteArray whole;
    const QList<QByteArray> lines = folded.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "ends with CRLF";
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QByteArray line = lines[i];
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
        lengths->append(line.size());
        if (i > 0) {
            EXPECT_TRUE(line.startsWith(' '));
            line.remove(0, 1);
        }
        whole += line;
    }
    return whole;
}

} // namespace

TEST(ContentLine, EscapesTheSpecialCharactersOfText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a,b;c\\d", "a\\,b\\;c\\\\d"},
        {"eins\nzwei\r\ndrei\rvier", "eins\\nzwei\\ndrei\\nvier"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeContentText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ContentLine, FoldsAt75OctetsWithoutSplittingACharacter) {
    const QString cases[] = {
        QStringLiteral("SUMMARY:kurz"),
        QStringLiteral("NOTE:") + QString(70, QLatin1Char('x')),        // exactly 75
        QStringLiteral("NOTE:") + QString(71, QLatin1Char('x')),        // one octet over
        QStringLiteral("NOTE:") + QString(200, QChar(0x00FC)),          // two-octet letters
        QStringLiteral("NOTE:") + QString::fromUtf8("x😀").repeated(40), // four-octet emoji
    };
    for (const QString& line : cases) {
        QByteArray out;
        AppendContentLine(out, line);
        QList<qsizetype> lengths;
        EXPECT_EQ(Unfold(out, &lengths), line.toUtf8()) << qPrintable(line.left(20));
        for (qsizetype length : lengths)
            EXPECT_LE(length, 75);
        // Every physical line is valid UTF-8 on its own.
        for (const QByteArray& physical : out.split('\n'))
            EXPECT_EQ(QString::fromUtf8(physical).toUtf8(), physical);
    }
    QByteArray exact;
    AppendContentLine(exact, cases[1]);
    EXPECT_EQ(exact.count('\n'), 1) << "75 octets fit on one line";
}

// Writers build a line in the output piece by piece; the bytes must be those of the whole
// line escaped, encoded and folded at once: a character across the 75th octet, an escape
// there, CR LF, lone surrogates (which QString::toUtf8 writes as '?').
TEST(ContentLine, LineBuiltInPiecesEqualsTheWholeLine) {
    const QString cases[] = {
        QString(),
        QStringLiteral("schlicht"),
        QStringLiteral("a,b;c\\d\r\ne\rf\ng\r\r\n"),
        QString(69, QLatin1Char('x')) + QStringLiteral("ü€😀"),      // multi-byte at the fold
        QString(68, QLatin1Char('x')) + QStringLiteral(",;\\\r\n"), // escapes at the fold
        QString(70, QLatin1Char('x')) + QStringLiteral("😀").repeated(30),
        QStringLiteral("Δημήτρης 中文 ß ").repeated(12),
        QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) + QChar(0xD800),
        QChar(0xD83D) + QStringLiteral(",") + QChar(0xDE00),
    };
    for (const QString& text : cases) {
        const QString line = QStringLiteral("NOTE:") + EscapeContentText(text);
        QByteArray whole;
        AppendContentLine(whole, line);
        QByteArray pieces = "vorher";
        const qsizetype start = pieces.size();
        pieces.append("NOTE:");
        AppendEscapedUtf8(pieces, text);
        EndContentLine(pieces, start);
        EXPECT_EQ(pieces, "vorher" + whole) << qPrintable(text.left(20));
        QList<qsizetype> lengths;
        EXPECT_EQ(Unfold(whole, &lengths), line.toUtf8()) << qPrintable(text.left(20));
        QByteArray plain;
        AppendUtf8(plain, text);
        EXPECT_EQ(plain, text.toUtf8()) << qPrintable(text.left(20));
    }
}

// Plain ASCII is copied in groups of units; whatever needs more, at every place within and
// across a group, must come out as the unit-by-unit reading gives it.
TEST(ContentLine, SpecialUnitsAtEveryPlaceOfAGroup) {
    const QString specials[] = {
        QStringLiteral(","),  QStringLiteral(";"),    QStringLiteral("\\"),   QStringLiteral("\n"),
        QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("ü"),    QStringLiteral("€"),
        QStringLiteral("😀"),  QString(QChar(0xD800)), QString(QChar(0xDC00)), QString(QChar(0x7F)),
        QString(QChar(0x80)), QString(QChar(0xFF)),   QString(QChar(0x100)),
    };
    // Down the wide path and the plain loop alike.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "plain");
        std::optional<TPlainScans> plainScans;
        if (!wide)
            plainScans.emplace();
        for (const QString& special : specials) {
            for (int at = 0; at <= 18; ++at) {
                const QString text = QString(at, QLatin1Char('x')) + special +
                                     QString(18 - at, QLatin1Char('y')) + special;
                SCOPED_TRACE(qPrintable(text));
                QByteArray escaped;
                AppendEscapedUtf8(escaped, text);
                EXPECT_EQ(escaped, EscapeContentText(text).toUtf8());
                QByteArray plain;
                AppendUtf8(plain, text);
                EXPECT_EQ(plain, text.toUtf8());
            }
        }
    }
}

TEST(PrivateFile, WritesForTheOwnerOnlyAndKeepsTheOldFileOnFailure) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("out.txt"));
    const mode_t old = umask(0);
    const bool written = WritePrivateFile(name, [](QIODevice& d) { return d.write("neu") == 3; });
    umask(old);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(WritePrivateFile(name, [](QIODevice& d) {
        d.write("halb");
        return false;
    }));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("neu"));
}
