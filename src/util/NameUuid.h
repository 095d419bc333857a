#pragma once

// Name-based UUIDs for many names at a time: made, written as text and counted.

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QUuid>

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vindera {

// Name-based UUIDs (version 5) of one namespace, as QUuid::createUuidV5 makes them. The hash
// comes from OpenSSL, which uses the processor's SHA instructions where it has them (Qt's took
// a quarter of a vCard export); the namespace is hashed once and that state copied for each
// name. Where OpenSSL fails, Qt's hash makes the same UUIDs. One maker per thread.
class TNameUuidMaker {
public:
    explicit TNameUuidMaker(const QUuid& space);
    ~TNameUuidMaker();
    TNameUuidMaker(const TNameUuidMaker&) = delete;
    TNameUuidMaker& operator=(const TNameUuidMaker&) = delete;

    QUuid Make(QByteArrayView name);

private:
    struct TFree {
        void operator()(EVP_MD* md) const;
        void operator()(EVP_MD_CTX* context) const;
    };

    QByteArray FNamespace; // in RFC 4122 byte order
    std::unique_ptr<EVP_MD, TFree> FMd;
    std::unique_ptr<EVP_MD_CTX, TFree> FBase; // the namespace hashed
    std::unique_ptr<EVP_MD_CTX, TFree> FWork;
    bool FFast = false;
    QCryptographicHash FHash{QCryptographicHash::Sha1}; // where OpenSSL fails
};

inline constexpr std::size_t UuidTextSize = 36;

// Writes the UUID as QUuid::toByteArray(QUuid::WithoutBraces) does, into UuidTextSize chars,
// without the array that call allocates.
void WriteUuidText(char* out, const QUuid& uid);

// How often each UUID was counted. Nearly every one comes once, so those sit in one flat
// table that grows as it fills; the counts of the few repeated ones are kept beside it.
class TUuidCounts {
public:
    // Room for about expected different UUIDs before the table grows.
    explicit TUuidCounts(std::size_t expected);

    // Counts uid, which is not the null UUID, and returns how often it came before.
    int Add(const QUuid& uid);

private:
    struct TSlot {
        std::uint64_t A = 0, B = 0; // the UUID's bytes; both 0: free
    };
    static TSlot SlotOf(const QUuid& uid);
    // The slot of key, or the free one where it belongs.
    TSlot& Find(const TSlot& key);
    void Grow();

    std::size_t FMask = 0;
    std::size_t FUsed = 0;
    std::unique_ptr<TSlot[]> FSlots;
    QHash<QUuid, int> FRepeated;
};

} // namespace vindera
