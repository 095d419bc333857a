#pragma once

namespace vindera::bench {

// A first sync of an empty book with an address book of 10,000 cards (bench/sync_server.py,
// which answers at once) and the sync after it with nothing changed: the client's own CPU
// time and the HTTP requests it sends.
void RegisterSyncBenchmarks(int repetitions);
void PrintSyncSummary();

} // namespace vindera::bench
