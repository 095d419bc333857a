/*
 * Tests LoadOptions and SaveOptions against a settings file under a temporary XDG config folder.
 * The session bus is pointed at a path that does not exist, so the credential store is absent
 * throughout. Scrambled fills every field with a non-default value, so a load into it shows which
 * fields the load set. Parameterised cases feed one stored text each and check the parsed field,
 * including malformed and out-of-range input. FileEvents counts, through inotify on the settings
 * folder, how often the file is opened, replaced or modified during a load or save.
 */
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

using namespace vindera;

namespace {

// Keys as QSettings shows them in this file: this group prefix plus the option name.
const QString OptionsGroup = QStringLiteral("Options/");

// The credential store runs its jobs in an event loop. No test here may reach the user's
// real keyring: the session bus points nowhere, so the store is absent.
void EnsureApplication() {
    static QCoreApplication* app = [] {
        // Set before the QCoreApplication and before any store object exists, so every store in
        // this process sees this bus address.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vindera-test-bus");
        static int argc = 1;
        static char name[] = "test_shell_options";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

// Watches the settings file's folder: how often the file was opened, how often a new file took
// its place, and how often it was changed in place.
class FileEvents {
public:
    // Only the base name is kept, because inotify names events by the entry inside the watched
    // folder. If inotify_init1 fails, fd stays negative and no watch is added.
    explicit FileEvents(const QString& fileName)
        : name(QFileInfo(fileName).fileName().toLocal8Bit()),
          fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd >= 0)
            watch = inotify_add_watch(fd, QFile::encodeName(QFileInfo(fileName).absolutePath()),
                                      IN_OPEN | IN_MOVED_TO | IN_CREATE | IN_MODIFY);
    }
    // Closing the inotify descriptor also drops its watch.
    ~FileEvents() {
        if (fd >= 0)
            close(fd);
    }
    // A copy would close the same descriptor twice.
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    bool Valid() const { return fd >= 0 && watch >= 0; }

    struct Counts {
        int Opened = 0;
        int Replaced = 0; // renamed into place or made anew under its name
        int Modified = 0;
    };
    // What happened since the last call; the kernel queues the events as the calls happen.
    Counts Take() {
        Counts counts;
        // The buffer is aligned for inotify_event, so the casts below read properly aligned
        // headers.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            // The descriptor is non-blocking, so read returns -1 once the queue is empty. That
            // ends the loop, so Take never waits.
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each record is the fixed header plus len bytes of NUL-padded name. Advancing
                // before the filter keeps the walk on record boundaries even for skipped events.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Events about the folder itself have len 0, and any other name in the folder is
                // ignored. The padded name is NUL-terminated, so the comparison is exact.
                if (event->len == 0 || name != event->name)
                    continue;
                // One event may carry several flags, so each counter is checked on its own.
                if (event->mask & IN_OPEN)
                    ++counts.Opened;
                if (event->mask & (IN_MOVED_TO | IN_CREATE))
                    ++counts.Replaced;
                if (event->mask & IN_MODIFY)
                    ++counts.Modified;
            }
        }
        return counts;
    }

private:
    QByteArray name;
    int fd = -1;
    int watch = -1;
};

// Every field away from its default, so that a default is seen only where it was set.
TOptions Scrambled() {
    TOptions o;
    o.ShowAsIcon = false;
    o.DataPath = QStringLiteral("/scrambled/");
    o.DefaultCrypt = 5;
    o.CreateBAKFiles = false;
    o.AutoSave = false;
    o.LockIt = false;
    o.LockTime = 999;
    o.HotKey1 = 1;
    o.HotKey2 = 2;
    o.HotKey3 = 3;
    o.LastUserName = QStringLiteral("scrambled");
    o.ProgramStyle = 7;
    o.MenuFont = QStringLiteral("Scrambled");
    o.ProxySettings = {QStringLiteral("proxy"), 8080, QStringLiteral("pu"), QStringLiteral("pp")};
    o.ZirpelSettings = {QStringLiteral("zu"), QStringLiteral("zp"), true, 1};
    o.CAPIMon = true;
    return o;
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedData = qgetenv("XDG_DATA_HOME");
        // Both XDG folders point into the test folder, so the default data path and the default
        // settings file land there. They are set before reg is made.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        reg = std::make_unique<TTheRegIniFile>();
        ASSERT_FALSE(credentials.Available()) << "these tests run without a credential store";
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("XDG_DATA_HOME", savedData);
    }

    QString SettingsFile() const {
        // The path where the default TTheRegIniFile is expected to keep its file under the
        // overridden XDG_CONFIG_HOME.
        return dir.filePath(QStringLiteral("config/Vindera/Vindera.conf"));
    }
    QStringList Keys() const {
        // A fresh QSettings on each call reads the file as it is on disk right now.
        QSettings settings(SettingsFile(), SettingsFileFormat());
        QStringList keys = settings.allKeys();
        keys.sort();
        return keys;
    }
    QVariant Stored(const QString& key) const {
        QSettings settings(SettingsFile(), SettingsFileFormat());
        return settings.value(key);
    }
    void Store(const QString& name, const QString& value) const {
        QSettings settings(SettingsFile(), SettingsFileFormat());
        // The QSettings is destroyed on return, which writes the value to the file before the test
        // loads.
        settings.setValue(OptionsGroup + name, value);
    }
    QByteArray RawFile() const {
        QFile file(SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray savedConfig;
    QByteArray savedData;
    std::unique_ptr<TTheRegIniFile> reg;
    TCredentialStore credentials;
};

TEST_F(OptionsTest, FirstStartGivesTheDefaultsAndWritesVersionAndInstallPath) {
    TOptions o = Scrambled();
    LoadOptions(o, *reg, credentials);

    EXPECT_TRUE(o.ShowAsIcon);
    // Worked through: XDG_DATA_HOME is dir/data, so the default is dir/data/Vindera/ with a
    // trailing slash.
    EXPECT_EQ(o.DataPath, dir.filePath(QStringLiteral("data")) + QStringLiteral("/Vindera/"));
    EXPECT_EQ(o.DefaultCrypt, 0);
    EXPECT_TRUE(o.CreateBAKFiles);
    EXPECT_TRUE(o.AutoSave);
    EXPECT_TRUE(o.LockIt);
    EXPECT_EQ(o.LockTime, 30);
    EXPECT_EQ(o.HotKey1, 16505);
    EXPECT_EQ(o.HotKey2, 16506);
    EXPECT_EQ(o.HotKey3, 16507);
    EXPECT_EQ(o.LastUserName, QString());
    EXPECT_EQ(o.ProgramStyle, 0);
    EXPECT_EQ(o.MenuFont, QStringLiteral("Tahoma"));
    EXPECT_EQ(o.ProxySettings.ProxyServer, QString());
    EXPECT_EQ(o.ProxySettings.ProxyPort, 0);
    EXPECT_EQ(o.ProxySettings.ProxyUserName, QString());
    EXPECT_EQ(o.ProxySettings.ProxyPassword, QString());
    EXPECT_EQ(o.ZirpelSettings.Username, QString());
    EXPECT_EQ(o.ZirpelSettings.Password, QString());
    EXPECT_TRUE(o.ZirpelSettings.HTTPS) << "the password never travels in the clear by default";
    EXPECT_EQ(o.ZirpelSettings.Host, QStringLiteral("gateway.zirpel.invalid"));
    EXPECT_EQ(o.ZirpelSettings.SMSType, 0);
    EXPECT_FALSE(o.CAPIMon);

    // Only the two values written at every start; reading writes nothing.
    EXPECT_EQ(Keys(), QStringList({OptionsGroup + QStringLiteral("InstallPath"),
                                   QStringLiteral("Vindera")}));
    EXPECT_EQ(Stored(QStringLiteral("Vindera")), QVariant(QStringLiteral("2.10")));
    // The install path is the folder of the running test binary, with symlinks resolved, plus a
    // trailing slash.
    const QString exeFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("InstallPath")),
              QVariant(exeFolder + QStringLiteral("/")));

    // The area is written with backslashes, including a leading and a trailing one. The section
    // has neither.
    EXPECT_EQ(reg->Area(), QStringLiteral("\\Software\\Quendel Software\\Vdx\\"));
    EXPECT_EQ(reg->Section(), QStringLiteral("Options"));
}

// One case: the option name, the text stored under it, a getter that turns the loaded field into
// text, and the text that getter must give.
struct StoredCase {
    const char* name;
    const char* stored;
    std::function<QString(const TOptions&)> field;
    const char* expected;
};

// Prints a case as name="stored" in test output, since the std::function member cannot be printed.
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name << "=\"" << c.stored << "\"";
}

// Bools and ints get one text form, so every getter returns a QString comparable to the expected
// text.
QString Text(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString Text(int i) {
    return QString::number(i);
}

class OptionsStoredTest : public OptionsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(OptionsStoredTest, StoredTextGivesTheField) {
    const StoredCase& c = GetParam();
    // Only this key is stored; the other fields come out of the load with their defaults.
    Store(QString::fromLatin1(c.name), QString::fromUtf8(c.stored));
    TOptions o = Scrambled();
    LoadOptions(o, *reg, credentials);
    EXPECT_EQ(c.field(o), QString::fromUtf8(c.expected));
}

const auto AutoSave = [](const TOptions& o) { return Text(o.AutoSave); };
const auto LockTime = [](const TOptions& o) { return Text(o.LockTime); };
const auto SMSType = [](const TOptions& o) { return Text(o.ZirpelSettings.SMSType); };
const auto HotKey2 = [](const TOptions& o) { return Text(o.HotKey2); };
const auto DataPath = [](const TOptions& o) { return o.DataPath; };
const auto DefaultCrypt = [](const TOptions& o) { return Text(o.DefaultCrypt); };

// From the cases: AutoSave is true only for the text 1. LockTime 10, 29, -5 or non-numeric gives
// 30, while 30 and 300 are kept. SMSType 5, -1 or x gives 0. A non-numeric HotKey2 keeps its
// default, but an empty text gives 0. An empty DataPath stays empty. ZirpelHost is trimmed, and an
// all-blank host falls back to the default.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, OptionsStoredTest,
    ::testing::Values(
        StoredCase{"AutoSave", "yes", AutoSave, "false"},
        StoredCase{"AutoSave", "1", AutoSave, "true"},
        StoredCase{"AutoSave", "2", AutoSave, "false"},
        StoredCase{"AutoSave", "0", AutoSave, "false"},
        StoredCase{"AutoSave", "", AutoSave, "false"}, StoredCase{"LockTime", "10", LockTime, "30"},
        StoredCase{"LockTime", "abc", LockTime, "30"}, StoredCase{"LockTime", "-5", LockTime, "30"},
        StoredCase{"LockTime", "29", LockTime, "30"}, StoredCase{"LockTime", "30", LockTime, "30"},
        StoredCase{"LockTime", "300", LockTime, "300"}, StoredCase{"SMSType", "5", SMSType, "0"},
        StoredCase{"SMSType", "-1", SMSType, "0"}, StoredCase{"SMSType", "1", SMSType, "1"},
        StoredCase{"SMSType", "x", SMSType, "0"}, StoredCase{"HotKey2", "x", HotKey2, "16506"},
        StoredCase{"HotKey2", "0", HotKey2, "0"}, StoredCase{"HotKey2", "", HotKey2, "0"},
        StoredCase{"HotKey2", "24698", HotKey2, "24698"}, StoredCase{"DataPath", "", DataPath, ""},
        StoredCase{"DataPath", "/srv/adressen/", DataPath, "/srv/adressen/"},
        StoredCase{"DefaultCrypt", "3", DefaultCrypt, "3"},
        StoredCase{"DefaultCrypt", "abc", DefaultCrypt, "0"},
        StoredCase{"ProgramStyle", "6", [](const TOptions& o) { return Text(o.ProgramStyle); },
                   "6"},
        StoredCase{"ShowAsIcon", "0", [](const TOptions& o) { return Text(o.ShowAsIcon); },
                   "false"},
        StoredCase{"ShowAsIcon", "yes", [](const TOptions& o) { return Text(o.ShowAsIcon); },
                   "true"},
        StoredCase{"CreateBAKFiles", "0", [](const TOptions& o) { return Text(o.CreateBAKFiles); },
                   "false"},
        StoredCase{"LockIt", "0", [](const TOptions& o) { return Text(o.LockIt); }, "false"},
        StoredCase{"CAPIMon", "1", [](const TOptions& o) { return Text(o.CAPIMon); }, "true"},
        StoredCase{"CAPIMon", "01", [](const TOptions& o) { return Text(o.CAPIMon); }, "false"},
        StoredCase{"ZirpelHTTPS", "1",
                   [](const TOptions& o) { return Text(o.ZirpelSettings.HTTPS); }, "true"},
        StoredCase{"ZirpelHTTPS", "0",
                   [](const TOptions& o) { return Text(o.ZirpelSettings.HTTPS); }, "false"},
        StoredCase{"ZirpelHost", " sms.example.net:8443 ",
                   [](const TOptions& o) { return o.ZirpelSettings.Host; }, "sms.example.net:8443"},
        StoredCase{"ZirpelHost", "  ", [](const TOptions& o) { return o.ZirpelSettings.Host; },
                   "gateway.zirpel.invalid"},
        StoredCase{"ZirpelUsername", "kunde 4711",
                   [](const TOptions& o) { return o.ZirpelSettings.Username; }, "kunde 4711"},
        StoredCase{"LastUserName", "Jürgen", [](const TOptions& o) { return o.LastUserName; },
                   "Jürgen"},
        StoredCase{"MenuFont", "Arial", [](const TOptions& o) { return o.MenuFont; }, "Arial"}));

TEST_F(OptionsTest, SaveWritesTheListedValuesAsTextAndLoadReadsThemBack) {
    TOptions saved = Scrambled();
    saved.LockTime = 45;
    // An empty password, so the missing store has nothing to refuse.
    saved.ZirpelSettings.Password = QString();
    saved.ZirpelSettings.HTTPS = false;
    saved.ZirpelSettings.Host = QStringLiteral("sms.example.net");
    SaveOptions(saved, *reg, credentials);

    QStringList expected;
    // The keys in the order Keys returns them. The sort is case-sensitive, so SMSType comes before
    // ShowAsIcon and ZirpelHTTPS before ZirpelHost, because capitals sort first.
    for (const char* name :
         {"AutoSave", "CAPIMon", "CreateBAKFiles", "DataPath", "DefaultCrypt", "HotKey1", "HotKey2",
          "HotKey3", "LastUserName", "LockIt", "LockTime", "ProgramStyle", "SMSType", "ShowAsIcon",
          "ZirpelHTTPS", "ZirpelHost", "ZirpelUsername"})
        expected << OptionsGroup + QString::fromLatin1(name);
    EXPECT_EQ(Keys(), expected) << "no MenuFont, InstallPath or ZirpelPassword";

    // Booleans are stored as 0 or 1, and numbers as their decimal text.
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("ShowAsIcon")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("CAPIMon")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("LockTime")), QVariant(QStringLiteral("45")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("DefaultCrypt")), QVariant(QStringLiteral("5")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("HotKey3")), QVariant(QStringLiteral("3")));

    TOptions loaded; // defaults everywhere: what differs was read
    LoadOptions(loaded, *reg, credentials);
    EXPECT_EQ(loaded.ShowAsIcon, saved.ShowAsIcon);
    EXPECT_EQ(loaded.DataPath, saved.DataPath);
    EXPECT_EQ(loaded.DefaultCrypt, saved.DefaultCrypt);
    EXPECT_EQ(loaded.CreateBAKFiles, saved.CreateBAKFiles);
    EXPECT_EQ(loaded.AutoSave, saved.AutoSave);
    EXPECT_EQ(loaded.LockIt, saved.LockIt);
    EXPECT_EQ(loaded.LockTime, 45);
    EXPECT_EQ(loaded.HotKey1, 1);
    EXPECT_EQ(loaded.HotKey2, 2);
    EXPECT_EQ(loaded.HotKey3, 3);
    EXPECT_EQ(loaded.LastUserName, saved.LastUserName);
    EXPECT_EQ(loaded.ProgramStyle, saved.ProgramStyle);
    EXPECT_EQ(loaded.MenuFont, QStringLiteral("Tahoma")) << "never written";
    EXPECT_EQ(loaded.ProxySettings.ProxyServer, QString()) << "never stored";
    EXPECT_EQ(loaded.ZirpelSettings.Username, saved.ZirpelSettings.Username);
    EXPECT_FALSE(loaded.ZirpelSettings.HTTPS) << "a stored choice of the user is kept";
    EXPECT_EQ(loaded.ZirpelSettings.Host, QStringLiteral("sms.example.net"));
    EXPECT_EQ(loaded.ZirpelSettings.SMSType, saved.ZirpelSettings.SMSType);
    EXPECT_EQ(loaded.CAPIMon, saved.CAPIMon);
}

TEST_F(OptionsTest, LoadReadsTheFileOnceAndEachLoadOrSaveReplacesItOnce) {
    TOptions o = Scrambled();
    o.ZirpelSettings.Password = QString();
    SaveOptions(o, *reg, credentials); // a file with every value in it
    ASSERT_TRUE(RawFile().contains("HotKey3=3"));

    // Watching starts only after the setup save, so the counts cover just the load and the saves
    // below.
    FileEvents events(SettingsFile());
    ASSERT_TRUE(events.Valid());
    // A new TTheRegIniFile object stands for a new start and must read the file itself.
    TTheRegIniFile nextStart;
    TOptions loaded;
    LoadOptions(loaded, nextStart, credentials);
    FileEvents::Counts counts = events.Take();
    EXPECT_EQ(loaded.HotKey3, 3);
    EXPECT_EQ(loaded.LastUserName, QStringLiteral("scrambled"));
    EXPECT_EQ(counts.Opened, 1) << "one read serves every value";
    EXPECT_EQ(counts.Replaced, 1) << "version and install path are written together";
    EXPECT_EQ(counts.Modified, 0) << "the file is only ever replaced whole";

    loaded.LockTime = 77;
    loaded.ZirpelSettings.Username = QStringLiteral("anders");
    // Two saves in a row must each succeed and each replace the file once.
    EXPECT_TRUE(SaveOptions(loaded, nextStart, credentials));
    EXPECT_TRUE(SaveOptions(loaded, nextStart, credentials));
    counts = events.Take();
    EXPECT_EQ(counts.Replaced, 2) << "one replacement per save";
    EXPECT_EQ(counts.Opened, 0) << "nobody else changed the file since it was read";
    EXPECT_EQ(counts.Modified, 0);
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("LockTime")), QVariant(QStringLiteral("77")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("ZirpelUsername")),
              QVariant(QStringLiteral("anders")));
}

TEST_F(OptionsTest, SaveSaysWhenTheFileCannotBeWritten) {
    // A plain file stands where the settings folder should be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through a plain file, so neither the folder nor the file can be made there.
    TTheRegIniFile broken(blocker.fileName() + QStringLiteral("/Vindera.conf"));
    TOptions o = Scrambled();
    o.ZirpelSettings.Password = QString();
    EXPECT_FALSE(SaveOptions(o, broken, credentials));
    // A failed save leaves the working file usable: saving there still succeeds and stores 999
    // from Scrambled.
    EXPECT_TRUE(SaveOptions(o, *reg, credentials));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("LockTime")), QVariant(QStringLiteral("999")));
}

TEST_F(OptionsTest, UserEditedMenuFontSurvivesEverySave) {
    Store(QStringLiteral("MenuFont"), QStringLiteral("DejaVu Sans"));
    TOptions o;
    LoadOptions(o, *reg, credentials);
    EXPECT_EQ(o.MenuFont, QStringLiteral("DejaVu Sans"));
    // Saving never writes MenuFont, so the change in memory must not replace the text the user
    // stored.
    o.MenuFont = QStringLiteral("Changed In Memory");
    SaveOptions(o, *reg, credentials);
    SaveOptions(o, *reg, credentials);
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("MenuFont")),
              QVariant(QStringLiteral("DejaVu Sans")));
}

TEST_F(OptionsTest, ZirpelPasswordNeverReachesTheSettingsFile) {
    TOptions o;
    o.ZirpelSettings.Username = QStringLiteral("kunde");
    o.ZirpelSettings.Password = QStringLiteral("geheim-4711");
    // Save, load, save again: the password must stay out of the file at each step, even after a
    // load fills it in.
    SaveOptions(o, *reg, credentials);
    LoadOptions(o, *reg, credentials);
    SaveOptions(o, *reg, credentials);

    const QByteArray raw = RawFile();
    EXPECT_TRUE(raw.contains("kunde")) << raw.constData();
    EXPECT_FALSE(raw.contains("geheim")) << raw.constData();
    EXPECT_FALSE(raw.contains("ZirpelPassword")) << raw.constData();

    // Without a credential store it lives as long as the session.
    EXPECT_EQ(o.ZirpelSettings.Password, QStringLiteral("geheim-4711"));
    TCredentialStore nextSession;
    TOptions next;
    // A new session without a store gets no password, while the username still comes from the
    // file.
    LoadOptions(next, *reg, nextSession);
    EXPECT_EQ(next.ZirpelSettings.Password, QString());
    EXPECT_EQ(next.ZirpelSettings.Username, QStringLiteral("kunde"));
}

TEST_F(OptionsTest, PasswordOfAnOldSettingsFileIsReadAndKeptWithoutAStore) {
    // Plants the password under the key an older file used.
    Store(QStringLiteral("ZirpelPassword"), QStringLiteral("aus alter Zeit"));
    TOptions o;
    LoadOptions(o, *reg, credentials);
    EXPECT_EQ(o.ZirpelSettings.Password, QStringLiteral("aus alter Zeit"));
    // Nowhere to move it to: removing it would lose it.
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("ZirpelPassword")),
              QVariant(QStringLiteral("aus alter Zeit")));
}

} // namespace
