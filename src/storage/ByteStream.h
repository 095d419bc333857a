/*
 * Converts values to and from little-endian bytes. The reader works over a view of a buffer it
 * does not own, and the writer appends to a QByteArray it holds by reference, so both buffers must
 * outlive their objects. Fixed-size reads and writes go through one raw-copy path plus a
 * byte-order swap.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace vindera {

// Reads little-endian items from a buffer and never past its end. A read that
// does not fit consumes nothing and fails; every read after a failure fails
// too, so a cut file simply ends where the cut is.
class TByteReader {
public:
    explicit TByteReader(QByteArrayView data) : FData(data) {}

    // A failed reader counts as ended even if bytes remain.
    bool AtEnd() const { return FFailed || FPos >= FData.size(); }
    bool Failed() const { return FFailed; }
    qsizetype Position() const { return FPos; }

    bool ReadBytes(qsizetype count, QByteArrayView& out) {
        // The size is checked as remaining bytes against count, so FPos + count cannot overflow.
        // With 3 bytes left, ReadU32 fails and leaves the position unchanged. Because FFailed
        // sticks, a following ReadU8 fails too.
        if (FFailed || count < 0 || FData.size() - FPos < count) {
            FFailed = true;
            return false;
        }
        // The result is a view into the reader's data, not a copy.
        out = FData.sliced(FPos, count);
        FPos += count;
        return true;
    }
    bool ReadU8(std::uint8_t& value) { return ReadRaw(value); }
    bool ReadU16(std::uint16_t& value) { return ReadLE(value); }
    bool ReadI32(std::int32_t& value) { return ReadLE(value); }
    bool ReadU32(std::uint32_t& value) { return ReadLE(value); }
    bool ReadDouble(double& value) {
        std::uint64_t bits;
        if (!ReadLE(bits))
            return false;
        // The 64 bits are copied unchanged into the double, with no numeric conversion.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

private:
    template <class T> bool ReadRaw(T& value) {
        QByteArrayView bytes;
        if (!ReadBytes(sizeof(T), bytes))
            return false;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return true;
    }
    template <class T> bool ReadLE(T& value) {
        if (!ReadRaw(value))
            return false;
        value = qFromLittleEndian(value);
        return true;
    }

    QByteArrayView FData;
    qsizetype FPos = 0;
    bool FFailed = false;
};

// Appends little-endian items to a buffer.
class TByteWriter {
public:
    explicit TByteWriter(QByteArray& out) : FOut(out) {}

    void WriteBytes(const void* data, qsizetype size) {
        FOut.append(static_cast<const char*>(data), size);
    }
    // A single byte has no byte order, so it is appended directly.
    void WriteU8(std::uint8_t value) { FOut.append(static_cast<char>(value)); }
    void WriteU16(std::uint16_t value) { WriteLE(value); }
    void WriteI32(std::int32_t value) { WriteLE(value); }
    void WriteU32(std::uint32_t value) { WriteLE(value); }
    void WriteDouble(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        WriteLE(bits);
    }

private:
    template <class T> void WriteLE(T value) {
        // On a little-endian host this leaves the value as it is, and otherwise it swaps the bytes
        // before they are appended.
        value = qToLittleEndian(value);
        WriteBytes(&value, sizeof value);
    }

    QByteArray& FOut;
};

} // namespace vindera
