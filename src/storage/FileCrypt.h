#pragma once

#include <QString>

namespace vindera {

class TCipherSet;

// Header of a file encrypted by the file tool: cipher byte, this text, check block.
inline constexpr char kFileCryptMagic[] = "Saphirum Kennwortbox crypted file";
constexpr int kFileCryptMagicSize = 33;
constexpr int kFileCryptHeaderSize = 1 + kFileCryptMagicSize + 32;

// Outcome of one run of the tool: Ok says whether the file was changed;
// Message is what the user is told (error or success), in German. WrongPassword: the
// decryption's check block did not match, so the password is not the file's.
struct TFileCryptResult {
    bool Ok = false;
    QString Message;
    bool WrongPassword = false;
};

// Encrypts the file in place. Confirmation must equal the password. With
// createBackup the plain file is first copied to "<name>.bak".
TFileCryptResult EncryptFileInPlace(const QString& name, int cipher, const QString& password,
                                    const QString& confirmation, bool createBackup,
                                    TCipherSet& ciphers);

// Decrypts a file the tool encrypted, in place.
TFileCryptResult DecryptFileInPlace(const QString& name, const QString& password,
                                    TCipherSet& ciphers);

// Address files are not offered to the tool: true when the extension of the
// chosen name contains ".Vdx" in any letter case.
bool IsAddressFileExtension(const QString& name);

} // namespace vindera
