/*
 * Decodes the CAPI 2.0 messages that the incoming-call monitor reads and builds the ones it sends.
 * A TCapiMessageView wraps a received buffer with a length clamped to what was handed over, and
 * its U8, U16 and U32 read little-endian values that come back as 0 for any offset outside that
 * length. DecodeConnectInd walks the variable-length called and calling party structures through
 * that view. Each builder starts from a zero-filled message carrying its header and then writes
 * its fixed fields at their offsets, so the trailing parameters are empty structures.
 */
#include "telephony/CapiMessages.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace vindera {

namespace {

// Little-endian, as CAPI stores every multi-byte field: 0x1234 becomes 0x34 then 0x12.
void Put16(QByteArray& bytes, int offset, std::uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

void Put32(QByteArray& bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The whole message is zero-filled, so any structure the caller does not write has a length octet
// of 0 and counts as empty; only the low 16 bits of appId fit the header field.
QByteArray Message(int length, std::uint32_t appId, std::uint8_t command, std::uint8_t sub,
                   std::uint16_t messageNumber) {
    QByteArray bytes(length, '\0');
    Put16(bytes, 0, static_cast<std::uint16_t>(length));
    Put16(bytes, 2, static_cast<std::uint16_t>(appId & 0xFFFF));
    bytes[4] = static_cast<char>(command);
    bytes[5] = static_cast<char>(sub);
    Put16(bytes, 6, messageNumber);
    return bytes;
}

// Octets as characters, one each.
QString Octets(const TCapiMessageView& message, std::size_t offset, std::size_t count) {
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        text.append(QChar(message.U8(offset + i)));
    return text;
}

} // namespace

TCapiMessageView::TCapiMessageView(const std::uint8_t* data, std::size_t available)
    : FData(data), FLength(0) {
    // Without two bytes there is no length field, so FLength stays 0 and every read yields 0.
    if (!data || available < 2)
        return;
    const std::size_t own = static_cast<std::size_t>(data[0]) | (std::size_t{data[1]} << 8);
    FLength = std::min(own, available);
}

// Fields the message is too short to hold come back as 0.
TCapiHeader TCapiMessageView::Header() const {
    TCapiHeader header;
    header.Length = U16(0);
    header.ApplId = U16(2);
    header.Command = U8(4);
    header.SubCommand = U8(5);
    header.MessageNumber = U16(6);
    return header;
}

std::uint16_t TCapiMessageView::U16(std::size_t offset) const {
    if (!Has(offset, 2))
        return 0;
    return static_cast<std::uint16_t>(FData[offset] | (FData[offset + 1] << 8));
}

std::uint32_t TCapiMessageView::U32(std::size_t offset) const {
    if (!Has(offset, 4))
        return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | FData[offset + i];
    return value;
}

// Leaves target untouched and returns 0 when offset is at or past the end.
std::size_t TCapiMessageView::Copy(std::size_t offset, void* target, std::size_t size) const {
    if (offset >= FLength)
        return 0;
    const std::size_t count = std::min(size, FLength - offset);
    std::memcpy(target, FData + offset, count);
    return count;
}

// A string made only of such characters, or an empty one, gives an empty string.
QString TrimNumber(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

TConnectIndData DecodeConnectInd(const TCapiMessageView& message) {
    TConnectIndData data;
    // Header, PLCI, CIP and the called party number's length octet.
    constexpr std::size_t calledAt = 14;
    // The called party structure begins at 14 with its length octet; the octet at 15 is its
    // number-type octet, and digits start at 16.
    if (!message.Has(0, calledAt + 1))
        return data;
    data.Valid = true;
    data.MessageNumber = message.U16(6);
    data.Ind.PLCI = message.U32(8);
    data.Ind.CIP = message.U16(12);
    data.Ind.CallingPartyLength[0] = message.U8(14);
    data.Ind.CallingPartyLength[1] = message.U8(15);

    // A structure that runs past the end of the message counts as absent.
    const std::size_t l = message.U8(calledAt);
    // For example, l = 4 covers bytes 14 to 18: one type octet at 15 and three digits at 16 to 18,
    // giving "123" and then "0123".
    const bool calledWhole = message.Has(calledAt, 1 + l);
    QString called;
    if (calledWhole && l > 1)
        called = Octets(message, 16, l - 1);
    if (!called.isEmpty() && called.at(0) != QLatin1Char('0'))
        called.prepend(QLatin1Char('0'));
    data.Called = TrimNumber(called);

    QString calling;
    // The calling party structure starts right after the called one, at 15 + l; it is read only
    // when the called structure was whole, because otherwise this offset would be meaningless.
    const std::size_t callingAt = calledAt + 1 + l;
    if (calledWhole && message.Has(callingAt)) {
        const std::size_t m = message.U8(callingAt);
        // The two octets after the length are type and presentation, so m counts those plus the
        // digits: m = 6 gives 4 digits from callingAt + 3, capped at MaxCallingDigits.
        if (m >= 3 && message.Has(callingAt, 1 + m))
            calling = Octets(message, callingAt + 3,
                             std::min<std::size_t>(m - 2, capi::MaxCallingDigits));
    }
    if (!calling.isEmpty())
        calling.prepend(QLatin1Char('0'));
    data.Calling = TrimNumber(calling);
    return data;
}

QByteArray BuildListenReq(std::uint32_t appId, bool listen) {
    QByteArray bytes = Message(28, appId, capi::CmdListen, capi::SubReq, 1);
    Put32(bytes, 8, 1);                   // controller
    // Listening sets every info bit and CIP bit 0; stopping clears both masks.
    Put32(bytes, 12, listen ? 0x3FF : 0); // info mask
    Put32(bytes, 16, listen ? 1 : 0);     // CIP mask: any call
    Put32(bytes, 20, 0);                  // CIP mask 2
    // Calling party number and subaddress: empty structures; then padding.
    return bytes;
}

QByteArray BuildConnectResp(std::uint32_t appId, std::uint16_t messageNumber, std::uint32_t plci) {
    QByteArray bytes = Message(36, appId, capi::CmdConnect, capi::SubResp, messageNumber);
    Put32(bytes, 8, plci);
    Put16(bytes, 12, 1); // Reject: ignore the call
    // Five empty structures and padding follow as zeros.
    return bytes;
}

QByteArray BuildResponse(std::uint8_t command, std::uint32_t appId, std::uint16_t messageNumber,
                         std::uint32_t plci) {
    QByteArray bytes = Message(12, appId, command, capi::SubResp, messageNumber);
    Put32(bytes, 8, plci);
    return bytes;
}

// "0123" also passes an entry "123", because toInt drops the leading zero; an empty or non-numeric
// called number passes only a literal match.
bool MsnMatches(const QStringList& msn, const QString& called) {
    if (msn.isEmpty() || msn.contains(called))
        return true;
    bool ok = false;
    const int value = called.toInt(&ok);
    return ok && msn.contains(QString::number(value));
}

} // namespace vindera
