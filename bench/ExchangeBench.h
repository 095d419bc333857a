#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// Importing a generated CSV file and exporting the generated book, each against the bare
// file work it cannot do without.
void RegisterExchangeBenchmarks(int repetitions);
// bestRealSeconds: the best real time per iteration of a benchmark by name; 0 if not run.
void PrintExchangeSummary(const std::function<double(const std::string&)>& bestRealSeconds);

} // namespace vindera::bench
