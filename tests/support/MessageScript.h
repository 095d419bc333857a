#pragma once

// Scripted answers for messages that logic hands to a presenter. While an object lives it is
// the current script, so a test's own seam (a session UI, say) can hand messages to it:
//
//     TMessageScript messages;
//     messages.AnswerYes().AnswerCancel();
//     ... code under test ...
//     EXPECT_EQ(messages.Texts(), QStringList{"Frage 1", "Frage 2"});
//
// A message with no answer queued, an answer the message does not offer, and
// answers left over at the end all fail the running test.

#include "shell/Message.h"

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

class TMessageScript : public TMessagePresenter {
public:
    TMessageScript() : FOuter(CurrentSlot()) { CurrentSlot() = this; }
    ~TMessageScript() override {
        CurrentSlot() = FOuter;
        if (!FAnswers.empty())
            ADD_FAILURE() << FAnswers.size() << " queued message answer(s) never used";
    }
    TMessageScript(const TMessageScript&) = delete;
    TMessageScript& operator=(const TMessageScript&) = delete;

    // A presenter that hands every message to the current script: for logic that takes one.
    static TMessagePresenter& Forwarder() {
        struct TForwarder final : TMessagePresenter {
            int Present(const TMessageRequest& request) override {
                return PresentToCurrent(request);
            }
        };
        static TForwarder forwarder;
        return forwarder;
    }

    // The innermost living script; a message with none living fails the running test.
    static int PresentToCurrent(const TMessageRequest& request) {
        if (CurrentSlot())
            return CurrentSlot()->Present(request);
        ADD_FAILURE() << "unexpected message: \"" << request.Text.toStdString() << "\"";
        return mrCancel;
    }

    // Queues the button pressed on the next message (a TMessageResult).
    TMessageScript& Answer(int result) {
        FAnswers.push_back(result);
        return *this;
    }
    TMessageScript& AnswerOK() { return Answer(mrOK); }
    TMessageScript& AnswerCancel() { return Answer(mrCancel); }
    TMessageScript& AnswerAbort() { return Answer(mrAbort); }
    TMessageScript& AnswerRetry() { return Answer(mrRetry); }
    TMessageScript& AnswerIgnore() { return Answer(mrIgnore); }
    TMessageScript& AnswerYes() { return Answer(mrYes); }
    TMessageScript& AnswerNo() { return Answer(mrNo); }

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
    static TMessageScript*& CurrentSlot() {
        static TMessageScript* current = nullptr;
        return current;
    }

    TMessageScript* FOuter;
    std::deque<int> FAnswers;
    QList<TMessageRequest> FRequests;
};

} // namespace vindera
