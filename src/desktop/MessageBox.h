#pragma once

#include "shell/Message.h"

#include <QString>

namespace vindera {

// Shows a modal message and returns the pressed button (TMessageResult).
// An empty caption takes the kind's default caption.
int ShowMessageBox(const QString& text, const QString& caption, TMessageKind kind,
                   TMessageButtons buttons);
// The same, owned by the given window: for windows that stay on top of others, whose
// messages would otherwise open beneath them.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, TMessageKind kind,
                   TMessageButtons buttons);

// The presenter ShowMessageBox uses now, for logic that reports through the seam.
TMessagePresenter& MessageBoxes();

// Replaces the presenter; nullptr restores the program's own (QMessageBox).
// Returns the previous one.
TMessagePresenter* SetMessagePresenter(TMessagePresenter* presenter);

} // namespace vindera
