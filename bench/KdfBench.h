#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// What a guess at a password costs: the sealed file's Argon2id derivation at the default
// parameters, and the SHA-1, key schedule and check block of a version-258 file per cipher.
void RegisterKdfBenchmarks(int repetitions);
// best: the best real or CPU (process) seconds per iteration by name; 0 if not run.
void PrintKdfSummary(const std::function<double(const std::string&)>& bestReal,
                     const std::function<double(const std::string&)>& bestCpu);

} // namespace vindera::bench
