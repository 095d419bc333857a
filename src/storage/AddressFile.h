#pragma once

#include "model/TypeDef.h"
#include "storage/KeyDerivation.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vindera {

class TCipherSet;
struct TPayloadDamage;

enum class TOpenStatus {
    Opened,
    InvalidFile,  // cipher value outside 0..5
    NewerVersion, // version above 259
    WrongPassword,
    Damaged,   // a sealed file whose bytes were changed, cut or extended
    ReadError, // the file could not be read; no message of its own
};

// The German message for a refused file; empty for Opened and ReadError.
QString OpenStatusMessage(TOpenStatus status);

// The plain header of an address file.
struct TFileHeader {
    std::int32_t Cipher = 0;
    std::uint32_t Version = 0;
    std::optional<TKdfParams> Kdf; // a sealed file's key derivation
};

// Reads the address file at path into the book's view options and lists, its header into
// header and what the read found about the payload's end into damage, when given. On success
// the book's FileVersion is the file's. On any failure the lists are absent; a cut payload
// opens as far as it goes.
TOpenStatus ReadAddressFile(const QString& path, const QString& password, TCipherSet& ciphers,
                            TProjectOptions& project, TFileHeader* header = nullptr,
                            TPayloadDamage* damage = nullptr);

struct TSaveOptions {
    int Cipher = 0; // the cipher setting; a value outside 0..5 saves with Blowfish
    bool CreateBAKFiles = true;
    // 259 writes a sealed file (key from Argon2id, MAC); anything else version 258.
    std::uint32_t Version = 258;
    std::optional<TKdfParams> Kdf; // sealed files only; none: DefaultKdfParams()
};

// "<path without extension>.bak": the backup copy of an address file.
QString BackupPathOf(const QString& path);

// Writes the book to path, replacing the file only when everything was written.
// False with a German message when nothing or not all could be written; the
// previous file then stays as it was.
bool WriteAddressFile(const QString& path, const TProjectOptions& project, const QString& password,
                      const TSaveOptions& options, TCipherSet& ciphers, QString& error);

// The save of a sealed book (Version 259) in two steps. The constructor reads the book, on the
// thread that owns it; Write derives the key (the slow part), encrypts and replaces the file
// as WriteAddressFile does. Write needs neither the book nor the program's ciphers, so it may
// run on another thread while the book is in use. The payload in the clear is burnt when the
// object goes.
class TSealedSave {
public:
    TSealedSave(const QString& path, const TProjectOptions& project, const QString& password,
                const TSaveOptions& options);
    ~TSealedSave();
    TSealedSave(const TSealedSave&) = delete;
    TSealedSave& operator=(const TSealedSave&) = delete;

    // False with a German message when nothing or not all could be written. Once only.
    bool Write(QString& error);

private:
    QString FPath;
    QString FPassword;
    TSaveOptions FOptions;
    bool FBuilt = false;
    QString FBuildError;
    QByteArray FPayload;
    std::unique_ptr<TCipherSet> FCiphers; // its own: the program's may be in use meanwhile
};

} // namespace vindera
