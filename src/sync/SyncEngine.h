#pragma once

// One sync of a book with its address book on the server.
//
// Records and cards are paired by what the sync file knows: a record whose values still
// have the digest a card was last synced with is that card's record; the others are paired
// by name plus birthday, phone or mail. Whether a card without record means a deletion
// depends on who wrote the book last: a program that keeps the sync file (the book's digest
// is the one written down) deletes it on the server; after a change from outside (an older
// program, a copy put back, `vdx create`) nothing is deleted and the card comes back.
//
// Changes are merged field by field against the server's last text of each card (the
// base): a change on one side wins; the same field changed on both sides takes the server's
// value and keeps the local record as a copy in "Sync-Konflikte"; an edit wins over a delete.
// A first sync pairs what it can, fills the empty fields of each side from the other and
// keeps differences as conflict copies. Everything is fetched and checked before anything is
// changed; the book and then the sync file are written before the first upload, with new
// cards written down, so that a run broken off anywhere is completed by the next.

#include "sync/CardDavClient.h"
#include "sync/CardFields.h"
#include "sync/SyncFile.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vindera {

struct TSyncOptions {
    bool DryRun = false;          // decide and tell, change nothing
    bool AllowMassDelete = false; // go on when the run would delete much
};

struct TSyncCounts {
    int New = 0;
    int Changed = 0;
    int Deleted = 0;
    bool operator==(const TSyncCounts&) const = default;
};

struct TSyncReport {
    TSyncCounts Local, Server;
    int ConflictCopies = 0;
    QStringList Plan;     // a dry run: what it would do, one German line each, no content
    QStringList Warnings; // German; what was left for the next run
    int Requests = 0;     // HTTP requests sent
};

enum class TSyncResult {
    Done,
    MassDelete,    // stopped before changing anything: the run would delete too much
    ServerProblem, // unreachable, login refused or an answer that cannot be used
    LocalProblem,  // the book or the sync file could not be written
};

// How the book is written: true with the SHA-256 of the file as written, or false with a
// German message.
using TSaveBook = std::function<bool(QByteArray& digest, QString& error)>;
// How the state is written: false with a German message.
using TSaveState = std::function<bool(const TSyncState& state, QString& error)>;

// The outcome in German: one line per side with the counts, and the conflict copies.
QStringList SyncReportLines(const TSyncReport& report);

// "Synchronisiert" or the address book's name: where cards without a category go.
QString SyncDefaultCategory(const TSyncSettings& settings);
// Where the local side of a conflict is kept; never synced.
QString SyncConflictCategory();

class TSyncEngine {
public:
    TSyncEngine(TProjectOptions& book, TSyncState& state, TCardDavClient& client,
                TSaveBook saveBook, TSaveState saveState);

    // bookDigest is the SHA-256 of the book file as it was read. On a problem message says
    // what happened; on MassDelete how much would go.
    TSyncResult Run(const TSyncOptions& options, const QByteArray& bookDigest, TSyncReport& report,
                    QString& message);

    // The SHA-256 of a file's bytes; empty when it cannot be read.
    static QByteArray FileDigest(const QString& path);

private:
    struct TRun;
    TProjectOptions& FBook;
    TSyncState& FState;
    TCardDavClient& FClient;
    TSaveBook FSaveBook;
    TSaveState FSaveState;
};

} // namespace vindera
