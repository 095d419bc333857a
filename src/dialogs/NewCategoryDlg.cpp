/*
 * Builds a modal dialog that asks for the name of a new category, with OK as the default button
 * and Abbrechen to cancel. The static Ask creates it on the stack, runs it and copies the edit's
 * text out only when the dialog was accepted. The constructor widens the minimum width so that the
 * window title fits.
 */
#include "dialogs/NewCategoryDlg.h"

#include "desktop/Keyboard.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vindera {

TNewCategoryDlg::TNewCategoryDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewCategoryDlg"));
    setWindowTitle(QStringLiteral("Neue Kategorie"));

    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    auto* label = new QLabel(QStringLiteral("&Name der Kategorie:"), this);
    label->setBuddy(NameEdit);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(NameEdit);
    layout->addWidget(buttons);
    PressButtonsOnReturn(this);

    // The window manager writes the title in bold beside its own buttons; a dialog as narrow
    // as its controls would cut it.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int title = QFontMetrics(titleFont).horizontalAdvance(windowTitle());
    // Takes the largest of three widths. For example, a size hint of 200, a title 90 px wide and a
    // title bar 20 px high give max(200, 90 + 120, 320) = 320.
    setMinimumWidth(std::max({sizeHint().width(), title + 6 * titleBar, 320}));
    // This puts typing into the name edit as soon as the dialog opens.
    NameEdit->setFocus();
}

bool TNewCategoryDlg::Ask(QWidget* parent, QString& name) {
    TNewCategoryDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Nothing disables OK on empty input, so an empty or blank name also comes back with true;
    // checking it is up to the caller.
    name = dialog.NameEdit->text();
    return true;
}

} // namespace vindera
