#pragma once

#include "model/Text.h"
#include "model/TypeDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

namespace vindera {

// The version this program writes; older ones are read.
constexpr std::uint32_t kFileVersion = 258;
// The 16-bit length of a stored text limits its UTF-8 form.
constexpr qsizetype kMaxStoredTextBytes = 65535;

// Decodes a stored text: well-formed UTF-8 with at least one byte >= 0x80 is
// UTF-8, everything else (ASCII, older files' 8-bit text) Windows-1252.
QString DecodeFileString(QByteArrayView bytes);
bool IsWellFormedUtf8(QByteArrayView bytes);

class TByteReader;

// What reading a payload found about its end.
struct TPayloadDamage {
    bool Incomplete = false; // the data ends inside an item: the file was cut short
    int Addresses = 0;       // read, the last one possibly in part
    int Categories = 0;
};

// The German warning about a cut file: what was read, and that saving replaces the file.
QString IncompleteFileMessage(const TPayloadDamage& damage);

// Reads a plain payload piece by piece into the book's view options and two new lists,
// decoding straight into the final texts.
class TPayloadReader {
public:
    TPayloadReader(std::uint32_t version, TProjectOptions& project);
    ~TPayloadReader();
    TPayloadReader(const TPayloadReader&) = delete;
    TPayloadReader& operator=(const TPayloadReader&) = delete;

    // Reads the whole items at the front of data and returns how many bytes they took. The
    // rest begins an item that data does not hold whole: offer it again with what follows.
    qsizetype Read(QByteArrayView data);
    // The end of the data: reads the rest as far as it goes, as a cut file is read.
    TPayloadDamage Finish(QByteArrayView rest);

private:
    enum class TStage { Style, ColumnCount, Columns, CategoryCount, Categories, Addresses };

    qsizetype WholeItemSize(QByteArrayView data) const;
    void Step(TByteReader& r);
    void ColumnsDone();
    bool ReadString(TByteReader& reader, TText& text);
    bool ReadString(TByteReader& reader, QString& text);
    void ReadAddress(TByteReader& r, TAddressEntry& a);

    std::uint32_t FVersion;
    TProjectOptions& FProject;
    TTextArena FTexts;
    TStage FStage = TStage::Style;
    std::int64_t FLeft = 0; // columns or categories still to come
    bool FColumnsDone = false;
};

// The whole payload at once, through TPayloadReader. Reads as far as the data goes and
// never beyond.
TPayloadDamage ReadPayload(QByteArrayView payload, std::uint32_t version, TProjectOptions& project);

// Builds the plain payload of the open book. False, with a German message that
// names the record and field, when a text is too long to store.
bool BuildPayload(const TProjectOptions& project, QByteArray& payload, QString& error);

// Receives the payload piece by piece while it is built and may change the bytes in place
// (encrypt them); false stops the building.
using TPayloadSink = std::function<bool(char* data, qsizetype size)>;
// The size of the pieces; every piece but the last is a whole number of kPayloadPieceMultiple.
constexpr qsizetype kPayloadPiece = 64 * 1024;
constexpr qsizetype kPayloadPieceMultiple = 16;

// Builds the payload into the sink; the plaintext is burnt when done. False with the German
// message when a text is too long, with an empty one when the sink refused.
bool BuildPayload(const TProjectOptions& project, const TPayloadSink& sink, QString& error);

} // namespace vindera
