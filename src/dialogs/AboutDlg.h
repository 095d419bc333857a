#pragma once

#include <QDialog>

class QTabWidget;

namespace vindera {

// Local facts about this machine for the about dialog; nothing of it leaves the machine.
QList<QPair<QString, QString>> SystemFacts();

// "Info": name, version and build date, and a page of local system facts.
class TAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit TAboutDlg(QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
};

} // namespace vindera
