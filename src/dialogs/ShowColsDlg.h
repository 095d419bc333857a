#pragma once

// The column chooser: which optional columns the detail view shows.

#include "controls/MyCheckListBox.h"
#include "model/TypeDef.h"

#include <QDialog>

namespace vindera {

class TShowColsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TShowColsDlg(QWidget* parent = nullptr);

    // One line per optional column, ldoFirstName..ldoLastChanged; its user data is the TLDO value.
    TMyCheckListBox* LB;

    // Offers every optional column, ticking those that occur in shown.
    void Fill(const TLDOArray& shown);
    // ldoLastName, then the ticked columns in enumeration order.
    TLDOArray ChosenColumns() const;
};

// Lets the user choose the columns of options. On OK the columns become the
// chosen ones, every width 50, and the result is true; on cancel nothing changes.
bool RunColumnChooser(QWidget* parent, TFileOptions& options);

} // namespace vindera
