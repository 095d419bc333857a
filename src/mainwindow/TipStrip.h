#pragma once

#include <QList>
#include <QStackedWidget>
#include <QString>

#include <functional>

class QLabel;
class QTimer;

namespace vindera {

// One page of the strip: a picture, a sentence, and the manual's section it comes from.
struct TTip {
    QString Picture;
    QString Text;
    QString Section;
};

// The program's own tips.
QList<TTip> ProgramTips();

// The strip along the bottom of the main window: a tip at a time, another one every eight
// seconds while the window shows.
class TTipStrip : public QStackedWidget {
    Q_OBJECT

public:
    static constexpr int StripHeight = 81;
    static constexpr int Interval = 8000;

    explicit TTipStrip(const QList<TTip>& tips, QWidget* parent = nullptr);

    void SetRunning(bool running);
    bool Running() const;

    // Shows a page drawn at random, another than the current one.
    void AdTimerTimer();

    // A number below bound; replaced in tests.
    std::function<int(int bound)> Random;
    // The link of a page: the manual at its section.
    std::function<void(const QString& section)> OpenSection;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct TLink {
        QLabel* Label;
        QString Section;
    };
    void ShowLinks();

    QList<TLink> FLinks;
    QTimer* FTimer = nullptr;
};

} // namespace vindera
