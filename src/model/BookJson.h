#pragma once

#include "model/TypeDef.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace vindera {

// What a file states about itself rather than the book: its cipher, its version and, for a
// file whose key comes from Argon2id, the derivation's parameters.
struct TFileFormat {
    int Cipher = 0;
    std::uint32_t Version = 0;
    bool HasKdf = false;
    std::uint32_t KdfMemoryKiB = 0;
    std::uint32_t KdfIterations = 0;
    std::uint32_t KdfParallelism = 0;
};

// "cipher", "version" and, with a derivation, "kdf": {"memory" (KiB), "iterations",
// "parallelism"}. Every writer of the book's JSON takes these entries from here.
QJsonObject FileFormatToJson(const TFileFormat& format);

// The book as a JSON object, for scripting: every field under its record name,
// Reserved as 96 lower-case hex digits, date-times as numbers that read back
// to the same bits (a value JSON cannot carry exactly, such as NaN or -0, as
// a string of the 16 hex digits of its bits).
QJsonObject BookToJson(const TProjectOptions& project, const TFileFormat& format);
inline QJsonObject BookToJson(const TProjectOptions& project, int cipher, std::uint32_t version) {
    return BookToJson(project, TFileFormat{cipher, version});
}

// A date-time as BookToJson gives it: a number, or the hex string of its bits.
QJsonValue DateTimeToJson(double value);

// Fills the view options and two new lists from such an object; "cipher" and
// "version" are ignored. Missing keys take 0 or empty. False, with a German
// message, when a value has the wrong type or range. "kdf" is ignored too.
bool BookFromJson(const QJsonObject& json, TProjectOptions& project, QString& error);

} // namespace vindera
