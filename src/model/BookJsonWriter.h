#pragma once

#include "model/BookJson.h"
#include "model/TypeDef.h"

#include <QJsonObject>

#include <cstdint>

class QIODevice;

namespace vindera {

// Writes what QJsonDocument(BookToJson(...)).toJson() gives, byte for byte, straight to out
// record by record, so a large book is never held a second time as JSON. extra holds further
// top-level entries; they take their place among the others in key order. False when out
// refused the bytes.
bool WriteBookJson(QIODevice& out, const TProjectOptions& project, int cipher,
                   std::uint32_t version, const QJsonObject& extra = QJsonObject());
// With the file's format entries as BookToJson has them.
inline bool WriteBookJson(QIODevice& out, const TProjectOptions& project,
                          const TFileFormat& format) {
    return WriteBookJson(out, project, format.Cipher, format.Version, FileFormatToJson(format));
}

} // namespace vindera
