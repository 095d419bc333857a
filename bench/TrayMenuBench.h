#pragma once

#include <functional>
#include <string>

namespace vindera::bench {

// Rebuilding the tray menu of a generated book against a sort of ready keys, and filling one
// large submenu against adding the same number of captioned actions to a bare menu.
void RegisterTrayMenuBenchmarks(int repetitions);
void PrintTrayMenuSummary(const std::function<double(const std::string&)>& bestRealSeconds);

} // namespace vindera::bench
