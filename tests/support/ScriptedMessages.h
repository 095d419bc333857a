#pragma once

// Scripted answers for ShowMessageBox. While an object lives, every message
// goes to it instead of a real box:
//
//     TScriptedMessages messages;
//     messages.AnswerYes().AnswerCancel();
//     ... code under test ...
//     EXPECT_EQ(messages.Texts(), QStringList{"Frage 1", "Frage 2"});
//
// A message with no answer queued, an answer the message does not offer, and
// answers left over at the end all fail the running test.

#include "desktop/MessageBox.h"
#include "support/MessageScript.h"

namespace vindera {

class TScriptedMessages final : public TMessageScript {
public:
    TScriptedMessages() : FPrevious(SetMessagePresenter(this)) {}
    ~TScriptedMessages() override { SetMessagePresenter(FPrevious); }

private:
    TMessagePresenter* FPrevious;
};

} // namespace vindera
