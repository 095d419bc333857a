#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// Importing a vCard file of the generated book and exporting the book as one, each against
// reading or writing the same bytes in a plain buffered loop.
void RegisterVCardBenchmarks(int repetitions);
// bestRealSeconds: the best real time per iteration of a benchmark by name; 0 if not run.
void PrintVCardSummary(const std::function<double(const std::string&)>& bestRealSeconds);

} // namespace vindera::bench
