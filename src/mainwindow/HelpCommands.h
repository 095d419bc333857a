#pragma once

#include <QObject>

#include <functional>

namespace vindera {

class TMain;

// The "?" menu: the program's web page, the short manual, the about dialog.
class THelpCommands : public QObject {
    Q_OBJECT

public:
    explicit THelpCommands(TMain& main, QObject* parent = nullptr);

    void ZurWebseite1Click();
    void Kurzanleitungffnen1Click();
    void Info1Click();

    // The about dialog, modal; tests replace it.
    std::function<void()> ShowAbout;

private:
    TMain& FMain;
};

} // namespace vindera
