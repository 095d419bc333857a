#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// Naming a caller from a generated book against a plain scan of its numbers reduced to
// digits beforehand.
void RegisterCallerBenchmarks(int repetitions);
// bestRealSeconds: the best real time per iteration of a benchmark by name; 0 if not run.
void PrintCallerSummary(const std::function<double(const std::string&)>& bestRealSeconds);

} // namespace vindera::bench
