// The manual page and the bash completion keep step with what `vdx --help` offers: a command
// or option added to vdx without them fails here.

#include "storage/BlockCipher.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vindera;

namespace {

const QString kManPage = QStringLiteral(VINDERA_DATA_DIR "/vdx.1");
const QString kCompletion = QStringLiteral(VINDERA_DATA_DIR "/vdx.bash-completion");

// One command as `vdx --help` shows it: its options, and the fixed values of those that
// take one ("--format text|html").
struct HelpEntry {
    QString command;
    QStringList options;
    // Keyed by option name, each value being the alternatives the help lists, such as {"text",
    // "html"} for "--format".
    QMap<QString, QStringList> choices;
};

// EXPECT rather than ASSERT because the function returns a value. A file that cannot be read gives
// empty text, so the checks that follow fail as well.
QString ReadText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString VdxHelp() {
    QProcess vdx;
    vdx.start(QStringLiteral(VDX_BINARY), {QStringLiteral("--help")});
    EXPECT_TRUE(vdx.waitForFinished(30000));
    EXPECT_EQ(vdx.exitCode(), 0);
    return QString::fromUtf8(vdx.readAllStandardOutput());
}

// An entry starts with "  vdx COMMAND" and goes on over the lines indented deeper.
QList<HelpEntry> ParseHelp(const QString& help) {
    // The lookbehind keeps a match from starting inside a word or after another hyphen, so "a--b"
    // yields nothing. The choice pattern needs at least one "|", so "--format text|html" records
    // text and html, while "--password-file DATEI" records no choice.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    static const QRegularExpression choice(
        QStringLiteral("(--[a-z][a-z0-9-]*) ([a-z0-9]+(?:\\|[a-z0-9]+)+)"));
    QList<HelpEntry> entries;
    QStringList texts;
    bool inEntry = false;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("  vdx "))) {
            HelpEntry entry;
            // Splitting "  vdx import-csv ..." on spaces gives "", "", "vdx", "import-csv", so
            // section 3 is the command name.
            entry.command = line.section(QLatin1Char(' '), 3, 3);
            entries.append(entry);
            texts.append(line);
            inEntry = true;
        } else if (inEntry && line.startsWith(QLatin1String("   "))) {
            texts.last() += QLatin1Char(' ') + line;
        } else {
            inEntry = false;
        }
    }
    // Options are kept once each, in the order they first appear in the entry's text.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        for (const auto& m : option.globalMatch(texts[i]))
            if (!entries[i].options.contains(m.captured()))
                entries[i].options.append(m.captured());
        for (const auto& m : choice.globalMatch(texts[i]))
            entries[i].choices[m.captured(1)] = m.captured(2).split(QLatin1Char('|'));
    }
    return entries;
}

const QList<HelpEntry>& Help() {
    // Runs vdx --help once per test process; every test after the first reuses the parsed entries.
    static const QList<HelpEntry> entries = ParseHelp(VdxHelp());
    return entries;
}

// The display name of every cipher index from 0 up to kCryptTypeCount - 1.
QStringList CipherNames() {
    QStringList names;
    for (int i = 0; i < kCryptTypeCount; ++i)
        names << CryptTypeDisplayName(static_cast<TCryptTypes>(i));
    return names;
}

// The manual page's text without roff's escapes for minus signs and fonts.
QString PlainRoff(QString text) {
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    text.remove(QLatin1String("\\&"));
    return text;
}

// The manual page's .SH and .SS blocks by their headings.
QMap<QString, QString> ManSections() {
    QMap<QString, QString> sections;
    QString heading;
    for (const QString& line : PlainRoff(ReadText(kManPage)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH ")) || line.startsWith(QLatin1String(".SS "))) {
            heading = line.mid(4).remove(QLatin1Char('"')).trimmed();
            continue;
        }
        sections[heading] += line + QLatin1Char('\n');
    }
    return sections;
}

// The word must not touch a letter, digit, underscore or hyphen on either side. So "--kdf" is not
// found inside "--kdf-memory", and "RC5" is not found inside "RC56".
bool HasWord(const QString& text, const QString& word) {
    return text.contains(QRegularExpression(QStringLiteral("(?<![\\w-])") +
                                            QRegularExpression::escape(word) +
                                            QStringLiteral("(?![\\w-])")));
}

// What the completion offers with the cursor at the end of words (the last one being typed).
QStringList Complete(const QStringList& words) {
    // bash gets the completion file as $1, shifts it off and sets COMP_WORDS to the remaining
    // words and COMP_CWORD to the last index. It then calls _vdx and prints each COMPREPLY entry
    // on its own line. --norc and --noprofile keep the user's shell setup out of the result.
    const QString script =
        QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _vdx; "
                       "printf '%s\\n' \"${COMPREPLY[@]}\"");
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                           QStringLiteral("-c"), script, QStringLiteral("bash"), kCompletion} +
                   words);
    EXPECT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // SkipEmptyParts drops the empty piece after the last newline; an empty reply would be dropped
    // too.
    return QString::fromUtf8(bash.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::string Show(const QStringList& list) {
    return list.join(QLatin1Char(' ')).toStdString();
}

TEST(VdxDocs, HelpNamesCommandsAndOptions) {
    // Guards the parsing below: an empty parse would let every other test pass.
    ASSERT_FALSE(Help().isEmpty());
    bool foundImport = false;
    for (const HelpEntry& entry : Help()) {
        if (entry.command != QLatin1String("import-csv"))
            continue;
        foundImport = true;
        EXPECT_TRUE(entry.options.contains(QStringLiteral("--map")));
        EXPECT_TRUE(entry.options.contains(QStringLiteral("--password-file")));
    }
    EXPECT_TRUE(foundImport);
}

// Each command needs its own heading named exactly as in the help, and every option of that
// command must appear in the section as a whole word.
TEST(VdxDocs, ManPageHasASectionForEveryCommandWithItsOptions) {
    const auto sections = ManSections();
    for (const HelpEntry& entry : Help()) {
        ASSERT_TRUE(sections.contains(entry.command))
            << "vdx.1 has no .SS " << entry.command.toStdString();
        for (const QString& option : entry.options)
            EXPECT_TRUE(HasWord(sections[entry.command], option))
                << "vdx.1, " << entry.command.toStdString() << ": " << option.toStdString();
    }
}

// OPTIONEN must name every option of every command, each fixed value and every cipher. EXIT-STATUS
// must have a ".B" line for each code from 0 to 3, which PlainRoff leaves untouched.
TEST(VdxDocs, ManPageExplainsEveryOptionAndValue) {
    const QString options = ManSections().value(QStringLiteral("OPTIONEN"));
    ASSERT_FALSE(options.isEmpty()) << "vdx.1 has no OPTIONEN";
    for (const HelpEntry& entry : Help()) {
        for (const QString& option : entry.options)
            EXPECT_TRUE(HasWord(options, option)) << "OPTIONEN lacks " << option.toStdString();
        for (const QStringList& values : entry.choices)
            for (const QString& value : values)
                EXPECT_TRUE(HasWord(options, value)) << "OPTIONEN lacks " << value.toStdString();
    }
    for (const QString& cipher : CipherNames())
        EXPECT_TRUE(HasWord(options, cipher)) << cipher.toStdString();
    const QString exits = ManSections().value(QStringLiteral("EXIT-STATUS"));
    for (const char* code : {"0", "1", "2", "3"})
        EXPECT_TRUE(exits.contains(QStringLiteral(".B %1\n").arg(QLatin1String(code)))) << code;
}

TEST(VdxDocs, CompletionOffersEveryCommand) {
    // An empty last word asks for every choice after "vdx", and the prefix "import-p" must narrow
    // the list to import-phonebook alone.
    const QStringList offered = Complete({QStringLiteral("vdx"), QString()});
    for (const HelpEntry& entry : Help())
        EXPECT_TRUE(offered.contains(entry.command)) << entry.command.toStdString();
    EXPECT_EQ(Show(Complete({QStringLiteral("vdx"), QStringLiteral("import-p")})),
              "import-phonebook");
}

TEST(VdxDocs, CompletionOffersTheOptionsOfEachCommand) {
    for (const HelpEntry& entry : Help()) {
        // "x.Vdx" fills the file argument, so the "--" being typed stands where an option goes.
        const QStringList offered = Complete(
            {QStringLiteral("vdx"), entry.command, QStringLiteral("x.Vdx"), QStringLiteral("--")});
        for (const QString& option : entry.options)
            EXPECT_TRUE(offered.contains(option))
                << entry.command.toStdString() << " " << option.toStdString() << " not in "
                << Show(offered);
    }
}

TEST(VdxDocs, CompletionOffersTheValuesOfOptions) {
    QStringList ciphers =
        Complete({QStringLiteral("vdx"), QStringLiteral("create"), QStringLiteral("x.Vdx"),
                  QStringLiteral("--cipher"), QString()});
    QStringList expected = CipherNames();
    // Both lists are sorted because the completion's order is not what is being tested.
    ciphers.sort();
    expected.sort();
    EXPECT_EQ(Show(ciphers), Show(expected));
    EXPECT_EQ(Show(Complete({QStringLiteral("vdx"), QStringLiteral("encrypt-file"),
                             QStringLiteral("brief.pdf"), QStringLiteral("--cipher"),
                             QStringLiteral("RC")})),
              "RC2 RC5 RC6");
    for (const HelpEntry& entry : Help())
        for (auto it = entry.choices.begin(); it != entry.choices.end(); ++it) {
            QStringList offered = Complete(
                {QStringLiteral("vdx"), entry.command, QStringLiteral("x.Vdx"), it.key(), {}});
            QStringList values = it.value();
            offered.sort();
            values.sort();
            EXPECT_EQ(Show(offered), Show(values))
                << entry.command.toStdString() << " " << it.key().toStdString();
        }
    // Field names for --map are offered with "=" already attached, ready for the column number.
    EXPECT_TRUE(
        Complete({QStringLiteral("vdx"), QStringLiteral("import-csv"), QStringLiteral("x.Vdx"),
                  QStringLiteral("a.csv"), QStringLiteral("--map"), QStringLiteral("Last")})
            .contains(QStringLiteral("LastName=")));
}

TEST(VdxDocs, CompletionOffersFilesForFileArguments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files are created empty. The name with spaces must come back as a single entry, not
    // split into words.
    for (const char* name : {"erika.Vdx", "adressen mit leerzeichen.csv", "pw"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString at = dir.path() + QLatin1Char('/');
    EXPECT_EQ(
        Show(Complete({QStringLiteral("vdx"), QStringLiteral("dump"), at + QStringLiteral("er")})),
        Show({at + QStringLiteral("erika.Vdx")}));
    EXPECT_EQ(Show(Complete({QStringLiteral("vdx"), QStringLiteral("import-csv"),
                             at + QStringLiteral("erika.Vdx"), at + QStringLiteral("adr")})),
              Show({at + QStringLiteral("adressen mit leerzeichen.csv")}));
    EXPECT_EQ(Show(Complete({QStringLiteral("vdx"), QStringLiteral("dump"), QStringLiteral("x.Vdx"),
                             QStringLiteral("--password-file"), at + QStringLiteral("p")})),
              Show({at + QStringLiteral("pw")}));
    // Standard input stands beside the files.
    EXPECT_TRUE(Complete({QStringLiteral("vdx"), QStringLiteral("dump"), QStringLiteral("x.Vdx"),
                          QStringLiteral("--password-file"), QString()})
                    .contains(QStringLiteral("-")));
}

// What help shows is what the parser takes: each command accepts the options of its entry
// and refuses every other by name, before it touches a file.
TEST(VdxDocs, EachCommandTakesTheOptionsItsHelpShowsAndNoOther) {
    // The union of every command's options, each named once. The check for --map guards against a
    // parse that found too little.
    QStringList all;
    for (const HelpEntry& entry : Help())
        for (const QString& option : entry.options)
            if (!all.contains(option))
                all.append(option);
    ASSERT_TRUE(all.contains(QStringLiteral("--map")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("fehlt.Vdx"));
    for (const HelpEntry& entry : Help()) {
        for (const QString& option : all) {
            QProcess vdx;
            // setsid runs the child in a new session with no controlling terminal, so a command
            // that lacks a password cannot stop to ask for one.
            vdx.setChildProcessModifier([] { setsid(); }); // never a prompt
            vdx.start(QStringLiteral(VDX_BINARY),
                      {entry.command, missing, option, QStringLiteral("x")});
            ASSERT_TRUE(vdx.waitForFinished(30000));
            const QString err = QString::fromUtf8(vdx.readAllStandardError());
            const QString refusal =
                QStringLiteral("Die Option %1 gilt nicht für vdx %2.\n").arg(option, entry.command);
            const std::string what = (entry.command + QLatin1Char(' ') + option).toStdString();
            EXPECT_EQ(vdx.exitCode(), 2) << what;
            if (entry.options.contains(option))
                EXPECT_FALSE(err.contains(QStringLiteral("gilt nicht")))
                    << what << ": " << err.toStdString();
            else
                EXPECT_TRUE(err.startsWith(refusal)) << what << ": " << err.toStdString();
        }
    }
    // No run, accepted option or not, may have created any file in the directory.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
