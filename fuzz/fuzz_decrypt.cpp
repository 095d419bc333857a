// Stream decryption on arbitrary bytes, and encryption round trips.
//
// Input: byte 0 is the stored cipher value (out-of-range values take
// Blowfish), byte 1 mod 17 the password length, then the password, then the
// check block and ciphertext.
// VINDERA_FUZZ_WRITE_SEEDS=<dir> writes the seed corpus there and exits.

#include "storage/BlockCipher.h"
#include "storage/CipherSet.h"
#include "storage/StreamCrypt.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vindera;

namespace {

const QByteArray kFixedPassword = QByteArrayLiteral("fuzz-Passwort");

TCipherSet& Ciphers() {
    static TCipherSet ciphers;
    return ciphers;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_decrypt: %s\n", what);
    std::abort();
}

// Check block and ciphertext of plain under password, as an address file holds them.
QByteArray Encrypted(int cipher, const QByteArray& password, QByteArray plain) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!EncryptStream(plain, out, Ciphers().ForValue(cipher), password))
        Fail("EncryptStream refused a QBuffer");
    return out.data();
}

void WriteSeeds(const QString& dirPath) {
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    const QByteArray plain = QByteArrayLiteral("\x02\x12\x00\x00\x00Privat Gesch\xC3\xA4"
                                               "ftlich M\xC3\xBCller 0221/123456");
    const QByteArray passwords[] = {"geheim", "",
                                    "Pa\xDF"
                                    "wort!"};
    for (int cipher = 0; cipher < kCryptTypeCount; ++cipher) {
        const QByteArray& password = passwords[cipher % 3];
        // Every other seed cuts the plaintext to a whole number of blocks.
        const QByteArray text = cipher % 2 ? plain.left(32) : plain;
        QByteArray input;
        input.append(static_cast<char>(cipher));
        input.append(static_cast<char>(password.size()));
        input.append(password);
        input.append(Encrypted(cipher, password, text));
        const QString name = QStringLiteral("cipher-%1").arg(cipher);
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            Fail("cannot write a seed");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("VINDERA_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(QString::fromLocal8Bit(dir));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int cipher = data[0];
    const std::size_t passwordBytes = std::min<std::size_t>(data[1] % 17, size - 2);
    const char* rest = reinterpret_cast<const char*>(data) + 2;
    const QByteArray password(rest, static_cast<qsizetype>(passwordBytes));
    const QByteArray stream(rest + passwordBytes, static_cast<qsizetype>(size - 2 - passwordBytes));

    // A refused password leaves the data as it was; an accepted one gives the
    // plaintext that encrypts back to exactly these bytes.
    QByteArray data1 = stream;
    if (DecryptStream(data1, Ciphers().ForValue(cipher), password)) {
        if (data1.left(kCheckBlockSize) != stream.left(kCheckBlockSize))
            Fail("DecryptStream changed the check block");
        if (Encrypted(cipher, password, data1.mid(kCheckBlockSize)) != stream)
            Fail("plaintext does not encrypt back to the stream");
    } else if (data1 != stream) {
        Fail("DecryptStream changed data it refused");
    }

    // With a known password, any data must come back as it went in.
    const QByteArray encrypted = Encrypted(cipher, kFixedPassword, stream);
    if (encrypted.size() != kCheckBlockSize + stream.size())
        Fail("ciphertext is not check block + data long");
    if (encrypted.left(kCheckBlockSize) != CheckBlock(Ciphers().ForValue(cipher), kFixedPassword))
        Fail("stream does not start with the check block");
    QByteArray back = encrypted;
    if (!DecryptStream(back, Ciphers().ForValue(cipher), kFixedPassword))
        Fail("DecryptStream refused its own password");
    if (back.mid(kCheckBlockSize) != stream)
        Fail("round trip changed the data");
    return 0;
}
