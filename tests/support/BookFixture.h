#pragma once

// A main window with an open book in memory, for the tests of tree, list and commands.
// The book is built by the test, then Open() shows it as a login would.

#include "desktop/MessageBox.h"
#include "mainwindow/AddressCommands.h"
#include "mainwindow/AddressListModel.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/BookController.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TreeController.h"
#include "session/Session.h"
#include "shell/Options.h"
#include "storage/CipherSet.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vindera {

inline QApplication& BookTestApp() {
    static QApplication& app = []() -> QApplication& {
        // A German desktop, whatever the machine running the tests is set to; set before the
        // application exists.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        return TestApp();
    }();
    return app;
}

// The tests here never open or save a file; any dialog of the session is a fault.
class TNoSessionUi : public TSessionUi {
public:
    bool AskNewFilePassword(QString&, QString&, bool&) override { return Unexpected(); }
    bool AskChangePassword(QString&, QString&, QString&, bool&) override { return Unexpected(); }
    bool ChooseFolder(const QString&, QString&) override { return Unexpected(); }
    void SetBusy(bool) override {}
    int Message(const TMessageRequest& request) override { return MessageBoxes().Present(request); }

private:
    static bool Unexpected() {
        ADD_FAILURE() << "unexpected session dialog";
        return false;
    }
};

class BookFixture : public ::testing::Test {
protected:
    BookFixture() {
        SetNewBookDefaults(project);
        project.UserName = QStringLiteral("erika");
        main.resize(900, 600);
    }
    ~BookFixture() override { book.Closed(); }

    TCatEntry& AddCategory(std::int32_t id, const QString& name, int image = 4) {
        TCatEntry& category = project.CatList->Add();
        category.CatId = id;
        category.CatName = name;
        category.ImageIndex = image;
        return category;
    }
    TAddressEntry& AddAddress(std::int32_t catId, const QString& last,
                              const QString& first = QString()) {
        TAddressEntry& entry = project.AddressList->Add();
        entry.CategoryId = catId;
        entry.LastName = last;
        entry.FirstName = first;
        return entry;
    }
    // Shows the book as after a login: tree, first category, details; no change.
    void Open() {
        main.setSessionCommandsEnabled(true);
        book.Opened();
        session.SetChanged(false);
        main.setChanged(false);
    }

    TListController& List() { return book.List(); }
    TTreeController& Tree() { return book.Tree(); }
    TAddressCommands& Commands() { return book.Commands(); }
    TAddressListModel& Model() { return *main.LV->Model(); }

    // Last names in the order the list shows them.
    QStringList Shown() {
        QStringList names;
        for (const TAddressEntry* entry : List().Rows())
            names << entry->LastName;
        return names;
    }
    QString Counts() const { return main.statusPanel(TMain::spCounts)->text(); }
    QStringList CategoryNames() const {
        QStringList names;
        for (const TCatEntry& category : *project.CatList)
            names << category.CatName;
        return names;
    }
    QStringList NodeTexts() const {
        QStringList texts;
        for (QTreeWidgetItem* node : main.TV->CategoryNodes())
            texts << node->text(0);
        return texts;
    }
    QTreeWidgetItem* Node(const QString& text) const {
        for (QTreeWidgetItem* node : main.TV->CategoryNodes())
            if (node->text(0) == text)
                return node;
        return nullptr;
    }
    void ResetChanged() {
        session.SetChanged(false);
        main.setChanged(false);
    }

    QApplication& app = BookTestApp(); // before any widget
    TMain main;
    TProjectOptions project;
    TOptions options;
    TCipherSet ciphers;
    TNoSessionUi ui;
    TSession session{project, options, ciphers, ui};
    TBookController book{main, project, session};
};

} // namespace vindera
