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

#include "shell/MessageBox.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace vindera {

inline bool MessageOffersResult(TMessageButtons buttons, int result) {
    switch (buttons) {
    case mbtAbortRetryIgnore:
        return result == mrAbort || result == mrRetry || result == mrIgnore;
    case mbtOK:
        return result == mrOK;
    case mbtOKCancel:
        return result == mrOK || result == mrCancel;
    case mbtRetryCancel:
        return result == mrRetry || result == mrCancel;
    case mbtYesNo:
        return result == mrYes || result == mrNo;
    case mbtYesNoCancel:
        return result == mrYes || result == mrNo || result == mrCancel;
    }
    return false;
}

class TScriptedMessages final : public TMessagePresenter {
public:
    TScriptedMessages() : FPrevious(SetMessagePresenter(this)) {}
    ~TScriptedMessages() override {
        SetMessagePresenter(FPrevious);
        if (!FAnswers.empty())
            ADD_FAILURE() << FAnswers.size() << " queued message answer(s) never used";
    }
    TScriptedMessages(const TScriptedMessages&) = delete;
    TScriptedMessages& operator=(const TScriptedMessages&) = delete;

    // Queues the button pressed on the next message (a TMessageResult).
    TScriptedMessages& Answer(int result) {
        FAnswers.push_back(result);
        return *this;
    }
    TScriptedMessages& AnswerOK() { return Answer(mrOK); }
    TScriptedMessages& AnswerCancel() { return Answer(mrCancel); }
    TScriptedMessages& AnswerAbort() { return Answer(mrAbort); }
    TScriptedMessages& AnswerRetry() { return Answer(mrRetry); }
    TScriptedMessages& AnswerIgnore() { return Answer(mrIgnore); }
    TScriptedMessages& AnswerYes() { return Answer(mrYes); }
    TScriptedMessages& AnswerNo() { return Answer(mrNo); }

    // Every message shown so far, oldest first.
    const QList<TMessageRequest>& Requests() const { return FRequests; }
    QStringList Texts() const {
        QStringList texts;
        for (const TMessageRequest& request : FRequests)
            texts << request.Text;
        return texts;
    }
    qsizetype Count() const { return FRequests.size(); }
    const TMessageRequest& Last() const {
        if (FRequests.isEmpty()) {
            ADD_FAILURE() << "no message was shown";
            static const TMessageRequest none;
            return none;
        }
        return FRequests.last();
    }
    // Answers still queued.
    std::size_t Pending() const { return FAnswers.size(); }

    int Present(const TMessageRequest& request) override {
        FRequests << request;
        if (FAnswers.empty()) {
            ADD_FAILURE() << "message with no answer queued: \"" << request.Text.toStdString()
                          << "\" (" << request.Caption.toStdString() << ")";
            return mrCancel;
        }
        const int answer = FAnswers.front();
        FAnswers.pop_front();
        if (!MessageOffersResult(request.Buttons, answer))
            ADD_FAILURE() << "answer " << answer << " is not a button of set " << request.Buttons
                          << " shown for \"" << request.Text.toStdString() << "\"";
        return answer;
    }

private:
    TMessagePresenter* FPrevious;
    std::deque<int> FAnswers;
    QList<TMessageRequest> FRequests;
};

} // namespace vindera
