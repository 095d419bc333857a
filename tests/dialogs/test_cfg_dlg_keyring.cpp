/*
 * Checks that the settings dialog, run through TSettingsCommand, hands the gateway password to
 * TCredentialStore and writes only the user name into the settings file. SetUp reads
 * VINDERA_EXPECT_KEYRING to learn whether a store must be available, and skips on any other value.
 * The test replaces the modal run with a RunDialog hook that fills and accepts the dialog. It then
 * reads the raw file and a fresh store to see where the password landed.
 */
#include "dialogs/CfgDlg.h"
#include "mainwindow/SettingsCommand.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"
#include "support/TestApp.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Runs twice through CTest: inside scripts/test-session with a Secret Service, and without a
// session bus.
class CfgKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray mode = qgetenv("VINDERA_EXPECT_KEYRING");
        if (mode != "0" && mode != "1")
            GTEST_SKIP() << "run through CTest with VINDERA_EXPECT_KEYRING=0 or 1";
        // Every expectation branches on this: "1" means the store must be available and the hint
        // hidden.
        expectStore = mode == "1";
        // Set only after the skip check, because gtest still calls TearDown after GTEST_SKIP and a
        // skipped run must not touch the store.
        active = true;
        TestApp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        if (active)
            TCredentialStore().Remove(QString::fromLatin1(TCredentialStore::ZirpelPasswordKey));
    }

    QTemporaryDir dir;
    bool expectStore = false;
    bool active = false;
};

TEST_F(CfgKeyringTest, GatewayPasswordGoesToTheStoreNeverToTheFile) {
    const QString file = dir.filePath(QStringLiteral("Vindera.conf"));
    TTheRegIniFile settings(file);
    TCredentialStore credentials;
    // Fails when the environment does not match the declared mode, so the wrong branch is never
    // tested without notice.
    ASSERT_EQ(credentials.Available(), expectStore);
    TOptions options;
    options.DataPath = dir.path();
    TSettingsCommand command(options, settings, credentials);
    bool hintShown = false;
    // The command calls this instead of running the dialog modally and takes its return value as
    // the dialog's result.
    command.RunDialog = [&](TCfgDlg& dlg) {
        // The dialog must be shown first, since an unshown top-level widget counts as hidden and
        // the hint check would always read true.
        dlg.show();
        hintShown = !dlg.ZirpelPasswordHint->isHidden();
        dlg.ZirpelUserNameEdit->setText(QStringLiteral("meier"));
        dlg.ZirpelPasswordEdit->setText(QStringLiteral("zirpel-geheim-42"));
        dlg.OKButton->click();
        return dlg.result();
    };
    ASSERT_TRUE(command.Einstellungen1Click(nullptr));
    EXPECT_EQ(hintShown, !expectStore);
    // The options carry the password in memory in both modes; only its persistence differs.
    EXPECT_EQ(options.ZirpelSettings.Password, QStringLiteral("zirpel-geheim-42"));

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray content = raw.readAll();
    // Searching the raw bytes catches the password under any key, not just the expected one.
    EXPECT_FALSE(content.contains("zirpel-geheim-42")) << content.constData();
    EXPECT_TRUE(content.contains("ZirpelUsername=meier")) << content.constData();

    // A later session finds it only when a store kept it.
    TCredentialStore later;
    QString password;
    // Read returns whether the key was found, so a fresh store object proves the value outlived
    // the first one.
    EXPECT_EQ(later.Read(QString::fromLatin1(TCredentialStore::ZirpelPasswordKey), password),
              expectStore);
    if (expectStore)
        EXPECT_EQ(password, QStringLiteral("zirpel-geheim-42"));
}

} // namespace
