#pragma once

#include <QObject>

class QSocketNotifier;

namespace vindera {

// Turns SIGTERM into a signal on the event loop: the handler itself may only write a byte.
class TTermSignal : public QObject {
    Q_OBJECT

public:
    explicit TTermSignal(QObject* parent = nullptr);
    ~TTermSignal() override;

    // Whether the handler could be installed.
    bool Installed() const { return FNotifier != nullptr; }

signals:
    void terminateRequested();

private:
    QSocketNotifier* FNotifier = nullptr;
};

} // namespace vindera
