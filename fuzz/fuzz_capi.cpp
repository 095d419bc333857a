// The call monitor's message handling on arbitrary driver messages: it must read nothing
// outside the bytes handed over, and what it reports must keep its shape.
//
// Input: the message bytes; the view gets exactly these many bytes, whatever the header's
// own length says.

#include "telephony/CAPIMonitor.h"
#include "telephony/CapiMessages.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vindera;

namespace {

[[noreturn]] void Fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "fuzz_capi: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact copy on the heap, so that the sanitizer sees any read past its end.
    std::vector<std::uint8_t> bytes(data, data + size);
    const TCapiMessageView message(bytes.data(), bytes.size());
    if (message.Length() > size)
        Fail("view longer than the bytes", QString::number(message.Length()));

    const TConnectIndData call = DecodeConnectInd(message);
    if (call.Valid) {
        if (call.Calling.size() > capi::MaxCallingDigits + 1)
            Fail("calling number too long", call.Calling);
        if (call.Called.size() > 256)
            Fail("called number too long", call.Called);
        if (!call.Calling.isEmpty() && call.Calling.at(0) != QLatin1Char('0'))
            Fail("calling number without its 0", call.Calling);
    }

    // The whole handler, as for a message from the driver (no driver: answers go nowhere).
    static int rings = 0;
    static TCAPIMonitor* monitor = [] {
        // No driver is loaded here, so nothing is ever reported.
        static struct TSilent final : TMessagePresenter {
            int Present(const TMessageRequest&) override { return mrOK; }
        } silent;
        auto* m = new TCAPIMonitor(silent);
        QObject::connect(m, &TCAPIMonitor::OnRing, [](const QString& caller, const QString&) {
            ++rings;
            if (caller.isEmpty())
                Fail("empty caller reported", caller);
        });
        return m;
    }();
    rings = 0;
    monitor->HandleMessage(message);
    if (rings > 1)
        Fail("more than one report for one message", QString::number(rings));
    return 0;
}
