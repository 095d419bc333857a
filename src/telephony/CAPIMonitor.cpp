/*
 * Runs the incoming-call monitor. Switching on registers an application with the CAPI driver, puts
 * a listen request and starts a message thread that waits on the driver in slices. Each
 * MessageReady the thread emits is queued to the user-interface thread, which fetches the message
 * and answers connect, info and disconnect indications, then releases the thread with Handled().
 * Each thread gets a new generation number, so queued hand-offs of a stopped thread are ignored.
 * Switching off stops and joins the thread before the registration is released.
 */
#include "telephony/CAPIMonitor.h"

#include "shell/Message.h"
#include "telephony/CapiDriver.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>

namespace vindera {

namespace {

// Passed to Register as its three limits: logical connections, data blocks and block length.
constexpr unsigned MaxLogicalConnections = 2;
constexpr unsigned MaxBDataBlocks = 7;
constexpr unsigned MaxBDataLength = 2048;

} // namespace

TCAPIMessageThread::TCAPIMessageThread(std::uint32_t applId, quint64 generation, QObject* parent)
    : QThread(parent), FApplID(applId), FGeneration(generation) {}

// RequestStop also releases a run() blocked on the hand-off semaphore; without it, wait() would
// never return.
TCAPIMessageThread::~TCAPIMessageThread() {
    RequestStop();
    wait();
}

// The flag is set before the release, so a run() woken from acquire() sees it at the loop test and
// ends instead of waiting again.
void TCAPIMessageThread::RequestStop() {
    FMustTerminate = true;
    FHandled.release();
}

void TCAPIMessageThread::run() {
    // A null WaitForMessage (no library bound) ends the loop before it starts.
    const auto wait = CAPIDriver().WaitForMessage;
    while (!FMustTerminate && wait) {
        // select() changes the time-out it is given: a fresh one for every slice.
        timeval timeout{0, WaitSliceMicroseconds};
        const unsigned result = wait(FApplID, &timeout);
        // A stop requested during the wait wins over the wait's result, so a thread being stopped
        // emits no hand-off.
        if (FMustTerminate)
            break;
        if (result == CapiReceiveQueueEmpty)
            continue;
        if (result != 0) {
            emit WaitFailed(FGeneration);
            break;
        }
        emit MessageReady(FGeneration);
        // Blocks until Handled() or RequestStop, so the driver is not waited on again before the
        // message has been fetched.
        FHandled.acquire();
    }
}

TCAPIMonitor::TCAPIMonitor(TMessagePresenter& messages, QObject* owner) : QObject(owner) {
    // Without a loaded library FInstalled stays false, so SetActive does nothing.
    if (!CAPIAvailable())
        return;
    const TCapiEntryPoints& driver = CAPIDriver();
    // Zero means installed; any other value is reported and leaves FInstalled false.
    if (driver.IsInstalled() != 0) {
        messages.Present(MessageRequest(QStringLiteral("CAPI 2.0 Unterstützung nicht installiert!"),
                                        QStringLiteral("Fehler beim Anmelden bei CAPI2032.dll!"),
                                        mkError, mbtOK));
        return;
    }
    FInstalled = true;
    FAppId = 0;
    // Four 32-bit values; room to spare in case a driver writes more.
    alignas(std::uint32_t) unsigned char buffer[64] = {};
    // A null result leaves the version all zeros. Only the first byte of each 32-bit slot is read.
    if (driver.GetVersion(0, buffer)) {
        FVersion.CapiMajor = buffer[0];
        FVersion.CapiMinor = buffer[4];
        FVersion.ManufacturerMajor = buffer[8];
        FVersion.ManufacturerMinor = buffer[12];
    }
}

TCAPIMonitor::~TCAPIMonitor() {
    if (FActive)
        SwitchOff();
}

void TCAPIMonitor::SetUnknownText(const QString& text) {
    if (text != FUnknownText)
        FUnknownText = text;
}

void TCAPIMonitor::SetActive(bool active) {
    if (active == FActive || !FInstalled)
        return;
    if (active)
        SwitchOn();
    else
        SwitchOff();
}

void TCAPIMonitor::Put(const QByteArray& message) const {
    const auto put = CAPIDriver().PutMessage;
    if (!put)
        return;
    // copy.data() detaches, so the driver gets a buffer of its own and the caller's shared data is
    // never written.
    QByteArray copy = message;
    put(FAppId, reinterpret_cast<unsigned char*>(copy.data()));
}

void TCAPIMonitor::SwitchOn() {
    // FActive is set first and cleared on either failure; any earlier thread and registration are
    // removed before Register, so at most one of each exists.
    FActive = true;
    StopListening();
    ReleaseRegistration();

    unsigned appId = 0;
    const TCapiEntryPoints& driver = CAPIDriver();
    if (driver.Register(MaxLogicalConnections, MaxBDataBlocks, MaxBDataLength, &appId) != 0) {
        FActive = false;
        return;
    }
    FAppId = appId;
    QByteArray listen = BuildListenReq(FAppId, true);
    if (driver.PutMessage(FAppId, reinterpret_cast<unsigned char*>(listen.data())) != 0) {
        // Nothing will come of this registration.
        ReleaseRegistration();
        FActive = false;
        return;
    }

    // The generation is raised before the new thread takes it, so hand-offs still queued from an
    // earlier thread carry a smaller number and MessageReady drops them.
    FThread = std::make_unique<TCAPIMessageThread>(FAppId, ++FGeneration);
    // Queued: the handlers run in the monitor's thread, not in the thread that waits on the
    // driver.
    connect(FThread.get(), &TCAPIMessageThread::MessageReady, this, &TCAPIMonitor::MessageReady,
            Qt::QueuedConnection);
    connect(FThread.get(), &TCAPIMessageThread::WaitFailed, this, &TCAPIMonitor::WaitFailed,
            Qt::QueuedConnection);
    FThread->start();
}

void TCAPIMonitor::SwitchOff() {
    FActive = false;
    StopListening();
    ReleaseRegistration();
}

void TCAPIMonitor::StopListening() {
    if (!FThread)
        return;
    // The stop flag is set first, so no new hand-off follows; the listen request is put while the
    // ID is still registered.
    FThread->RequestStop();
    if (FAppId != 0)
        Put(BuildListenReq(FAppId, false));
    // The thread sees the flag after the current slice at the latest; the registration is
    // released only after it has stopped waiting on it.
    FThread->wait();
    FThread.reset();
}

void TCAPIMonitor::ReleaseRegistration() {
    // FAppId 0 means not registered, so a second call does nothing.
    if (FAppId == 0)
        return;
    CAPIDriver().Release(FAppId);
    FAppId = 0;
}

void TCAPIMonitor::MessageReady(quint64 generation) {
    // A hand-off of a thread that has been stopped since: nothing to fetch for it.
    if (!FThread || generation != FGeneration)
        return;
    ProcessCAPIMessage();
    // The handler may have switched the monitor off.
    if (FThread && generation == FGeneration)
        FThread->Handled();
}

void TCAPIMonitor::WaitFailed(quint64 generation) {
    // Only a failure of the current thread while active switches off. That thread has already left
    // its loop, so the wait in StopListening returns.
    if (FThread && generation == FGeneration && FActive)
        SwitchOff();
}

void TCAPIMonitor::ProcessCAPIMessage() {
    if (FAppId == 0 || !CAPIAvailable())
        return;
    unsigned char* data = nullptr;
    // Returns without handling anything when GetMessage fails or gives no buffer.
    if (CAPIDriver().GetMessage(FAppId, &data) != 0 || !data)
        return;
    // The driver's buffer holds the message at the length its header gives.
    const std::size_t length = static_cast<std::size_t>(data[0]) | (std::size_t{data[1]} << 8);
    HandleMessage(TCapiMessageView(data, length));
}

void TCAPIMonitor::HandleMessage(const TCapiMessageView& message) {
    if (!message.HasHeader())
        return;
    const TCapiHeader header = message.Header();
    // Only indications are handled; every other subcommand is dropped without an answer.
    if (header.SubCommand != capi::SubInd)
        return;
    switch (header.Command) {
    case capi::CmdConnect:
        HandleConnectInd(message);
        break;
    case capi::CmdInfo:
        HandleInfoInd(message);
        break;
    case capi::CmdDisconnect:
        HandleDisconnectInd(message);
        break;
    default:
        break;
    }
}

void TCAPIMonitor::HandleConnectInd(const TCapiMessageView& message) {
    const TConnectIndData call = DecodeConnectInd(message);
    if (!call.Valid)
        return;
    FConnectInd = call.Ind;
    const QString caller = call.Calling.isEmpty() ? FUnknownText : call.Calling;
    // A repeated indication with the same caller is answered but not reported again until a
    // disconnect clears FLastNumber. A call that fails the MSN filter still updates FLastNumber
    // and is answered. An empty calling number is replaced by FUnknownText before both.
    if (caller != FLastNumber && MsnMatches(FMsn, call.Called))
        emit OnRing(caller, call.Called);
    FLastNumber = caller;
    Put(BuildConnectResp(FAppId, call.MessageNumber, FConnectInd.PLCI));
}

void TCAPIMonitor::HandleInfoInd(const TCapiMessageView& message) {
    constexpr std::size_t fixed = capi::HeaderSize + 4; // header and Controller/PLCI
    if (!message.Has(0, fixed))
        return;
    unsigned char parameters[capi::InfoIndSize] = {};
    message.Copy(capi::HeaderSize, parameters, sizeof parameters);
    FInfoInd = TInfoInd();
    std::memcpy(&FInfoInd.PLCI, parameters, 4);
    FInfoInd.InfoNumberLSB = parameters[4];
    FInfoInd.InfoNumerbMSB = parameters[5];
    std::memcpy(FInfoInd.InfoElement, parameters + 6, sizeof FInfoInd.InfoElement);
    // The response echoes the indication's message number and the 32-bit value at offset 8.
    Put(BuildResponse(capi::CmdInfo, FAppId, message.Header().MessageNumber, message.U32(8)));
}

void TCAPIMonitor::HandleDisconnectInd(const TCapiMessageView& message) {
    constexpr std::size_t fixed = capi::HeaderSize + 4; // header and PLCI
    if (!message.Has(0, fixed))
        return;
    FDisconnectInd.PLCI = static_cast<std::int32_t>(message.U32(8));
    FDisconnectInd.Reason = static_cast<std::int16_t>(message.U16(12));
    // Cleared so that the next call from the same number is reported again.
    FLastNumber.clear();
    Put(BuildResponse(capi::CmdDisconnect, FAppId, message.Header().MessageNumber,
                      static_cast<std::uint32_t>(FDisconnectInd.PLCI)));
}

} // namespace vindera
