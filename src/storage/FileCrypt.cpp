/*
 * Encrypts or decrypts a whole file in place. Each operation reads the file fully into memory,
 * wipes that buffer on every exit, and writes the result through QSaveFile so the original stays
 * intact if writing fails. An encrypted file starts with one cipher byte and the magic text,
 * followed by the stream written by EncryptStream. Decryption checks this header, decrypts the
 * stream in place in the buffer and writes out the text after the check block. Results carry a
 * German message for the user.
 */
#include "storage/FileCrypt.h"

#include "storage/Ansi.h"
#include "storage/CipherSet.h"
#include "storage/StreamCrypt.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vindera {

namespace {

// Returns a failure result with WrongPassword left false.
TFileCryptResult Fail(const QString& message) {
    return {false, message};
}

// Burns plaintext held in memory when the operation ends.
struct BurnOnExit {
    QByteArray& bytes;
    // Runs when the buffer's scope ends, including after early returns.
    ~BurnOnExit() {
        if (!bytes.isEmpty())
            BurnBytes(bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
    }
};

bool WriteWhole(const QString& name, const QByteArray& bytes) {
    QSaveFile file(name);
    // Short-circuits at the first failed step. If commit is never reached, the target file is left
    // as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The plain copy is readable by no one the original was hidden from.
bool WriteBackup(const QString& name, const QString& original, const QByteArray& bytes) {
    // Copies the original's permissions to the temporary file before any plaintext is written.
    // They are set again on the final name after commit.
    const QFileDevice::Permissions permissions = QFile::permissions(original);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
        file.write(bytes) != bytes.size())
        return false;
    return file.commit() && QFile::setPermissions(name, permissions);
}

} // namespace

bool IsAddressFileExtension(const QString& name) {
    const QString fileName = QFileInfo(name).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // Takes the suffix from the last dot and upper-cases it before the search. So "a.vdx" and
    // "a.Vdxold" match, while "a.vdx.bak" does not, because its suffix is ".BAK".
    return fileName.mid(dot).toUpper().contains(QLatin1String(".VDX"));
}

TFileCryptResult EncryptFileInPlace(const QString& name, int cipher, const QString& password,
                                    const QString& confirmation, bool createBackup,
                                    TCipherSet& ciphers) {
    if (!QFileInfo(name).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));
    if (password != confirmation)
        return Fail(QStringLiteral("Das Passwort stimmt nicht mit der Passwortwiederholung "
                                   "überein!"));
    if (!IsAnsiRepresentable(password))
        return Fail(NonAnsiPasswordMessage());

    QFile source(name);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Kann Datei %1 nicht öffnen!").arg(name));
    // The error state is checked after readAll, because a failed read can still return partial
    // data.
    QByteArray data = source.readAll();
    const bool readOk = source.error() == QFileDevice::NoError;
    source.close();
    // Declared before any later return, so the plaintext is wiped on every path from here on.
    BurnOnExit burn{data};
    if (!readOk)
        return Fail(QStringLiteral("Kann Datei %1 nicht öffnen!").arg(name));

    // The backup holds the plain bytes and is written before anything is encrypted.
    if (createBackup && !WriteBackup(name + QStringLiteral(".bak"), name, data))
        return Fail(QStringLiteral("Kann Sicherungsdatei nicht erstellen!"));

    if (cipher < 0 || cipher >= kCryptTypeCount)
        cipher = 0;
    // Written beside the original and swapped in only when complete.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("Fehler beim Anlegen von %1!").arg(name));
    const char cipherByte = static_cast<char>(cipher);
    if (file.write(&cipherByte, 1) != 1 ||
        file.write(kFileCryptMagic, kFileCryptMagicSize) != kFileCryptMagicSize ||
        !EncryptStream(data, file, ciphers.ForValue(cipher), ToAnsi(password)) || !file.commit()) {
        // The error text is taken before cancelWriting discards the temporary file.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Fail(reason.isEmpty() ? QStringLiteral("Fehler beim Anlegen von %1!").arg(name)
                                     : reason);
    }
    return {true, QStringLiteral("Die Datei wurde erfolgreich verschlüsselt!")};
}

TFileCryptResult DecryptFileInPlace(const QString& name, const QString& password,
                                    TCipherSet& ciphers) {
    if (!QFileInfo(name).isFile())
        return Fail(QStringLiteral("Die Datei existiert nicht!"));

    QFile source(name);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Fehler beim Öffnen von %1!").arg(name));
    QByteArray data = source.readAll();
    const bool readOk = source.error() == QFileDevice::NoError;
    source.close();
    BurnOnExit burn{data};
    if (!readOk)
        return Fail(QStringLiteral("Fehler beim Öffnen von %1!").arg(name));

    const qsizetype prefix = 1 + kFileCryptMagicSize;
    // The 34-byte prefix is the cipher byte plus the 33-byte magic, and the magic is compared at
    // offset 1.
    if (data.size() < prefix || QByteArrayView(data).sliced(1, kFileCryptMagicSize) !=
                                    QByteArrayView(kFileCryptMagic, kFileCryptMagicSize))
        return Fail(QStringLiteral("Diese Datei wurde nicht mit Vindera verschlüsselt."));

    // Any cipher byte other than 1..5 means Blowfish.
    const int cipher = static_cast<unsigned char>(data[0]);
    // The stream is decrypted in the same buffer that BurnOnExit later wipes.
    char* stream = data.data() + prefix;
    const qsizetype size = data.size() - prefix;
    if (!DecryptStream(stream, size, ciphers.ForValue(cipher), ToAnsi(password)))
        return {false,
                QStringLiteral("Das Passwort ist nicht korrekt! Entschlüsselung "
                               "fehlgeschlagen!"),
                true};

    const QByteArray plain =
        QByteArray::fromRawData(stream + kCheckBlockSize, size - kCheckBlockSize);
    // Written only after the check block matched, so a wrong password never changes the file.
    if (!WriteWhole(name, plain))
        return Fail(QStringLiteral("Kann Datei %1 nicht neu erstellen.").arg(name));
    return {true, QStringLiteral("Die Datei %1 wurde erfolgreich entschlüsselt!").arg(name)};
}

} // namespace vindera
