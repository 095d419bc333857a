// A server's XML answer on arbitrary bytes: read or refused with a message, never more than a
// card's limit kept, and no href without its response.

#include "sync/DavXml.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vindera;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMultiStatus status;
    QString error;
    const bool read = ParseMultiStatus(xml, status, error, 64);
    if (!read && error.isEmpty()) {
        std::fputs("fuzz_dav_xml: refused without a message\n", stderr);
        std::abort();
    }
    for (const TDavEntry& entry : status.Entries) {
        if (entry.Href.isEmpty() || entry.AddressData.size() > 64 ||
            (entry.AddressDataTooLarge && !entry.AddressData.isEmpty())) {
            std::fputs("fuzz_dav_xml: an entry breaks the rules\n", stderr);
            std::abort();
        }
    }
    DavErrorConditions(xml);
    return 0;
}
