/*
 * Makes version-5 UUIDs by hashing a namespace's bytes and then a name with SHA-1. The hash goes
 * through OpenSSL when the constructor's setup succeeded and through QCryptographicHash otherwise,
 * and both paths stamp the same version and variant bits. WriteUuidText formats a UUID as 36
 * lowercase hex characters with dashes. TUuidCounts keeps every first-seen UUID in an
 * open-addressed power-of-two table and moves only the counts of repeated UUIDs into a QHash.
 */
#include "util/NameUuid.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace vindera {

void TNameUuidMaker::TFree::operator()(EVP_MD* md) const {
    EVP_MD_free(md);
}

void TNameUuidMaker::TFree::operator()(EVP_MD_CTX* context) const {
    EVP_MD_CTX_free(context);
}

TNameUuidMaker::TNameUuidMaker(const QUuid& space)
    : FNamespace(space.toRfc4122()), FMd(EVP_MD_fetch(nullptr, "SHA1", nullptr)),
      FBase(EVP_MD_CTX_new()), FWork(EVP_MD_CTX_new()) {
    // FFast holds only if every OpenSSL object exists and FBase has digested the namespace;
    // otherwise every Make takes the Qt path.
    FFast = FMd && FBase && FWork && EVP_DigestInit_ex2(FBase.get(), FMd.get(), nullptr) == 1 &&
            EVP_DigestUpdate(FBase.get(), FNamespace.constData(), size_t(FNamespace.size())) == 1;
}

TNameUuidMaker::~TNameUuidMaker() = default;

QUuid TNameUuidMaker::Make(QByteArrayView name) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    QUuid uid;
    // FBase is copied into FWork each time, so the namespace prefix is hashed once and FBase stays
    // reusable for the next name; any failed step drops to the Qt path.
    if (FFast && EVP_MD_CTX_copy_ex(FWork.get(), FBase.get()) == 1 &&
        EVP_DigestUpdate(FWork.get(), name.data(), size_t(name.size())) == 1 &&
        EVP_DigestFinal_ex(FWork.get(), digest, &size) == 1 && size >= 16) {
        uid = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(digest), 16));
    } else {
        FHash.reset();
        FHash.addData(FNamespace);
        FHash.addData(name);
        uid = QUuid::fromRfc4122(FHash.resultView().first(16));
    }
    // Puts version 5 in the top nibble of data3 and variant 10 in the top two bits of data4[0]:
    // 0xABCD becomes 0x5BCD, and 0xFF becomes 0xBF.
    uid.data3 = (uid.data3 & 0x0FFF) | (5 << 12);
    uid.data4[0] = (uid.data4[0] & 0x3F) | 0x80;
    return uid;
}

void WriteUuidText(char* out, const QUuid& uid) {
    // The bytes in RFC 4122 order, without the array toRfc4122 would allocate.
    unsigned char bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(uid.data1 >> (24 - 8 * i));
    bytes[4] = static_cast<unsigned char>(uid.data2 >> 8);
    bytes[5] = static_cast<unsigned char>(uid.data2);
    bytes[6] = static_cast<unsigned char>(uid.data3 >> 8);
    bytes[7] = static_cast<unsigned char>(uid.data3);
    std::memcpy(bytes + 8, uid.data4, sizeof uid.data4);
    static constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give 32 hex digits plus 4 dashes, exactly
        // UuidTextSize; no terminating zero is written.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        const unsigned byte = bytes[i];
        *out++ = hex[byte >> 4];
        *out++ = hex[byte & 0xF];
    }
}

// An expected count of 100 doubles to 200, which rounds up to 256, so FMask is 255; any expected
// count below 8 gives a mask of 15.
TUuidCounts::TUuidCounts(std::size_t expected)
    : FMask(std::bit_ceil(std::max<std::size_t>(expected, 8) * 2) - 1),
      FSlots(new TSlot[FMask + 1]()) {}

TUuidCounts::TSlot TUuidCounts::SlotOf(const QUuid& uid) {
    static_assert(sizeof(QUuid) == sizeof(TSlot));
    TSlot slot;
    std::memcpy(static_cast<void*>(&slot), &uid, sizeof slot);
    return slot;
}

TUuidCounts::TSlot& TUuidCounts::Find(const TSlot& key) {
    // Probes linearly from a mix of both halves, wrapping through FMask; the search ends because
    // Add keeps at least half the slots free.
    for (std::size_t i = (key.A ^ (key.B >> 7)) & FMask;; i = (i + 1) & FMask) {
        TSlot& slot = FSlots[i];
        if ((slot.A == 0 && slot.B == 0) || (slot.A == key.A && slot.B == key.B))
            return slot;
    }
}

void TUuidCounts::Grow() {
    std::unique_ptr<TSlot[]> old = std::move(FSlots);
    const std::size_t oldSize = FMask + 1;
    FMask = oldSize * 2 - 1;
    FSlots.reset(new TSlot[FMask + 1]());
    for (std::size_t i = 0; i < oldSize; ++i)
        if (old[i].A != 0 || old[i].B != 0)
            Find(old[i]) = old[i];
}

int TUuidCounts::Add(const QUuid& uid) {
    const TSlot key = SlotOf(uid);
    TSlot& slot = Find(key);
    if (slot.A == 0 && slot.B == 0) {
        slot = key;
        // At most half full, so that a search ends soon at a free slot.
        if (++FUsed * 2 > FMask + 1)
            Grow();
        return 0;
    }
    // Only repeats reach FRepeated: the second Add starts the count at 1 for the table's entry,
    // returns 1 and leaves 2; the third Add returns 2.
    int& count = FRepeated[uid];
    if (count == 0)
        count = 1;
    return count++;
}

} // namespace vindera
