#pragma once

// The incoming-call monitor: watches the ISDN adapter through the CAPI 2.0 driver, tells the
// driver to ignore every call (so that the telephones ring on) and reports each call with the
// calling and the called number.

#include "telephony/CapiMessages.h"

#include "shell/Message.h"
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vindera {

struct TVersion {
    std::int32_t CapiMajor = 0;
    std::int32_t CapiMinor = 0;
    std::int32_t ManufacturerMajor = 0;
    std::int32_t ManufacturerMinor = 0;
};

// Waits for the driver in short slices, so that a stop request is seen even when the driver
// never wakes it, and hands each message to the user-interface thread. It never waits for that
// thread to do anything but release it: switching off waits for this thread.
class TCAPIMessageThread : public QThread {
    Q_OBJECT

public:
    static constexpr long WaitSliceMicroseconds = 250 * 1000;

    TCAPIMessageThread(std::uint32_t applId, quint64 generation, QObject* parent = nullptr);
    ~TCAPIMessageThread() override;

    // From the user-interface thread: the message handed over is done with.
    void Handled() { FHandled.release(); }
    // From the user-interface thread: end the loop at the next look at the flag, and stop
    // waiting for a hand-off.
    void RequestStop();

signals:
    // A message is queued; the receiver fetches it and then calls Handled().
    void MessageReady(quint64 generation);
    // The driver's wait failed; the thread has ended its loop.
    void WaitFailed(quint64 generation);

protected:
    void run() override;

private:
    const std::uint32_t FApplID;
    const quint64 FGeneration;
    std::atomic_bool FMustTerminate{false};
    QSemaphore FHandled;
};

class TCAPIMonitor : public QObject {
    Q_OBJECT

public:
    // Asks the driver whether it is installed and for its version when the library is
    // there; a driver that is not installed is reported with a message box.
    // A driver that says it is not installed is reported to messages.
    explicit TCAPIMonitor(TMessagePresenter& messages, QObject* owner = nullptr);
    ~TCAPIMonitor() override;

    bool Active() const { return FActive; }
    // Switches monitoring on or off. Does nothing when the value is already set, or when the
    // driver is not installed. Only from the user-interface thread.
    void SetActive(bool active);

    bool Installed() const { return FInstalled; }
    QString Manufacturer() const { return FManufacturer; }
    TVersion Version() const { return FVersion; }

    // MSN filter: only calls to one of these numbers are reported; empty reports all.
    QStringList Msn() const { return FMsn; }
    void SetMsn(const QStringList& msn) { FMsn = msn; }

    // Reported in place of a calling number that the network did not deliver.
    QString UnknownText() const { return FUnknownText; }
    void SetUnknownText(const QString& text);

    // The application ID of the registration, 0 while not registered.
    std::uint32_t AppId() const { return FAppId; }
    // Whether a message thread runs.
    bool HasMessageThread() const { return FThread != nullptr; }

    // What is kept of the last indications.
    const TConnectInd& ConnectInd() const { return FConnectInd; }
    const TInfoInd& InfoInd() const { return FInfoInd; }
    const TDisconnectInd& DisconnectInd() const { return FDisconnectInd; }
    QString LastNumber() const { return FLastNumber; }

    // Fetches one message from the driver, decodes and answers it.
    void ProcessCAPIMessage();
    // Decodes and answers one message as the driver delivered it.
    void HandleMessage(const TCapiMessageView& message);

signals:
    // An incoming call: the calling number (or UnknownText) and the number dialled.
    void OnRing(const QString& caller, const QString& receiver);

private:
    void SwitchOn();
    void SwitchOff();
    void StopListening();
    void ReleaseRegistration();
    void Put(const QByteArray& message) const;
    void MessageReady(quint64 generation);
    void WaitFailed(quint64 generation);
    void HandleConnectInd(const TCapiMessageView& message);
    void HandleInfoInd(const TCapiMessageView& message);
    void HandleDisconnectInd(const TCapiMessageView& message);

    std::uint32_t FAppId = 0;
    bool FActive = false;
    bool FInstalled = false;
    QString FManufacturer;
    TVersion FVersion;
    QStringList FMsn;
    QString FUnknownText = QStringLiteral("Unknown");
    std::unique_ptr<TCAPIMessageThread> FThread;
    // Tells hand-offs of an earlier thread, still queued, from those of the current one.
    quint64 FGeneration = 0;
    QString FLastNumber;
    TInfoInd FInfoInd;
    TDisconnectInd FDisconnectInd;
    TConnectInd FConnectInd;
};

} // namespace vindera
