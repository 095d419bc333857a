// "Neue Kategorie" under the offscreen platform.

#include "dialogs/NewCategoryDlg.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vindera;

namespace {

TEST(NewCategoryDlg, IsWideEnoughForItsTitleBesideTheWindowButtons) {
    TestApp();
    TNewCategoryDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Neue Kategorie"));
    // Window managers draw the title in bold, with buttons and the icon beside it.
    QFont bold = dlg.font();
    bold.setBold(true);
    // The lower bound allows the title in bold plus four title-bar-height squares for the icon and
    // the window buttons.
    const int title = QFontMetrics(bold).horizontalAdvance(dlg.windowTitle());
    const int button = dlg.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dlg);
    EXPECT_GE(dlg.width(), title + 4 * button);

    const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("&Name der Kategorie:"));
    EXPECT_EQ(labels[0]->buddy(), dlg.NameEdit);
    EXPECT_TRUE(dlg.OKBtn->isDefault());
}

TEST(NewCategoryDlg, AnswersTheNameAsTypedOrNothing) {
    TestApp();
    // Each case plays keys in the open dialog and states whether Ask returns true and which name
    // it hands back.
    const struct {
        const char* name;
        std::function<void(TNewCategoryDlg&)> play;
        bool given;
        const char* typed;
    } cases[] = {
        {"Return in the field",
         [](TNewCategoryDlg& d) {
             QTest::keyClicks(d.NameEdit, QStringLiteral(" Sport "));
             QTest::keyClick(d.NameEdit, Qt::Key_Return);
         },
         true, " Sport "},
        {"Return on the focused OK",
         [](TNewCategoryDlg& d) {
             QTest::keyClicks(d.NameEdit, QStringLiteral("Verein"));
             // Tab moves the focus from the name field to OK, so the next Return goes to the
             // focused button.
             QTest::keyClick(d.NameEdit, Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         true, "Verein"},
        {"Escape",
         [](TNewCategoryDlg& d) {
             QTest::keyClicks(d.NameEdit, QStringLiteral("Verein"));
             QTest::keyClick(d.NameEdit, Qt::Key_Escape);
         },
         false, ""},
        {"Return on the focused Abbrechen",
         [](TNewCategoryDlg& d) {
             QTest::keyClicks(d.NameEdit, QStringLiteral("Verein"));
             d.CancelBtn->setFocus(Qt::TabFocusReason);
             QTest::keyClick(d.CancelBtn, Qt::Key_Return);
         },
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ask runs the dialog modally and blocks, so each case is queued with a zero timer and
        // runs inside its event loop; c stays valid because Ask returns before the loop moves on.
        QTimer::singleShot(0, [&c] {
            auto* dlg = qobject_cast<TNewCategoryDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->activateWindow();
            // Waiting for activation lets key events reach the focused widget; if it fails,
            // rejecting lets Ask return instead of hanging.
            if (!QTest::qWaitForWindowActive(dlg)) {
                ADD_FAILURE() << "the dialog never became active";
                dlg->reject();
                return;
            }
            EXPECT_EQ(QApplication::focusWidget(), dlg->NameEdit);
            c.play(*dlg);
            // A dialog left open after the keys would keep Ask blocked, so it is rejected and the
            // case fails.
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dlg->reject();
            }
        });
        // The name starts as "vorher"; on a cancelled case only the return value is checked, not
        // the name.
        QString name = QStringLiteral("vorher");
        EXPECT_EQ(TNewCategoryDlg::Ask(nullptr, name), c.given);
        if (c.given)
            EXPECT_EQ(name, QString::fromUtf8(c.typed));
    }
}

} // namespace
