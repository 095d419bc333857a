// Runs twice: inside scripts/test-session with VINDERA_EXPECT_KEYRING=1 (a private, unlocked
// gnome-keyring on a private session bus), and with VINDERA_EXPECT_KEYRING=0 and a session bus
// address that leads nowhere. Without the variable every test is skipped, so that running the
// binary by hand never touches the user's own keyring.
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// The full key prefix as QSettings sees it in the raw INI file. It is used to plant a value where
// an old settings file kept it.
const QString OptionsGroup = QStringLiteral("Software/Quendel Software/Vdx/Options/");

void EnsureApplication() {
    // A single QCoreApplication for the whole binary, made on first use and never deleted. The
    // static argc and argv outlive it, as QCoreApplication requires.
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "test_shell_credential_store";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

class CredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the exact texts 0 and 1 run the tests. Anything else, an unset variable included,
        // skips them.
        const QByteArray mode = qgetenv("VINDERA_EXPECT_KEYRING");
        if (mode != "0" && mode != "1")
            GTEST_SKIP() << "run through CTest: VINDERA_EXPECT_KEYRING=1 inside "
                            "scripts/test-session, or 0 without a session bus";
        expectStore = mode == "1";
        // Marks that SetUp got past the skip, so TearDown touches the store only in a real run.
        active = true;
        EnsureApplication();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        if (!active)
            return;
        // A fresh store object removes every key the tests may write, so even a failed test leaves
        // nothing for the next.
        TCredentialStore cleanup;
        for (const char* key :
             {"Test/Value", TCredentialStore::ZirpelPasswordKey, TCredentialStore::AutoLoginKey})
            cleanup.Remove(QString::fromLatin1(key));
    }

    QString SettingsFile() const { return dir.filePath(QStringLiteral("Vindera.conf")); }
    QByteArray RawSettings() const {
        QFile file(SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool active = false;
    bool expectStore = false;
    QTemporaryDir dir;
};

TEST_F(CredentialStoreTest, AvailabilityMatchesTheEnvironment) {
    TCredentialStore store;
    EXPECT_EQ(store.Available(), expectStore);
    EXPECT_EQ(store.Available(), expectStore) << "the answer is remembered";
}

TEST_F(CredentialStoreTest, ValuesReadBackInTheSessionAndLaterOnlyThroughTheStore) {
    const QString key = QStringLiteral("Test/Value");
    const QString values[] = {
        QStringLiteral("geheim"),
        QStringLiteral("Größe\tmit Tab, \"Anführung\" und €"),
        QString(3000, QLatin1Char('z')),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.left(20).toStdString());
        TCredentialStore store;
        // Write reports true only when the store took the value, yet the same object reads it back
        // either way.
        EXPECT_EQ(store.Write(key, value), expectStore);
        QString read;
        ASSERT_TRUE(store.Read(key, read));
        EXPECT_EQ(read, value);

        // A new object is a new session: only the credential store remembers.
        TCredentialStore nextSession;
        QString later;
        // A new object has no copy from this session, so the read succeeds only through the store.
        EXPECT_EQ(nextSession.Read(key, later), expectStore);
        if (expectStore) {
            EXPECT_EQ(later, value);
        }
    }
}

TEST_F(CredentialStoreTest, RemoveLeavesNothingBehind) {
    const QString key = QStringLiteral("Test/Value");
    TCredentialStore store;
    QString read;
    EXPECT_FALSE(store.Read(key, read));
    EXPECT_TRUE(store.Remove(key)) << "removing what is not there is no failure";

    // The result is not checked: without a store the write fails, but Remove must still clear the
    // copy held for this session.
    store.Write(key, QStringLiteral("weg damit"));
    EXPECT_TRUE(store.Remove(key));
    EXPECT_FALSE(store.Read(key, read));
    TCredentialStore nextSession;
    EXPECT_FALSE(nextSession.Read(key, read));
}

TEST_F(CredentialStoreTest, AutoLoginKeepsUserAndPasswordTogether) {
    TCredentialStore store;
    QString user, password;
    EXPECT_FALSE(store.ReadAutoLogin(user, password));

    // A TAB in the password must not move the split: user names hold no TAB.
    EXPECT_EQ(store.WriteAutoLogin(QStringLiteral("Jürgen Meier"), QStringLiteral("pa\tss wört")),
              expectStore);
    // In the same session the pair reads back whether or not a store exists.
    ASSERT_TRUE(store.ReadAutoLogin(user, password));
    EXPECT_EQ(user, QStringLiteral("Jürgen Meier"));
    EXPECT_EQ(password, QStringLiteral("pa\tss wört"));

    TCredentialStore nextSession;
    EXPECT_EQ(nextSession.ReadAutoLogin(user, password), expectStore);

    // Clearing succeeds either way and removes the pair from both the session and the store.
    EXPECT_TRUE(store.ClearAutoLogin());
    EXPECT_FALSE(store.ReadAutoLogin(user, password));
    TCredentialStore afterClear;
    EXPECT_FALSE(afterClear.ReadAutoLogin(user, password));
}

TEST_F(CredentialStoreTest, ZirpelPasswordGoesToTheStoreNotTheSettings) {
    TTheRegIniFile reg(SettingsFile());
    TCredentialStore store;
    TOptions o;
    o.ZirpelSettings.Username = QStringLiteral("kunde");
    o.ZirpelSettings.Password = QStringLiteral("sms-geheim");
    // The password must leave neither its value nor its key name in the file.
    SaveOptions(o, reg, store);
    EXPECT_FALSE(RawSettings().contains("sms-geheim"));
    EXPECT_FALSE(RawSettings().contains("ZirpelPassword"));

    TCredentialStore nextSession;
    TOptions loaded;
    // A new store object loading from the same file can only get the password from the keyring.
    LoadOptions(loaded, reg, nextSession);
    EXPECT_EQ(loaded.ZirpelSettings.Password,
              expectStore ? QStringLiteral("sms-geheim") : QString());

    // Emptying the password removes it from the store too.
    o.ZirpelSettings.Password.clear();
    SaveOptions(o, reg, store);
    TCredentialStore third;
    // After saving an empty password, even a fresh session with a store reads nothing.
    LoadOptions(loaded, reg, third);
    EXPECT_EQ(loaded.ZirpelSettings.Password, QString());
}

TEST_F(CredentialStoreTest, PasswordOfAnOldSettingsFileMovesIntoTheStore) {
    {
        // The scope ends the QSettings, which writes the value to disk before the options are
        // loaded.
        QSettings old(SettingsFile(), QSettings::IniFormat);
        old.setValue(OptionsGroup + QStringLiteral("ZirpelPassword"), QStringLiteral("alt"));
    }
    TTheRegIniFile reg(SettingsFile());
    TCredentialStore store;
    TOptions o;
    LoadOptions(o, reg, store);
    EXPECT_EQ(o.ZirpelSettings.Password, QStringLiteral("alt"));
    // Moved when there is a store to take it; kept where it was when there is none.
    EXPECT_EQ(RawSettings().contains("ZirpelPassword"), !expectStore) << RawSettings().constData();

    TCredentialStore nextSession;
    TOptions next;
    // On a second load the password comes from the store when there is one, and otherwise from the
    // file that still holds it.
    LoadOptions(next, reg, nextSession);
    EXPECT_EQ(next.ZirpelSettings.Password, QStringLiteral("alt"));
}

} // namespace
