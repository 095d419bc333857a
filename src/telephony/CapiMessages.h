#pragma once

// CAPI 2.0 messages as the incoming-call monitor sends and reads them. Plain functions on
// bytes: every read stays inside the message's own length.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vindera {

namespace capi {

inline constexpr std::uint8_t CmdConnect = 0x02;
inline constexpr std::uint8_t CmdDisconnect = 0x04;
inline constexpr std::uint8_t CmdListen = 0x05;
inline constexpr std::uint8_t CmdInfo = 0x08;
inline constexpr std::uint8_t SubReq = 0x80;
inline constexpr std::uint8_t SubConf = 0x81;
inline constexpr std::uint8_t SubInd = 0x82;
inline constexpr std::uint8_t SubResp = 0x83;

inline constexpr int HeaderSize = 8;
inline constexpr int MaxCallingDigits = 40;
inline constexpr int InfoIndSize = 108;

} // namespace capi

// What is kept of the last CONNECT_IND: bytes 8 to 15.
struct TConnectInd {
    std::uint32_t PLCI = 0;
    std::uint16_t CIP = 0;
    std::uint8_t CallingPartyLength[2] = {0, 0};
};

// The parameters of the last INFO_IND, as far as the message holds them.
struct TInfoInd {
    std::int32_t PLCI = 0;
    std::uint8_t InfoNumberLSB = 0;
    std::uint8_t InfoNumerbMSB = 0;
    std::uint8_t InfoElement[102] = {};
};

struct TDisconnectInd {
    std::int32_t PLCI = 0;
    std::int16_t Reason = 0;
};

struct TCapiHeader {
    std::uint16_t Length = 0;
    std::uint16_t ApplId = 0;
    std::uint8_t Command = 0;
    std::uint8_t SubCommand = 0;
    std::uint16_t MessageNumber = 0;
};

// A message as delivered: its bytes up to the length its header gives, never past what the
// driver handed over.
class TCapiMessageView {
public:
    // available: how many bytes at data may be read. The message's length is the smaller of
    // that and the header's own length field.
    TCapiMessageView(const std::uint8_t* data, std::size_t available);

    bool HasHeader() const { return FLength >= capi::HeaderSize; }
    std::size_t Length() const { return FLength; }
    TCapiHeader Header() const;
    bool Has(std::size_t offset, std::size_t size = 1) const {
        return offset <= FLength && size <= FLength - offset;
    }
    std::uint8_t U8(std::size_t offset) const { return Has(offset) ? FData[offset] : 0; }
    std::uint16_t U16(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const;
    // Copies up to size bytes from offset, as many as the message holds; returns the count.
    std::size_t Copy(std::size_t offset, void* target, std::size_t size) const;

private:
    const std::uint8_t* FData;
    std::size_t FLength;
};

// The numbers of an incoming call, as read from a CONNECT_IND.
struct TConnectIndData {
    bool Valid = false; // false: too short for its fixed fields, to be dropped unanswered
    std::uint16_t MessageNumber = 0;
    TConnectInd Ind;
    QString Called;  // the MSN dialled, "0" prefixed unless it starts with one; may be empty
    QString Calling; // the caller with "0" prefixed; empty when the network sent none
};

TConnectIndData DecodeConnectInd(const TCapiMessageView& message);

// Removes leading and trailing blanks and control characters (code 32 and below).
QString TrimNumber(const QString& text);

// LISTEN_REQ on controller 1, message number 1: listen for every call, or stop listening.
QByteArray BuildListenReq(std::uint32_t appId, bool listen);
// CONNECT_RESP that ignores the call (Reject 1), so that the telephones go on ringing.
QByteArray BuildConnectResp(std::uint32_t appId, std::uint16_t messageNumber, std::uint32_t plci);
// INFO_RESP or DISCONNECT_RESP (command CmdInfo or CmdDisconnect).
QByteArray BuildResponse(std::uint8_t command, std::uint32_t appId, std::uint16_t messageNumber,
                         std::uint32_t plci);

// Whether a called number passes the MSN filter: an equal entry, or one equal to the number's
// decimal value without leading zeros. An empty filter lets every call pass.
bool MsnMatches(const QStringList& msn, const QString& called);

} // namespace vindera
