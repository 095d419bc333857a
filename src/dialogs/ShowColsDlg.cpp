/*
 * Shows a check list of the optional list columns and converts between its ticks and the file
 * options' column array. Fill ticks each line whose column is in the current array. ChosenColumns
 * reads the ticks back behind a leading ldoLastName. RunColumnChooser wraps both around a modal
 * run and resets the widths to match the new count.
 */
#include "dialogs/ShowColsDlg.h"

#include "desktop/Keyboard.h"
#include "model/Columns.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vindera {

namespace {

// The loop steps through the integer values between these two, so every enumerator in that range
// is offered.
constexpr TLDO FirstOffered = ldoFirstName;
constexpr TLDO LastOffered = ldoLastChanged;
constexpr int VisibleLines = 15;
constexpr int DefaultWidth = 50;

} // namespace

// LB starts without a parent and becomes a child of the dialog when it is added to the layout.
TShowColsDlg::TShowColsDlg(QWidget* parent) : QDialog(parent), LB(new TMyCheckListBox) {
    setWindowTitle(QStringLiteral("Spalten anzeigen"));

    const QString prompt = QStringLiteral("Wählen Sie die &Spalten, die angezeigt werden sollen.");
    auto* text = new QLabel(prompt);
    text->setWordWrap(true);
    text->setBuddy(LB);
    LB->setAccessibleName(QStringLiteral("Spalten"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("&OK"));
    ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(LB, 1);
    layout->addWidget(buttons);

    // Room for most lines at once and the text on one line; the user may resize.
    const int frame = 2 * LB->frameWidth();
    // For example, with a line height of 16 and a frame width of 2, the minimum is 5·16 + 4 = 84.
    // The list aims at 15·16 + 4 = 244, and the dialog height is its size hint minus LB's own hint
    // plus 244.
    LB->setMinimumHeight(5 * LB->LineHeight() + frame);
    const int listHeight = VisibleLines * LB->LineHeight() + frame;
    const QMargins margins = layout->contentsMargins();
    // The '&' only marks the mnemonic and is not drawn, so it is removed before measuring; the
    // layout margins and 8 pixels are added.
    const int textWidth = text->fontMetrics().horizontalAdvance(QString(prompt).remove(u'&')) +
                          margins.left() + margins.right() + 8;
    resize(std::max(sizeHint().width(), textWidth),
           sizeHint().height() - LB->sizeHint().height() + listHeight);
    PressButtonsOnReturn(this);
    LB->setFocus();
}

void TShowColsDlg::Fill(const TLDOArray& shown) {
    LB->clear();
    for (int value = FirstOffered; value <= LastOffered; ++value) {
        const auto column = static_cast<TLDO>(value);
        const int index = LB->AddItem(LDOCaption(column));
        // The column value is stored per line, so ChosenColumns does not depend on line positions
        // matching enum values.
        LB->SetUserData(index, static_cast<quintptr>(column));
        LB->SetChecked(index, shown.contains(column));
    }
    // Keyboard focus on the first line without a highlight that looks like a choice.
    if (LB->count() > 0)
        LB->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

TLDOArray TShowColsDlg::ChosenColumns() const {
    // ldoLastName leads every result, even when nothing is ticked, so the array is never empty.
    TLDOArray columns{ldoLastName};
    for (int i = 0; i < LB->count(); ++i) {
        if (LB->Checked(i))
            columns.append(static_cast<TLDO>(LB->UserData(i)));
    }
    return columns;
}

bool RunColumnChooser(QWidget* parent, TFileOptions& options) {
    TShowColsDlg dlg(parent);
    dlg.Fill(options.ListDetailsOptions);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    options.ListDetailsOptions = dlg.ChosenColumns();
    // The old widths are dropped. For example, three ticked columns give four entries and widths
    // {50, 50, 50, 50}.
    options.ListDetailsWidths = TIntegerArray(options.ListDetailsOptions.size(), DefaultWidth);
    return true;
}

} // namespace vindera
