#pragma once

// Addresses as vCards (4.0, or 3.0 for older phones): UTF-8, CRLF, folded, escaped.

#include "model/TypeDef.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace vindera {

enum class TVCardVersion { V30, V40 };

struct TVCardExportOptions {
    TVCardVersion Version = TVCardVersion::V40;
    // Bank details are sensitive: written as NOTE lines only when asked for.
    bool IncludeBank = false;
};

// The addresses to write: the whole book, one category or a choice of addresses.
QVector<const TAddressEntry*> VCardExportAll(const TProjectOptions& project);
QVector<const TAddressEntry*> VCardExportCategory(const TProjectOptions& project,
                                                  std::int32_t catId);

// The cards of the addresses, in their order. The UID of an address follows from its
// fields, so the same book always gives the same bytes.
QByteArray WriteVCards(const TProjectOptions& project,
                       const QVector<const TAddressEntry*>& addresses,
                       const TVCardExportOptions& options);

// Writes the cards to a file readable by its owner alone; false, with a German message
// naming the file, when it cannot be written (an existing file stays as it was).
bool ExportVCardFile(const QString& fileName, const TProjectOptions& project,
                     const QVector<const TAddressEntry*>& addresses,
                     const TVCardExportOptions& options, QString& error);

// "3.0" or "4.0" for vdx; false for anything else.
bool ParseVCardVersion(const QString& text, TVCardVersion& version);

} // namespace vindera
