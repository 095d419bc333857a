/*
 * Checks the two password dialogs through their shared TPasswordFieldsDlg base. Both must offer
 * the sealed-format box unticked, with its explanatory wording. In the new-file dialog, Return
 * walks from password to confirmation to the box, and Space ticks the box.
 */
#include "dialogs/PasswordDlgs.h"
#include "support/TestApp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

TEST(PasswordDlgs, BothOfferTheSealedFormatUnticked) {
    TestApp();
    TNewPasswordFileDlg newFile;
    TChangePWDlg change;
    // Both dialogs are seen through the base pointer so one loop checks what they share, and
    // SCOPED_TRACE names the failing one by its title.
    for (TPasswordFieldsDlg* dlg :
         {static_cast<TPasswordFieldsDlg*>(&newFile), static_cast<TPasswordFieldsDlg*>(&change)}) {
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        QCheckBox* box = dlg->SealedChkBox();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->text().contains(QStringLiteral("starken Schlüsselableitung")));
        EXPECT_TRUE(box->text().contains(QStringLiteral("frühere")));
    }
}

// Enter moves from the last field to the box and on; it never submits half a form.
TEST(PasswordDlgs, EnterMovesThroughFieldsAndTheBox) {
    TestApp();
    TNewPasswordFileDlg dlg;
    dlg.show();
    // Focus only counts in an active window, so the dialog is activated before the first field
    // takes focus.
    QApplication::setActiveWindow(&dlg);
    dlg.PWEdit()->setFocus();
    QTest::keyClicks(dlg.PWEdit(), "eins");
    QTest::keyClick(dlg.PWEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.PWConfirmEdit()->hasFocus());
    QTest::keyClicks(dlg.PWConfirmEdit(), "eins");
    QTest::keyClick(dlg.PWConfirmEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.SealedChkBox()->hasFocus());
    QTest::keyClick(dlg.SealedChkBox(), Qt::Key_Space);
    EXPECT_TRUE(dlg.SealedChkBox()->isChecked());
    // Return on the box does not submit: the dialog stays visible while OK is already enabled.
    QTest::keyClick(dlg.SealedChkBox(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
}

} // namespace
