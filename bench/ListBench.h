#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// Filling the address list of a generated book against sorting ready collation keys.
void RegisterListBenchmarks(int repetitions);
// bestRealSeconds: the best real time per iteration of a benchmark by name; 0 if not run.
void PrintListSummary(const std::function<double(const std::string&)>& bestRealSeconds);

} // namespace vindera::bench
