/*
 * Measures the client's own process CPU time and its request count for two syncs against
 * bench/sync_server.py. A fixture built on first use starts that server with kCards cards, reads
 * the port it writes to a file and derives the sync-file key. FirstPull syncs a new empty book and
 * state on each iteration. NothingChanged does one untimed pull, then repeats the sync with the
 * digest that pull left in the state. Both go through TSyncFixture::Run, which wires a TSyncEngine
 * to callbacks that write the address file and the sync file into the fixture's temporary
 * directory. The best CPU figures and the latest request counts go to gFigures, which
 * PrintSyncSummary reads after all runs.
 */
#include "SyncBench.h"

#include "BenchApp.h"
#include "storage/AddressFile.h"
#include "storage/CipherSet.h"
#include "sync/SyncEngine.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vindera::bench {

namespace {

// The count the server is started with and the count FirstPull demands in the pulled book; if the
// book holds any other number, the run is skipped.
constexpr int kCards = 10000;

// CPU time summed over all threads of the process, in seconds; the difference taken around one
// sync is that sync's cost. For example, 1 s and 250000000 ns give 1.25.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the summary shows: the best of all runs.
struct TFigures {
    // Least process CPU seconds seen for a first pull; 0 means none recorded yet.
    double PullCpu = 0;
    // Requests of the latest successful first pull; PrintSyncSummary prints nothing while both
    // request counts are 0.
    int PullRequests = 0;
    double UnchangedCpu = 0;
    int UnchangedRequests = 0;
};
TFigures gFigures;

// Keeps the smaller value, with 0 meaning no value yet: best 0 then 0.8 gives 0.8, then 0.6 gives
// 0.6, then 0.7 leaves 0.6.
void Keep(double& best, double value) {
    if (best == 0 || value < best)
        best = value;
}

// bench/sync_server.py with the cards, and a book and sync file to pull them into.
struct TSyncFixture {
    // Created under the working directory; the X's are replaced to give a unique name, and
    // QTemporaryDir removes the directory when the fixture is destroyed.
    QTemporaryDir Dir{QDir::current().filePath(QStringLiteral("vindera-bench-XXXXXX"))};
    QProcess Server;
    QUrl Book;
    TSyncFileKey Key;
    QString Error;

    // Runs once, from Fixture(): start the server, wait for its port, build the book URL, derive
    // the key. Any failure leaves a text in Error, which FixtureOrSkip turns into a skipped
    // benchmark.
    TSyncFixture() {
        EnsureWidgetApplication();
        const QString portFile = Dir.filePath(QStringLiteral("port"));
        Server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VINDERA_SOURCE_DIR "/bench/sync_server.py"),
                      QStringLiteral("--cards"), QString::number(kCards),
                      QStringLiteral("--port-file"), portFile});
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms until the port file appears, 60 s have passed, or the server process
        // has ended, whichever comes first.
        while (!QFile::exists(portFile) && waited.elapsed() < 60000 &&
               Server.state() != QProcess::NotRunning)
            QThread::msleep(20);
        QFile port(portFile);
        if (!port.open(QIODevice::ReadOnly)) {
            Error = QStringLiteral("bench/sync_server.py did not start");
            return;
        }
        Book = QUrl(
            QStringLiteral("http://127.0.0.1:%1/book/").arg(QString::fromLatin1(port.readAll())));
        // The key is derived once here with the parameters {8 * 1024, 1, 1}, so no timed sync pays
        // for a derivation.
        if (!MakeSyncFileKey(QStringLiteral("geheim"), {8 * 1024, 1, 1}, Key))
            Error = QStringLiteral("no key for the sync file");
    }
    // Runs at program exit with the static fixture. It kills the server and waits up to 5 s for it
    // to end.
    ~TSyncFixture() {
        Server.kill();
        Server.waitForFinished(5000);
    }

    // One sync of book and state as vdx runs it: the book and the sync file written.
    bool Run(TProjectOptions& book, TSyncState& state, const QByteArray& digest,
             TSyncReport& report, QString& message) {
        // A new transport and client for each sync, with user bench and password pw.
        TDavTransport transport({Book, QStringLiteral("bench"), QStringLiteral("pw"), {}});
        TCardDavClient client(transport);
        const QString path = Dir.filePath(QStringLiteral("bench.Vdx"));
        TSyncEngine engine(
            book, state, client,
            [&](QByteArray& written, QString& error) {
                TCipherSet ciphers;
                TSaveOptions save;
                save.CreateBAKFiles = false;
                if (!WriteAddressFile(path, book, QStringLiteral("geheim"), save, ciphers, error))
                    return false;
                written = TSyncEngine::FileDigest(path);
                return true;
            },
            [&](const TSyncState& written, QString& error) {
                // Sync-state writer: the state goes to the sync file path derived from the book's
                // path, encrypted with the fixture's key.
                return WriteSyncFile(SyncFilePathOf(path), written, Key, error);
            });
        // Any result other than Done counts as failure. digest goes straight to the engine:
        // FirstPull passes an empty array, and NothingChanged passes the BookDigest the previous
        // sync left in the state.
        return engine.Run({}, digest, report, message) == TSyncResult::Done;
    }

    // Only server, address book and user are set; the rest of the state stays as
    // default-constructed.
    TSyncState FreshState() const {
        TSyncState state;
        state.Settings.Server = Book;
        state.Settings.AddressBook = Book;
        state.Settings.User = QStringLiteral("bench");
        return state;
    }
};

// Built on first call and kept until exit, so the server starts at most once per process, and only
// if a sync benchmark runs.
TSyncFixture& Fixture() {
    static TSyncFixture fixture;
    return fixture;
}

bool FixtureOrSkip(benchmark::State& state) {
    if (Fixture().Error.isEmpty() && Fixture().Dir.isValid())
        return true;
    state.SkipWithError(("no fixture: " + Fixture().Error.toStdString()).c_str());
    return false;
}

// A first sync of an empty book with an address book of kCards cards.
void FirstPull(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    // Registered with Iterations(1), so the body runs once per repetition, each time from a new
    // empty book and a fresh state.
    for (auto _ : state) {
        TProjectOptions book;
        SetNewBookDefaults(book);
        TSyncState sync = Fixture().FreshState();
        TSyncReport report;
        QString message;
        const double before = ProcessCpuSeconds();
        if (!Fixture().Run(book, sync, QByteArray(), report, message) ||
            book.AddressList->Count() != kCards) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
        Keep(gFigures.PullCpu, ProcessCpuSeconds() - before);
        gFigures.PullRequests = report.Requests;
        state.counters["requests"] = report.Requests;
    }
}

// The sync after it: nothing changed on either side.
void NothingChanged(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    // Book and state live across iterations: the untimed sync below fills them, and each timed
    // sync runs against that same data.
    TProjectOptions book;
    SetNewBookDefaults(book);
    TSyncState sync = Fixture().FreshState();
    TSyncReport report;
    QString message;
    if (!Fixture().Run(book, sync, QByteArray(), report, message)) {
        state.SkipWithError(message.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        if (!Fixture().Run(book, sync, sync.BookDigest, report, message)) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
        Keep(gFigures.UnchangedCpu, ProcessCpuSeconds() - before);
        gFigures.UnchangedRequests = report.Requests;
        state.counters["requests"] = report.Requests;
    }
}

} // namespace

// MeasureProcessCPUTime makes the CPU column cover every thread, and UseRealTime makes wall time
// the reported time. FirstPull runs once per repetition; NothingChanged runs three times.
void RegisterSyncBenchmarks(int repetitions) {
    benchmark::RegisterBenchmark("Sync/FirstPull", FirstPull)
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Sync/NothingChanged", NothingChanged)
        ->Iterations(3)
        ->Repetitions(repetitions)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Targets checked: under 1 s of CPU and at most 30 requests for the first pull, and at most 3
// requests when nothing changed. A first pull of 0.42 s and 12 requests prints 420.0, ok, ok.
void PrintSyncSummary() {
    if (gFigures.PullRequests == 0 && gFigures.UnchangedRequests == 0)
        return;
    std::printf("\nSync, %d cards from an address book that answers at once (our CPU only)\n\n",
                kCards);
    std::printf("%-18s %10s %10s  %s\n", "", "CPU ms", "requests", "target");
    std::printf("%-18s %10.1f %10d  CPU < 1000 ms %s, requests <= 30 %s\n", "first pull",
                gFigures.PullCpu * 1e3, gFigures.PullRequests,
                gFigures.PullCpu < 1.0 ? "ok" : "MISSED",
                gFigures.PullRequests <= 30 ? "ok" : "MISSED");
    std::printf("%-18s %10.1f %10d  requests <= 3 %s\n", "nothing changed",
                gFigures.UnchangedCpu * 1e3, gFigures.UnchangedRequests,
                gFigures.UnchangedRequests <= 3 ? "ok" : "MISSED");
}

} // namespace vindera::bench
