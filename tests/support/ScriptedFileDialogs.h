#pragma once

// Scripted answers for the file and folder dialogs. While an object lives, every
// choice goes to it instead of a real dialog:
//
//     TScriptedFileDialogs dialogs;
//     dialogs.Choose("/tmp/x.csv").Cancel();
//     ... code under test ...
//     EXPECT_EQ(dialogs.Last().Caption, "Datei öffnen");
//
// A dialog with no answer queued and answers left over at the end fail the running test.

#include "desktop/FileDialogs.h"

#include <QList>

#include <gtest/gtest.h>

#include <deque>

namespace vindera {

class TScriptedFileDialogs final : public TFileDialogPresenter {
public:
    TScriptedFileDialogs() : FPrevious(SetFileDialogPresenter(this)) {}
    ~TScriptedFileDialogs() override {
        SetFileDialogPresenter(FPrevious);
        if (!FAnswers.empty())
            ADD_FAILURE() << FAnswers.size() << " queued file dialog answer(s) never used";
    }
    TScriptedFileDialogs(const TScriptedFileDialogs&) = delete;
    TScriptedFileDialogs& operator=(const TScriptedFileDialogs&) = delete;

    // Queues the path chosen in the next dialog.
    TScriptedFileDialogs& Choose(const QString& path) {
        FAnswers.push_back(path);
        return *this;
    }
    TScriptedFileDialogs& Cancel() { return Choose(QString()); }

    const QList<TFileDialogRequest>& Requests() const { return FRequests; }
    qsizetype Count() const { return FRequests.size(); }
    const TFileDialogRequest& Last() const {
        if (FRequests.isEmpty()) {
            ADD_FAILURE() << "no file dialog was shown";
            static const TFileDialogRequest none;
            return none;
        }
        return FRequests.last();
    }

    QString Present(const TFileDialogRequest& request) override {
        FRequests << request;
        if (FAnswers.empty()) {
            ADD_FAILURE() << "file dialog with no answer queued: \""
                          << request.Caption.toStdString() << "\"";
            return {};
        }
        const QString answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }

private:
    TFileDialogPresenter* FPrevious;
    std::deque<QString> FAnswers;
    QList<TFileDialogRequest> FRequests;
};

} // namespace vindera
