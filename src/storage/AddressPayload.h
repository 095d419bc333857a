#pragma once

#include "model/TypeDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace vindera {

// The version this program writes; older ones are read.
constexpr std::uint32_t kFileVersion = 258;
// The 16-bit length of a stored text limits its UTF-8 form.
constexpr qsizetype kMaxStoredTextBytes = 65535;

// Decodes a stored text: well-formed UTF-8 with at least one byte >= 0x80 is
// UTF-8, everything else (ASCII, older files' 8-bit text) Windows-1252.
QString DecodeFileString(QByteArrayView bytes);
bool IsWellFormedUtf8(QByteArrayView bytes);

// Fills the book's view options and two new lists from the plain payload of a
// file of the given version. Reads as far as the data goes and never beyond.
void ReadPayload(QByteArrayView payload, std::uint32_t version, TProjectOptions& project);

// Builds the plain payload of the open book. False, with a German message that
// names the record and field, when a text is too long to store.
bool BuildPayload(const TProjectOptions& project, QByteArray& payload, QString& error);

} // namespace vindera
