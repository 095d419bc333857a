#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// The birthdays of the next 30 days in a generated book against a plain pass over the
// addresses' Birthday values.
void RegisterBirthdayBenchmarks(int repetitions);
void PrintBirthdaySummary(const std::function<double(const std::string&)>& bestRealSeconds);

} // namespace vindera::bench
